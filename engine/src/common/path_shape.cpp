// Path elements as page-model shapes, and an element's placement matrix:
// what the content walk and the Type 3 glyph drawing share.
#include "common/path_shape.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdfl/errors.h"

namespace engine {

using pagemodel::PathSegment;
using pagemodel::PDFGraphicState;
using pagemodel::PDFShape;

namespace {

// Paths whose data fits are read on the stack.
constexpr int kStackPathBytes = 16384;
constexpr COLORREF kWhite = 0xFFFFFF;
// The mark of clip members: blue at a quarter opacity.
constexpr COLORREF kClipMemberColour = 0x0000C0;
constexpr ASFixed kClipMemberAlpha = 0x4000;

// Table-driven CRC-32 in the reflected form. The table is built once, on the first call; empty
// input gives 0.
std::uint32_t Crc32(const void* data, std::size_t size) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// A MoveTo and three LineTos that trace an axis-parallel rectangle become
// one Rect operation (the words are rewritten in place, the rest padded
// with an unknown operation word that the segment walk skips).
void SimplifyRectanglePath(std::vector<ASInt32>& data) {
  constexpr ASInt32 kSkip = -1;
  if (data.size() < 12 || data[0] != kPDEMoveTo || data[3] != kPDELineTo || data[6] != kPDELineTo ||
      data[9] != kPDELineTo)
    return;
  // Four operations of three words each make 12; what follows may only close the figure, by a line
  // back to the start, a ClosePath or both.
  const std::size_t tail = data.size() - 12;
  // Only the rectangle, optionally closed.
  if (!(tail == 0 || (tail == 1 && data[12] == kPDEClosePath) ||
        (tail == 3 && data[12] == kPDELineTo && data[13] == data[1] && data[14] == data[2]) ||
        (tail == 4 && data[12] == kPDELineTo && data[13] == data[1] && data[14] == data[2] &&
         data[15] == kPDEClosePath)))
    return;
  const ASInt32 x[4] = {data[1], data[4], data[7], data[10]};
  const ASInt32 y[4] = {data[2], data[5], data[8], data[11]};
  // The outline may set off along either axis. (0,0) (10,0) (10,5) (0,5) is horizontal first and
  // becomes Rect 0 0 10 5.
  const bool horizontalFirst = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
  const bool verticalFirst = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
  if (!horizontalFirst && !verticalFirst) return;
  // Corners 0 and 2 are opposite in both cases, so their minimum and maximum give the box whatever
  // corner or direction the path started with.
  const ASInt32 x0 = std::min(x[0], x[2]), y0 = std::min(y[0], y[2]);
  const ASInt32 w = std::max(x[0], x[2]) - x0, h = std::max(y[0], y[2]) - y0;
  std::vector<ASInt32> out{kPDERect, x0, y0, w, h};
  while (out.size() < data.size()) out.push_back(kSkip);
  data.swap(out);
}

}  // namespace

// An all-zero matrix would collapse the element onto a single point, hence the identity in its
// place. The reset in the handler discards anything a failed read left in m.
void GetElementMatrix(PDEElement element, const ASFixedMatrix* current, ASFixedMatrix* out) {
  ASFixedMatrix m = ASFixedIdentityMatrix;
  DURING
  PDEElementGetMatrix(element, &m);
  HANDLER
  m = ASFixedIdentityMatrix;
  END_HANDLER
  if (m.a == 0 && m.b == 0 && m.c == 0 && m.d == 0 && m.h == 0 && m.v == 0) m = ASFixedIdentityMatrix;
  ASFixedMatrixConcat(out, current, &m);
}

// Walks the path words twice: once to count segments for the reservation, once to build them. The
// caller owns the returned shape; matrix must not be null, while a null state leaves both colours
// at kNoColour unless force sets the fill.
PDFShape* BuildShapeFromPath(PDEPath path, const ASFixedMatrix* matrix, const PDFGraphicState* state, ASFixed fillAlpha,
                             ASFixed strokeAlpha, bool force, int blendMode) {
  ASUns32 op = 0;
  std::vector<ASInt32> data;
  DURING
  op = PDEPathGetPaintOp(path);
  // The call without a buffer asks for the size in bytes, the second one fills the vector. The
  // size must be a whole number of 32-bit words.
  const ASInt32 size = PDEPathGetData(path, nullptr, 0);
  if (size <= 0 || size % 4 != 0) return nullptr;
  data.resize(static_cast<std::size_t>(size) / 4);
  PDEPathGetData(path, data.data(), static_cast<ASUns32>(size));
  HANDLER
  return nullptr;
  END_HANDLER(void) kStackPathBytes;  // the data lives in one vector whatever its size

  COLORREF fill = pagemodel::kNoColour, stroke = pagemodel::kNoColour;
  if (state) {
    if (op & (kPDEFill | kPDEEoFill)) fill = state->fillColour;
    if (op & kPDEStroke) stroke = state->strokeColour;
  }
  // White matters only for the Darken test: under other blend modes a white shape is kept, since
  // it can cover what lies beneath.
  const bool visibleFill = (op & (kPDEFill | kPDEEoFill)) && fill != kWhite;
  const bool visibleStroke = (op & kPDEStroke) && stroke != kWhite;
  // White under Darken changes nothing.
  if (!visibleFill && !visibleStroke && blendMode == pagemodel::kBlendDarken) return nullptr;
  // This comes after the visibility test, so a white clip member under Darken is still dropped.
  if (force) {
    fill = kClipMemberColour;
    fillAlpha = kClipMemberAlpha;
  }

  // The steps here must match the operand counts of the building walk below. The count is an upper
  // limit: a closed rectangle counts 5 segments, yet may be simplified to 1 afterwards.
  int segments = 0;
  for (std::size_t i = 0; i < data.size();) {
    switch (data[i]) {
      case kPDEMoveTo:
      case kPDELineTo:
        i += 3;
        ++segments;
        break;
      case kPDECurveTo:
        i += 7;
        ++segments;
        break;
      case kPDECurveToV:
      case kPDECurveToY:
      case kPDERect:
        i += 5;
        ++segments;
        break;
      case kPDEClosePath:
        i += 1;
        ++segments;
        break;
      default:
        // Moving on by one word makes sure that the loop ends on unknown words too.
        i += 1;
        break;
    }
  }
  auto shape = std::make_unique<PDFShape>();
  if (!shape->ReserveSegments(segments)) return nullptr;
  shape->SetGraphicState(state, fillAlpha, strokeAlpha);
  shape->matrix = ToPageMatrix(*matrix);
  // Set after SetGraphicState, so that the colours chosen above are the ones that stand.
  shape->strokeColor = stroke;
  shape->fillColor = fill;
  shape->paintOp = static_cast<std::uint8_t>(op);
  shape->UpdateLineWidth();
  // Taken before the rectangle is simplified, so the checksum covers the words as the PDF layer
  // gave them.
  shape->sourceChecksum = static_cast<int>(Crc32(data.data(), data.size() * 4));

  // A fill closes an open outline by itself, so it looks the same as a Rect. A stroke would gain a
  // fourth side where the path was left open.
  if ((op & (kPDEFill | kPDEEoFill)) && !(op & kPDEStroke)) SimplifyRectanglePath(data);

  pagemodel::ASFixedPoint current{}, start{};
  bool first = true;
  // Operands past the end read as 0, so a path cut off in the middle of an operation does not read
  // beyond the vector.
  auto word = [&](std::size_t i) { return i < data.size() ? data[i] : 0; };
  for (std::size_t i = 0; i < data.size();) {
    PathSegment seg;
    seg.hasPageCoords = 1;
    const ASInt32 opWord = data[i];
    bool keep = true;
    switch (opWord) {
      case kPDEMoveTo:
        seg.kind = pagemodel::kMoveTo;
        seg.pointCount = 1;
        seg.pts[0] = {word(i + 1), word(i + 2)};
        start = current = seg.pts[0];
        i += 3;
        break;
      case kPDELineTo:
        seg.kind = pagemodel::kLineTo;
        seg.pointCount = 1;
        seg.pts[0] = {word(i + 1), word(i + 2)};
        current = seg.pts[0];
        i += 3;
        break;
      case kPDECurveTo:
        seg.kind = pagemodel::kCurveTo;
        seg.pointCount = 4;
        // Curves carry their starting point, so all four Bezier points are in the segment whatever
        // form the operation had.
        seg.pts[0] = current;
        seg.pts[1] = {word(i + 1), word(i + 2)};
        seg.pts[2] = {word(i + 3), word(i + 4)};
        seg.pts[3] = {word(i + 5), word(i + 6)};
        current = seg.pts[3];
        i += 7;
        break;
      case kPDECurveToV:
        seg.kind = pagemodel::kCurveTo;
        seg.pointCount = 4;
        seg.pts[0] = current;
        // The V form has no first control point of its own: it coincides with the current point.
        seg.pts[1] = current;
        seg.pts[2] = {word(i + 1), word(i + 2)};
        seg.pts[3] = {word(i + 3), word(i + 4)};
        current = seg.pts[3];
        i += 5;
        break;
      case kPDECurveToY:
        seg.kind = pagemodel::kCurveTo;
        seg.pointCount = 4;
        seg.pts[0] = current;
        seg.pts[1] = {word(i + 1), word(i + 2)};
        seg.pts[2] = {word(i + 3), word(i + 4)};
        // In the Y form the second control point coincides with the end point.
        seg.pts[3] = seg.pts[2];
        current = seg.pts[3];
        i += 5;
        break;
      case kPDERect: {
        const ASFixed x = word(i + 1), y = word(i + 2), w = word(i + 3), h = word(i + 4);
        i += 5;
        // Rectangles with both sides at the largest value or both at -1 are left out, and the
        // current point stays where it was.
        if ((w == 2147483647 && h == 2147483647) || (w == -1 && h == -1)) {
          keep = false;
          break;
        }
        seg.kind = pagemodel::kRectSegment;
        seg.pointCount = 4;
        seg.pts[0] = {x, y};
        seg.pts[1] = {x + w, y};
        seg.pts[2] = {x + w, y + h};
        seg.pts[3] = {x, y + h};
        start = current = seg.pts[0];
        break;
      }
      case kPDEClosePath:
        seg.kind = pagemodel::kClosePath;
        seg.pointCount = 0;
        // Closing returns to the start of the subpath, from where a following curve without a
        // MoveTo sets out.
        current = start;
        keep = !first;
        i += 1;
        break;
      default:
        keep = false;
        i += 1;
        break;
    }
    // Updated after the switch, so that a ClosePath is judged by the operations before it. Unknown
    // words, such as the padding of a simplified rectangle, do not count.
    if (opWord >= kPDEMoveTo && opWord <= kPDEClosePath) first = false;
    if (keep && !shape->AddSegment(seg, false)) return nullptr;
  }
  // Until here the unique_ptr frees the shape on each early return; release hands it to the
  // caller.
  if (shape->GetSegmentCount() == 0) return nullptr;
  return shape.release();
}

}  // namespace engine
