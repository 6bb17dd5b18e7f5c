// The plain records that carry formatting across the writer interface.
// Units: twips for geometry (origin top-left, y down), half-points for font
// sizes and baseline shifts, EMU for shadow offsets of characters, 16.16 fixed
// point for opacity and rotation, COLORREF 0x00BBGGRR for colours with
// kNoColor (0xFFFFFFFF) meaning none. The caller owns every record; a writer
// that needs one later copies it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Windows colour value 0x00BBGGRR, the platform layer's type.
using platform::COLORREF;

// "No colour" in every COLORREF field of the records.
constexpr COLORREF kNoColor = 0xFFFFFFFFu;

// Picture encodings of MSWordPicture::format and SetFillStyle.
enum MSWordPictureFormat : int {
  kPictureDib = 0,  // a BITMAPINFO block followed by the pixels
  kPictureJpeg = 1,
  kPicturePng = 2,
  kPictureGif = 3,  // named by the EPUB writer only
};

// Character format of the text that follows SetCharFormat.
struct MSWordCharFormat {
  int size = 0;                         // half-points
  char fontName[128] = {};              // narrow, NUL-terminated family name
  std::uint8_t panose[10] = {};         // PANOSE classification
  int family = 0;                       // 0 any, 1 roman, 2 swiss, 3 modern, 4 script,
                                        // 5 decorative, 6 technical, 7 bidirectional
  std::uint8_t fontSignature[24] = {};  // four Unicode-range words, two code-page words
  int bold = 0;                         // style flags: nonzero = on
  int italic = 0;
  int underline = 0;
  int strike = 0;
  int smallCaps = 0;
  int allCaps = 0;
  int shadow = 0;
  int subscript = 0;
  int superscript = 0;
  COLORREF shadowColor = 0;
  int shadowOffsetX = 0;      // EMU
  int shadowOffsetY = 0;      // EMU
  int baselineShift = 0;      // half-points, positive = raised
  int spacing = 0;            // twips of extra space after the character
  int horizontalScale = 100;  // percent
  bool fixedPitch = false;
  COLORREF color = 0;
  const char* link = nullptr;  // null = none; "bkm://" targets lie inside the document
  int spaceWidth = 0;          // twips, 0 when the font gives none
};

// Paragraph format, all twips unless stated.
struct MSWordParagraphFormat {
  int left = 0, top = 0, right = 0, bottom = 0;  // the paragraph's box on the page
  int firstIndent = 0;                           // relative to leftIndent; negative = hanging
  int leftIndent = 0;
  int rightIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  int lineSpacing = 0;
  int lineSpacingBase = 0;  // < 1: lineSpacing is exact; >= 1: multiple, lineSpacing*240/base
  int direction = 0;        // 0 left-to-right, 1 top-to-bottom, 2 bottom-to-top
  int alignment = 0;        // 0 left, 1 centre, 2 right, 3 justify
};

// A positioned text box (also framed around tables).
struct MSWordTextBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int innerLeft = 0, innerTop = 0, innerRight = 0, innerBottom = 0;  // box less half the border
  int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;  // text distance from edges
  int id = -1;                                                       // -1 = none yet
  bool lineOn = false;
  COLORREF lineColor = kNoColor;
  int lineWidth = 0;  // twips
  bool fillOn = false;
  COLORREF fillColor = kNoColor;
  bool shadowOn = false;
  COLORREF shadowColor = kNoColor;
  int shadowOffsetX = 0, shadowOffsetY = 0;  // twips
  int textAlignment = -1;                    // 0 left, 1 centre, 2 right, -1 not set
  bool fitToText = false;
};

// A picture. The caller keeps ownership of `data`.
struct MSWordPicture {
  int left = 0, top = 0, right = 0, bottom = 0;  // placement on the page
  int pixelWidth = 0, pixelHeight = 0;
  int format = kPictureDib;  // MSWordPictureFormat
  const void* data = nullptr;
  int dataLength = 0;
  int flipHorizontal = 0;
  int flipVertical = 0;
  int rotation = 0;  // 16.16 degrees
  COLORREF transparentColor = kNoColor;
  int zOrder = 0;
  bool inFront = false;  // in front of the text (false: behind it)
  // Work fields of the Word writer; callers send them as zero.
  bool anchoredToFrame = false;
  int frameTop = 0;
  int behindDocument = 0;
};

// One table cell, sent by EndCell after the cell's content.
struct MSWordTableCell {
  int left = 0, right = 0;  // relative to the table's left edge
  COLORREF backgroundColor = kNoColor;
  bool borderPresent[4] = {};  // left, top, right, bottom
  int borderWidth[4] = {};     // twips, 0 where absent
  COLORREF borderColor[4] = {};
  int rowSpan = 1;
  int colSpan = 1;
  bool continuesMerge = false;  // covered by a merged cell above
};

// Whether a side of a cell has a border to draw: the page model marks every
// side present and gives a side without a rule the width 0.
inline bool HasCellBorder(const MSWordTableCell& cell, int side) { return cell.borderWidth[side] > 0; }
