// Writes one HTML 4.0 file in which every paragraph, picture and rectangle
// is placed absolutely at its position on the page, in points. Not a writer
// of the writer interface: the document's HTML output calls it directly,
// Open, BeginHead, WriteMeta, WriteTitle, EndHead, BeginBody, then per item
// a paragraph (BeginParagraph, WriteText..., EndParagraph), WriteImage or
// WriteRectangle, then EndBody and Close. Lengths are twips.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "sink/msword_records.h"

class HTMLWriter {
 public:
  HTMLWriter() = default;
  virtual ~HTMLWriter();
  HTMLWriter(const HTMLWriter&) = delete;
  HTMLWriter& operator=(const HTMLWriter&) = delete;

  // Closes any open file, then creates `path`; false when it cannot.
  bool Open(const std::u16string& path);
  // Ends and closes the file; false when any write or the close failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

  void BeginHead();
  void EndHead();
  // The values are written as they are: the caller's own plain text.
  void WriteMeta(const char* name, const char* content);
  void WriteTitle(std::u16string_view title);
  void BeginBody();
  void EndBody();
  void WriteImage(int left, int top, int width, int height, int pixelWidth, int pixelHeight, const char* source);
  // direction: 0 horizontal, 1 top-to-bottom, 2 bottom-to-top.
  bool BeginParagraph(int x, int y, int direction, const MSWordCharFormat* format);
  void WriteText(const MSWordCharFormat* format, std::u16string_view text);
  void EndParagraph();
  void WriteRectangle(int left, int top, int width, int height, bool fillOn, COLORREF fillColor, bool borderOn,
                      COLORREF borderColor, int borderWidth);

  // Text as HTML: markup characters as entity references, other characters
  // outside ASCII as one numeric reference each (a surrogate pair as one
  // character), control characters as spaces.
  static std::string Escape(std::u16string_view text);
  // Twips as points with up to two decimals: 250 -> "12.5pt", -10 -> "-0.5pt".
  static std::string FormatPoints(int twips);
  // "color:#rrggbb", or "color:transparent" when off.
  static std::string FormatColor(bool on, COLORREF color);

 private:
  void Put(std::string_view s);
  // Closes the open <b>, <i>, <u> in the reverse order of opening.
  void CloseStyleTags();

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  MSWordCharFormat paragraphFormat_{};
  MSWordCharFormat spanFormat_{};
  MSWordCharFormat lastFormat_{};
  bool paragraphOpen_ = false;
  bool spanOpen_ = false;
  int spacingKind_ = 0;  // 0 none, 1 letter spacing, 2 word spacing
  // The style tags open now, in opening order.
  std::string openTags_;  // letters 'b', 'i', 'u'
};
