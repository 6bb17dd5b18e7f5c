// Re-reading a glyph view by its ink components. The components are traced
// column by column into chains that overlap horizontally (a letter and its
// dot, the halves of a broken stroke); the grouping search decides which
// chains make one glyph.
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/glyph_view_recognition.h"

#include <algorithm>
#include <utility>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_transforms.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/character_commit.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/view_boxes.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {
namespace {

// Upper bound on blob height as a share of line height. At scale 1 and a line height of 33 the
// limit is about 10, so a blob 9 pixels high counts as flat.
constexpr double kFlatBlobRatio = 0.30303030303030304;
constexpr int32_t kBigGlyphHeight = 27;
constexpr int32_t kSpeckResolution = 200;
constexpr double kCleanupDivisor = 15.0;
constexpr double kNarrowChain = 0.04;
constexpr size_t kMaxChainAreas = 30;
constexpr size_t kMaxChains = 30;
constexpr size_t kMaxComponents = 60;

// The glyph is given up: the document's replacement character, kind 7 so
// that the second pass looks at it again. Readings it has are kept.
void GiveUp(const RecognitionContext* context, const ImageView& view, CharRecord& record) {
  AssignUnknownChar(record, view, context);
  record.kind = kCharUnresolved;
}

int32_t Deliver(WordReadingTask& task, CharRecord& record, const ImageView& view, PageRegion* region,
                RecognitionContext* context, CharRecord* out) {
  record.flagA = view.flag;
  if (out) {
    *out = std::move(record);
    return 0;
  }
  CommitCharacter(task, record, region, context, false, nullptr, true);
  return 0;
}

// Takes the largest top-to-bottom extent of a single column, so a long sloping stroke scores by
// its thickness, not its box height. Starting bottom at -1 makes a column that sets no extent
// count for nothing.
int32_t TallestColumn(const OSimpleArea& a) {
  int32_t tallest = 0;
  for (int32_t x = a.box.left; x <= a.box.right; ++x) {
    int32_t top = 0, bottom = -1;
    if (a.GetColumnExtent(x, top, bottom) == 0 && bottom >= top) tallest = std::max(tallest, bottom - top + 1);
  }
  return tallest;
}

// Edges are inclusive: 10..14 against 14..20 gives ov 1, while 10..14 against 15..20 gives 0 and
// no overlap. ov is written even when the result is false.
bool Overlaps(const ORect& a, const ORect& b, int32_t& ov) {
  ov = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
  return ov > 0;
}

// The components of the view, traced column by column into chains.
struct Tracing {
  // One merged area per chain, pushed together with its chainBoxes entry. The caller's cleanup
  // erases from this list but not from chainBoxes, so afterwards their indexes need not match.
  std::vector<OSimpleArea> chainAreas;
  // Single components of the kept chains in chain order, with no mark of where one chain ends and
  // the next begins.
  std::vector<OSimpleArea> componentAreas;
  std::vector<ORect> chainBoxes;
  bool gaveUp = false;
};

// Whether new area i of the chain overlaps an earlier one enough to stay.
bool Stays(const std::vector<OSimpleArea>& chain, size_t i, const std::vector<OSimpleArea>& components) {
  if (i == 0) return true;
  const ORect& a = chain[i].box;
  const int32_t wa = a.right - a.left + 1;
  for (size_t j = 0; j < i; ++j) {
    const ORect& b = chain[j].box;
    int32_t ov = 0;
    if (!Overlaps(a, b, ov)) continue;
    const int32_t wb = b.right - b.left + 1;
    const bool vertical = std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
    const ORect& upper = a.top <= b.top ? a : b;
    // Areas sharing rows, or an upper area lying wholly right of the last component of the
    // preceding chains, need only one half-covered partner. Otherwise both must be half covered.
    // With a at 10..13 and b at 12..21, ov is 2: half of a but not of b, so a stays only under the
    // loose rule.
    const bool loose = vertical || components.empty() || components.back().box.right < upper.left;
    const bool iHalf = 2 * ov >= wa, jHalf = 2 * ov >= wb;
    if (loose ? (iHalf || jHalf) : (iHalf && jHalf)) return true;
  }
  return false;
}

// Walks the columns left to right and grows one chain at a time, storing it when a column neither
// adds to it nor touches it. The view's background and maxContrast must be set beforehand, because
// the ink threshold is half of that contrast.
Tracing TraceComponents(ImageView& view, OPage* page, bool adaptive) {
  Tracing out;
  const ORect r = view.rectangle;
  const OImage& img = *view.image;
  const double threshold = 0.5 * view.maxContrast;
  const int32_t dpiY = page ? page->GetDpiY() : 72;
  std::vector<OSimpleArea> chain;
  for (int32_t x = r.left; x <= r.right && !out.gaveUp; ++x) {
    // A new component may start only while the chain is empty or one of its areas spans this
    // column. This is what makes the members of a chain overlap horizontally.
    bool open = chain.empty();
    for (const OSimpleArea& a : chain) open = open || (a.box.left <= x && x <= a.box.right);
    const size_t before = chain.size();
    bool touched = false;
    if (x >= 0 && x < img.width) {
      for (int32_t y = std::max(r.top, 0); y <= r.bottom && y < img.height; ++y) {
        bool member = false;
        // Pixels already owned by the chain are not traced again, but they mark the column as
        // touched and so keep the chain alive.
        for (const OSimpleArea& a : chain) member = member || a.ContainsPixel({x, y});
        if (member) {
          touched = true;
          continue;
        }
        if (!open || chain.size() >= kMaxChainAreas) continue;
        if (GrayDistance(img.GetPixel(x, y), view.background) <= threshold) continue;
        OSimpleArea area;
        // Tracing gets its own view object, leaving the caller's rectangle and settings as they
        // were for the next pixel.
        ImageView copy(view);
        if (ImageView::TraceToEdge(page, 0, area, copy, adaptive, nullptr, nullptr, 0, 0, true, x, y, 0.5) != 0)
          continue;
        if (!chain.empty()) {
          const ORect& p = chain.back().box;
          const ORect& q = area.box;
          if (p.top == q.top && p.left == q.left && p.right == q.right && p.bottom == q.bottom) continue;
        }
        chain.push_back(std::move(area));
        open = true;
      }
    }
    // New areas that hardly overlap the chain belong to a neighbour.
    for (size_t i = before; i < chain.size();) {
      // Only areas added in this column are tested. A rejected one is replaced by the last area
      // and i stands still, so the moved area is tested too.
      if (Stays(chain, i, out.componentAreas)) {
        ++i;
        continue;
      }
      if (i + 1 < chain.size()) chain[i] = std::move(chain.back());
      chain.pop_back();
    }
    const bool added = chain.size() > before;
    if (added && chain.size() >= 2) {
      const ORect& a = chain[chain.size() - 2].box;
      const ORect& b = chain.back().box;
      // Orders the last two areas by the point a quarter of the way across each box. Boxes 12..20
      // and 10..22 give 14 and 13, so they swap.
      if ((3 * a.left + a.right) / 4 > (3 * b.left + b.right) / 4) std::swap(chain[chain.size() - 2], chain.back());
    }
    const bool finished = !chain.empty() && ((!added && !touched) || x == r.right);
    if (!finished) continue;
    ORect box;
    for (const OSimpleArea& a : chain) ORect::Union(box, a.box);
    const bool speck = box.left == box.right && box.top == box.bottom;
    // A single-pixel chain is dropped only above 200 dpi. Without a page the resolution counts as
    // 72, so it is kept.
    if (!(speck && dpiY > kSpeckResolution)) {
      ORect clipped{std::max(box.top, 0), std::max(box.left, 0), std::min(box.right, r.right),
                    std::min(box.bottom, r.bottom)};
      out.chainBoxes.push_back(clipped);
      OSimpleArea merged;
      for (OSimpleArea& a : chain) {
        // Growing comes before the copy and the merge, so both area lists hold the grown shape,
        // while the chain box was measured before it.
        GrowAreaByOne(a);
        out.componentAreas.push_back(a);
        MergeAreaInto(a, merged);
      }
      out.chainAreas.push_back(std::move(merged));
      // The chain that reaches a limit is still stored; the flag then ends the column walk.
      if (out.chainAreas.size() >= kMaxChains || out.componentAreas.size() >= kMaxComponents) out.gaveUp = true;
    }
    chain.clear();
  }
  return out;
}

// Stored readings of groups whose boxes match this call's groups travel
// between the caller's table and the working one (`toWorking` picks the
// direction).
void ExchangeReadings(GroupTable& stored, const std::vector<ORectD>& storedBoxes, GroupTable& working,
                      const std::vector<ORectD>& boxes, bool toWorking) {
  auto move = [&](CharRecord& fromStored, CharRecord& fromWorking) {
    if (toWorking) {
      fromWorking = fromStored;
    } else {
      fromStored = fromWorking;
    }
  };
  for (size_t i = 0; i < stored.size() && i < storedBoxes.size(); ++i) {
    if (stored[i].empty()) continue;
    size_t j = 0;
    while (j < boxes.size() && !ORectD::IsNearlyEqual(boxes[j], storedBoxes[i])) ++j;
    if (j == boxes.size() || j >= working.size()) continue;
    move(stored[i][0], working[j][0]);
    // R and Rs are the running unions of the working and the stored group. Both may start from the
    // same box because the first boxes were just found nearly equal.
    ORectD R = boxes[j], Rs = boxes[j];
    for (size_t d = 1; d < stored[i].size() && d < working[j].size(); ++d) {
      if (j + d >= boxes.size() || i + d >= storedBoxes.size()) break;
      ORectD Rn = R, Rns = Rs;
      ORectD::Union(boxes[j + d], Rn);
      ORectD::Union(storedBoxes[i + d], Rns);
      // Equal unions pair the same depth. If the working group needed one more component to cover
      // the stored group's previous extent, stored depth d-1 pairs with working depth d; the last
      // case is the reverse.
      if (ORectD::IsNearlyEqual(Rns, Rn)) {
        move(stored[i][d], working[j][d]);
      } else if (ORectD::IsNearlyEqual(Rs, Rn)) {
        move(stored[i][d - 1], working[j][d]);
      } else if (ORectD::IsNearlyEqual(R, Rns)) {
        move(stored[i][d], working[j][d - 1]);
      }
      R = Rn;
      Rs = Rns;
    }
  }
}

}  // namespace

// Works in two calls when componentBoxes is given. With an empty list, a usable view is only
// traced, and its boxes and an initialised table are handed back; with the filled list it is read
// and the readings are exchanged. Returns 0 even for a glyph given up, and -5 on cancellation. The
// view itself is changed: contrast, scale and rectangle may differ afterwards.
int32_t RecognizeGlyphView(RecognitionContext* context, GroupTable* groupResults, WordReadingTask& task,
                           ImageView& view, PageRegion* region, CharRecord* out, std::vector<ORectD>* componentBoxes) {
  OPage* page = task.glyphs ? task.glyphs->page : nullptr;
  if (!view.image && page) ImageView::SetImage(view, page->image);
  const int32_t W = view.rectangle.right - view.rectangle.left + 1;
  const int32_t H = view.rectangle.bottom - view.rectangle.top + 1;
  const double s = view.scale > 0 ? view.scale : 1.0;
  const double h = view.lineHeight;
  const bool firstCall = componentBoxes && componentBoxes->empty();

  // A flat blob on a known line is an underscore (or an underline).
  if (!firstCall && h > 0 && 10 * H < W && H < kFlatBlobRatio * s * h) {
    CharRecord record;
    AssignCharFromCode(record, view, context, u'_', 0.01);
    if (out) {
      *out = std::move(record);
    } else if (region && !region->lines.empty()) {
      // The line box is extended first, while the record still holds its own box; the next
      // statement moves the record away.
      ORectD::Union(record.box, region->lines.back().box);
      region->lines.back().characters.push_back(std::move(record));
    }
    return 0;
  }
  if (!view.image || W < 1 || H < 1) {
    CharRecord record;
    GiveUp(context, view, record);
    return Deliver(task, record, view, region, context, out);
  }

  const bool big = H > kBigGlyphHeight;
  int32_t weightFilter = 3, slantFilter = 3;
  if (context) context->GetStyleFilter(weightFilter, slantFilter);
  // Background and contrast are settled before tracing, which compares each pixel with both.
  if (view.background.kind == kColorUnset) ImageView::EstimateBackground(page, &view);
  if (view.maxContrast <= 0) ImageView::MeasureContrast(view);
  double f = 1.0;
  if (!big && s < 2.0) {
    // Small glyphs are traced at twice the size, as the classifier reads them.
    EnlargeViewTwice(view);
    f = 2.0;
  }
  // Read after the enlargement, so the width limit below is in the same pixels as the traced
  // areas.
  const double scale = view.scale;
  Tracing traced = TraceComponents(view, page, !big && f == 1.0);

  // Slanted neighbours can share columns and end up in one chain, so here the search gets the
  // single components instead.
  const bool italic = slantFilter == 2;
  std::vector<OSimpleArea>& list = italic ? traced.componentAreas : traced.chainAreas;
  if (!traced.gaveUp) {
    int32_t tallest = 0;
    for (const OSimpleArea& a : traced.componentAreas) tallest = std::max(tallest, a.box.bottom - a.box.top + 1);
    // A tallest part of 45 pixels gives 3, so pieces whose columns all stay under 3 may go. At 15
    // pixels or less nothing is removed.
    const double t = tallest / kCleanupDivisor;
    if (t > 1) {
      // Specks far smaller than the glyph's tallest part, and slivers.
      auto speck = [&](const OSimpleArea& a) {
        // On an enlarged view the column height alone decides; otherwise the whole box must be low
        // as well, which spares thin sloping strokes.
        return TallestColumn(a) < t && (f == 2.0 || a.box.bottom - a.box.top + 1 < t);
      };
      list.erase(std::remove_if(list.begin(), list.end(), speck), list.end());
      // At scale 2 and line height 50 the limit is 4 pixels. Only chains are filtered, so the
      // component list used for slanted text is unaffected.
      const double narrowest = kNarrowChain * scale * h;
      auto& chains = traced.chainAreas;
      chains.erase(std::remove_if(chains.begin(), chains.end(),
                                  [&](const OSimpleArea& a) { return a.box.right - a.box.left + 1 < narrowest; }),
                   chains.end());
    }
  }
  const int32_t n = static_cast<int32_t>(list.size());
  std::vector<ORectD> boxes;
  for (const OSimpleArea& a : list) boxes.push_back(PageBoxOf(view, a.box));

  if (firstCall) {
    *componentBoxes = boxes;
    if (groupResults) {
      GroupIndexPairs unused;
      InitGroupTable(n, *groupResults, unused);
    }
    return 0;
  }
  if (traced.gaveUp || n == 0) {
    CharRecord record;
    GiveUp(context, view, record);
    return Deliver(task, record, view, region, context, out);
  }

  GroupTable working;
  GroupIndexPairs pairs;
  InitGroupTable(n, working, pairs);
  const bool reuse = groupResults && componentBoxes;
  if (reuse) ExchangeReadings(*groupResults, *componentBoxes, working, boxes, true);
  // The list starts with one entry, so only a size above 1 means the search found a grouping, and
  // the counter below subtracts that entry.
  GroupPaths paths(1);
  const int32_t r = SearchComponentGroupings(task, view, context, paths, working, pairs, list, n, 0, 0, false, 0.0);
  // Written back before the cancellation test, so readings finished by an interrupted search
  // remain available to a later call.
  if (reuse) ExchangeReadings(*groupResults, *componentBoxes, working, boxes, false);
  if (r == -5 || task.Cancelled()) return -5;

  // The rectangle shrinks to the union of all traced chains, including those the cleanup removed,
  // before the record is built or given up.
  ORect ink;
  for (const ORect& b : traced.chainBoxes) ORect::Union(ink, b);
  view.rectangle = ink;
  CharRecord record;
  if (paths.size() > 1) {
    BuildGroupHypotheses(paths, working, record, context, pairs);
    record.counter = static_cast<int32_t>(paths.size()) - 1;
  }
  // Only the first hypothesis is judged, and a smaller shapeFit is better. If it misses the limit,
  // the glyph is given up with its hypotheses still in the record.
  if (!record.hypotheses.empty() && record.hypotheses[0].shapeFit <= kDistanceFair) {
    record.chosen = 0;
    record.code =
        CodeOf(record.hypotheses[0].glyphMatches.empty() ? nullptr : record.hypotheses[0].glyphMatches[0].model);
    if (region) CheckGlyphInk(&region->view, record, page, nullptr, kFlatBlobRatio * h);
  } else {
    GiveUp(context, view, record);
  }
  // Last chance to stop: past this point the record is handed out or committed.
  if (task.Cancelled()) return -5;
  return Deliver(task, record, view, region, context, out);
}

}  // namespace ocr
