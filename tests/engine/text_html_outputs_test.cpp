// The plain-text and positioned HTML outputs over small PDFs made here:
// the text file's encoding and page separators, per-page file names and
// stacked pages of the HTML, and outputs that stop or cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/conversion_driver.h"
#include "page_walk_helper.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"
#include "platform/utf16_text.h"

namespace {

using engine::PageRange;

// Pages of 200 x 100 points, each with one line of Helvetica.
std::string TextPages(int count) {
  std::vector<std::string> contents;
  for (int i = 1; i <= count; ++i)
    contents.push_back("BT /F1 12 Tf 20 60 Td (Page number " + std::to_string(i) + " of the book) Tj ET");
  return pdfl_test::PagesPdf(contents, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

bool StopAtTwo(void*, int done, int, int) { return done != 2; }

class TextHtmlOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "book.pdf", TextPages(3))); }
  std::u16string Out(const std::string& name) const { return platform::Utf8ToUtf16(dir_.path() + "/" + name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The top (in points) of the paragraph that holds `words`.
  static std::string TopOf(const std::string& html, const std::string& words) {
    std::smatch m;
    const std::regex paragraph("<p style=\"left:[^;]*;top:([^;]*);[^\"]*\">([^\\n]*)</p>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), paragraph); it != std::sregex_iterator(); ++it) {
      std::string text = std::regex_replace((*it)[2].str(), std::regex("<[^>]*>"), "");
      if (text.find(words) != std::string::npos) return (*it)[1].str();
    }
    return "";
  }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

TEST_F(TextHtmlOutputsTest, TextIsUtf16WithLineEndsAndAFormFeedBetweenPages) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToText(Out("book.txt"), 1, &all));
  const std::string bytes = pdfl_test::ReadFile(dir_.path() + "/book.txt");
  EXPECT_EQ(bytes, "\xFF\xFE" + platform::EncodeUtf16Le(u"Page number 1 of the book\n\fPage number 2 of the book\n"
                                                        u"\fPage number 3 of the book\n"));
}

TEST_F(TextHtmlOutputsTest, PerPageHtmlNamesFilesAfterTheFirst) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToHtml(Out("book.html"), 1, &all, true, false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.html", "book.pdf", "book1.html", "book2.html"}));
  for (const char* name : {"book.html", "book1.html", "book2.html"}) {
    const std::string html = pdfl_test::ReadFile(dir_.path() + "/" + name);
    EXPECT_EQ(html.rfind("<!DOCTYPE HTML", 0), 0u) << name;
    EXPECT_NE(html.find("</BODY>\n</HTML>\n"), std::string::npos) << name;
  }
  // Every file starts its page at the top.
  EXPECT_EQ(TopOf(pdfl_test::ReadFile(dir_.path() + "/book2.html"), "Page number 3"),
            TopOf(pdfl_test::ReadFile(dir_.path() + "/book.html"), "Page number 1"));
}

TEST_F(TextHtmlOutputsTest, OneHtmlFileStacksThePages) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToHtml(Out("book.html"), 1, &all, false, false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.html", "book.pdf"}));
  const std::string html = pdfl_test::ReadFile(dir_.path() + "/book.html");
  const std::string first = TopOf(html, "Page number 1"), second = TopOf(html, "Page number 2");
  ASSERT_FALSE(first.empty()) << html;
  ASSERT_FALSE(second.empty()) << html;
  // A page is 100 points high.
  EXPECT_DOUBLE_EQ(std::stod(second) - std::stod(first), 100.0) << first << " " << second;
}

TEST_F(TextHtmlOutputsTest, AStoppedOrUnwritableOutputLeavesNothing) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  document_.SetProgressCallback(StopAtTwo, nullptr);
  EXPECT_FALSE(converter.ConvertToText(Out("book.txt"), 1, &all));
  EXPECT_FALSE(converter.ConvertToHtml(Out("book.html"), 1, &all, false, false));
  EXPECT_FALSE(converter.ConvertToRtf(Out("book.rtf"), 1, &all));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.pdf"}));
  document_.SetProgressCallback(nullptr, nullptr);
  EXPECT_FALSE(converter.ConvertToText(Out("missing/book.txt"), 1, &all));
  EXPECT_FALSE(converter.ConvertToHtml(Out("missing/book.html"), 1, &all, true, false));
  EXPECT_FALSE(converter.ConvertToRtf(Out("missing/book.rtf"), 1, &all));
  const PageRange none{3, 1};
  EXPECT_FALSE(converter.ConvertToText(Out("book.txt"), 1, &none));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.pdf"}));
}

}  // namespace
