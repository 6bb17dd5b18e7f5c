/*
 * Drives the page writer with pixel values and ready strings, with no document involved, and looks
 * for exact fragments in the result. Rules, divs, spans, images and navigation gather in the
 * writer until AssemblePage turns them into one string. Clear comes before the same writer is used
 * for another page. Span text is expected to be encoded already, which is the job of
 * EncodeHtmlText.
 */
#include "ocr/output/html_page_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace ocr {
namespace {

std::string Page(OHTMLPageWriter& w) {
  std::string out;
  w.AssemblePage(out);
  return out;
}

TEST(HtmlPageWriter, OnePageHasNoNavigation) {
  OHTMLPageWriter w;
  w.WriteStyleRule({".ft0", 1, 16, 1.0, 0, 0, 0, ""});
  const std::string page = Page(w);
  EXPECT_NE(page.find(".ft0{font-size:16px;font-family:Times New Roman;}\n"), std::string::npos);
  EXPECT_EQ(page.find("Page&nbsp;"), std::string::npos);
  // The closing text is 7 + 1 + 7 = 15 characters long, so this also proves that nothing follows
  // it.
  EXPECT_EQ(page.substr(page.size() - 15), "</body>\n</html>");
  EXPECT_NE(page.find("<title>Orvant OCR - HTML Export</title>"), std::string::npos);
}

TEST(HtmlPageWriter, StyleRuleProperties) {
  OHTMLPageWriter w;
  w.WriteStyleRule({".ft3", 2, 20, 1.0, 255, 255, 255, "ff0a00"});
  EXPECT_NE(Page(w).find(".ft3{font-size:20px;font-family:Arial;color:#ff0a00;text-decoration:underline;"
                         "font-style:italic;font-weight:bold;}"),
            std::string::npos);
}

TEST(HtmlPageWriter, NavigationLinks) {
  OHTMLPageWriter w;
  // Page 12 of 30 gets numbered links from 2 to 21, ten before it and nine after, while its own
  // number is plain text.
  w.navigation = {"scan - Page ", 700, 12, 30};
  std::string page = Page(w);
  EXPECT_NE(page.find("<span>Page&nbsp;&nbsp;&nbsp;12 / 30</span>"), std::string::npos);
  EXPECT_NE(page.find("<span><a href=\"scan - Page 2.html\">2</a></span>"), std::string::npos);
  // The search text begins with the quote that ends the href, so the 1 at the end of 11 or 21
  // cannot match.
  EXPECT_EQ(page.find("\">1</a>"), std::string::npos);
  EXPECT_NE(page.find("<span><a href=\"scan - Page 21.html\">21</a></span>"), std::string::npos);
  EXPECT_EQ(page.find("\">22</a>"), std::string::npos);
  EXPECT_NE(page.find("<span>12</span>&nbsp;&nbsp;\n"), std::string::npos);
  EXPECT_NE(page.find("\">First</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"scan - Page 30.html\">Last</a>"), std::string::npos);

  // The first page must offer no way back and the last page no way on, so each end of the range is
  // tried.
  w.Clear();
  w.navigation = {"scan - Page ", 700, 1, 3};
  page = Page(w);
  EXPECT_EQ(page.find("First"), std::string::npos);
  EXPECT_EQ(page.find("Previous"), std::string::npos);
  w.Clear();
  w.navigation = {"scan - Page ", 700, 3, 3};
  page = Page(w);
  EXPECT_EQ(page.find("Next"), std::string::npos);
  EXPECT_EQ(page.find("Last"), std::string::npos);
}

TEST(HtmlPageWriter, ParagraphDivAndSpans) {
  OHTMLPageWriter w;
  // Alignment 4 becomes justify and 3 becomes center. A line height of 1.0 writes no property,
  // while 12.5 is rounded to 13px; a zero indent or padding is left out.
  w.WriteParagraphDiv(10, 20, 4, 300, 0, 0, 1.0);
  w.WriteParagraphDiv(10, 20, 3, 300, 12, 5, 12.5);
  w.WriteSpan({0, "ft0", 10, "plain", 0});
  w.WriteSpan({2, "ft1", 10, "sup", 7});
  // Once the bullet has its own span, the padding of 20 comes out as 15 on the item's span.
  w.WriteSpan({0, "ft0", 10, "&bull; Item", 20});
  const std::string page = Page(w);
  EXPECT_NE(page.find("<div style=\"position:absolute;top:10px;left:20px;text-align:justify;width:300px;\">\n"),
            std::string::npos);
  EXPECT_NE(page.find("text-align:center;width:300px;line-height:13px;text-indent:12px;padding-left:5px;\">"),
            std::string::npos);
  EXPECT_NE(page.find("<span class=\"ft0\">plain</span>\n"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"ft1\" style=\"padding-left:7px; \"><sup>sup</sup></span>\n"), std::string::npos);
  // The bullet gets a span of its own and the item keeps all of its text.
  EXPECT_NE(page.find("<span class=\"ft0\">&bull;</span><span class=\"ft0\" style=\"padding-left:15px; \">Item"),
            std::string::npos);
}

TEST(HtmlPageWriter, ImageAndSeparator) {
  OHTMLPageWriter w;
  w.WriteImage({5, 6, 70, 80, "scan_Images/img0.png"});
  // The width of 100 is written as 95px; the second argument is the top position.
  w.WriteSeparator(100, 900);
  const std::string page = Page(w);
  EXPECT_NE(page.find("<img style=\"position:absolute;top:5px;left:6px\" width=\"70px\" height=\"80px\" "
                      "src=\"scan_Images/img0.png\" alt=\"\"/>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<hr style=\"position:absolute;top:900px;width:95px;\"/>\n"), std::string::npos);
}

TEST(HtmlPageWriter, TextEncoding) {
  EXPECT_EQ(EncodeHtmlText(u"a & b <c> \"d\""), "a &amp; b &lt;c&gt; &quot;d&quot;");
  // Characters beyond ASCII become decimal references: U+2018 is 8216 and U+00E9 is 233.
  EXPECT_EQ(EncodeHtmlText(u"\u2018x\u2019 \u00e9"), "&#8216;x&#8217; &#233;");
  // In UTF-16 this character is a surrogate pair. The two halves must be joined into one
  // reference, 0x1F600 = 128512, not written as two.
  EXPECT_EQ(EncodeHtmlText(u"\U0001F600"), "&#128512;");
}

}  // namespace
}  // namespace ocr
