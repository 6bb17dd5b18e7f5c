/*
 * Builds the HTML text by appending fragments to separate strings for styles, text, images and
 * navigation, which AssemblePage joins into one page. Because the parts are kept apart, callers
 * can add style rules after the text that uses them. The writing methods do no escaping of their
 * own, apart from the navigation links, so text must first pass through EncodeHtmlText and image
 * sources through EncodeHref. Clear empties the strings before the next page is gathered.
 */
#include "ocr/output/html_page_writer.h"

#include <algorithm>
#include <string>

#include "platform/text_codec.h"

namespace ocr {
namespace {

std::string Num(int32_t v) { return std::to_string(v); }

const char* FamilyName(int32_t family) {
  if (family == 2) return "Arial";
  if (family == 3) return "Courier New";
  return "Times New Roman";
}

// Codes 2, 3 and 4 are right, centred and justified; other values fall back to left.
const char* AlignmentName(int32_t alignment) {
  switch (alignment) {
    case 2:
      return "right";
    case 3:
      return "center";
    case 4:
      return "justify";
    default:
      return "left";
  }
}

}  // namespace

void OHTMLPageWriter::Clear() {
  pageStream_.clear();
  navigationStream_.clear();
  styleStream_.clear();
  textStream_.clear();
  imageStream_.clear();
}

void OHTMLPageWriter::WriteStyleRule(const OHTMLStyleRule& rule) {
  std::string& s = styleStream_;
  s += rule.selector + "{";
  s += "font-size:" + Num(rule.fontSize) + "px;";
  s += std::string("font-family:") + FamilyName(rule.family) + ";";
  // An empty colour means no colour rule, so the text keeps the browser's default.
  if (!rule.colour.empty()) s += "color:#" + rule.colour + ";";
  if (rule.underline) s += "text-decoration:underline;";
  if (rule.italic) s += "font-style:italic;";
  if (rule.bold) s += "font-weight:bold;";
  s += "}\n";
}

// The div is left open for the spans that follow; the caller closes it with raw text.
void OHTMLPageWriter::WriteParagraphDiv(int32_t top, int32_t left, int32_t alignment, int32_t width, int32_t textIndent,
                                        int32_t paddingLeft, double lineHeight) {
  std::string& s = textStream_;
  s += "<div style=\"position:absolute;";
  s += "top:" + Num(top) + "px;";
  s += "left:" + Num(left) + "px;";
  s += std::string("text-align:") + AlignmentName(alignment) + ";";
  s += "width:" + Num(width) + "px;";
  // A line height of exactly 1.0 means none is written. Other values are rounded to whole pixels,
  // so 19.6 gives 20.
  if (lineHeight != 1.0) s += "line-height:" + Num(static_cast<int32_t>(lineHeight + 0.5)) + "px;";
  if (textIndent != 0) s += "text-indent:" + Num(textIndent) + "px;";
  if (paddingLeft != 0) s += "padding-left:" + Num(paddingLeft) + "px;";
  s += "\">\n";
}

// Expects text that is already escaped, which is why a bullet is looked for as an entity and not
// as a character.
void OHTMLPageWriter::WriteSpan(const OHTMLSpan& span) {
  std::string& s = textStream_;
  const char* open = span.verticalPosition == 1 ? "<sub>" : span.verticalPosition == 2 ? "<sup>" : "";
  const char* close = span.verticalPosition == 1 ? "</sub>" : span.verticalPosition == 2 ? "</sup>" : "";
  std::string text = span.text;
  int32_t padding = span.leftPadding;
  static const std::string kBullet = "&bull;";
  // The first bullet gets a span of its own, and the rest of the item follows in a second one.
  // "&bull; Item" with a left padding of 30 and a glyph width of 12 gives the bullet, then "Item"
  // padded by 30 - 6 = 24 pixels.
  if (const size_t at = text.find(kBullet); at != std::string::npos) {
    s += "<span class=\"" + span.className + "\">" + kBullet + "</span>";
    // The bullet and the blanks around it leave the text; what the item says stays.
    size_t begin = at;
    while (begin > 0 && text[begin - 1] == ' ') --begin;
    size_t end = at + kBullet.size();
    while (end < text.size() && text[end] == ' ') ++end;
    text.erase(begin, end - begin);
    padding -= span.glyphWidth / 2;
  }
  s += "<span class=\"" + span.className + "\"";
  // The bullet correction can take the padding to zero or below, in which case no style is
  // written.
  if (padding > 0) s += " style=\"padding-left:" + Num(padding) + "px; \"";
  s += ">";
  s += open;
  s += text;
  s += close;
  s += "</span>\n";
}

void OHTMLPageWriter::WriteImage(const OHTMLImage& image) {
  imageStream_ += "<img style=\"position:absolute;top:" + Num(image.top) + "px;left:" + Num(image.left) +
                  "px\" width=\"" + Num(image.width) + "px\" height=\"" + Num(image.height) + "px\" src=\"" +
                  image.source + "\" alt=\"\"/>\n";
}

void OHTMLPageWriter::WriteSeparator(int32_t width, int32_t top) {
  textStream_ += "<hr style=\"position:absolute;top:" + Num(top) + "px;width:" + Num(width - 5) + "px;\"/>\n";
}

// Must give the same names as BuildDocument uses when it saves the page files.
std::string OHTMLPageWriter::PageFileName(const std::string& prefix, int32_t page) {
  return prefix + Num(page) + ".html";
}

void OHTMLPageWriter::WriteNavigation(const OHTMLNavigation& nav) {
  std::string& s = navigationStream_;
  const int32_t p = nav.currentPage;
  const int32_t n = nav.pageCount;
  // The prefix is kept unescaped in the navigation data, so the complete name is encoded here
  // once.
  auto name = [&](int32_t k) { return EncodeHref(PageFileName(nav.filePrefix, k)); };
  s += "<div style=\"position: absolute; top: " + Num(nav.top) + "px; left: 20px; font-weight: bold;\">\n";
  s += "<hr />\n";
  s += "<span>Page&nbsp;&nbsp;&nbsp;" + Num(p) + " / " + Num(n) + "</span>\n";
  s += "<br />\n<br />\n";
  if (p > 1) {
    s += "<span><a href=\"" + name(1) + "\">First</a></span>&nbsp;&nbsp;\n";
    s += "<span><a href=\"" + name(p - 1) + "\">Previous</a></span>&nbsp;&nbsp;\n";
  }
  // Shows up to ten pages before the current one and nine after it, cut to the range that exists.
  // Page 15 of 40 lists 5 to 24, and page 1 lists 1 to 10.
  for (int32_t k = std::max(p - 10, 1); k <= std::min(p + 9, n); ++k) {
    if (k == p) {
      s += "<span>" + Num(k) + "</span>&nbsp;&nbsp;\n";
    } else {
      s += "<span><a href=\"" + name(k) + "\">" + Num(k) + "</a></span>&nbsp;&nbsp;\n";
    }
  }
  if (p < n) {
    s += "<span><a href=\"" + name(p + 1) + "\">Next</a></span>&nbsp;&nbsp;\n";
    s += "<span><a href=\"" + name(n) + "\">Last</a></span>\n";
  }
  s += "<br/><br/></div>\n";
}

// Appends to the stored page and navigation strings, so call it once for each page gathered; a
// second call without Clear would put the earlier page in front of the new one.
void OHTMLPageWriter::AssemblePage(std::string& out) {
  std::string& s = pageStream_;
  s += "<!--<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
       "\"http://www.w3.org/TR/html4/loose.dtd\">-->\n";
  s += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n";
  s += "<head>\n<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"/>\n";
  s += "<title>Orvant OCR - HTML Export</title>\n";
  s += "<style type=\"text/css\">\n" + styleStream_ + "</style>\n</head>\n";
  s += "<body style=\"overflow: auto;\">\n";
  s += textStream_;
  s += imageStream_;
  if (navigation.pageCount >= 2) {
    WriteNavigation(navigation);
    s += navigationStream_;
  }
  s += "</body>\n</html>";
  out = s;
}

// Escapes just the characters that would end the attribute or change the meaning of the link.
// Slashes pass through, so a folder prefix keeps working, and "100%.png" becomes "100%25.png".
std::string EncodeHref(const std::string& relativePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto escape = [&out](unsigned byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  // A byte of the name that is not part of UTF-8 comes back as a lone
  // surrogate U+DC80..U+DCFF; a browser reads its escape as that byte.
  const std::u16string units = platform::PathToUtf16(relativePath);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const bool pairEnd = i > 0 && units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF;
    if (u >= 0xDC80 && u <= 0xDCFF && !pairEnd) {
      // Subtracting 0xDC00 restores the original byte: U+DCE9 gives E9, written as %E9.
      escape(u - 0xDC00u);
      continue;
    }
    // A high surrogate is taken together with the unit after it, because half a pair cannot be
    // converted to UTF-8 alone.
    const std::size_t n = u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() ? 2 : 1;
    for (char c : platform::Utf16ToUtf8(units.substr(i, n))) {
      switch (c) {
        case '\\':
        case '%':
        case '#':
        case '?':
        case '"':
        case '<':
        case '>':
        case '&':
        case '\'':
          escape(static_cast<unsigned char>(c));
          break;
        default:
          out += c;
      }
    }
    i += n - 1;
  }
  return out;
}

// The result is plain ASCII: other characters become decimal references, so U+00E9 is written as
// "&#233;" and the text does not depend on the encoding a browser assumes.
std::string EncodeHtmlText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    switch (ch) {
      case u'&':
        out += "&amp;";
        break;
      case u'<':
        out += "&lt;";
        break;
      case u'>':
        out += "&gt;";
        break;
      case u'"':
        out += "&quot;";
        break;
      default:
        if (ch < 0x80) {
          out += static_cast<char>(ch);
        } else {
          uint32_t cp = ch;
          // A surrogate pair names one character; a lone surrogate has none.
          if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
            // "&#128512;". The index then steps over the second half so that it is not handled
            // again.
            cp = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
          } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            // The replacement character stands for the unpaired half, since a reference to a
            // surrogate is not valid in HTML.
            cp = 0xFFFD;
          }
          out += "&#" + std::to_string(cp) + ";";
        }
    }
  }
  return out;
}

}  // namespace ocr
