/*
 * Holds the state for reading one line from its ink pieces. A run of neighbouring pieces is merged
 * into one area, cut out of the view with the other ink removed, and recognised; the reading is
 * kept by first piece and run length, so that trying another grouping does not read it again.
 * Chosen readings then go through CommitCharacter into the region. BuildRunCache must run once the
 * pieces are known and before ReadRun, which indexes the cache without a bounds check.
 */
#include "ocr/recognize/line_work.h"

#include <algorithm>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/character_commit.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/run_end.h"
#include "ocr/recognize/view_boxes.h"

namespace ocr {

LineWork::LineWork(GlyphRecognitionTask& glyphs, ORecognitionTask* owner, PageRegion& line, RecognitionContext& ctx)
    : task(glyphs), recognition(owner), region(line), context(ctx), saved(ctx), working(ctx) {
  words.glyphs = &glyphs;
  words.owner = owner;
  words.pass = 1;
  words.judge = owner ? owner->judge.get() : nullptr;
  // The owner's judge is borrowed. Without one, ownJudge keeps a private judge alive for as long
  // as words points to it.
  if (!words.judge) {
    ownJudge = std::make_unique<LanguageJudge>(glyphs.page ? glyphs.page->document : ctx.document);
    words.judge = ownJudge.get();
  }
}

LineWork::~LineWork() = default;

int32_t LineWork::SlantFilter() const {
  int32_t weight = 3, slant = 3;
  context.GetStyleFilter(weight, slant);
  return slant;
}

bool LineWork::Cancelled() const { return recognition && recognition->CancelRequested(); }

ODocument* LineWork::Document() const {
  if (task.page) return task.page->document;
  return context.document;
}

const OPage* LineWork::Page() const { return task.page; }

bool LineWork::IsSmall(const ORect& r, double h) const {
  const double small = kSmallShare * scale * h;
  return r.bottom - r.top + 1 < small && r.right - r.left + 1 < 1.4 * small;
}

// Takes the median bottom of the pieces tall enough to count, so a few descenders do not pull it
// down: bottoms 40, 41, 41 and 55 give index 2, which is 41. With no such piece the result is
// -kNoFigure.
double LineWork::PieceBaseline(double h) const {
  std::vector<int32_t> bottoms;
  for (const OSimpleArea& piece : line.pieces)
    if (piece.box.bottom - piece.box.top + 1 >= kSmallShare * scale * h) bottoms.push_back(piece.box.bottom);
  if (bottoms.empty()) return -kNoFigure;
  auto middle = bottoms.begin() + static_cast<std::ptrdiff_t>(bottoms.size() / 2);
  std::nth_element(bottoms.begin(), middle, bottoms.end());
  return PageBoxOf(view, ORect{*middle, 0, 0, *middle}).bottom;
}

void LineWork::BuildRunCache() {
  const int32_t n = Count();
  runs.assign(static_cast<size_t>(n), {});
  const double wide = 1.5 * height * scale;
  for (int32_t k = 0; k < n; ++k) {
    ORect box;
    int32_t fit = 0;
    for (int32_t j = k; j < n; ++j) {
      ORect grown = box;
      if (ORect::IsValid(grown))
        ORect::Union(grown, Box(j));
      else
        grown = Box(j);
      if (grown.right - grown.left + 1 > wide) break;
      box = grown;
      ++fit;
    }
    // Two slots more than fit the width limit, but none past the last piece: with n = 10, k = 7
    // and fit = 2 the row gets 3 slots, not 4.
    const int32_t slots = std::min(fit + 2, n - k);
    runs[static_cast<size_t>(k)].assign(static_cast<size_t>(slots), CharRecord(0));
  }
}

ImageView LineWork::InkOnlyView(const ORect& rect, const OSimpleArea* areas, int32_t count) const {
  ImageView copy(view);
  ORect r = rect;
  if (view.image) ORect::Intersect(r, ORect{0, 0, view.image->width - 1, view.image->height - 1});
  copy.rectangle = r;
  if (!copy.image || !ORect::IsValid(r)) return copy;
  ImageView::CropWithMargin(copy, Document());
  // The areas are in the view's coordinates, while the crop may have moved the rectangle. The
  // difference between the two corners shifts them onto the cropped image; without it the wrong
  // ink would be kept.
  ImageView::KeepOnlyAreas(copy, Document(), areas, count, copy.rectangle.left - r.left, copy.rectangle.top - r.top);
  return copy;
}

ORectD LineWork::PageBox(const ORect& r) const { return PageBoxOf(view, r); }

OSimpleArea LineWork::RunArea(int32_t first, int32_t last) const {
  OSimpleArea area;
  for (int32_t j = first; j <= last; ++j) MergeAreaInto(line.pieces[static_cast<size_t>(j)], area);
  GrowAreaByOne(area);
  return area;
}

int32_t LineWork::ReadRun(int32_t first, int32_t last, CharRecord*& reading) {
  std::vector<CharRecord>& row = runs[static_cast<size_t>(first)];
  reading = &row[static_cast<size_t>(last - first)];
  // A filled slot is reused. During a rollback an unrecognised one is read again, because
  // RecognizeGlyph then gets a different last argument.
  if (reading->kind != 0 && !(checkpoint.rollback && reading->kind == kCharUnrecognised)) return 0;
  const OSimpleArea area = RunArea(first, last);
  ImageView glyph = InkOnlyView(area.box, &area, 1);
  glyph.lineHeight = view.lineHeight;
  CharRecord result;
  RecognizeGlyph(nullptr, &context, task, glyph, &result, checkpoint.rollback != 0);
  AdjustForPieceCount(result, last - first + 1);
  *reading = std::move(result);
  return Cancelled() ? -5 : 0;
}

void LineWork::Append(const CharRecord& record, bool last, int32_t& k, int32_t groupStart) {
  if (region.lines.empty()) region.lines.emplace_back();
  // The commit works on a copy, so the caller's record, which may be a cached reading, stays as it
  // was.
  CharRecord committed = record;
  const int32_t result = CommitCharacter(words, committed, &region, &context, last, &working, true);
  ResolveAppendResult(checkpoint, result, saved, k, groupStart, context, working, region);
}

void LineWork::Commit(CharRecord& record) {
  if (region.lines.empty()) region.lines.emplace_back();
  CommitCharacter(words, record, &region, &context, false, nullptr, true);
}

}  // namespace ocr
