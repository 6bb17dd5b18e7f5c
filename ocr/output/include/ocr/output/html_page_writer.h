// The text of one HTML page of the plug-in's HTML output: paragraphs,
// pictures and the page navigation placed with absolute CSS positions in
// pixels of the page image. The caller hands in ready values (positions,
// class names, escaped text); AssemblePage joins the pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

struct OHTMLStyleRule {
  std::string selector;  // ".ft" and a number
  int32_t family = 1;    // 2 Arial, 3 Courier New, other Times New Roman
  int32_t fontSize = 0;  // pixels
  double scale = 1.0;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  std::string colour;  // six lower-case hex digits, empty for none
};

struct OHTMLSpan {
  int32_t verticalPosition = 0;  // 0 normal, 1 subscript, 2 superscript
  std::string className;         // without the leading "."
  int32_t glyphWidth = 0;        // pixels
  std::string text;              // escaped
  int32_t leftPadding = 0;       // pixels
};

struct OHTMLImage {
  int32_t top = 0;
  int32_t left = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string source;  // relative file name
};

struct OHTMLNavigation {
  std::string filePrefix;  // the output file name and " - Page "
  int32_t top = 0;
  int32_t currentPage = 1;
  int32_t pageCount = 1;
};

class OHTMLPageWriter {
 public:
  void Clear();
  void WriteStyleRule(const OHTMLStyleRule& rule);
  // Alignment: 0 and 1 left, 2 right, 3 centre, 4 justify.
  void WriteParagraphDiv(int32_t top, int32_t left, int32_t alignment, int32_t width, int32_t textIndent,
                         int32_t paddingLeft, double lineHeight);
  void WriteSpan(const OHTMLSpan& span);
  void WriteImage(const OHTMLImage& image);
  void WriteSeparator(int32_t width, int32_t top);
  void WriteNavigation(const OHTMLNavigation& navigation);
  // Appends raw markup to the text stream.
  void WriteRawText(const std::string& text) { textStream_ += text; }
  static std::string PageFileName(const std::string& prefix, int32_t page);
  // Appends the whole page to the page stream and hands its text back. The
  // other streams stay; Clear before the next page.
  void AssemblePage(std::string& out);

  OHTMLNavigation navigation;

 private:
  std::string pageStream_;
  std::string styleStream_;
  std::string imageStream_;
  std::string navigationStream_;
  std::string textStream_;
};

// A relative file name (its bytes) as the value of an href or src attribute:
// the characters that would end the attribute or change what the link names
// ("\\" reads as "/" in a URL, "#" and "?" start its parts) and the bytes
// that are not UTF-8 percent-encoded.
std::string EncodeHref(const std::string& relativePath);

// HTML text for recognised UTF-16 text: "&", "<", ">" and the double quote
// escaped, characters outside ASCII as numeric character references, so the
// page reads right whatever its declared encoding.
std::string EncodeHtmlText(std::u16string_view text);

}  // namespace ocr
