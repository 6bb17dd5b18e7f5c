/*
 * Streams an HTML page to a file as absolutely positioned paragraphs, images and rectangles, with
 * coordinates taken in twips and printed in points. Callers run Open, the head and body calls,
 * then BeginParagraph, WriteText and EndParagraph for a paragraph, and Close last. WriteText
 * compares a run with the format BeginParagraph stored and puts differences into a SPAN, with b, i
 * and u tags nested inside it. Put records a failed write in failed_, which Close reports.
 */
#include "writers/html_writer.h"

#include <cstdlib>
#include <cstring>

#include "platform/text_codec.h"

namespace {

bool SameFont(const MSWordCharFormat& a, const MSWordCharFormat& b) {
  return std::strncmp(a.fontName, b.fontName, sizeof a.fontName) == 0;
}

// COLORREF keeps red in the low byte, so 0x00FF8000 gives #0080ff. Seven characters and the
// terminator fill the buffer exactly.
std::string CssColor(COLORREF c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buffer;
}

std::string FontName(const MSWordCharFormat& f) {
  // A font name comes from the PDF: keep it from closing the style value.
  std::string name(f.fontName, strnlen(f.fontName, sizeof f.fontName));
  for (char& c : name)
    if (c == '"' || c == ';' || c == '<' || c == '>' || c == '&' || c == '{' || c == '}' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20)
      c = ' ';
  return name;
}

}  // namespace

HTMLWriter::~HTMLWriter() { Close(); }

void HTMLWriter::Put(std::string_view s) {
  if (file_ && std::fwrite(s.data(), 1, s.size(), file_) != s.size()) failed_ = true;
}

bool HTMLWriter::Open(const std::u16string& path) {
  Close();
  // Cleared only after Close, which leaves the previous file's result in failed_.
  failed_ = false;
  file_ = std::fopen(platform::Utf16ToPath(path).c_str(), "wb");
  if (!file_) return false;
  Put("<!DOCTYPE HTML PUBLIC \"-//-//W3C//DTD HTML 4.0//EN\">\n<HTML>\n");
  return true;
}

bool HTMLWriter::Close() {
  paragraphFormat_ = spanFormat_ = lastFormat_ = MSWordCharFormat();
  paragraphOpen_ = spanOpen_ = false;
  spacingKind_ = 0;
  openTags_.clear();
  // With no file open, a repeated Close returns the stored result of the earlier one.
  if (!file_) return !failed_;
  Put("</HTML>\n");
  const bool written = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  // Runs even when the flush failed, so the handle is still released.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  failed_ = !(written && closed);
  return !failed_;
}

void HTMLWriter::BeginHead() { Put("<HEAD>\n"); }
void HTMLWriter::EndHead() { Put("</HEAD>\n"); }

void HTMLWriter::WriteMeta(const char* name, const char* content) {
  Put("<META");
  for (auto [key, value] : {std::pair{"name", name}, std::pair{"content", content}}) {
    Put(" ");
    Put(key);
    Put("=\"");
    Put(value ? value : "");
    Put("\"");
  }
  Put(">\n");
}

void HTMLWriter::WriteTitle(std::u16string_view title) {
  Put("<TITLE>");
  Put(Escape(title));
  Put("</TITLE>\n");
}

void HTMLWriter::BeginBody() {
  Put("<BODY bgcolor=\"#ffffff\" text=\"#000000\" topmargin=0 leftmargin=0 marginheight=0 marginwidth=0>\n");
  Put("<STYLE>p{margin:0pt;border:0pt;padding:0pt;vertical-align:baseline;background-color:transparent;"
      "position:absolute;font-family:Times New Roman;font-size:10pt;z-index:3}img{color:#000000;"
      "background-color:transparent;position:absolute;z-index:2}</STYLE>");
}

void HTMLWriter::EndBody() { Put("</BODY>\n"); }

// The source is written apart from the fixed buffer, so a long path is not cut; a null source
// gives an empty SRC.
void HTMLWriter::WriteImage(int left, int top, int width, int height, int pixelWidth, int pixelHeight,
                            const char* source) {
  std::string src;
  for (const char* p = source ? source : ""; *p; ++p) {
    switch (*p) {
      case '"':
        src += "&quot;";
        break;
      case '&':
        src += "&amp;";
        break;
      case '<':
        src += "&lt;";
        break;
      case '>':
        src += "&gt;";
        break;
      default:
        src += *p;
    }
  }
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "<IMG WIDTH=%d HEIGHT=%d style=\"left:%s;top:%s;width:%s;height:%s;\" SRC=\"",
                pixelWidth, pixelHeight, FormatPoints(left).c_str(), FormatPoints(top).c_str(),
                FormatPoints(width).c_str(), FormatPoints(height).c_str());
  Put(buffer);
  Put(src);
  Put("\">\n");
}

// Writes only what departs from the style sheet in BeginBody: Times New Roman, 10pt, black. Size
// counts half points, so 20 is the default 10pt, while 24 becomes 240 twips and prints 12pt. A
// null format stands for a default MSWordCharFormat.
bool HTMLWriter::BeginParagraph(int x, int y, int direction, const MSWordCharFormat* format) {
  const MSWordCharFormat f = format ? *format : MSWordCharFormat();
  std::string style;
  if (direction == 1) style += "writing-mode: tb-rl;";
  if (direction == 2) style += "writing-mode: bt-rl;";
  style += "left:" + FormatPoints(x) + ";top:" + FormatPoints(y) + ";";
  if (std::strncmp(f.fontName, "Times New Roman", sizeof f.fontName) != 0) style += "font-family:" + FontName(f) + ";";
  if (f.size != 20) style += "font-size:" + FormatPoints(f.size * 10) + ";";
  if (f.color != 0) style += FormatColor(true, f.color);
  Put("<p style=\"" + style + "\">");
  paragraphFormat_ = f;
  // The paragraph style carries no spacing, so the stored format must say zero; otherwise
  // WriteText would take a run with the same spacing as already styled.
  paragraphFormat_.spacing = 0;
  paragraphOpen_ = true;
  spacingKind_ = 0;
  return true;
}

// Closes from the last opened tag back, so biu closes u, then i, then b.
void HTMLWriter::CloseStyleTags() {
  for (auto tag = openTags_.rbegin(); tag != openTags_.rend(); ++tag) Put(std::string("</") + *tag + ">");
  openTags_.clear();
}

void HTMLWriter::WriteText(const MSWordCharFormat* format, std::u16string_view text) {
  if (!format) return;
  const MSWordCharFormat& f = *format;
  const MSWordCharFormat& p = paragraphFormat_;
  const bool startsWithSpace = !text.empty() && text.front() == u' ';
  // spacingKind_ remembers which property was last written in this paragraph: 0 none, 1
  // letter-spacing, 2 word-spacing. Once one has been written, a run starting with a space asks
  // for 2, other runs for 1.
  const int k = spacingKind_ == 0 ? 0 : startsWithSpace ? 2 : 1;
  // True only when the run differs from the paragraph and the open span already has its size,
  // colour and spacing, so neighbouring runs can share one span. A run that matches the paragraph
  // yields false, which closes the span.
  const bool keepSpan = [&] {
    if (!SameFont(f, p) || f.size != p.size || f.color != p.color || f.spacing != p.spacing || k != spacingKind_) {
      if (spanOpen_ && SameFont(f, p) && spanFormat_.size == f.size && spanFormat_.color == f.color &&
          spanFormat_.spacing == f.spacing)
        return true;
    }
    return false;
  }();
  const bool differs =
      !SameFont(f, p) || f.size != p.size || f.color != p.color || f.spacing != p.spacing || k != spacingKind_;
  if (!keepSpan) {
    // The style tags live inside the span: they close with it and open again
    // in the new one, so the elements nest.
    if (spanOpen_) {
      CloseStyleTags();
      Put("</SPAN>");
      spanOpen_ = false;
    }
    if (differs && (f.size != p.size || f.spacing != p.spacing || f.color != p.color)) {
      // Style tags can also be open with no span around them; they must close before the new span
      // starts, or the elements would overlap.
      CloseStyleTags();
      std::string style;
      if (!SameFont(f, p)) style += "font-family:" + FontName(f) + ";";
      if (f.size != p.size) style += "font-size:" + FormatPoints(f.size * 10) + ";";
      if (f.spacing != p.spacing || k != spacingKind_) {
        style += (startsWithSpace ? "word-spacing:" : "letter-spacing:") + FormatPoints(f.spacing) + ";";
        spacingKind_ = startsWithSpace ? 2 : 1;
      }
      if (f.color != p.color && f.color != 0) style += FormatColor(true, f.color) + ";";
      Put("<SPAN style=\"" + style + "\">");
      spanFormat_ = f;
      spanOpen_ = true;
    }
  }
  // Style tags as the text wants them; any change closes the open ones from
  // the innermost outwards and opens the wanted set again.
  std::string wanted;
  // The letters are added in a fixed order, so comparing strings compares sets. Going from bi to b
  // closes i and b, then opens b again.
  if (f.bold) wanted += 'b';
  if (f.italic) wanted += 'i';
  if (f.underline) wanted += 'u';
  if (wanted != openTags_) {
    CloseStyleTags();
    for (char tag : wanted) Put(std::string("<") + tag + ">");
    openTags_ = wanted;
  }
  std::u16string shown(text);
  if (f.allCaps)
    for (char16_t& c : shown)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  Put(Escape(shown));
  lastFormat_ = f;
}

void HTMLWriter::EndParagraph() {
  CloseStyleTags();
  lastFormat_ = MSWordCharFormat();
  if (spanOpen_) Put("</SPAN>");
  paragraphFormat_ = spanFormat_ = MSWordCharFormat();
  spanOpen_ = paragraphOpen_ = false;
  spacingKind_ = 0;
  Put("</p>\n");
}

// Draws the box as an empty positioned SPAN. Sides under 10 twips, zero and negative ones
// included, are raised to 10, which prints as 0.5pt.
void HTMLWriter::WriteRectangle(int left, int top, int width, int height, bool fillOn, COLORREF fillColor,
                                bool borderOn, COLORREF borderColor, int borderWidth) {
  if (width < 10) width = 10;
  if (height < 10) height = 10;
  Put("<SPAN STYLE=\"position:absolute;font-size:0;left:" + FormatPoints(left) + ";top:" + FormatPoints(top) +
      ";width:" + FormatPoints(width) + ";height:" + FormatPoints(height) + ";");
  Put("background-color:" + (fillOn ? CssColor(fillColor) : std::string("transparent")) + ";border-style:" +
      (borderOn ? "solid" : "none") + ";border-width:" + (borderOn ? FormatPoints(borderWidth) : std::string("0pt")) +
      ";border-color:" + (borderOn ? CssColor(borderColor) : std::string("transparent")) + ";\"></SPAN>\n");
}

// Gives pure ASCII, since characters from 0x80 up become decimal references. A surrogate pair is
// joined first because a reference names a whole character: D83D DE00 becomes 0x1F600 and is
// written as number 128512.
std::string HTMLWriter::Escape(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // half a pair stands for no character
    }
    switch (c) {
      case U'"':
        out += "&quot;";
        break;
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += ' ';  // no character reference may name a control character
        else if (c >= 0x80)
          out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

// One twip is a twentieth of a point, so 5 hundredths; long long keeps the product from
// overflowing int. 25 gives 1.25pt, 30 gives 1.5pt and 40 gives 2pt.
std::string HTMLWriter::FormatPoints(int twips) {
  const long long h = 5LL * twips;  // hundredths of a point
  const long long whole = h / 100;
  const long long f = std::llabs(h) % 100;
  // Division loses the sign when the whole part is zero: -10 twips is -50 hundredths, whole 0, and
  // needs the sign added to print -0.5pt.
  const char* sign = h < 0 && whole == 0 ? "-" : "";
  char buffer[48];
  if (f == 0)
    std::snprintf(buffer, sizeof buffer, "%lldpt", whole);
  else if (h % 10 != 0)
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lldpt", sign, whole, f);
  else
    std::snprintf(buffer, sizeof buffer, "%s%lld.%01lldpt", sign, whole, f / 10);
  return buffer;
}

std::string HTMLWriter::FormatColor(bool on, COLORREF color) {
  return on ? "color:" + CssColor(color) : std::string("color:transparent");
}
