// pdfmodel-tool convert on pages typeset by groff and ps2pdf, where a book
// used to lose or misplace a reader's text: a raised letter kerned back over
// its neighbour, a running head at the top of a page that a paragraph runs
// on to. Each test reads the EPUB's chapters back as paragraphs of plain
// text. Needs groff, ghostscript's ps2pdf and unzip.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

const std::string kTool = PDFMODEL_TOOL;

class TypesetTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"groff", "ps2pdf", "unzip"})
      ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  }

  // The EPUB's paragraphs of the PDF that groff -ms makes of source, as
  // plain text with white space folded.
  std::vector<std::string> Paragraphs(const std::string& source) {
    const std::string ms = dir_.Write("page.ms", source);
    const std::string pdf = dir_.path() + "/page.pdf", epub = dir_.path() + "/page.epub";
    int status = 0;
    const std::string log = Capture("groff -ms -Tps " + Quote(ms) + " > " + Quote(dir_.path() + "/page.ps") +
                                        " && ps2pdf " + Quote(dir_.path() + "/page.ps") + " " + Quote(pdf) + " && " +
                                        Quote(kTool) + " convert " + Quote(pdf) + " " + Quote(epub) + " 2>&1",
                                    &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const std::string xhtml = Capture("unzip -p " + Quote(epub) + " 'OEBPS/Text/*.xhtml'");
    std::vector<std::string> paragraphs;
    for (std::size_t at = 0; (at = xhtml.find("<p ", at)) != std::string::npos;) {
      const std::size_t end = xhtml.find("</p>", at);
      if (end == std::string::npos) break;
      std::string text;
      bool inTag = false;
      for (std::size_t k = at; k < end; ++k) {
        const char c = xhtml[k];
        if (c == '<' || c == '>') {
          inTag = c == '<';
          continue;
        }
        if (!inTag) text += c;
      }
      for (std::size_t n; (n = text.find("&nbsp;")) != std::string::npos;) text.replace(n, 6, " ");
      paragraphs.push_back(book_checks::OneLine(text));
      at = end;
    }
    return paragraphs;
  }

  pdfl_test::TempDir dir_;
};

std::string Joined(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (const std::string& p : paragraphs) out += "[" + p + "]\n";
  return out;
}

// The "A" of the logo is raised, smaller and set back over the "L": it
// stays in its word instead of becoming a paragraph of its own.
TEST_F(TypesetTextTest, ARaisedLetterKernedBackStaysInItsWord) {
  const std::vector<std::string> paragraphs = Paragraphs(
      ".LP\n"
      "The typesetting system L\\h'-.36m'\\u\\s-2A\\s+2\\d\\h'-.15m'T\\h'-.1667m'\\v'.22m'E\\v'-.22m'\\h'-.125m'X "
      "sets mathematics well, and many books in this library were made with it over the years.\n"
      ".LP\n"
      "A second paragraph closes the page.\n");
  ASSERT_FALSE(paragraphs.empty());
  for (const std::string& p : paragraphs) EXPECT_NE(p, "A") << Joined(paragraphs);
  EXPECT_EQ(paragraphs.front().rfind("The typesetting system LATEX sets mathematics", 0), 0u) << Joined(paragraphs);
}

// A paragraph runs on from the first page to the second, whose running head
// ("46 CHAPTER 3. ...", in the text's own font) comes first: the head stays
// a paragraph of its own instead of being glued into the sentence.
TEST_F(TypesetTextTest, ARunningHeadIsNotGluedIntoTheSentenceThatRunsOn) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text +=
        "The river carried the boats of the valley down to the sea and every town along its banks kept a mill and "
        "a bridge that the water turned for hundreds of years while the ferrymen learned each bend of the stream ";
  const std::vector<std::string> paragraphs =
      Paragraphs(".ds LH \"46\n.ds CH \"CHAPTER 3. A FIRST IMPRESSION OF C++\n.ds RH\n.LP\n" + text + "\n");
  bool head = false;
  for (const std::string& p : paragraphs) {
    if (p.find("CHAPTER") == std::string::npos) continue;
    EXPECT_EQ(p, "46 CHAPTER 3. A FIRST IMPRESSION OF C++") << Joined(paragraphs);
    head = true;
  }
  EXPECT_TRUE(head) << Joined(paragraphs);
}

}  // namespace
