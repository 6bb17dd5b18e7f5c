// RTF shape groups: free-form paths, rotated text, pictures and text boxes,
// their Office drawing properties, and the DIB bounds of picture fills.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "writers/rtf_writer.h"

namespace {

constexpr std::uint16_t kInfoLine = 0x0000;
constexpr std::uint16_t kInfoCurve = 0x2000;
constexpr std::uint16_t kInfoMove = 0x4000;
constexpr std::uint16_t kInfoClose = 0x6001;
constexpr std::uint16_t kInfoFolded = 0xE000;  // control point or merged entry
constexpr int kMaxSegmentCount = 0x1FFF;

int Kind(std::uint16_t info) { return info >> 13; }
int Count(std::uint16_t info) { return info & 0x1FFF; }
// Closes are the only entries that are no vertex.
bool IsVertex(std::uint16_t info) { return static_cast<std::int16_t>(info) < 0x6000; }

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

// The bytes of a DIB that belong to the picture: header, palette and pixel
// rows. A header may give an image size of 0 (allowed for uncompressed
// pictures) or one larger than the data; the size is then worked out from
// the dimensions and in every case held within the bytes there are.
std::size_t DibPictureLength(const std::uint8_t* bytes, std::size_t length) {
  if (!bytes || length < 40) return 0;
  const std::uint32_t headerSize = std::max<std::uint32_t>(ReadLe32(bytes), 40);
  const std::int32_t width = static_cast<std::int32_t>(ReadLe32(bytes + 4));
  const std::int32_t height = static_cast<std::int32_t>(ReadLe32(bytes + 8));
  const int bitCount = bytes[14] | (bytes[15] << 8);
  std::uint64_t colours = ReadLe32(bytes + 32);
  if (colours == 0 && bitCount > 0 && bitCount <= 8) colours = 1u << bitCount;
  std::uint64_t imageSize = ReadLe32(bytes + 20);
  if (imageSize == 0) {
    const std::uint64_t w = width < 0 ? 0 : std::uint64_t(width);
    const std::uint64_t h = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    imageSize = (w * std::uint64_t(bitCount) + 31) / 32 * 4 * h;
  }
  const std::uint64_t total = std::uint64_t(headerSize) + colours * 4 + imageSize;
  return static_cast<std::size_t>(std::min<std::uint64_t>(total, length));
}

void RTFWriter::WriteIntProperty(const char* name, int value) { Putf("{\\sp{\\sn %s}{\\sv %d}}", name, value); }

void RTFWriter::WriteTextProperty(const char* name, std::string_view text) {
  Putf("{\\sp{\\sn %s}{\\sv ", name);
  PutEscapedNarrow(text);
  Put("}}");
}

void RTFWriter::WriteLinkProperty(const char* link) {
  if (!link) return;
  Put("{\\sp{\\sn pihlShape}{\\sv {\\*\\hl{\\hlfr ");
  PutEscapedNarrow(link);
  Put("}{\\hlsrc ");
  PutEscapedNarrow(link);
  Put("}}}}");
  WriteIntProperty("fIsButton", 1);
}

// LibreOffice stacks every shape without a z-order above every shape with
// one, whatever their order in the file: a path written after a picture hid
// the picture, and a shape behind the text written after a text box hid the
// box's text. So each shape but the text boxes gets a z-order that rises in
// the order written, and the boxes, which have none, stay above them all.
void RTFWriter::WriteZOrder(int z) {
  lastZ_ = z > lastZ_ ? z : lastZ_ < INT_MAX ? lastZ_ + 1 : lastZ_;
  Putf("\\shpz%d", lastZ_);
}

void RTFWriter::WriteHex(const std::uint8_t* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  char block[8192];
  for (std::size_t start = 0; start < n; start += 4096) {
    const std::size_t count = std::min<std::size_t>(4096, n - start);
    for (std::size_t i = 0; i < count; ++i) {
      block[2 * i] = kDigits[bytes[start + i] >> 4];
      block[2 * i + 1] = kDigits[bytes[start + i] & 15];
    }
    Put(std::string_view(block, 2 * count));
  }
}

void RTFWriter::WriteFillProperties() {
  if (!fill_.on) {
    WriteIntProperty("fFilled", 0);
    return;
  }
  if (!fill_.picture.empty()) {
    WriteIntProperty("fillType", 3);
    Putf("{\\sp{\\sn fillBlip}{\\sv{\\pict\\picw%d\\pich%d", fill_.pictureWidth, fill_.pictureHeight);
    if (fill_.pictureFormat == kPictureDib) {
      Put("\\dibitmap0 ");
      WriteHex(fill_.picture.data(), DibPictureLength(fill_.picture.data(), fill_.picture.size()));
    } else {
      Put(fill_.pictureFormat == kPictureJpeg ? "\\jpegblip " : "\\pngblip ");
      WriteHex(fill_.picture.data(), fill_.picture.size());
    }
    Put("}}}");
  }
  if ((fill_.color & 0xFFFFFF) != 0xFFFFFF) WriteIntProperty("fillColor", int(fill_.color & 0xFFFFFF));
  if (fill_.opacity != 0x10000) WriteIntProperty("fillOpacity", fill_.opacity);
}

void RTFWriter::WriteLineProperties() {
  WriteIntProperty("fLine", line_.on ? 1 : 0);
  if (!line_.on) return;
  if ((line_.color & 0xFFFFFF) != 0) WriteIntProperty("lineColor", int(line_.color & 0xFFFFFF));
  WriteIntProperty("lineWidth", line_.width);
  if (line_.dash > 0) WriteIntProperty("lineDashing", line_.dash);
  if (line_.opacity != 0x10000) WriteIntProperty("lineOpacity", line_.opacity);
  if (line_.endCap != 2) WriteIntProperty("lineEndCapStyle", line_.endCap);
  if (line_.join != 2) WriteIntProperty("lineJoinStyle", line_.join);
  if (line_.miterLimit != 0x80000) WriteIntProperty("lineMiterLimit", line_.miterLimit);
}

void RTFWriter::SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit, bool lineOn,
                             COLORREF color, int opacity) {
  line_.width = width;
  line_.dash = dashStyle;
  line_.join = joinStyle;
  line_.endCap = endCapStyle;
  line_.miterLimit = miterLimit;
  line_.on = lineOn;
  line_.color = color;
  line_.opacity = opacity;
}

void RTFWriter::SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth, int pictureHeight,
                             int pictureFormat, const void* pictureBytes, int byteCount) {
  fill_.on = fillOn;
  fill_.color = color;
  fill_.opacity = opacity;
  fill_.pictureWidth = pictureWidth;
  fill_.pictureHeight = pictureHeight;
  fill_.pictureFormat = pictureFormat;
  fill_.picture.clear();
  if (pictureBytes && byteCount > 0) {
    try {
      const auto* p = static_cast<const std::uint8_t*>(pictureBytes);
      fill_.picture.assign(p, p + byteCount);
    } catch (const std::bad_alloc&) {
      fill_.picture.clear();  // the shape keeps its plain colour
    }
  }
}

void RTFWriter::AppendPathEntry(int x, int y, std::uint16_t info) {
  try {
    if (path_.capacity() == 0) path_.reserve(1024);
    path_.push_back({x, y, info});
  } catch (const std::bad_alloc&) {
    contentLost_ = true;
  }
}

void RTFWriter::BeginPath() {
  recording_ = true;
  path_.clear();
}

void RTFWriter::MoveTo(int x, int y) {
  if (recording_) AppendPathEntry(x, y, kInfoMove);
  currentX_ = x;
  currentY_ = y;
}

void RTFWriter::LineTo(int x, int y) {
  if (recording_) {
    AppendPathEntry(x, y, kInfoLine | 1);
  } else {
    BeginPath();
    MoveTo(currentX_, currentY_);
    AppendPathEntry(x, y, kInfoLine | 1);
    EndPath(true, nullptr);
  }
  currentX_ = x;
  currentY_ = y;
}

void RTFWriter::CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) {
  if (recording_) {
    AppendPathEntry(x1, y1, kInfoFolded);
    AppendPathEntry(x2, y2, kInfoFolded);
    AppendPathEntry(x3, y3, kInfoCurve | 1);
  } else {
    BeginPath();
    MoveTo(currentX_, currentY_);
    CurveTo(x1, y1, x2, y2, x3, y3);
    EndPath(true, nullptr);
  }
  currentX_ = x3;
  currentY_ = y3;
}

void RTFWriter::ClosePath() {
  if (recording_) AppendPathEntry(0, 0, kInfoClose);
}

void RTFWriter::EndPath(bool behindText, const char* link) {
  recording_ = false;
  if (!file_ || path_.size() < 2 || path_.front().info == kInfoClose) {
    path_.clear();
    return;
  }
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, vertices = 0;
  for (const PathEntry& e : path_) {
    if (!IsVertex(e.info)) continue;
    ++vertices;
    left = std::min(left, e.x), right = std::max(right, e.x);
    top = std::min(top, e.y), bottom = std::max(bottom, e.y);
  }
  // Consecutive lines (or curves) become one segment entry with their
  // count; the entries folded into it stay vertices.
  int counted = -1;
  for (std::size_t i = 0; i < path_.size(); ++i) {
    PathEntry& e = path_[i];
    const int kind = Kind(e.info);
    if (kind == 7) continue;
    if (kind == 0 || kind == 1) {
      if (counted >= 0 && Kind(path_[counted].info) == kind &&
          Count(path_[counted].info) + Count(e.info) <= kMaxSegmentCount) {
        e.info = static_cast<std::uint16_t>((kind << 13) | (Count(path_[counted].info) + Count(e.info)));
        path_[counted].info = kInfoFolded;
      }
      counted = static_cast<int>(i);
    } else {
      counted = -1;
    }
  }
  int segments = 0;
  for (const PathEntry& e : path_)
    if (Kind(e.info) != 7) ++segments;

  const std::size_t start = body_.size();
  Put("{\\shp{\\*\\shpinst");
  Putf("\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d", left, top, right, bottom);
  Put("\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1");
  WriteZOrder(-1);
  WriteIntProperty("shapeType", 0);
  WriteIntProperty("geoRight", right - left);
  WriteIntProperty("geoBottom", bottom - top);
  WriteIntProperty("shapePath", 4);
  WriteLinkProperty(link);
  Putf("{\\sp{\\sn pVerticies}{\\sv 8;%d", vertices);
  for (const PathEntry& e : path_)
    if (IsVertex(e.info)) Putf(";(%d,%d)", e.x - left, e.y - top);
  Put("}}");
  Putf("{\\sp{\\sn pSegmentInfo}{\\sv 2;%d", segments + 1);
  for (const PathEntry& e : path_)
    if (Kind(e.info) != 7) Putf(";%u", unsigned(e.info));
  Put(";32768}}\n");
  WriteFillProperties();
  WriteLineProperties();
  WriteIntProperty("fBehindDocument", behindText ? 1 : 0);
  Put("}}\n");
  AnchorAtPageStart(start, behindText);
  path_.clear();
}

void RTFWriter::InsertTextShape(int left, int top, int right, int bottom, const MSWordCharFormat* format, int rotation,
                                int zOrder, const char16_t* text, const char* link) {
  if (!file_ || !format || !text || !*text) return;
  // The page test sees the 16.16 value, so only an unturned shape must
  // touch the page.
  if (!IsOnPage(left, top, right, bottom, rotation)) return;
  const MSWordCharFormat& f = *format;
  const std::size_t start = body_.size();
  Putf("{\\shp{\\*\\shpinst\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1",
       left, top, right, bottom);
  WriteZOrder(zOrder);
  WriteIntProperty("shapeType", 136);
  WriteIntProperty("fGtext", 1);
  WriteIntProperty("gtextSize", static_cast<int>(std::min<long long>(f.size * 32768LL, INT_MAX)));
  if (f.bold) WriteIntProperty("gtextFBold", f.bold);
  if (f.italic) WriteIntProperty("gtextFItalic", f.italic);
  if (f.underline) WriteIntProperty("gtextFUnderline", f.underline);
  if (f.strike) WriteIntProperty("gtextFStrikethrough", f.strike);
  if (f.smallCaps) WriteIntProperty("gtextSmallcaps", f.smallCaps);
  if (f.shadow) {
    WriteIntProperty("gtextFShadow", f.shadow);
    WriteIntProperty("fShadow", f.shadow);
    if (f.shadowColor != 0x808080) WriteIntProperty("shadowColor", int(f.shadowColor));
    if (f.shadowOffsetX != 0) WriteIntProperty("shadowOffsetX", f.shadowOffsetX);
    if (f.shadowOffsetY != 0) WriteIntProperty("shadowOffsetY", f.shadowOffsetY);
  }
  if (rotation != 0) WriteIntProperty("rotation", rotation);
  WriteFillProperties();
  WriteLineProperties();
  WriteLinkProperty(link);
  WriteTextProperty("gtextFont", std::string_view(f.fontName, strnlen(f.fontName, sizeof f.fontName)));
  Put("{\\sp{\\sn gtextUNICODE}{\\sv ");
  WriteEscaped(text, true);
  Put("}}}}");
  AnchorAtPageStart(start);
}

int RTFWriter::InsertPicture(const MSWordPicture* picture, const char* link) {
  if (!file_ || !picture) return 0;
  const MSWordPicture& p = *picture;
  const int behind = p.inFront ? 0 : 1;
  const std::size_t start = body_.size();
  Putf("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt%d\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d",
       behind, p.left, p.top, p.right + 1, p.bottom + 1);
  WriteZOrder(p.zOrder);
  WriteIntProperty("shapeType", 75);
  WriteLinkProperty(link);
  if (behind) WriteIntProperty("fBehindDocument", 1);
  if (p.flipHorizontal) WriteIntProperty("fFlipH", 1);
  if (p.flipVertical) WriteIntProperty("fFlipV", 1);
  if (p.rotation != 0) WriteIntProperty("rotation", -p.rotation);
  if (p.transparentColor != kNoColor) WriteIntProperty("pictureTransparent", int(p.transparentColor));
  WriteLineProperties();
  Putf("{\\sp{\\sn pib}{\\sv{\\pict\\picw%d\\pich%d", p.pixelWidth, p.pixelHeight);
  const auto* bytes = static_cast<const std::uint8_t*>(p.data);
  const std::size_t length = bytes && p.dataLength > 0 ? std::size_t(p.dataLength) : 0;
  if (p.format == kPictureDib) {
    Put("\\dibitmap0 ");
    WriteHex(bytes, DibPictureLength(bytes, length));
  } else if (p.format == kPictureJpeg || p.format == kPicturePng) {
    Put(p.format == kPictureJpeg ? "\\jpegblip " : "\\pngblip ");
    WriteHex(bytes, length);
  } else {
    Put(" ");
  }
  Put("}}}}}\n");
  AnchorAtPageStart(start);
  return 0;
}

int RTFWriter::BeginTextBox(const MSWordTextBox* box) {
  if (!file_ || !box) return -1;
  const MSWordTextBox& b = *box;
  CloseParagraphGroup();
  BeginGroup(b.innerLeft + b.insetLeft, b.innerTop + b.insetTop, b.innerRight + b.insetRight,
             b.innerBottom + b.insetBottom);
  // A box begun inside another is written inside it and is not moved.
  textBoxStarts_.push_back(inTextBox_ ? std::string::npos : body_.size());
  Putf("{\\shp{\\*\\shpinst\\shpleft%d\\shpright%d\\shptop%d\\shpbottom%d\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1",
       b.left, b.right, b.top, b.bottom);
  WriteIntProperty("shapeType", 202);
  WriteIntProperty("txflTextFlow", 0);
  WriteIntProperty("dxTextLeft", b.insetLeft * 635);
  WriteIntProperty("dxTextRight", b.insetRight * 635);
  WriteIntProperty("dyTextTop", b.insetTop * 635);
  WriteIntProperty("dyTextBottom", b.insetBottom * 635);
  if (b.fitToText) WriteIntProperty("fFitShapeToText", 1);
  SetLineStyle(b.lineWidth * 635, 0, 0, 0, 0xA0000, b.lineOn, b.lineColor, 0x10000);
  WriteLineProperties();
  SetFillStyle(b.fillOn, b.fillColor, 0x10000, 0, 0, kPicturePng, nullptr, 0);
  WriteFillProperties();
  if (b.shadowOn) {
    WriteIntProperty("fShadow", 1);
    if (b.shadowColor != 0x808080) WriteIntProperty("shadowColor", int(b.shadowColor));
    if (b.shadowOffsetX != 0) WriteIntProperty("shadowOffsetX", b.shadowOffsetX * 635);
    if (b.shadowOffsetY != 0) WriteIntProperty("shadowOffsetY", b.shadowOffsetY * 635);
  }
  Put("{\\shptxt");
  inTextBox_ = true;
  textBoxEmpty_ = true;
  Put("\\plain\n");
  ResetCharState();
  static const char* const kAlign[] = {"\\f0\\fs20\\fcs0\\ql", "\\f0\\fs20\\fcs0\\qc", "\\f0\\fs20\\fcs0\\qr"};
  if (b.textAlignment >= 0 && b.textAlignment < 3) Put(kAlign[b.textAlignment]);
  return -1;
}

// Every box begun is closed, the inner one first: a table in a text box
// inside another leaves the outer box open until its own end.
void RTFWriter::EndTextBox() {
  if (textBoxStarts_.empty()) return;
  CloseParagraphGroup();
  if (textBoxEmpty_) Put("\\par");
  Put("}}}");
  const std::size_t start = textBoxStarts_.back();
  textBoxStarts_.pop_back();
  inTextBox_ = !textBoxStarts_.empty();
  textBoxEmpty_ = false;
  // The group the box began ends with it, as its caller ends none.
  EndGroup();
  if (start != std::string::npos) AnchorAtPageStart(start);
  Put("\\plain\n");
  ResetCharState();
}

// A shape is placed on the page by its own position but shown on the page of
// the paragraph that holds it. Written where the page's text ends, it would
// hold on to the page's last paragraph, which a reader whose text runs a
// little longer pushes onto the next page (a right column's text box lands
// on top of the next page's): so every shape of the page moves to the page's
// first paragraph, in the order written. Shapes inside a text box or a table
// stay where they are.
// LibreOffice draws a drawing that comes after a picture or a text box in
// the file above the text, pictures and boxes, though it lies behind the
// text (a white ellipse hid its label and the pictures in it); written
// before them it stays behind all three. So the drawings behind the text go
// ahead of the page's other shapes, still in the order written.
void RTFWriter::AnchorAtPageStart(std::size_t shapeStart, bool behindText) {
  if (inTextBox_ || inTable_ || direct_ || pageAnchor_ == std::string::npos || shapeStart < pageAnchor_ ||
      shapeStart > body_.size())
    return;
  const std::size_t end = body_.size();
  const std::size_t at = behindText ? behindAnchor_ : pageAnchor_;
  if (shapeStart > at)
    std::rotate(body_.begin() + static_cast<std::ptrdiff_t>(at), body_.begin() + static_cast<std::ptrdiff_t>(shapeStart),
                body_.end());
  pageAnchor_ += end - shapeStart;
  if (behindText) behindAnchor_ += end - shapeStart;
}

void RTFWriter::BeginGroup(int left, int top, int right, int bottom) {
  outerGroups_.push_back(group_);
  group_ = GroupState{true, left, top, right, bottom};
}

void RTFWriter::EndGroup() {
  if (outerGroups_.empty()) {
    group_ = GroupState();
    return;
  }
  group_ = outerGroups_.back();
  outerGroups_.pop_back();
}
