// The first-pass job of one region: RecognizeRegionFirstPass.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/model/threading.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/first_pass.h"
#include "ocr/recognize/first_pass_image.h"
#include "ocr/recognize/initial_glyphs.h"
#include "ocr/recognize/ink_levels.h"
#include "ocr/recognize/ink_components.h"
#include "ocr/recognize/line_segmentation.h"
#include "ocr/recognize/overlap_rects.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/text_bands.h"
#include "lock_ids.h"
#include "paper_contrast.h"
#include "rect_measures.h"

namespace ocr {
namespace {

using recognize_locks::kPageStatusLock;
// Checked before MergeTextBands, so a region broken into a huge number of bands is given up as not
// text without the merge being run.
constexpr size_t kMaxBands = 700;
constexpr size_t kMaxMergedBands = 300;
// Limit for a component put off as unreliable: at this ratio or above it is dropped instead of
// joining or neighbouring the band. Beside a band 20 rows high, one of 28 rows is dropped and one
// of 27 is kept.
constexpr double kMaxGlyphToLineHeight = 1.4;

using recognize_internal::Height;
using recognize_internal::Width;

void RestorePageStatus(ORecognitionTask* task) {
  if (!task->page) return;
  // The lock guards the write because other region jobs of the task share the page.
  ScopedLock hold(task->threading, kPageStatusLock);
  task->page->status = task->savedPageStatus;
}

bool Dark(const ImageView& v, int32_t x, int32_t y) {
  // Needs the view's background and maxContrast to be measured first. The test is strict, so a
  // pixel at exactly half the contrast does not count as ink. The coordinates are passed on
  // unchecked.
  return GrayDistance(v.image->GetPixel(x, y), v.background) > 0.5 * v.maxContrast;
}

// Whether the four sides of the rectangle are free of ink.
void DirtySides(const ImageView& v, const ORect& r, bool& top, bool& bottom, bool& left, bool& right) {
  // True means that at least one dark pixel lies on that side, so a clean rectangle leaves all
  // four false. A dark corner pixel marks both sides that meet there.
  top = bottom = left = right = false;
  for (int32_t x = r.left; x <= r.right; ++x) {
    top = top || Dark(v, x, r.top);
    bottom = bottom || Dark(v, x, r.bottom);
  }
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    left = left || Dark(v, r.left, y);
    right = right || Dark(v, r.right, y);
  }
}

// R minus E: the parts of R above, below, left and right of their overlap.
void Subtract(const ORect& R, const ORect& E, std::vector<ORect>& out) {
  ORect i = R;
  ORect::Intersect(i, E);
  if (!ORect::IsValid(i)) {
    out.push_back(R);
    return;
  }
  // E covers R completely, so nothing remains; the four strips below would come out empty as well.
  if (i.top == R.top && i.left == R.left && i.right == R.right && i.bottom == R.bottom) return;
  // ORect takes top, left, right, bottom. The strips above and below span the full width and the
  // side strips only the rows of the overlap, so no pixel is counted twice. With R rows 0-9,
  // columns 0-9 and E rows 3-5, columns 4-20, this leaves rows 0-2, rows 6-9, and columns 0-3 of
  // rows 3-5; the right strip, columns 10-9, is invalid and dropped.
  const ORect parts[4] = {{R.top, R.left, R.right, i.top - 1},
                          {i.bottom + 1, R.left, R.right, R.bottom},
                          {i.top, R.left, i.left - 1, i.bottom},
                          {i.top, i.right + 1, R.right, i.bottom}};
  for (const ORect& p : parts)
    if (ORect::IsValid(p)) out.push_back(p);
}

// Background, threshold and contrast measured on the parts of the region
// that no other region covers, weighted by their areas.
void MeasureUncovered(ImageView& view, OPage* page, const std::vector<ORect>& excluded) {
  // view.rectangle serves as the measuring window in the loop below, so the real box is kept here
  // and put back before any return.
  const ORect box = view.rectangle;
  // Each excluded rectangle is cut from what the earlier ones left. The parts therefore stay
  // disjoint, and an area covered by two exclusions is removed only once.
  std::vector<ORect> parts{box};
  for (const ORect& e : excluded) {
    std::vector<ORect> next;
    for (const ORect& r : parts) Subtract(r, e, next);
    parts.swap(next);
  }
  double area = 0, grey = 0, threshold = 0, contrast = 0, red = 0, green = 0;
  for (const ORect& r : parts) {
    view.rectangle = r;
    ORect::Intersect(view.rectangle, ORect{0, 0, view.image->width - 1, view.image->height - 1});
    if (!ORect::IsValid(view.rectangle)) continue;
    ImageView::EstimateBackground(page, &view);
    ImageView::MeasureContrast(view);
    // The area is the weight: 300 pixels with contrast 100 and 100 pixels with contrast 60 give
    // (30000 + 6000) / 400 = 90.
    const double a = static_cast<double>(Width(r)) * Height(r);
    grey += a * view.background.blue;
    threshold += a * view.threshold;
    contrast += a * view.maxContrast;
    if (view.background.kind != 1 && view.background.kind != kColorGrey) {
      red += a * view.background.red;
      green += a * view.background.green;
    }
    area += a;
  }
  view.rectangle = box;
  // No part could be measured, for instance because other regions cover the whole box. The view
  // then keeps the values it came with, and the divisions below are not reached.
  if (area <= 0) return;
  view.maxContrast = contrast / area;
  view.threshold = threshold / area;
  view.background.blue = static_cast<uint8_t>(grey / area + 0.5);
  if (view.background.kind != 1 && view.background.kind != kColorGrey) {
    view.background.red = static_cast<uint8_t>(red / area + 0.5);
    view.background.green = static_cast<uint8_t>(green / area + 0.5);
  } else {
    // For these kinds only the blue average is used, and it is copied to the other channels to
    // keep the colour neutral.
    view.background.red = view.background.green = view.background.blue;
  }
}

// Sets the rows only. Each band made this way must also go through Assign, which stores the
// component itself.
TextBand BandOf(const OSimpleArea& c) {
  TextBand b;
  b.top = c.box.top;
  b.bottom = c.box.bottom;
  return b;
}

void Assign(TextBand& band, const OSimpleArea& c) {
  // The band grows with its components, so later ones are compared with the enlarged rows and the
  // order of placing affects the result.
  band.top = std::min(band.top, c.box.top);
  band.bottom = std::max(band.bottom, c.box.bottom);
  band.components.push_back(c);
  band.used = 255;
}

int32_t BandHeight(const TextBand& b) { return b.bottom - b.top + 1; }
int32_t RowOverlap(const TextBand& b, const ORect& r) {
  // Number of shared rows, 0 when there are none: rows 10-19 and 15-30 give 19 - 15 + 1 = 5.
  return std::max(0, std::min(b.bottom, r.bottom) - std::max(b.top, r.top) + 1);
}

// Places the components into horizontal bands, one per text line.
// `dropCap`: index of the large initial letter's candidate (-1 none);
// `readDropCap` reads it once bands are known and returns true when taken.
template <typename ReadDropCap>
std::vector<TextBand> BuildBands(std::vector<OSimpleArea>& components, size_t count0, const ORect& box,
                                 const std::vector<double>& profile, int32_t& dropCap, ReadDropCap readDropCap) {
  // Kept in order from top to bottom: each insertion below picks its position to preserve this,
  // and the search for A and B relies on it.
  std::vector<TextBand> bands;
  std::set<size_t> deferred;
  // The size is read again on each turn because the body appends postponed components, which are
  // visited after the first count0.
  for (size_t c = 0; c < components.size(); ++c) {
    // A copy, not a reference: the push_back calls below may reallocate the vector.
    const OSimpleArea comp = components[c];
    // The profile starts at the top of the box, hence the offset -box.top. Past count0 only
    // components listed in deferred are unreliable; a small one postponed for its size comes back
    // as reliable.
    const bool reliable = c < count0 ? IsSingleLineComponent(-box.top, profile, components, static_cast<int32_t>(c))
                                     : deferred.count(c) == 0;
    if (dropCap >= 0 && static_cast<size_t>(dropCap) == c) {
      // The initial must reach at least three quarters of the span of the first two bands. With
      // band 0 starting at row 10 and band 1 ending at row 69 the limit is 44.25, so a height of
      // 45 is enough. If it fails this or cannot be read, it is placed like any other component.
      if (bands.size() >= 3 && Height(comp.box) >= 0.75 * (bands[1].bottom - bands[0].top)) {
        if (readDropCap(comp)) continue;
      }
      dropCap = -1;
    }
    // Unreliable components wait until the others have formed the bands. Their copies sit at or
    // beyond count0, so they are not put off a second time and the loop ends.
    if (c < count0 && !reliable) {
      components.push_back(comp);
      deferred.insert(components.size() - 1);
      continue;
    }
    const int32_t h = Height(comp.box);
    auto tooTall = [&](const TextBand& b) { return h >= kMaxGlyphToLineHeight * BandHeight(b); };
    const bool u = !reliable;
    // A becomes the last band starting no lower than the component ends, B the first band ending
    // no higher than the component starts. With bands 10-19 and 30-39, rows 22-27 give A = 0, B =
    // 1, a gap; rows 15-35 give A = 1, B = 0, a component across both; A == B means it touches one
    // band only.
    int32_t A = -1, B = static_cast<int32_t>(bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
      if (bands[i].top <= comp.box.bottom) A = static_cast<int32_t>(i);
    for (size_t i = 0; i < bands.size(); ++i)
      if (bands[i].bottom >= comp.box.top) {
        B = static_cast<int32_t>(i);
        break;
      }
    const int32_t n = static_cast<int32_t>(bands.size());
    if (A < 0) {
      if (u && (n == 0 || tooTall(bands[0]))) continue;
      bands.insert(bands.begin(), BandOf(comp));
      Assign(bands.front(), comp);
    } else if (B >= n) {
      if (u && (n == 0 || tooTall(bands.back()))) continue;
      bands.push_back(BandOf(comp));
      Assign(bands.back(), comp);
    } else if (A == B) {
      TextBand& P = bands[static_cast<size_t>(A)];
      if (u && tooTall(P)) continue;
      const int32_t pH = BandHeight(P);
      // A component much smaller than its band, such as 10 rows against 26, is postponed once, so
      // that it is compared with the band after the rest have been placed.
      if (c < count0 && pH > 2.5 * h) {
        components.push_back(comp);
        continue;
      }
      const double o = RowOverlap(P, comp.box);
      // The overlap needed grows with the difference in height, up to 0.4; the tiny offsets let
      // exact equality pass. Heights 20 and 16 need 0.2: 4 shared rows give 4/16 and join, 3 give
      // 3/16 and start a new band. Equal heights join on any overlap.
      const double d = std::min(std::abs(pH - h) / static_cast<double>(std::max(pH, h)) - 1e-10, 0.3999999999);
      if (o / h > d || o / pH > d) {
        Assign(P, comp);
      } else {
        const size_t at = static_cast<size_t>(P.top < comp.box.top ? A + 1 : A);
        bands.insert(bands.begin() + static_cast<std::ptrdiff_t>(at), BandOf(comp));
        Assign(bands[at], comp);
      }
    } else if (B == A + 1) {
      if (u && (tooTall(bands[static_cast<size_t>(A)]) || tooTall(bands[static_cast<size_t>(B)]))) continue;
      bands.insert(bands.begin() + B, BandOf(comp));
      Assign(bands[static_cast<size_t>(B)], comp);
    } else {
      int32_t f = -1, g = -1;
      // Among the bands touched, f and g become the first and last that share at least 0.4 of
      // either height with the component.
      for (int32_t i = B; i <= A; ++i) {
        const TextBand& t = bands[static_cast<size_t>(i)];
        const double o = RowOverlap(t, comp.box);
        if (o / h >= 0.4 || o / BandHeight(t) >= 0.4) {
          if (f < 0) f = i;
          g = i;
        }
      }
      if (f < 0) {
        // It touches two bands but neither strongly, so it becomes a band between them. If it
        // weakly touches more than two, it is left out.
        if (A == B + 1) {
          if (u && (tooTall(bands[static_cast<size_t>(A)]) || tooTall(bands[static_cast<size_t>(B)]))) continue;
          bands.insert(bands.begin() + A, BandOf(comp));
          Assign(bands[static_cast<size_t>(A)], comp);
        }
        continue;
      }
      // Strong overlaps reaching beyond two neighbouring bands fit no single line, so the
      // component is dropped.
      if (g > f + 1) continue;
      int32_t chosen = f;
      if (g == f + 1) {
        TextBand& bf = bands[static_cast<size_t>(f)];
        TextBand& bg = bands[static_cast<size_t>(g)];
        // Sums of top and bottom are twice the centres, which avoids halves. On a tie the lower
        // band is chosen.
        const int32_t centre = comp.box.top + comp.box.bottom;
        if (std::abs(centre - (bg.top + bg.bottom)) <= std::abs(centre - (bf.top + bf.bottom))) chosen = g;
        // A component shared by two bands is noted in both without growing either; growing them
        // would make the two lines overlap. Only an unreliable one, with a band of fewer than two
        // components beside it, goes on to the nearer band.
        if (reliable || (bf.components.size() >= 2 && bg.components.size() >= 2)) {
          bf.sharedComponents.push_back(comp);
          bg.sharedComponents.push_back(comp);
          continue;
        }
      }
      TextBand& t = bands[static_cast<size_t>(chosen)];
      if (u && tooTall(t)) continue;
      Assign(t, comp);
    }
  }
  return bands;
}

int32_t Finish(OSingleThreadedTask* subTask, int32_t state, int32_t result) {
  // The state tells the subtask how the job ended, while the result gives the caller the finer
  // reason: a region that is not text still ends as kTaskDone.
  subTask->OnFinished(state, nullptr);
  return result;
}

}  // namespace

// Shrinks the view until its four sides carry no ink. The first pass moves only the dirty sides;
// if that costs too much, the second starts again and moves all four together. Returns 0 with the
// rectangle updated, or -1 with it unchanged, when there is no image or no clean rectangle of
// sufficient size is found.
int32_t TrimCellBorders(ImageView& view) {
  if (!view.image) return -1;
  const ORect entry = view.rectangle;
  const int32_t h0 = Height(entry), w0 = Width(entry);
  // A rectangle 40 rows high may shrink to 31 rows but not to 30; the same share holds for the
  // width.
  auto tooSmall = [&](const ORect& r) { return Height(r) <= 2 || Height(r) <= 0.75 * h0 || Width(r) <= 0.75 * w0; };
  ORect r = entry;
  while (!tooSmall(r)) {
    bool top, bottom, left, right;
    DirtySides(view, r, top, bottom, left, right);
    if (!top && !bottom && !left && !right) {
      view.rectangle = r;
      return 0;
    }
    // The flags count as 0 or 1, so each dirty side moves in by one pixel and clean sides stay.
    r = ORect{r.top + top, r.left + left, r.right - right, r.bottom - bottom};
  }
  r = entry;
  for (;;) {
    bool top, bottom, left, right;
    DirtySides(view, r, top, bottom, left, right);
    if (!top && !bottom && !left && !right) {
      view.rectangle = r;
      return 0;
    }
    r = ORect{r.top + 1, r.left + 1, r.right - 1, r.bottom - 1};
    // Tested after each step, before the sides are read again, so the rectangle cannot turn inside
    // out.
    if (tooSmall(r)) return -1;
  }
}

void PrepareGlyphWork(ORecognitionTask& task) {
  task.glyphCache =
      std::make_shared<PageGlyphCache>(task.page && task.page->document ? task.page->document->threading : nullptr);
  task.judge = std::make_shared<LanguageJudge>(task.page ? task.page->document : nullptr);
}

// Runs one region from page pixels to recognized lines: it measures and crops the view, extracts
// ink components, groups them into bands and segments each band into region->lines. Coordinates
// are page pixels up to CropWithMargin and pixels of the cropped image afterwards, with
// pageOffsetX and pageOffsetY leading back to the page. Each exit goes through Finish, which
// closes what OnStarted opened.
int32_t RecognizeRegionFirstPass(OSingleThreadedTask* subTask, ORecognitionTask* task, int32_t regionIndex,
                                 PageRegion* cellRegion) {
  subTask->OnStarted(subTask);
  PageRegion* region = task->ResolveRegion(RecognitionJob{regionIndex, task, cellRegion});
  OPage* page = task->page;
  if (!region || !page || !page->image) {
    RestorePageStatus(task);
    return Finish(subTask, kTaskFailed, kRecognitionNoRegion);
  }
  if (!task->glyphCache) PrepareGlyphWork(*task);
  GlyphRecognitionTask glyphs;
  glyphs.page = page;
  glyphs.cache = task->JobGlyphCache(region, subTask);
  ODocument* document = page->document;
  RecognitionContext context(document);

  auto cancelled = [&] {
    task->Cancel(false);
    RestorePageStatus(task);
    return Finish(subTask, kTaskCancelled, kRecognitionCancelled);
  };
  auto notText = [&] {
    task->MarkNotText(region);
    subTask->OnProgress(100.0, nullptr);
    return Finish(subTask, kTaskDone, kRecognitionNotText);
  };
  if (task->CancelRequested()) return cancelled();

  ORect box = InchesToPixels(region->box, page->GetDpiX(), page->GetDpiY());
  ORect::Intersect(box, ORect{0, 0, page->image->width - 1, page->image->height - 1});
  if (!ORect::IsValid(box)) {
    // Nothing of the region lies on the image: its job is done at once. The
    // page's status is the task's to set when all jobs have ended; a job
    // that set it here could undo a sibling's failure.
    subTask->OnProgress(100.0, nullptr);
    if (task->CancelRequested()) return cancelled();
    return Finish(subTask, kTaskDone, kRecognitionEmptyRegion);
  }

  // A reference, so the crop and the measurements below stay with the region after the job.
  ImageView& view = region->view;
  ImageView::InitFromRect(box, page->image, view);
  ImageView::EstimateBackground(page, &view);
  ImageView::MeasureContrast(view);
  const bool cell = region->tableCellFlag != 0;
  // The result is not needed: on failure the rectangle is unchanged and the whole cell is used.
  if (cell)
    TrimCellBorders(view);
  else if (regionIndex >= 0)
    ExtendViewOverBlankRows(view);
  region->excludedRects.clear();
  CollectOverlapRects(&box, *region, page);
  if (!region->excludedRects.empty()) {
    MeasureUncovered(view, page, region->excludedRects);
    // Repeated because the background, threshold and contrast have just been measured anew.
    if (!cell && regionIndex >= 0) ExtendViewOverBlankRows(view);
  }
  // From here on the region works on an image of its own: the page image
  // is shared with the other jobs and stays as it is.
  ImageView::CropWithMargin(view, document);
  if (HasBrokenStrokes(view)) FillStrokeGaps(view);
  EvenOutInkLevels(view, page->GetDpiX());
  if (view.maxContrast > 0) {
    const double r = view.threshold / view.maxContrast;
    // Holds the threshold to at most a quarter of the contrast, with kMinInkContrast as the floor,
    // applied last. Contrast 200 and threshold 80 give a ratio of 0.4, cut to 0.25 and so to 50 if
    // the floor is lower.
    view.threshold = std::max(kMinInkContrast, std::min(r, 0.25)) * view.maxContrast;
  }
  const ORect rect = view.rectangle;
  // One entry per row, with index 0 at rect.top; that is why -rect.top is passed along with it
  // later. A row holding 12 pixels of full contrast sums to 12.
  std::vector<double> profile(static_cast<size_t>(std::max(0, Height(rect))), 0.0);
  if (view.maxContrast > 0 && view.image) {
    const PaperContrast contrast(*view.image, view.background);
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
      double sum = 0;
      for (int32_t x = rect.left; x <= rect.right; ++x) sum += contrast.At(x, y) / view.maxContrast;
      profile[static_cast<size_t>(y - rect.top)] = sum;
    }
  }

  std::vector<OSimpleArea> components;
  ExtractInkComponents(nullptr, nullptr, task, view, components, -1, region, 0.5);
  if (!cell && EraseEnclosingFrames(view, components, page->GetDpiY())) {
    // The image has changed, so the old components no longer match it and are extracted afresh.
    components.clear();
    ExtractInkComponents(nullptr, nullptr, task, view, components, -1, region, 0.5);
  }
  const size_t count0 = components.size();

  // Specks on a dotted background go before the bands are built.
  bool noiseRemoved = false;
  {
    size_t tiny = 0, tallCount = 0;
    double tallSum = 0;
    for (const OSimpleArea& c : components) {
      if (Width(c.box) * Height(c.box) <= 2) ++tiny;
      if (Height(c.box) > 5) {
        tallSum += Height(c.box);
        ++tallCount;
      }
    }
    // A sixteenth of the mean height of components over 5 pixels tall: a mean of 48 gives 3, so
    // specks under 3 pixels both ways go. Without tall components it is 0 and nothing is removed.
    const double s = (tallCount ? tallSum / tallCount : 0) / 16;
    if (2 * tiny > components.size()) {
      std::vector<OSimpleArea> kept;
      for (OSimpleArea& c : components) {
        if (Height(c.box) < s && Width(c.box) < s)
          c.Draw(*view.image, view.background, 0, 0);
        else
          kept.push_back(std::move(c));
      }
      components.swap(kept);
      noiseRemoved = true;
    }
  }
  const size_t extracted = std::min(count0, components.size());

  // A large initial letter: the component nearest the top-left corner,
  // three times taller than the others.
  int32_t dropCap = -1;
  if (components.size() > 20) {
    int64_t nearest = -1;
    size_t at = 0;
    double heights = 0;
    for (size_t i = 0; i < components.size(); ++i) {
      const ORect& r = components[i].box;
      heights += Height(r);
      // Very thin upright strokes cannot be the initial, though their heights still count towards
      // the mean.
      if (Height(r) >= 30 * Width(r)) continue;
      const int64_t d = std::abs(r.top - rect.top) + std::abs(r.left - rect.left);
      if (nearest < 0 || d < nearest) {
        nearest = d;
        at = i;
      }
    }
    if (nearest >= 0) {
      const double h = Height(components[at].box);
      const double mean = (heights - h) / static_cast<double>(components.size() - 1);
      if (h >= 3 * mean) {
        OSimpleArea candidate = components[at];
        // Moved to the end so that BuildBands meets it after the other extracted components, when
        // there are bands to measure it against.
        components.erase(components.begin() + static_cast<std::ptrdiff_t>(at));
        components.push_back(std::move(candidate));
        dropCap = static_cast<int32_t>(components.size()) - 1;
      }
    }
  }
  CharRecord dropCapRecord;
  ORect dropCapRect;
  bool dropCapRead = false;
  std::vector<TextBand> bands = BuildBands(components, extracted, rect, profile, dropCap, [&](const OSimpleArea& c) {
    if (RecognizeInitialInBox(view, glyphs, dropCapRecord, c.box) < 0) return false;
    dropCapRect = c.box;
    dropCapRead = true;
    return true;
  });
  if (bands.size() > kMaxBands) return notText();
  MergeTextBands(bands, task, view, profile, -rect.top);
  if (bands.size() > kMaxMergedBands) return notText();
  // A region without bands is a success with no lines, not a failure.
  if (bands.empty()) {
    region->fontModel = context.GetFamilyFontModel();
    subTask->OnProgress(100.0, nullptr);
    return Finish(subTask, kTaskDone, kRecognitionDone);
  }

  const int32_t n = static_cast<int32_t>(bands.size());
  int32_t rejected = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TextBand& band = bands[static_cast<size_t>(i)];
    ImageView line(view);
    ORect lr{band.top, rect.left, rect.right, band.bottom};
    // A line also takes the blank rows down to the next band: bands 10-29 and 40-59 give the first
    // line rows 10-39. The last line, having no band below, reaches up to the previous one
    // instead. The max and min keep the band's own rows where bands overlap.
    if (i < n - 1) lr.bottom = std::max(lr.bottom, bands[static_cast<size_t>(i + 1)].top - 1);
    if (i > 0 && i == n - 1) lr.top = std::min(lr.top, bands[static_cast<size_t>(i - 1)].bottom + 1);
    // A band centred above the top of the initial must not reach into it.
    if (dropCapRead && band.top + band.bottom < 2 * dropCapRect.top && lr.bottom >= dropCapRect.top)
      lr.bottom = dropCapRect.top - 1;
    line.rectangle = lr;
    ImageView::CropWithMargin(line, document);
    line.lineHeight = BandHeight(band);
    line.topLine = band.top + static_cast<int32_t>(view.pageOffsetY);
    // Region coordinates to line coordinates.
    const int32_t dx = static_cast<int32_t>(std::lround(view.pageOffsetX - line.pageOffsetX));
    const int32_t dy = static_cast<int32_t>(std::lround(view.pageOffsetY - line.pageOffsetY));

    int32_t left = line.rectangle.left, right = line.rectangle.right;
    for (const ORect& e : region->excludedRects) {
      // The excluded rectangles are still in page pixels, so the line's own offset is subtracted.
      ORect moved{e.top - static_cast<int32_t>(line.pageOffsetY), e.left - static_cast<int32_t>(line.pageOffsetX),
                  e.right - static_cast<int32_t>(line.pageOffsetX), e.bottom - static_cast<int32_t>(line.pageOffsetY)};
      ORect::Intersect(moved, line.rectangle);
      if (!ORect::IsValid(moved)) continue;
      // Cuts the line at the end nearer to the centre of the exclusion. For a line over columns
      // 0-199 and an exclusion over 150-199 the centre is 174, so right becomes 150.
      const int32_t c = (moved.left + moved.right) / 2;
      if (std::abs(c - left) >= std::abs(c - right))
        right = std::min(right, moved.left);
      else
        left = std::max(left, moved.right);
    }
    bool holdsDropCap = false;
    if (dropCapRead && dropCapRect.top <= band.bottom && dropCapRect.bottom >= band.top) {
      // The text starts just past the initial, replacing whatever left limit the exclusions gave.
      left = dropCapRect.right + dx + 2;
      holdsDropCap = true;
    }
    const auto progress = [&] {
      const int32_t y = std::min(band.bottom, rect.bottom);
      subTask->OnProgress(100.0 * (y - rect.top + 1) / Height(rect), nullptr);
    };
    if (right < left) {
      progress();
      continue;
    }
    region->lines.emplace_back();
    // Must be taken before line.rectangle.left is overwritten below.
    const bool leftKept = left == line.rectangle.left;
    if (left != line.rectangle.left) region->lines.back().leftLimit = left;
    if (right != line.rectangle.right) region->lines.back().rightLimit = right;
    line.rectangle.left = left;
    line.rectangle.right = right;

    // -1 means the initial is not settled yet. Afterwards it holds a band index, or -2 when
    // reading from the picture failed, and no further attempt is made. Band indices can run ahead
    // of region->lines, since skipped and rejected bands leave no entry.
    if (region->firstLineIndex == -1) {
      if (holdsDropCap) {
        TextLine& tl = region->lines.back();
        ORectD::Union(dropCapRecord.box, tl.box);
        tl.characters.push_back(dropCapRecord);
        region->dropCapFlag = 1;
        region->firstLineIndex = i;
      } else if (!dropCapRead && i == 0) {
        const ORect text{static_cast<int32_t>(line.pageOffsetY) + line.rectangle.top,
                         static_cast<int32_t>(line.pageOffsetX) + line.rectangle.left,
                         static_cast<int32_t>(line.pageOffsetX) + line.rectangle.right,
                         static_cast<int32_t>(line.pageOffsetY) + line.rectangle.bottom};
        const int32_t read = RecognizeInitialFromPicture(glyphs, text, *region, BandHeight(band));
        region->firstLineIndex = read < 0 ? -2 : 0;
      }
    }
    // The first line beside which the initial no longer stands ends its count.
    if (leftKept && !holdsDropCap && region->dropCapFlag >= 1 && region->dropCapLineCount <= 0 &&
        region->firstLineIndex >= 0)
      region->dropCapLineCount = i - region->firstLineIndex;

    // The line's rectangle can include rows of its neighbours, so their ink is erased before
    // segmentation would read it as part of this line.
    if (i >= 1) EraseNeighbourBandInk(line, dx, dy, bands[static_cast<size_t>(i - 1)]);
    if (i < n - 1) EraseNeighbourBandInk(line, dx, dy, bands[static_cast<size_t>(i + 1)]);
    EraseBandSpecks(line, dx, dy, band, noiseRemoved);
    const int32_t result = SegmentTextRegion(task, glyphs, line, *region, context);
    if (result == kSegmentCancelled || task->CancelRequested()) return cancelled();
    region->lines.back().view = line;
    if (result == kSegmentNotText) {
      // The first line decides for the whole region, which also avoids dividing by zero. Later the
      // share of earlier rejections counts: at i = 10 one is tolerated, at i = 15 two give 0.13
      // and the region is not text.
      if (i == 0 || static_cast<double>(rejected) / i > 0.1) return notText();
      ++rejected;
      // Removes the entry added for this band, so region->lines keeps only accepted lines.
      region->lines.pop_back();
      // The crowded line leaves the text, not the page: it stays as a
      // picture of its band.
      if (!region->tableCellFlag) {
        // Pixel edges are inclusive, so 1.0 is added on the right and bottom to reach the outer
        // edge of the last pixel.
        const double top = line.pageOffsetY + line.rectangle.top, left = line.pageOffsetX + line.rectangle.left;
        task->AddLinePictures(region, {ORectD{top, left, line.pageOffsetX + line.rectangle.right + 1.0,
                                              line.pageOffsetY + line.rectangle.bottom + 1.0}});
      }
    }
    progress();
  }
  region->fontModel = context.GetFamilyFontModel();
  subTask->OnProgress(100.0, nullptr);
  return Finish(subTask, kTaskDone, kRecognitionDone);
}

}  // namespace ocr
