/*
 * Turns a page domain into absolutely positioned HTML through an HTMLWriter. PageHtml walks the
 * domain and sends each chain head, picture, nested domain and table to a method for its kind,
 * which works out a box in twips and writes it, with the page's vertical offset added to the top.
 * Pictures are turned, cropped and converted on a copy of their bytes, then written as files that
 * the HTML refers to. The walk changes the model as it goes, because narrow spaces are removed and
 * gaps are redistributed before text is written.
 */
#include "output/html_page_writer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/document_support.h"
#include "common/image_records.h"
#include "images/image_export.h"
#include "output/line_reading_order.h"
#include "layout/run_cleanup.h"
#include "pagemodel/geometry.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/table.h"
#include "pagemodel/text_run.h"
#include "platform/text_codec.h"

namespace engine {

using pagemodel::GetQuadBounds;
using pagemodel::PDFImage;
using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFShape;
using pagemodel::PDFTable;
using pagemodel::PDFTextRun;
using pagemodel::POINT;
using pagemodel::PathSegment;
using pagemodel::Quad;
using pagemodel::kClosePath;
using pagemodel::kCurveTo;
using pagemodel::kLeftToRight;
using pagemodel::kLineTo;
using pagemodel::kMoveTo;
using pagemodel::kRectSegment;
using pagemodel::kTypeDomain;
using pagemodel::kTypeImage;
using pagemodel::kTypeShape;
using pagemodel::kTypeTable;
using pagemodel::kTypeTextRun;

namespace {

// Pixels to cut, truncated, never more than the picture has: a picture far
// off the page would otherwise give a count no int holds.
int Pixels(double v, int most) { return v >= most ? most : static_cast<int>(v); }

// Lives for one EmitDomainAsHtml call and holds only references, the placement included, so the
// caller's objects must outlive it.
class PageHtml {
 public:
  PageHtml(PDFDocument& document, HTMLWriter& writer, const HtmlPagePlacement& placement)
      : doc_(document), html_(writer), at_(placement) {}

  void Domain(PDFObjectDomain* domain) {
    if (!domain) return;
    // The count is taken before narrow spaces go, and the loop checks the current count as well,
    // so a domain that shrinks is not read past its end.
    const int n = domain->GetCount();
    layout::RemoveNarrowSpaces(*domain);
    for (int i = 0; i < n && i < domain->GetCount(); ++i) {
      PDFObject* o = domain->GetAt(i);
      // An object with a prev belongs to a chain whose head writes it; taking it here too would
      // put it out twice.
      if (!o || o->deleted || o->prev) continue;
      switch (o->GetType()) {
        case kTypeShape:
          Shapes(static_cast<PDFShape*>(o));
          break;
        case kTypeImage:
          Image(static_cast<PDFImage*>(o));
          break;
        case kTypeTextRun:
          Text(static_cast<PDFTextRun*>(o));
          break;
        case kTypeDomain:
          Domain(static_cast<PDFObjectDomain*>(o));
          break;
        case kTypeTable:
          Cells(static_cast<PDFTable*>(o));
          break;
        default:
          break;
      }
    }
  }

 private:
  int Top(int y) const { return y + at_.verticalOffset; }

  // A table's grid is not drawn, but its cells' text is: positioned like
  // every other paragraph, it stands where the PDF shows it.
  void Cells(PDFTable* table) {
    // SelectCell sets the cell that GetCurrentCellDomain then returns, so the two must stay
    // paired. A negative result means there is no cell to write at that place.
    for (int row = 0; row < table->GetRowCount(); ++row)
      for (int column = 0; column < table->GetCellCountInRow(row); ++column)
        if (table->SelectCell(row, column) >= 0) Domain(table->GetCurrentCellDomain());
  }

  void Text(PDFTextRun* head) {
    if (head->direction != kLeftToRight || !head->IsFilled()) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    head->GetChainBounds(&left, &top, &right, &bottom, false);
    int baseline = head->originY, largest = 0;
    head->GetDominantBaseline(&baseline, &largest);
    // Overlapping runs take their overlap from the chain's gaps.
    int spacing = 0, negative = 0, scaled = 0;
    head->MeasureChain(&spacing, &negative, nullptr, &scaled);
    if (negative < 0) {
      // The second call gets what the first left in r, less the negative total. With negative at
      // -30 and r brought back to 0, it is given 30.
      int r = negative;
      head->DistributeSpacing(&r);
      r -= negative;
      head->DistributeSpacing(&r);
    }
    MSWordCharFormat format;
    head->GetCharFormat(&format, baseline);
    // The head's format opens the paragraph; each stretch of text below brings its own. A refused
    // paragraph is left without EndParagraph.
    if (!html_.BeginParagraph(left, Top(top), 0, &format)) return;
    // The characters in reading order (a right-to-left line is listed as
    // the page shows it), each stretch of one run in that run's format.
    const std::vector<LineChar> order = LineInReadingOrder(head);
    // The inner loop takes at least one character, so the outer one always advances. In a
    // reordered line a run may come up in more than one stretch.
    for (std::size_t i = 0; i < order.size();) {
      PDFTextRun* run = order[i].first;
      std::u16string text;
      for (; i < order.size() && order[i].first == run; ++i) text += run->text[order[i].second];
      run->GetCharFormat(&format, baseline);
      html_.WriteText(&format, text);
    }
    html_.EndParagraph();
  }

  // A horizontal or vertical piece of a stroke as a filled box of the
  // stroke's width; slanted pieces are left out.
  void Line(POINT p, POINT q, COLORREF color, int w) {
    Quad quad;
    // Halving rounds down and the far edge is measured from the near one, so odd widths stay
    // whole: w = 5 at y = 100 gives edges at 98 and 103.
    const int half = w / 2;
    if (p.y == q.y) {
      quad.p[0] = {p.x, p.y - half}, quad.p[1] = {q.x, p.y - half};
      quad.p[2] = {q.x, p.y - half + w}, quad.p[3] = {p.x, p.y - half + w};
    } else if (p.x == q.x) {
      quad.p[0] = {p.x - half, p.y}, quad.p[1] = {p.x - half, q.y};
      quad.p[2] = {p.x - half + w, q.y}, quad.p[3] = {p.x - half + w, p.y};
    } else {
      return;
    }
    int l, t, r, b;
    GetQuadBounds(quad, &l, &t, &r, &b);
    html_.WriteRectangle(l, Top(t), r - l + 1, b - t + 1, true, color, false, kNoColor, w);
  }

  void Shapes(PDFShape* head) {
    // The head's colours and line width hold for the whole chain; later members add only their
    // segments.
    const bool fillOn = head->IsFilled() && head->fillColor != kNoColor;
    const bool strokeOn = head->IsStroked() && head->strokeColor != kNoColor;
    const int w = static_cast<int>(head->lineWidth * at_.pageScale * 0.0015748031496062992);
    for (PDFObject* o = head; o; o = o->next) {
      if (o->GetType() != kTypeShape) break;
      int count = 0;
      const PathSegment* segments = static_cast<PDFShape*>(o)->GetSegments(&count);
      POINT pts[4]{}, start{};
      // k counts the points gathered in pts: 0 means no usable current point, and 4 hands them to
      // fourPoints at once, so k is below 4 again before the next segment.
      int k = 0;
      // Draws an open line of two or three points, which never reached fourPoints. It runs before
      // a move replaces the points and once more after the last segment.
      auto flushLines = [&] {
        if (k > 1 && strokeOn)
          for (int i = 0; i + 1 < k; ++i) Line(pts[i], pts[i + 1], head->strokeColor, w);
      };
      auto fourPoints = [&] {
        // The four points form an upright rectangle when their sides alternate between horizontal
        // and vertical, whichever comes first.
        const bool horizontalFirst =
            pts[0].y == pts[1].y && pts[2].y == pts[3].y && pts[0].x == pts[3].x && pts[1].x == pts[2].x;
        const bool verticalFirst =
            pts[0].x == pts[1].x && pts[2].x == pts[3].x && pts[0].y == pts[3].y && pts[1].y == pts[2].y;
        if (horizontalFirst || verticalFirst) {
          Quad q{{pts[0], pts[1], pts[2], pts[3]}};
          int l, t, r, b;
          GetQuadBounds(q, &l, &t, &r, &b);
          html_.WriteRectangle(l, Top(t), r - l + 1, b - t + 1, fillOn, head->fillColor, strokeOn, head->strokeColor,
                               w);
          // With k at 0 a closing segment after the fourth point is ignored, so the rectangle is
          // not outlined again.
          k = 0;
        } else if (strokeOn) {
          for (int i = 0; i < 3; ++i) Line(pts[i], pts[i + 1], head->strokeColor, w);
          // The fourth point becomes the first of the next piece, so a longer outline goes on from
          // where these three lines ended.
          pts[0] = pts[3];
          k = 1;
        } else {
          k = 0;
        }
      };
      for (int s = 0; segments && s < count; ++s) {
        const PathSegment& seg = segments[s];
        switch (seg.kind) {
          case kMoveTo:
            flushLines();
            pts[0] = start = seg.twips[0];
            k = 1;
            break;
          case kLineTo:
          case kClosePath:
            if (k > 0 && k < 4) {
              pts[k++] = seg.kind == kLineTo ? seg.twips[0] : start;
              if (k == 4) fourPoints();
            }
            break;
          case kRectSegment:
            for (int i = 0; i < 4; ++i) pts[i] = seg.twips[i];
            start = pts[0];
            k = 4;
            fourPoints();
            break;
          case kCurveTo:
            // Straight pieces after a curve are skipped as well, until a move or a rectangle sets
            // new points.
            k = 0;
            break;
          default:
            break;
        }
      }
      flushLines();
    }
  }

  void Image(PDFImage* image) {
    auto* record = static_cast<PDF_IMAGE_DATA*>(image->GetRecord());
    if (!record) return;
    // A copy, because the steps below replace the bytes while other objects may show the same
    // record.
    std::vector<std::uint8_t> bytes = record->data;
    int width = record->width, height = record->height, format = record->format;
    ASFixed angle = 0;
    int lengthA = 0, lengthB = 0, mirrored = 0;
    DecomposeMatrix(FromPageMatrix(image->matrix), &angle, &lengthA, &lengthB, &mirrored);
    const Quad& q = image->quad;
    // Side lengths come from the quad's corners, so they hold for a turned picture too. The box
    // below keeps the quad's centre and swaps the sides when the picture lies across: 1000 by 400
    // at 90 degrees becomes 400 wide and 1000 high.
    const int l1 = static_cast<int>(std::hypot(double(q.p[2].x - q.p[3].x), double(q.p[2].y - q.p[3].y)));
    const int l2 = static_cast<int>(std::hypot(double(q.p[3].x - q.p[0].x), double(q.p[3].y - q.p[0].y)));
    const int cx = (q.p[0].x + q.p[2].x) / 2, cy = (q.p[0].y + q.p[2].y) / 2;
    const int degrees = angle >> 16;
    const bool across = (degrees >= 45 && degrees < 135) || (degrees >= 225 && degrees < 315);
    const int boxWidth = across ? l2 : l1, boxHeight = across ? l1 : l2;
    int left = cx - boxWidth / 2, top = cy - boxHeight / 2;
    int right = left + boxWidth, bottom = top + boxHeight;
    // Angles are 16.16 fixed point, and only exact quarter turns count; other pictures are neither
    // turned nor cropped.
    const bool square = angle == 0 || angle == 90 << 16 || angle == 180 << 16 || angle == 270 << 16;

    // Bytes and pixel size change together and only when encoding gave something, so a failure
    // leaves the previous picture whole.
    auto reencode = [&](imagekit::Image& kit) {
      std::vector<std::uint8_t> out = EncodeImage(kit, format, false, nullptr);
      if (out.empty()) return false;
      bytes = std::move(out);
      width = kit.Width();
      height = kit.Height();
      return true;
    };
    // Decodes the current bytes rather than the record's, so that a crop works on the picture as
    // already turned.
    auto load = [&](imagekit::Image* kit) {
      PDF_IMAGE_DATA work;
      work.data = bytes;
      work.format = format;
      return DecodeImageRecord(work, kit);
    };
    if (!bytes.empty() && (mirrored || (square && angle != 0))) {
      imagekit::Image kit;
      if (load(&kit)) {
        const bool flipped = mirrored && kit.Flip();
        bool turned = false;
        if (angle == 90 << 16) turned = kit.RotateLeft();
        if (angle == 180 << 16) turned = kit.Rotate180();
        if (angle == 270 << 16) turned = kit.RotateRight();
        if ((flipped || turned) && reencode(kit)) {
          if (flipped) mirrored = 0;
          if (turned) angle = 0;
        }
      }
    }
    if (!bytes.empty() && square && width > 0 && height > 0 && right > left && bottom > top &&
        (left < 0 || top < 0 || right > at_.pageWidth || bottom > at_.pageHeight)) {
      // Parts outside the page are cut away, in pixels and in the box.
      const double kx = double(width) / (right - left), ky = double(height) / (bottom - top);
      int cl = 0, ct = 0, cr = width, cb = height;
      int newLeft = left, newTop = top, newRight = right, newBottom = bottom;
      // The box edge is recomputed from the whole pixels cut, which keeps the picture's scale.
      // With left = -1000, right = 3000 and 400 pixels, cl is 100 and newLeft is -1000 + 4000 *
      // 100 / 400 = 0.
      if (left < 0 && (cl = Pixels(kx * -left, width)) != 0)
        newLeft = left + int((long long)(right - left) * cl / width);
      if (right > at_.pageWidth) {
        const int v = Pixels(kx * (right - at_.pageWidth), width);
        if (v != 0) cr = width - v, newRight = left + int((long long)(right - left) * cr / width);
      }
      if (top < 0 && (ct = Pixels(ky * -top, height)) != 0) newTop = top + int((long long)(bottom - top) * ct / height);
      if (bottom > at_.pageHeight) {
        const int v = Pixels(ky * (bottom - at_.pageHeight), height);
        if (v != 0) cb = height - v, newBottom = top + int((long long)(bottom - top) * cb / height);
      }
      if (cl != 0 || ct != 0 || cr != width || cb != height) {
        left = newLeft, top = newTop, right = newRight, bottom = newBottom;
        imagekit::Image kit;
        // No decode is tried when nothing remains: for a picture wholly left of the page cl and cr
        // both equal the width.
        if (cl < cr && ct < cb && load(&kit) && kit.Crop(cl, ct, cr, cb)) reencode(kit);
      }
    }
    if (!bytes.empty() && format == kImageRawDib) {
      // Browsers show no DIB: the file is a PNG.
      imagekit::Image kit;
      if (load(&kit)) {
        // The format changes only after load, which reads it to decode, and before reencode, which
        // reads it to encode. On failure it goes back, since the bytes are still a DIB.
        const int old = format;
        format = kImagePng;
        if (!reencode(kit)) format = old;
      }
    }
    const std::u16string name = GetImageFileName(&doc_, record, format, at_.folder);
    if (name.empty()) return;
    // The mark on the record lets later objects refer to the same file without writing it again.
    // If the file could not be written, no image element is written either.
    if (!record->fileWritten && !bytes.empty() && WriteImageFile(name, bytes)) record->fileWritten = 1;
    if (!record->fileWritten) return;
    const std::size_t slash = name.find_last_of(u"/\\");
    // The file name as a relative URL: a space, '#' or '%' in the
    // document's name must not change where the browser looks.
    std::string src;
    for (unsigned char c : platform::Utf16ToUtf8(slash == std::u16string::npos ? name : name.substr(slash + 1))) {
      // Works on UTF-8 bytes, so one character may give several escapes: "a b#.png" becomes
      // "a%20b%23.png".
      if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
        src += static_cast<char>(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        src += hex;
      }
    }
    html_.WriteImage(left, Top(top), right - left, bottom - top, width, height, src.c_str());
  }

  PDFDocument& doc_;
  HTMLWriter& html_;
  const HtmlPagePlacement& at_;
};

}  // namespace

void EmitDomainAsHtml(PDFDocument& document, HTMLWriter& writer, PDFObjectDomain* domain,
                      const HtmlPagePlacement& placement) {
  PageHtml(document, writer, placement).Domain(domain);
}

}  // namespace engine
