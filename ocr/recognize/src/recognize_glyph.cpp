#include "ocr/recognize/recognize_glyph.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_transforms.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/cache_candidates.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/context_reading.h"
#include "ocr/recognize/feature_variants.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/glyph_scoring.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/view_boxes.h"
#include "ocr/segment/glyph_box_refinement.h"
#include "rect_measures.h"

namespace ocr {
namespace {

constexpr int32_t kLargestGlyph = 498;
constexpr double kSmallGlyphShare = 0.30303030303030304;

enum Source : int32_t { kSourceFresh = 0, kSourceContext = 1, kSourceClassified = 2 };

using recognize_internal::IsEmpty;

void Deliver(CharRecord& record, PageRegion* region, RecognitionContext* context, CharRecord* out) {
  if (out) {
    *out = record;
    return;
  }
  if (context) context->AddCharacter(record, false, nullptr);
  if (region) {
    if (region->lines.empty()) region->lines.emplace_back();
    TextLine& line = region->lines.back();
    ORectD::Union(record.box, line.box);
    line.characters.push_back(record);
  }
}

// A box that cannot be a glyph: the document's replacement character, with
// one unusable reading so that later steps find a glyph model on it.
void DeliverUnknown(const ImageView& view, const RecognitionContext* context, PageRegion* region, CharRecord* out) {
  CharRecord record(kCharUnrecognised);
  AssignUnknownChar(record, view, context);
  if (out) {
    *out = record;
    return;
  }
  if (region) {
    if (region->lines.empty()) region->lines.emplace_back();
    ORectD::Union(record.box, region->lines.back().box);
    region->lines.back().characters.push_back(record);
  }
}

void PriceByHeight(CharRecord& record, const RecognitionContext* context) {
  for (CharHypothesis& h : record.hypotheses) {
    const double shape = h.shapeFit;
    const ORectD box = h.box;
    ComputeStatistics(h);
    h.box = box;
    h.shapeFit = shape;
    const double p = context ? GlyphHeightPenalty(h, 0, *context, false) : 0;
    h.penalizedFit = shape + p;
    if (!h.glyphMatches.empty()) h.glyphMatches[0].penalizedDistance = h.glyphMatches[0].shapeDistance + p;
  }
}

// A letter read where its case partner fits better after the height price.
void SwapCasePartner(CharRecord& record) {
  std::vector<CharHypothesis>& hs = record.hypotheses;
  if (hs.size() < 2 || hs[0].glyphMatches.empty()) return;
  const GlyphModel* m = hs[0].glyphMatches[0].model;
  if (!m || !m->shapeFlag) return;
  const char16_t partner = m->isLower ? m->otherCaseCode : m->secondCaseCode;
  for (size_t i = 1; i < hs.size(); ++i) {
    if (hs[i].glyphMatches.empty() || CodeOf(hs[i].glyphMatches[0].model) != partner) continue;
    if (hs[i].penalizedFit < hs[0].penalizedFit) {
      std::swap(hs[0], hs[i]);
      record.code = partner;
    }
    return;
  }
}

// Which flat mark a glyph more than twice as wide as high is: the box alone
// cannot tell a dash from an underscore or a tilde, its place on the line and
// its shape can.
enum class FlatMark { kDash, kUnderscore, kTilde, kBar };

// A tilde's columns climb and then fall (or fall and climb); a bar's columns
// all centre on one row, or drift one way when the bar is slanted. The
// smaller of the largest climb and the largest fall of the ink centre
// (a share of the height) over runs of an eighth of the columns, so that the
// row-to-row jitter of a thin enlarged bar does not count; faint columns
// are left out.
double ColumnCentreWave(const GlyphFeatures& f) {
  const int32_t w = std::min(f.width, kMaxFeatureSpan);
  const int32_t run = std::max(2, w / 8);
  float most = 0;
  for (int32_t c = 0; c < w; ++c) most = std::max(most, f.columnDensity[c]);
  float low = 2, high = -1, climb = 0, fall = 0;
  for (int32_t first = 0; first < w; first += run) {
    double moment = 0, weight = 0;
    for (int32_t c = first; c < std::min(w, first + run); ++c) {
      if (f.columnDensity[c] < 0.25f * most) continue;
      moment += f.columnCentre[c] * f.columnDensity[c];
      weight += f.columnDensity[c];
    }
    if (weight <= 0) continue;
    const float y = static_cast<float>(moment / weight);
    if (high >= 0) {
      climb = std::max(climb, high - y);  // y grows downwards
      fall = std::max(fall, y - low);
    }
    low = std::min(low, y);
    high = std::max(high, y);
  }
  return std::min(climb, fall);
}

constexpr double kWavyCentreShift = 0.15;  // rendered bars stay below 0.12, tildes above 0.19
constexpr double kUnderscoreRise = 0.1;    // share of the glyph size above the base line

// `pageTop`, `pageBottom`: the ink's rows on the page; `scale`: view pixels
// per page pixel. A wave of one page pixel is no wave: a bar a few pixels
// high that a scan tilted or thresholded steps a row up and down, and its
// ends may keep a lone pixel of another row (the centres are floats: a
// step of just one pixel may come out a hair above it). Without a base line
// a straight mark is a bar of either kind, left to the shape scores.
FlatMark ClassifyFlatMark(const GlyphFeatures& f, double scale, double pageTop, double pageBottom,
                          const RecognitionContext* context) {
  const double pixel = f.height > 0 ? scale / f.height * (1 + 1e-4) : 1.0;
  if (ColumnCentreWave(f) > std::max(kWavyCentreShift, pixel)) return FlatMark::kTilde;
  if (context && context->baselineCount > 0 && context->sizeEstimate > 0) {
    const double middle = (pageTop + pageBottom) / 2;
    if (middle > context->MeanBaseline() - kUnderscoreRise * context->sizeEstimate) return FlatMark::kUnderscore;
    return FlatMark::kDash;
  }
  return FlatMark::kBar;
}

// The characters a small glyph can be.
std::vector<int32_t> SmallGlyphClasses(const ODocument* document, int32_t inkWidth, int32_t inkHeight, FlatMark flat) {
  std::vector<char16_t> codes;
  if (inkHeight >= inkWidth)
    codes = {u'.', u'\'', u',', u'`', u'\u2018', u'"'};
  else if (inkWidth > 2 * inkHeight)
    switch (flat) {
      case FlatMark::kDash:
        codes = {u'-'};
        break;
      case FlatMark::kUnderscore:
        codes = {u'_'};
        break;
      case FlatMark::kTilde:
        codes = {u'~'};
        break;
      case FlatMark::kBar:
        codes = {u'-', u'_'};
        break;
    }
  else
    codes = {u'.', u'`', u'-', u'\u2018', u'"'};
  std::vector<int32_t> classes;
  for (char16_t c : codes) {
    const int32_t k = ClassOfCode(document, c);
    if (k >= 0) classes.push_back(k);
  }
  classes.push_back(-1);
  return classes;
}

// Takes the readings of a cached glyph, placed on this glyph.
void TakeCachedReadings(CharRecord& record, const std::vector<CharHypothesis>& readings, const ImageView& view,
                        const ORect& ink, float cx, float cy, const float* zones, const ODocument* document,
                        const RecognitionContext* context, const GlyphSample& sample) {
  const double s = view.scale;
  const double baseX = ink.left / s + view.pageOffsetX, baseY = ink.top / s + view.pageOffsetY;
  record.box = ORectD();
  for (const CharHypothesis& cached : readings) {
    if (cached.glyphMatches.empty() || !cached.glyphMatches[0].model) continue;
    CharHypothesis h = cached;
    const GlyphModel* m = h.glyphMatches[0].model;
    if (!m->italic) {
      const char16_t code = CodeOf(m);
      bool toL = false;
      if (code == ']') toL = ZoneAt(zones, 3, 3) > ZoneAt(zones, 3, 2);
      if (code == 'I') {
        const double a = ZoneAt(zones, 0, 0) - ZoneAt(zones, 0, 1);
        const double b = ZoneAt(zones, 3, 0) - ZoneAt(zones, 3, 1);
        toL = 2 * b < a && a - std::max(b, 0.0) > 0.006;
      }
      if (toL) {
        const GlyphModel* l =
            ResolveSlot(document, FontSlot(FontOf(document, m), StyleOf(m), ClassOfCode(document, u'l')));
        if (l) m = l;
      }
    }
    const double w = h.box.right - h.box.left, hh = h.box.bottom - h.box.top;
    const double rx = m->modelWidth > 0 ? m->referenceX / m->modelWidth : 0.5;
    const double ry = m->modelHeight > 0 ? m->referenceY / m->modelHeight : 0.5;
    ORectD placed;
    placed.left = cx / s - w * rx + baseX;
    placed.top = cy / s - hh * ry + baseY;
    placed.right = placed.left + w;
    placed.bottom = placed.top + hh;
    GlyphMatch& match = h.glyphMatches[0];
    match.model = m;
    match.box = placed;
    match.anchorX = static_cast<float>((ink.left + cx) / s + view.pageOffsetX);
    match.anchorY = static_cast<float>((ink.top + cy) / s + view.pageOffsetY);
    match.modelExtent = static_cast<float>(sample.spreadX);
    match.auxFigure = static_cast<float>(sample.spreadY);
    h.box = placed;
    const GlyphModel* slot = context ? FontSlotLike(context->currentFont, m) : nullptr;
    if (slot && slot->extentFigure != 0 && slot->auxFigure != 0) {
      const double gx = match.anchorX, gy = match.anchorY;
      const double kx = match.modelExtent / static_cast<double>(slot->extentFigure);
      const double ky = match.auxFigure / static_cast<double>(slot->auxFigure);
      h.box.left = (h.box.left + gx - slot->referenceX * kx) / 2;
      h.box.right = (h.box.right + gx + (slot->modelWidth - slot->referenceX) * kx) / 2;
      h.box.top = (h.box.top + gy - slot->referenceY * ky) / 2;
      h.box.bottom = (h.box.bottom + gy + (slot->modelHeight - slot->referenceY) * ky) / 2;
    }
    ORectD::Union(placed, record.box);
    record.hypotheses.push_back(std::move(h));
  }
}

}  // namespace

void EnlargeViewTwice(ImageView& view) {
  ContrastReference reference{view.background, view.threshold, view.maxContrast};
  auto* enlarged = new OImage(view.image->owner);
  enlarged->CopyFrom(*view.image);
  UpscaleImageGray2x(*enlarged, reference);
  ImageView::SetImage(view, enlarged);
  const ORect r = view.rectangle;
  view.rectangle = ORect{2 * r.top, 2 * r.left, 2 * r.right + 1, 2 * r.bottom + 1};
  view.background = OColor::Grey(255);
  if (view.maxContrast > 0) view.threshold = view.threshold * 255.9999999999 / view.maxContrast;
  view.maxContrast = 255.0;
  view.scale = 2.0f;
}

namespace {

// The 16 feature variants (some 470 KB), the ink they are measured from
// and the candidate array (one record for each model of every font) of a
// glyph being classified. A classification borrows a set from a shelf and
// puts it back when done: made afresh they cost more than reading many a
// glyph, and the shelf holds only as many as were ever in use at once,
// where sets kept by each thread (a conversion's page threads classify one
// at a time, under the converter's lock) stayed with every thread that had
// once classified a glyph. A nested classification borrows another.
class GlyphScratch {
 public:
  GlyphScratch() : parts_(Borrow()) {
    features = &parts_->features;
    set = &parts_->set;
    ink = &parts_->ink;
  }
  ~GlyphScratch() {
    Shelf& shelf = TheShelf();
    std::lock_guard<std::mutex> hold(shelf.lock);
    try {
      shelf.parts.push_back(std::move(parts_));
    } catch (...) {
      // No room on the shelf: the set is freed.
    }
  }
  GlyphScratch(const GlyphScratch&) = delete;
  GlyphScratch& operator=(const GlyphScratch&) = delete;

 private:
  struct Parts {
    std::vector<GlyphFeatures> features = std::vector<GlyphFeatures>(16);
    CandidateSet set;
    GlyphInk ink;
  };
  struct Shelf {
    std::mutex lock;
    std::vector<std::unique_ptr<Parts>> parts;
  };
  static Shelf& TheShelf() {
    static Shelf shelf;
    return shelf;
  }
  static std::unique_ptr<Parts> Borrow() {
    Shelf& shelf = TheShelf();
    {
      std::lock_guard<std::mutex> hold(shelf.lock);
      if (!shelf.parts.empty()) {
        std::unique_ptr<Parts> parts = std::move(shelf.parts.back());
        shelf.parts.pop_back();
        return parts;
      }
    }
    return std::make_unique<Parts>();
  }
  std::unique_ptr<Parts> parts_;

 public:
  std::vector<GlyphFeatures>* features = nullptr;
  CandidateSet* set = nullptr;
  GlyphInk* ink = nullptr;
};

}  // namespace

int32_t RecognizeGlyph(PageRegion* region, RecognitionContext* context, GlyphRecognitionTask& task, ImageView& view,
                       CharRecord* out, bool skipContextShortcut) {
  ++task.glyphsClassified;
  const ODocument* document = task.page ? task.page->document : (context ? context->document : nullptr);
  ImageView::MeasureContrast(view);
  ORect ink;
  float cx = 0, cy = 0;
  ImageView::FindInkBounds(view, ink, cx, cy);

  // One pixel of margin on each side that stays in the view.
  const ORect entry = view.rectangle;
  ORect grown = ink;
  if (!IsEmpty(ink)) {
    if (grown.left - 1 >= entry.left) {
      --grown.left;
      cx += 1;
    }
    if (grown.top - 1 >= entry.top) {
      --grown.top;
      cy += 1;
    }
    if (grown.right + 1 <= entry.right) ++grown.right;
    if (grown.bottom + 1 <= entry.bottom) ++grown.bottom;
  }
  if (IsEmpty(grown) || grown.bottom - grown.top + 1 >= kLargestGlyph ||
      grown.right - grown.left + 1 >= kLargestGlyph) {
    DeliverUnknown(view, context, region, out);
    return 0;
  }

  GlyphScratch scratch;
  // The records are the thread's own and large: they are not cleared, the
  // measuring sets everything a reader looks at.
  std::vector<GlyphFeatures>& features = *scratch.features;
  view.rectangle = grown;
  // The cache compares ink pictures: the grown box's shape is all they ask
  // of its measures.
  GlyphShape shape;
  MeasureGlyphShape(shape, view, nullptr, grown, cx, cy);

  // Coarse ink pictures at three grid levels for the cache.
  std::shared_ptr<GlyphSample> samples[3];
  int32_t sampleCount = 1;
  samples[0] = std::make_shared<GlyphSample>();
  BuildGlyphSample(*samples[0], shape, cx, cy, view, 0);
  const int32_t level = samples[0]->cellSize;
  if (level <= 1) {
    samples[1] = std::make_shared<GlyphSample>();
    BuildGlyphSample(*samples[1], shape, cx, cy, view, 2);
    sampleCount = 2;
  } else {
    samples[1] = samples[0];
    samples[0] = std::make_shared<GlyphSample>();
    samples[2] = std::make_shared<GlyphSample>();
    BuildGlyphSample(*samples[0], shape, cx, cy, view, level - 1);
    BuildGlyphSample(*samples[2], shape, cx, cy, view, level + 1);
    sampleCount = 3;
  }
  std::shared_ptr<GlyphSample> kept = samples[0];

  std::vector<CacheMatch> near;
  if (level >= 1 && task.cache) {
    const int32_t hit = task.cache->Find(samples, sampleCount, near);
    if (hit >= 0) {
      CharRecord record(kCharRecognised);
      record.source = kSourceClassified;
      TakeCachedReadings(record, task.cache->ReadingsOf(near[hit].entry), view, grown, cx, cy, shape.centreZones,
                         document, context, *samples[sampleCount == 3 ? 1 : 0]);
      PriceByHeight(record, context);
      record.code = record.hypotheses.empty() ? 0 : CodeOf(record.hypotheses[0].glyphMatches[0].model);
      record.chosen = 0;
      view.rectangle = entry;
      if (near[hit].distance > 0.01) {
        if (out)
          record.glyphSample = kept;
        else
          task.cache->Add(kept, record.hypotheses);
      }
      Deliver(record, region, context, out);
      ++task.cacheHits;
      return 0;
    }
  }
  view.rectangle = entry;

  // Small glyphs are read at twice the size, from an image of their own.
  const int32_t viewHeight = view.rectangle.bottom - view.rectangle.top + 1;
  const int32_t viewWidth = view.rectangle.right - view.rectangle.left + 1;
  if (viewHeight < 18 && view.scale < 2.0f && 2 * viewHeight < kLargestGlyph && 2 * viewWidth < kLargestGlyph &&
      view.image) {
    EnlargeViewTwice(view);
  }
  ImageView::MeasureContrast(view);
  ImageView::FindInkBounds(view, ink, cx, cy);
  if (IsEmpty(ink)) {
    DeliverUnknown(view, context, region, out);
    return 0;
  }
  RefineGlyphBox(view, ink, cx, cy);

  const ORect passed = view.rectangle;
  // The sixteen boxes lie within the ink grown by a pixel, inside the view.
  ORect around{ink.top - 1, ink.left - 1, ink.right + 1, ink.bottom + 1};
  ORect::Intersect(around, passed);
  scratch.ink->Read(view, around);
  view.rectangle = ink;
  features[0].centreX = cx;
  features[0].centreY = cy;
  ExtractGlyphFeatures(features[0], view, *scratch.ink);
  // The boxes grown by a pixel are measured as the models ask for them.
  const FeatureVariants variants(features.data(), view, *scratch.ink, ink, passed);
  view.rectangle = ink;

  // Classification.
  const double s = view.scale;
  const double inkH = (ink.bottom - ink.top + 1) / s, inkW = (ink.right - ink.left + 1) / s;
  const double lineHeight = view.lineHeight;
  const double expected = context && context->sizeEstimate > 0 ? context->sizeEstimate : lineHeight;
  const bool small =
      (inkH <= kSmallGlyphShare * expected && inkW <= kSmallGlyphShare * lineHeight) || (inkH <= 6 && inkW >= 6);
  std::vector<int32_t> restriction;
  if (small) {
    const int32_t w = ink.right - ink.left + 1, h = ink.bottom - ink.top + 1;
    const ORectD page = PageBoxOf(view);
    const FlatMark flat =
        w > 2 * h ? ClassifyFlatMark(features[0], s, page.top, page.bottom + 1 / s, context) : FlatMark::kDash;
    restriction = SmallGlyphClasses(document, w, h, flat);
  }
  const int32_t* glyphList = restriction.empty() ? nullptr : restriction.data();

  CandidateSet& set = *scratch.set;
  set.Reset();
  CharRecord record(kCharRecognised);
  CharRecord fromContext(kCharUnrecognised);  // the context's fonts' reading, when not good
  bool done = false;
  if (!skipContextShortcut && context && (small || features[0].density < 0.7) &&
      SelectCandidatesFromContext(set, document, *context, glyphList) == 0) {
    ScoreGlyphCandidates(set, document, context, view, variants, record, 0);
    // The context's fonts and styles are those of the text read so far. A
    // letter they do not fit well (the first italic word after upright
    // lines, a letter of the page's face that none of them draws alike) is
    // classified in full, or the context, fed with the misreadings, would
    // keep the rest of the line from its own style. A small mark keeps the
    // context's reading: its few classes look alike in every style.
    if (glyphList || ContextReadingIsGood(record)) {
      ++task.fastClassified;
      record.source = kSourceContext;
      done = true;
    } else {
      fromContext = std::move(record);
      record = CharRecord(kCharRecognised);
      set.Reset();
    }
  }
  if (!done && !near.empty() && !glyphList && task.cache && context) {
    SelectCandidatesFromCache(set, document, *task.cache, near, *context);
    ScoreGlyphCandidates(set, document, context, view, variants, record, -1);
    record.source = kSourceClassified;
    const bool quoteOrDot = !record.hypotheses.empty() && !record.hypotheses[0].glyphMatches.empty() &&
                            record.hypotheses[0].glyphMatches[0].model &&
                            record.hypotheses[0].glyphMatches[0].model->isQuoteMark;
    if (set.CountTop() > 0 && !quoteOrDot && IsConfidentReading(record)) {
      // A fair reading of the context's fonts stands unless this one fits closer.
      if (ContextReadingIsFair(fromContext) && !BetterThanContext(record, fromContext)) {
        record = std::move(fromContext);
        record.source = kSourceContext;
      } else if (!out) {
        context->RecordGlyphSpread(record, features[0]);
      }
      ++task.fastClassified;
      done = true;
    } else {
      record = CharRecord(kCharRecognised);
      set.Reset();
    }
  }
  if (!done) {
    record.source = kSourceClassified;
    SelectCandidateModels(features[0].centreZones, set, document, nullptr, glyphList, kFilterBoth, kFilterBoth);
    ScoreGlyphCandidates(set, document, context, view, variants, record, -1);
    if (fromContext.kind == kCharRecognised && !BetterThanContext(record, fromContext)) {
      record = std::move(fromContext);
      record.source = kSourceContext;
      ++task.fastClassified;
    } else {
      if (!out && context) context->RecordGlyphSpread(record, features[0]);
      if (IsConfidentReading(record))
        ++task.confidentClassified;
      else
        ++task.doubtfulClassified;
    }
  }

  PriceByHeight(record, context);
  SwapCasePartner(record);
  record.chosen = 0;
  view.rectangle = passed;

  const bool cacheable = !record.hypotheses.empty() && record.hypotheses[0].shapeFit < kDistanceStrict;
  if (cacheable && out) {
    if (kept->cellSize >= 1) record.glyphSample = kept;
  }
  Deliver(record, region, context, out);
  if (cacheable && !out && task.cache) task.cache->Add(kept, record.hypotheses);
  return 0;
}

}  // namespace ocr
