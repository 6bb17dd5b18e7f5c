// Collecting shapes: the path with its compaction, the property tables of
// each kind of shape and the blip store.
#include "writers/office_drawing.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "writers/md4.h"

namespace {

// A path with more vertices makes AddPath clear withinLimits_, but the shape is still added.
constexpr int kMaxVerticesWithinLimits = 9216;
// Vertical placement of a shape (its posrelv property). A shape in the flow
// is placed by its offset from the top of the paragraph that holds its
// anchor, so it is measured from that paragraph: measured from the anchor's
// line instead, a shape anchored on a paragraph's later line lands that many
// lines too low, and a column of boxes beside the flow drifts down the page.
constexpr std::int32_t kFromPage = 1, kFromParagraph = 2;
// Reserved once by the constructor; clearing path_ between shapes keeps this room.
constexpr std::size_t kInitialPathCapacity = 1024;

// Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12.
void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// A segment holds its kind in the upper three bits and its count in the lower 13, so a count
// cannot pass 8191. Kind 1 with count 3 is 0x2003.
int KindOf(const PathPoint& p) { return p.segment >> 13; }
std::uint16_t Segment(int kind, int count) { return static_cast<std::uint16_t>((kind << 13) | (count & 0x1FFF)); }

// Blip type codes of the picture formats (DIB, JPEG, PNG).
std::uint8_t BlipType(int format) {
  switch (format) {
    case kPictureDib: return 7;
    case kPictureJpeg: return 5;
    case kPicturePng: return 6;
    // Pictures of any other format are stored all the same, with type 0.
    default: return 0;
  }
}

// Narrow text widened byte for byte, with its terminating zero, as bytes.
std::vector<std::uint8_t> WidenBytes(const char* text) {
  std::vector<std::uint8_t> out;
  // The cast keeps bytes above 0x7F from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (const char* p = text; *p; ++p) Append16(out, static_cast<unsigned char>(*p));
  Append16(out, 0);
  return out;
}

// The persisted hyperlink object (class identifier of the standard
// hyperlink, then its data): the URL as display name and as the target of a
// URL moniker.
std::vector<std::uint8_t> PersistedHyperlink(const char* url) {
  static const std::uint8_t kStdHlink[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                             0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  static const std::uint8_t kUrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                               0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  const std::vector<std::uint8_t> wide = WidenBytes(url);
  // A colon anywhere in the URL counts as absolute; the two flag values below differ only in that
  // bit, 0x02.
  const bool absolute = std::strstr(url, ":") != nullptr;
  std::vector<std::uint8_t> out(kStdHlink, kStdHlink + 16);
  Append32(out, 2);  // stream version
  // hlstmfHasMoniker, hlstmfIsAbsolute, hlstmfSiteGaveDisplayName, hlstmfHasDisplayName.
  Append32(out, absolute ? 0x17 : 0x15);
  // The display name is counted in characters and the moniker's URL in bytes, both with the
  // terminating zero: "a:b" gives 4 here and 8 below.
  Append32(out, static_cast<std::uint32_t>(wide.size() / 2));
  out.insert(out.end(), wide.begin(), wide.end());
  out.insert(out.end(), kUrlMoniker, kUrlMoniker + 16);
  Append32(out, static_cast<std::uint32_t>(wide.size()));
  out.insert(out.end(), wide.begin(), wide.end());
  return out;
}

}  // namespace

// Writes one anchor as 26 bytes: six fields of four bytes and the two bytes of flags. The order of
// the fields is the file layout.
void AppendSpa(std::vector<std::uint8_t>& out, const SpaRecord& spa) {
  Append32(out, static_cast<std::uint32_t>(spa.spid));
  Append32(out, static_cast<std::uint32_t>(spa.xaLeft));
  Append32(out, static_cast<std::uint32_t>(spa.yaTop));
  Append32(out, static_cast<std::uint32_t>(spa.xaRight));
  Append32(out, static_cast<std::uint32_t>(spa.yaBottom));
  Append16(out, spa.flags);
  Append32(out, static_cast<std::uint32_t>(spa.cTxbx));
}

// A property is six bytes, a two-byte id and a four-byte value, and SetTextId relies on that
// stride. An id with bit 0x8000 carries its data in primaryComplex and has a length as its value,
// so the data must be appended in the same order as such ids. The methods below add ids in rising
// order of their low 14 bits; a new property should keep to that.
void OfficeDrawingShape::AddPrimary(std::uint16_t opid, std::int32_t op) {
  Append16(primary, opid);
  Append32(primary, static_cast<std::uint32_t>(op));
  ++primaryCount;
}

void OfficeDrawingShape::AddTertiary(std::uint16_t opid, std::int32_t op) {
  Append16(tertiary, opid);
  Append32(tertiary, static_cast<std::uint32_t>(op));
  ++tertiaryCount;
}

// Writes the fixed 36 bytes of the entry. The picture bytes are not part of them and have to be
// written separately.
void BlipStoreEntry::AppendRecord(std::vector<std::uint8_t>& out) const {
  out.push_back(btWin32);
  out.push_back(btMacOS);
  out.insert(out.end(), uid, uid + 16);
  Append16(out, tag);
  Append32(out, size);
  Append32(out, cRef);
  Append32(out, foDelay);
  out.insert(out.end(), 4, 0);  // cbName, unused1, unused2, unused3
}

OfficeDrawing::OfficeDrawing() { path_.reserve(kInitialPathCapacity); }
OfficeDrawing::~OfficeDrawing() = default;

void OfficeDrawing::Reset() {
  line_ = LineStyle();
  fill_ = FillStyle();
  path_.clear();
  shapes_.clear();
  blips_.clear();
  // NewShape counts up before it assigns, so the first shape gets 1026.
  lastSpid_ = 1025;
  textBoxes_ = 0;
  withinLimits_ = true;
}

void OfficeDrawing::BeginPath() { path_.clear(); }

// Adds one point, leaving out those a straight line does not need. Only line points are ever
// dropped or replaced; the start of a figure and the points of a curve stay.
void OfficeDrawing::AppendPoint(int x, int y, int kind, int count) {
  const PathPoint p{x, y, Segment(kind, count)};
  if (kind == kSegmentLineTo && !path_.empty()) {
    const PathPoint& last = path_.back();
    if (KindOf(last) == kSegmentLineTo && last.x == x && last.y == y) return;
    // Straight horizontal and vertical runs keep only their ends.
    if (path_.size() >= 2 && KindOf(last) == kSegmentLineTo && KindOf(path_[path_.size() - 2]) == kSegmentLineTo) {
      const PathPoint& first = path_[path_.size() - 2];
      // The last point must lie between its neighbours, or a line that turns back would lose its
      // far end. After a move to (0,0), lines to (10,0), (20,0) and (30,0) leave 0, 10 and 30, as
      // the move itself does not count as a line; going from 10 to 20 and back to 15 keeps all
      // three.
      const bool horizontal = first.y == last.y && last.y == y && std::min(first.x, x) <= last.x &&
                              last.x <= std::max(first.x, x);
      const bool vertical = first.x == last.x && last.x == x && std::min(first.y, y) <= last.y &&
                            last.y <= std::max(first.y, y);
      if (horizontal || vertical) {
        path_.back() = p;
        return;
      }
    }
  }
  try {
    path_.push_back(p);
  } catch (const std::bad_alloc&) {
    // The point is lost; the path stays as it was.
  }
}

void OfficeDrawing::MoveTo(int x, int y) { AppendPoint(x, y, kSegmentMoveTo, 0); }
void OfficeDrawing::LineTo(int x, int y) { AppendPoint(x, y, kSegmentLineTo, 1); }
// One curve takes three vertices, but only its end point has a count, so the control points never
// count as segments.
void OfficeDrawing::CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) {
  AppendPoint(x1, y1, kSegmentControl, 0);
  AppendPoint(x2, y2, kSegmentControl, 0);
  AppendPoint(x3, y3, kSegmentCurveTo, 1);
}
// The coordinates are placeholders: a close is a segment without a vertex, and AddPath leaves it
// out of the bounds and the vertex list.
void OfficeDrawing::ClosePath() { AppendPoint(0, 0, kSegmentClose, 1); }

// The style stays current for all following shapes until it is set again, a text box replaces it
// or Reset is called.
void OfficeDrawing::SetLineStyle(int width, int dashing, int join, int endCap, int miterLimit, bool on,
                                 COLORREF color, int opacity) {
  line_.width = width;
  line_.dashing = dashing;
  line_.join = join;
  line_.endCap = endCap;
  line_.miterLimit = miterLimit;
  line_.on = on;
  line_.color = color;
  line_.opacity = opacity;
}

void OfficeDrawing::SetFillStyle(bool on, COLORREF color, int opacity, int pictureWidth, int pictureHeight,
                                 int pictureFormat, const void* pictureBytes, int byteCount) {
  fill_.on = on;
  fill_.color = color;
  fill_.opacity = opacity;
  fill_.pictureWidth = pictureWidth;
  fill_.pictureHeight = pictureHeight;
  fill_.pictureFormat = pictureFormat;
  // Only the pointer is kept. The bytes are copied when a filled shape is added, so the buffer has
  // to live until the last shape that uses this fill.
  fill_.pictureBytes = pictureBytes;
  fill_.byteCount = byteCount;
}

// Types in use are 0 for a path, 75 for a picture, 136 for a text shape and 202 for a text box.
// The result is null when memory runs out, and then no identifier is used up.
std::unique_ptr<OfficeDrawingShape> OfficeDrawing::NewShape(std::int32_t type) {
  std::unique_ptr<OfficeDrawingShape> shape(new (std::nothrow) OfficeDrawingShape);
  if (!shape) return nullptr;
  shape->type = type;
  shape->spid = ++lastSpid_;
  shape->flags = 0x0A00;  // fHaveAnchor, fHaveSpt
  return shape;
}

void OfficeDrawing::SetAnchorBytes(OfficeDrawingShape& shape, const std::uint8_t* bytes, int count) {
  // An anchor longer than the record holds is dropped, not cut.
  if (!bytes || count <= 0 || count > static_cast<int>(sizeof shape.anchor)) {
    shape.anchorCount = 0;
    return;
  }
  std::memcpy(shape.anchor, bytes, static_cast<std::size_t>(count));
  shape.anchorCount = count;
}

// Copies the picture into the store and returns its position counted from 1, which is what the
// shape properties refer to. Callers make sure that bytes is not null and count is above 0. Equal
// pictures are not shared; each call adds an entry.
int OfficeDrawing::AddBlip(int format, const void* bytes, int count) {
  BlipStoreEntry entry;
  entry.btWin32 = entry.btMacOS = BlipType(format);
  entry.bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count);
  MD4().Digest(entry.bytes.data(), entry.bytes.size(), entry.uid);
  entry.size = static_cast<std::uint32_t>(count);
  blips_.push_back(std::move(entry));
  return static_cast<int>(blips_.size());
}

void OfficeDrawing::AddFillProperties(OfficeDrawingShape& shape) {
  if (!fill_.on) {
    // In these flag properties the upper 16 bits say which flags are given and the lower 16 bits
    // hold their values. Here bit 4 is given as 0, which means no fill.
    shape.AddPrimary(0x01BF, 0x00100000);
    return;
  }
  if (fill_.pictureBytes && fill_.byteCount > 0) {
    const int blip = AddBlip(fill_.pictureFormat, fill_.pictureBytes, fill_.byteCount);
    // Fill type 3 is a picture; bit 0x4000 in the next id marks its value as a number in the blip
    // store.
    shape.AddPrimary(0x0180, 3);
    shape.AddPrimary(0x4186, blip);
  }
  // White and full opacity, 0x10000 or 1.0 in 16.16 fixed point, are the defaults of the format
  // and need no property.
  if (fill_.color != 0xFFFFFF) shape.AddPrimary(0x0181, static_cast<std::int32_t>(fill_.color));
  if (fill_.opacity != 0x10000) shape.AddPrimary(0x0182, fill_.opacity);
}

void OfficeDrawing::AddLineProperties(OfficeDrawingShape& shape) {
  if (!line_.on) {
    shape.AddPrimary(0x01FF, 0x00080000);
    return;
  }
  // Only values that differ from the format's defaults are stored. The default width of 9525 is in
  // EMU, 12700 to the point, so it is 0.75 point; the miter limit 0x80000 is 8.0 in 16.16 fixed
  // point.
  if (line_.color != 0) shape.AddPrimary(0x01C0, static_cast<std::int32_t>(line_.color));
  if (line_.opacity != 0x10000) shape.AddPrimary(0x01C1, line_.opacity);
  if (line_.width != 9525) shape.AddPrimary(0x01CB, line_.width);
  if (line_.miterLimit != 0x80000) shape.AddPrimary(0x01CC, line_.miterLimit);
  if (line_.dashing != 0) shape.AddPrimary(0x01CE, line_.dashing);
  if (line_.join != 2) shape.AddPrimary(0x01D6, line_.join);
  if (line_.endCap != 2) shape.AddPrimary(0x01D7, line_.endCap);
  shape.AddPrimary(0x01FF, 0x00080008);
}

// Returns whether a link was added, so the caller can set the matching flag in property 0x03BF.
// Without a URL, or with one of 2048 bytes or more, the shape is simply not linked.
bool OfficeDrawing::AddHyperlink(OfficeDrawingShape& shape, const char* url) {
  if (!url || std::strlen(url) >= 2048) return false;
  const std::vector<std::uint8_t> bytes = PersistedHyperlink(url);
  shape.AddPrimary(0xC382, static_cast<std::int32_t>(bytes.size()));
  shape.primaryComplex.insert(shape.primaryComplex.end(), bytes.begin(), bytes.end());
  return true;
}

// Turns the collected path into a shape in the current line and fill style. The path is used up on
// every return, also when the call fails, so the next shape starts with an empty one.
bool OfficeDrawing::AddPath(SpaRecord* anchor, bool relative, int baseY, bool behindText, const char* url,
                            const std::uint8_t* clientAnchor, int anchorCount) {
  struct EmptyPath {
    std::vector<PathPoint>& path;
    ~EmptyPath() { path.clear(); }
  } emptyPath{path_};
  // The first entry must be a real point; that also guarantees that the bounds below get set.
  if (path_.size() < 2 || KindOf(path_[0]) == kSegmentClose) return false;
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (const PathPoint& p : path_) {
    // A close holds 0,0, which would stretch the bounds to the page's corner.
    if (KindOf(p) == kSegmentClose) continue;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  std::unique_ptr<OfficeDrawingShape> shape = NewShape(0);
  // Without a shape there is nothing for an anchor to point at.
  if (!shape) return false;
  SpaRecord spa{static_cast<std::int32_t>(shape->spid), minX, minY, maxX, maxY, kSpaPageAnchor, 0};
  // Only the vertical position is taken from the paragraph: with baseY 2400, a top of 3000 becomes
  // 600. The property 0x0392 below has to say the same.
  if (relative) {
    spa.yaTop = minY - baseY;
    spa.yaBottom = maxY - baseY + 1;
    spa.flags = kSpaParagraphAnchor;
  }
  // The caller's record is written only once a shape exists; a call that failed before this leaves
  // it untouched.
  if (anchor) *anchor = spa;
  SetAnchorBytes(*shape, clientAnchor, anchorCount);

  // Merge runs of straight or of curved segments into one segment each.
  int previous = kSegmentControl, segments = 0, closes = 0;
  PathPoint* previousPoint = nullptr;
  for (PathPoint& p : path_) {
    const int kind = KindOf(p);
    if (kind == kSegmentClose) ++closes;
    // Skipped without touching previous, so curves in a row still form one run although control
    // points lie between them.
    if (kind == kSegmentControl) continue;
    // The later point takes over the sum and the earlier one gives up its segment, so segments
    // does not grow. A move and three lines with count 1 end as two segments, the second with
    // count 3. A run that would pass 8191 starts a new segment, as the count has 13 bits.
    if (previousPoint && (kind == kSegmentLineTo || kind == kSegmentCurveTo) && kind == previous &&
        (p.segment & 0x1FFF) + (previousPoint->segment & 0x1FFF) <= 8191) {
      p.segment = Segment(kind, (p.segment & 0x1FFF) + (previousPoint->segment & 0x1FFF));
      previousPoint->segment = 0xE000;
    } else {
      ++segments;
    }
    previous = kind;
    previousPoint = &p;
  }
  const int vertices = static_cast<int>(path_.size()) - closes;
  if (vertices > kMaxVerticesWithinLimits) withinLimits_ = false;

  // Both arrays have 16-bit counts, and the segment count is also rounded up, so its bound is
  // lower. A path beyond them still becomes a shape, but without vertices and segments.
  const bool geometry = vertices <= 65535 && segments <= 65528;
  // The shape's own coordinates start at the upper left corner of the bounds: a path from x 500 to
  // 800 has width 300 and stores its points as 0 to 300.
  shape->AddPrimary(0x0142, maxX - minX);
  shape->AddPrimary(0x0143, maxY - minY);
  shape->AddPrimary(0x0144, 4);
  if (geometry) {
    std::vector<std::uint8_t>& c = shape->primaryComplex;
    // An array starts with its count, its allocated count and its element size; 0xFFF0 marks
    // elements of four bytes, here two 16-bit coordinates.
    Append16(c, static_cast<std::uint16_t>(vertices));
    Append16(c, static_cast<std::uint16_t>(vertices));
    Append16(c, 0xFFF0);
    for (const PathPoint& p : path_) {
      if (KindOf(p) == kSegmentClose) continue;
      // Subtracted in 64 bits because the difference of two ints may not fit an int; an offset
      // above 65535 is held at 0xFFFF instead of wrapping round.
      const std::int64_t dx = static_cast<std::int64_t>(p.x) - minX, dy = static_cast<std::int64_t>(p.y) - minY;
      Append16(c, static_cast<std::uint16_t>(std::min<std::int64_t>(dx, 0xFFFF)));
      Append16(c, static_cast<std::uint16_t>(std::min<std::int64_t>(dy, 0xFFFF)));
    }
    // One more than the segments, for the end mark 0x8000 written last. The allocated count is
    // rounded up to a multiple of four: 5 segments give 6 and 8.
    Append16(c, static_cast<std::uint16_t>(segments + 1));
    Append16(c, static_cast<std::uint16_t>((segments + 4) / 4 * 4));
    Append16(c, 2);
    for (const PathPoint& p : path_)
      if (KindOf(p) != kSegmentControl) Append16(c, p.segment);
    Append16(c, 0x8000);
    // The length of the vertex array leaves out its six header bytes, while that of the segment
    // array includes them: 2 segments and the end mark take 6 + 6 = 12 bytes, which is 2 * 2 + 8.
    shape->AddPrimary(0xC145, 4 * vertices);
    shape->AddPrimary(0xC146, 2 * segments + 8);
  }
  AddFillProperties(*shape);
  AddLineProperties(*shape);
  const bool linked = AddHyperlink(*shape, url);
  // Bit 0x0008 goes with a link and bit 0x0020 puts the shape behind the text, each repeated in
  // the upper half to mark it as given. With neither, the property is left out.
  const std::int32_t group = (linked ? 0x00080008 : 0) | (behindText ? 0x00200020 : 0);
  if (group) shape->AddPrimary(0x03BF, group);
  // Horizontally the shape is always placed from the page.
  shape->AddTertiary(0x0390, 1);
  shape->AddTertiary(0x0392, relative ? kFromParagraph : kFromPage);
  shapes_.push_back(std::move(shape));
  return true;
}

bool OfficeDrawing::AddPicture(SpaRecord* anchor, const MSWordPicture* picture, const char* url,
                               const std::uint8_t* clientAnchor, int anchorCount) {
  if (!picture || !picture->data || picture->dataLength <= 0) return false;
  std::unique_ptr<OfficeDrawingShape> shape = NewShape(75);
  if (!shape) return false;
  if (picture->flipHorizontal) shape->flags |= 0x40;
  if (picture->flipVertical) shape->flags |= 0x80;
  SpaRecord spa{static_cast<std::int32_t>(shape->spid), picture->left, picture->top, picture->right + 1,
                picture->bottom + 1, kSpaPageAnchor, 0};
  // Bit 0x4000 places the shape below the text.
  if (picture->inFront) spa.flags &= static_cast<std::uint16_t>(~0x4000);
  if (picture->anchoredToFrame) {
    spa.yaTop = picture->top - picture->frameTop;
    // Measured from the new top so that the height stays the same: top 3000 and bottom 3400 with
    // frameTop 2800 give 200 and 601.
    spa.yaBottom = spa.yaTop + (picture->bottom - picture->top) + 1;
    spa.flags = static_cast<std::uint16_t>((spa.flags & ~0x0018) | 0x0010);  // by = 2
  }
  if (anchor) *anchor = spa;
  SetAnchorBytes(*shape, clientAnchor, anchorCount);
  const int blip = AddBlip(picture->format, picture->data, picture->dataLength);
  // The sign is turned for pictures; AddTextShape stores its rotation as given.
  if (picture->rotation != 0) shape->AddPrimary(0x0004, -picture->rotation);
  shape->AddPrimary(0x4104, blip);
  if (picture->transparentColor != kNoColor)
    shape->AddPrimary(0x0107, static_cast<std::int32_t>(picture->transparentColor));
  AddLineProperties(*shape);
  const bool linked = AddHyperlink(*shape, url);
  const std::int32_t group = (linked ? 0x00080008 : 0) | (picture->behindDocument ? 0x00200020 : 0);
  if (group) shape->AddPrimary(0x03BF, group);
  shape->AddTertiary(0x0390, 1);
  shape->AddTertiary(0x0392, picture->anchoredToFrame ? kFromParagraph : kFromPage);
  shapes_.push_back(std::move(shape));
  return true;
}

bool OfficeDrawing::AddTextBox(SpaRecord* anchor, const MSWordTextBox* box, bool relative, int baseY,
                               const std::uint8_t* clientAnchor, int anchorCount, std::int32_t textId) {
  if (!box) return false;
  std::unique_ptr<OfficeDrawingShape> shape = NewShape(202);
  if (!shape) return false;
  SpaRecord spa{static_cast<std::int32_t>(shape->spid), box->left, box->top, box->right, box->bottom,
                kSpaPageAnchor, 0};
  if (relative) {
    spa.yaTop = box->top - baseY;
    spa.yaBottom = spa.yaTop + (box->bottom - box->top) + 1;
    spa.flags = kSpaParagraphAnchor;
  }
  if (anchor) *anchor = spa;
  SetAnchorBytes(*shape, clientAnchor, anchorCount);
  // The box's number goes into the upper 16 bits: 0x10000 for the first box, 0x20000 for the
  // second. SetTextId can replace the value later.
  shape->clientTextbox = ++textBoxes_ * 65536;
  // With -1 the property is absent, and SetTextId will then change only clientTextbox.
  if (textId != -1) shape->AddPrimary(0x0080, textId);
  // One twip is 635 EMU, so an inset of 144 is stored as 91440.
  shape->AddPrimary(0x0081, box->insetLeft * 635);
  shape->AddPrimary(0x0082, box->insetTop * 635);
  shape->AddPrimary(0x0083, box->insetRight * 635);
  shape->AddPrimary(0x0084, box->insetBottom * 635);
  // A box that shows neither line nor fill only holds its text in place: it
  // grows to fit the text, so a reader whose fonts set the text a little
  // wider wraps the last word onto a line of its own instead of clipping it.
  const bool invisible = !box->lineOn && !box->fillOn && !box->shadowOn;
  if (box->fitToText || invisible) shape->AddPrimary(0x00BF, 0x00020002);
  // The box's styles stay current for the shapes that follow.
  fill_ = FillStyle();
  fill_.on = box->fillOn;
  fill_.color = box->fillColor;
  line_ = LineStyle();
  line_.width = box->lineWidth * 635;
  line_.join = 1;
  line_.miterLimit = 0xA0000;
  line_.on = box->lineOn;
  line_.color = box->lineColor;
  AddFillProperties(*shape);
  AddLineProperties(*shape);
  if (box->shadowOn) {
    shape->AddPrimary(0x0201, static_cast<std::int32_t>(box->shadowColor));
    shape->AddPrimary(0x0205, box->shadowOffsetX * 635);
    shape->AddPrimary(0x0206, box->shadowOffsetY * 635);
    shape->AddPrimary(0x023F, 0x00020002);
  }
  shape->AddTertiary(0x0390, 1);
  shape->AddTertiary(0x0392, relative ? kFromParagraph : kFromPage);
  shapes_.push_back(std::move(shape));
  return true;
}

bool OfficeDrawing::AddTextShape(SpaRecord* anchor, int left, int top, int right, int bottom,
                                 const MSWordCharFormat* format, int rotation, int /*zOrder*/, const char16_t* text,
                                 const char* url, const std::uint8_t* clientAnchor, int anchorCount) {
  if (!text) return false;
  std::unique_ptr<OfficeDrawingShape> shape = NewShape(136);
  if (!shape) return false;
  const SpaRecord spa{static_cast<std::int32_t>(shape->spid), left, top, right, bottom, kSpaPageAnchor, 0};
  if (anchor) *anchor = spa;
  SetAnchorBytes(*shape, clientAnchor, anchorCount);
  const MSWordCharFormat plain;
  // Without a format the defaults of MSWordCharFormat apply.
  const MSWordCharFormat& f = format ? *format : plain;
  if (rotation != 0) shape->AddPrimary(0x0004, rotation);
  std::vector<std::uint8_t> unicode;
  for (const char16_t* p = text; *p; ++p) Append16(unicode, *p);
  Append16(unicode, 0);
  // The value is the size in bytes with the terminating zero. The text must enter primaryComplex
  // before the font name, as its property comes first.
  shape->AddPrimary(0xC0C0, static_cast<std::int32_t>(unicode.size()));
  shape->primaryComplex.insert(shape->primaryComplex.end(), unicode.begin(), unicode.end());
  // Half the size in 16.16 fixed point: 24 becomes 0xC0000, which is 12.0.
  shape->AddPrimary(0x00C3, f.size * 32768);
  // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
  // still read correctly.
  const std::string face(f.fontName, strnlen(f.fontName, sizeof f.fontName));
  const std::vector<std::uint8_t> font = WidenBytes(face.c_str());
  shape->AddPrimary(0xC0C5, static_cast<std::int32_t>(font.size()));
  shape->primaryComplex.insert(shape->primaryComplex.end(), font.begin(), font.end());
  std::uint32_t gtext = 0x40004000;  // fGtext
  auto flag = [&gtext](bool on, int bit) {
    // Sets the flag's value and, 16 bits higher, the mark that it is given: bold alone turns
    // 0x40004000 into 0x40204020. Flags that are off stay unmentioned.
    if (on) gtext |= (1u << bit) | (1u << (bit + 16));
  };
  flag(f.bold, 5);
  flag(f.italic, 4);
  flag(f.underline, 3);
  flag(f.strike, 0);
  flag(f.smallCaps, 1);
  flag(f.shadow, 2);
  shape->AddPrimary(0x00FF, static_cast<std::int32_t>(gtext));
  AddFillProperties(*shape);
  AddLineProperties(*shape);
  if (f.shadow) {
    shape->AddPrimary(0x0201, static_cast<std::int32_t>(f.shadowColor));
    shape->AddPrimary(0x0205, f.shadowOffsetX);
    shape->AddPrimary(0x0206, f.shadowOffsetY);
    shape->AddPrimary(0x023F, 0x00020002);
  }
  const bool linked = AddHyperlink(*shape, url);
  // Written with or without a link, because a text shape always lies behind the text.
  shape->AddPrimary(0x03BF, linked ? 0x00280028 : 0x00280020);
  shape->AddTertiary(0x0390, 1);
  shape->AddTertiary(0x0392, 1);
  shapes_.push_back(std::move(shape));
  return true;
}

// Gives a text box its final text identifier. Shapes of other types and unknown identifiers are
// left alone.
void OfficeDrawing::SetTextId(std::uint32_t spid, std::int32_t textId) {
  for (auto& shape : shapes_) {
    if (!shape || shape->spid != spid || shape->type != 202) continue;
    shape->clientTextbox = textId;
    std::vector<std::uint8_t>& p = shape->primary;
    // Steps from property to property; the complex data is kept elsewhere, so the stride of six
    // holds throughout.
    for (std::size_t at = 0; at + 6 <= p.size(); at += 6) {
      if ((p[at] | p[at + 1] << 8) != 0x0080) continue;
      // Identifier 0 removes the property. The count has to follow, since it tells how many
      // entries the table has, and the loop ends because the entries behind have moved up.
      if (textId == 0) {
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(at), p.begin() + static_cast<std::ptrdiff_t>(at + 6));
        --shape->primaryCount;
        break;
      }
      for (int k = 0; k < 4; ++k) p[at + 2 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(textId) >> (8 * k));
    }
    return;
  }
}

// Replaces the anchor of a shape added earlier; an unknown identifier changes nothing. clientData
// becomes -1 even when the bytes are dropped for being too long.
void OfficeDrawing::SetClientAnchor(std::uint32_t spid, const std::uint8_t* bytes, int count) {
  for (auto& shape : shapes_) {
    if (shape && shape->spid == spid) {
      SetAnchorBytes(*shape, bytes, count);
      shape->clientData = -1;
      return;
    }
  }
}
