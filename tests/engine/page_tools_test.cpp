// The page tools on real files, read back by qpdf, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "document/page_selection.h"
#include "document/page_tools.h"
#include "page_walk_helper.h"
#include "pdfl/document_edit.h"
#include "platform/shell_path.h"
#include "platform/text_codec.h"

namespace {

using engine::PageRange;
using engine::PDFDocument;
using engine::DeletePages;
using engine::SaveSelectedPages;

// Runs the command through the shell with stderr folded into the output, so a tool's complaints
// can be searched too. The exit status is dropped: callers must judge by the text, and an empty
// result can also mean that the pipe did not open.
std::string CaptureWithErrors(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Pages whose only text is its label, e.g. "A1".
std::string LabelledPdf(const std::string& prefix, int pages) {
  // One content stream per page, numbered from 1: prefix "A" with 2 pages gives "A1" and "A2".
  std::vector<std::string> contents;
  for (int i = 1; i <= pages; ++i)
    contents.push_back("BT /F1 12 Tf 20 50 Td (" + prefix + std::to_string(i) + ") Tj ET");
  // The name /F1 must match the Tf operator in the contents. Helvetica is a standard font, so
  // nothing has to be embedded.
  return pdfl_test::PagesPdf(contents, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

// The page labels of a file as pdftotext reads them, blank-separated; the
// file must pass qpdf --check first.
std::string Labels(const std::string& path, const std::string& password = "") {
  // The password goes into the command unquoted, unlike the path, so it must be a plain word
  // without blanks or shell characters.
  const std::string pw = password.empty() ? "" : " --password=" + password;
  const std::string check = CaptureWithErrors("qpdf --check" + pw + " '" + path + "'");
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << path << "\n" << check;
  const std::string pages = CaptureWithErrors("pdfinfo" + (password.empty() ? "" : " -upw " + password) + " '" + path + "'");
  // The closing "-" sends the text to standard output instead of a file beside the PDF.
  std::string text = CaptureWithErrors("pdftotext" + (password.empty() ? "" : " -upw " + password) + " '" + path + "' -");
  std::string labels;
  std::string word;
  // pdftotext ends each page with a form feed, so "A1\n\fA2\n\f" becomes "A1 A2". Runs of
  // separators add nothing, since an empty word is skipped.
  for (char c : text) {
    if (c == '\n' || c == '\f' || c == ' ') {
      if (!word.empty()) labels += (labels.empty() ? "" : " ") + word;
      word.clear();
    } else {
      word += c;
    }
  }
  // Picks up a last word that no separator followed.
  if (!word.empty()) labels += (labels.empty() ? "" : " ") + word;
  // pdfinfo's page count agrees with the labels found.
  const size_t at = pages.find("Pages:");
  EXPECT_NE(at, std::string::npos) << pages;
  if (at != std::string::npos) {
    // stoi skips the blanks after "Pages:" and stops at the end of the number.
    const int count = std::stoi(pages.substr(at + 6));
    // Labels are joined by single blanks, so the blanks plus one give the count: "A1 A2 A3" has
    // two blanks and three words. This relies on each page holding exactly one label; a blank page
    // would break the comparison.
    int words = labels.empty() ? 0 : 1;
    for (char c : labels) words += c == ' ';
    EXPECT_EQ(count, words) << path;
  }
  return labels;
}

// The documents are locals of the tests, so they are destroyed before these members. session_ is
// declared ahead of dir_ and therefore ends last, after the folder object.
class PageToolsTest : public ::testing::Test {
 protected:
  std::u16string U(const std::string& s) { return platform::Utf8ToUtf16(s); }
  // Writes a labelled PDF and opens it in the given document. The returned path lets a test
  // compare or reuse the input file.
  std::string Open(PDFDocument& document, const std::string& name, const std::string& prefix, int pages) {
    const std::string path = dir_.Write(name, LabelledPdf(prefix, pages));
    EXPECT_TRUE(document.Open(U(path)));
    return path;
  }
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
};

TEST_F(PageToolsTest, SplitsIntoSinglePagesChunksAndEvenOrOddPages) {
  PDFDocument document;
  Open(document, "book.pdf", "P", 5);
  // Output names are built from the folder, the input's name without its extension, and a suffix
  // with the page numbers.
  const std::string base = dir_.path() + "/out/book";
  mkdir((dir_.path() + "/out").c_str(), 0700);
  struct Case {
    const char* name;
    std::function<bool(std::u16string&)> split;
    std::vector<std::pair<std::string, std::string>> files;  // suffix, labels
  };
  // Ranges count pages from 1 and include both ends, so {2, 3} is P2 and P3. The number passed
  // beside an array is how many ranges it holds.
  const PageRange middle[] = {{2, 3}};
  // Five pages make the uneven cases visible: chunks of 2 leave a last chunk of one page, named
  // [5-5], and there are more odd pages than even ones.
  const Case cases[] = {
      {"single pages of 2-3",
       [&](std::u16string& list) { return engine::SplitToSinglePages(document, U(dir_.path() + "/out"), 1, middle, list); },
       {{"_page[2].pdf", "P2"}, {"_page[3].pdf", "P3"}}},
      {"chunks of 2",
       [&](std::u16string& list) { return engine::SplitIntoChunks(document, U(dir_.path() + "/out"), 2, list); },
       {{"_page[1-2].pdf", "P1 P2"}, {"_page[3-4].pdf", "P3 P4"}, {"_page[5-5].pdf", "P5"}}},
      {"even pages",
       [&](std::u16string& list) { return engine::SplitEvenPages(document, U(dir_.path() + "/out"), list); },
       {{"_page[2].pdf", "P2"}, {"_page[4].pdf", "P4"}}},
      {"odd pages",
       [&](std::u16string& list) { return engine::SplitOddPages(document, U(dir_.path() + "/out"), list); },
       {{"_page[1].pdf", "P1"}, {"_page[3].pdf", "P3"}, {"_page[5].pdf", "P5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, because the whole list is compared below.
    std::u16string list;
    ASSERT_TRUE(c.split(list));
    std::string expected;
    for (const auto& [suffix, labels] : c.files) {
      // Each path in the list is followed by "|", the last one included.
      expected += base + suffix + "|";
      EXPECT_EQ(Labels(base + suffix), labels) << suffix;
    }
    EXPECT_EQ(platform::Utf16ToUtf8(list), expected);
  }
}

TEST_F(PageToolsTest, ExtractsInsertsAndMergesPages) {
  PDFDocument a;
  Open(a, "a.pdf", "A", 4);
  const std::string b = dir_.Write("b.pdf", LabelledPdf("B", 3));

  const PageRange second_and_third[] = {{2, 3}};
  struct ExtractCase {
    bool invert;
    const char* labels;
  };
  // From four pages with 2-3 selected, the plain call keeps the selection and the inverted one
  // keeps 1 and 4.
  for (const ExtractCase& c : {ExtractCase{false, "A2 A3"}, ExtractCase{true, "A1 A4"}}) {
    PDDoc extract = engine::ExtractPages(a, 1, second_and_third, c.invert);
    ASSERT_NE(extract, nullptr);
    // Both rounds write the same path, so the second save also has to replace the first file.
    const std::string out = dir_.path() + "/extract.pdf";
    ASSERT_TRUE(engine::SaveDocumentAs(extract, U(out), PDSaveFull | PDSaveCollectGarbage));
    EXPECT_EQ(Labels(out), c.labels);
  }
  // Every page selected and inverted: nothing left to extract.
  EXPECT_EQ(engine::ExtractPages(a, 1, std::vector<PageRange>{{1, 0}}.data(), true), nullptr);
  ASSERT_TRUE(SaveSelectedPages(a, U(dir_.path() + "/kept.pdf"), 1, second_and_third));
  EXPECT_EQ(Labels(dir_.path() + "/kept.pdf"), "A2 A3");
  ASSERT_TRUE(DeletePages(a, U(dir_.path() + "/deleted.pdf"), 1, second_and_third));
  EXPECT_EQ(Labels(dir_.path() + "/deleted.pdf"), "A1 A4");
  // An end of 0 means the last page, so {1, 0} selects the whole document. Deleting all of it is
  // refused, and no file may appear.
  EXPECT_FALSE(DeletePages(a, U(dir_.path() + "/none.pdf"), 1, std::vector<PageRange>{{1, 0}}.data()));
  EXPECT_FALSE(platform::PathFileExists(U(dir_.path() + "/none.pdf")));

  const PageRange b_last_two[] = {{2, 0}};
  // {2, 0} takes B2 and B3. The final 1 is the insertion point: they land after A1 and before A2.
  ASSERT_TRUE(engine::InsertDocumentPages(a, U(dir_.path() + "/inserted.pdf"), U(b), 1, b_last_two, 1));
  EXPECT_EQ(Labels(dir_.path() + "/inserted.pdf"), "A1 B2 B3 A2 A3 A4");

  const PageRange a_first_two[] = {{1, 2}};
  // Two ranges of one page each, hence the count of 2 in the input that uses them.
  const PageRange b_odd[] = {{1, 1}, {3, 3}};
  const engine::MergeInput inputs[] = {{U(dir_.path() + "/a.pdf"), 1, a_first_two}, {U(b), 2, b_odd}};
  // The pages come from the inputs alone: a is passed as the document, yet A3 and A4 do not appear
  // in the result.
  ASSERT_TRUE(engine::MergeDocuments(a, U(dir_.path() + "/merged.pdf"), inputs, 2));
  EXPECT_EQ(Labels(dir_.path() + "/merged.pdf"), "A1 A2 B1 B3");
  // The inputs are left as they were.
  EXPECT_EQ(Labels(b), "B1 B2 B3");
}

TEST_F(PageToolsTest, FailuresLeaveAnOlderOutputAndTheInputsAlone) {
  PDFDocument a;
  const std::string input = Open(a, "a.pdf", "A", 2);
  // Taken before any call, so that the input can be compared byte for byte at the end.
  const std::string before = pdfl_test::ReadFile(input);
  const std::string out = dir_.Write("out.pdf", "older output");

  // An input that does not open.
  const engine::MergeInput missing[] = {{U(input), 0, nullptr}, {U(dir_.path() + "/none.pdf"), 0, nullptr}};
  // The first input is good and only the second is missing, so one usable file must not be enough
  // to replace the older output.
  EXPECT_FALSE(engine::MergeDocuments(a, U(out), missing, 2));
  // A stop from the progress callback.
  a.SetProgressCallback([](void*, int, int, int) { return false; }, nullptr);
  // The callback set above returns false at its first call, which asks the running operation to
  // stop. It is cleared further down so that the missing folder is the only reason for the last
  // failure.
  const engine::MergeInput one[] = {{U(input), 0, nullptr}};
  EXPECT_FALSE(engine::MergeDocuments(a, U(out), one, 1));
  std::u16string list;
  EXPECT_FALSE(engine::SplitToSinglePages(a, U(dir_.path()), 0, nullptr, list));
  a.SetProgressCallback(nullptr, nullptr);
  // A folder that does not exist.
  EXPECT_FALSE(engine::SaveWithSecurity(a, U(dir_.path() + "/no/such/folder/x.pdf"), "", "", false, {}));

  EXPECT_EQ(pdfl_test::ReadFile(out), "older output");
  EXPECT_EQ(pdfl_test::ReadFile(input), before);
  // ls -A also lists names that begin with a dot, so a hidden leftover would show up here.
  EXPECT_EQ(CaptureWithErrors("ls -A '" + dir_.path() + "'"), "a.pdf\nout.pdf\n");  // no temporary files left
}

TEST_F(PageToolsTest, SecuredCopyCarriesThePasswordsAndPermissions) {
  PDFDocument a;
  Open(a, "a.pdf", "A", 2);
  const std::string locked = dir_.path() + "/locked.pdf";
  engine::PagePermissions permissions;
  // Only these three are switched off. They show up below as the three "not allowed" lines, while
  // printing, annotations and forms stay allowed.
  permissions.modify = permissions.copy = permissions.assemble = false;
  ASSERT_TRUE(engine::SaveWithSecurity(a, U(locked), "reader", "owner secret", true, permissions));
  const std::string shown = CaptureWithErrors("qpdf --show-encryption --password='owner secret' '" + locked + "'");
  // Revision 6 is the AES-256 scheme of PDF 2.0.
  EXPECT_NE(shown.find("R = 6"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Supplied password is owner password"), std::string::npos) << shown;
  for (const char* line : {"print high resolution: allowed", "modify annotations: allowed", "modify forms: allowed",
                           "extract for any purpose: not allowed", "modify document assembly: not allowed",
                           "modify other: not allowed"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }
  // The user password opens it; nothing else does.
  EXPECT_EQ(Labels(locked, "reader"), "A1 A2");
  // qpdf gets no password here and must be refused.
  EXPECT_NE(CaptureWithErrors("qpdf --check '" + locked + "'").find("invalid password"), std::string::npos);

  // No passwords: readable by anyone, and the switches do not apply.
  const std::string open = dir_.path() + "/open.pdf";
  ASSERT_TRUE(engine::SaveWithSecurity(a, U(open), "", "", true, permissions));
  // The file is still encrypted, but an empty user password lets qpdf read it without being given
  // one. The permissions passed in forbid modifying, yet the output must say allowed.
  const std::string open_shown = CaptureWithErrors("qpdf --show-encryption '" + open + "'");
  EXPECT_NE(open_shown.find("R = 6"), std::string::npos) << open_shown;
  EXPECT_NE(open_shown.find("modify other: allowed"), std::string::npos) << open_shown;
  EXPECT_EQ(Labels(open), "A1 A2");

  // Without encryption: a plain copy.
  ASSERT_TRUE(engine::SaveWithSecurity(a, U(open), "", "", false, permissions));
  // The same path held an encrypted file a moment ago, so this also shows that it was replaced.
  EXPECT_NE(CaptureWithErrors("qpdf --show-encryption '" + open + "'").find("File is not encrypted"), std::string::npos);
}

TEST_F(PageToolsTest, PrintsThroughLpOnlyWhenItTakesTheJob) {
  PDFDocument a;
  const std::string input = Open(a, "a.pdf", "A", 1);
  const std::string bin = dir_.path() + "/bin";
  mkdir(bin.c_str(), 0700);
  {
    test_support::ScopedEnv path("PATH", bin.c_str());  // no print service at all
    EXPECT_FALSE(engine::PrintDocument(a));
  }
  // A stand-in lp that records its arguments and refuses when told to, as
  // lp does without a default printer.
  std::ofstream(bin + "/lp") << "#!/bin/sh\nprintf '%s\\n' \"$*\" > \"" << dir_.path() << "/lp-args\"\n"
                             << "[ -e \"" << dir_.path() << "/no-printer\" ] && exit 1\nexit 0\n";
  chmod((bin + "/lp").c_str(), 0700);
  test_support::ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
  EXPECT_TRUE(engine::PrintDocument(a));
  // "$*" joins the arguments with blanks, which gives a single line. The "--" ends the options, so
  // a path starting with a dash is not read as one.
  EXPECT_EQ(pdfl_test::ReadFile(dir_.path() + "/lp-args"), "-n 1 -t printpdf -- " + input + "\n");
  dir_.Write("no-printer", "");
  EXPECT_FALSE(engine::PrintDocument(a));
}

}  // namespace
