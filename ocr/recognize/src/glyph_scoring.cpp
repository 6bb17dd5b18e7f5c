// Turning the candidates of one glyph into its readings: a cheap coarse
// score for every candidate, cuts that keep the promising ones, the fine
// distance for those, and a ranked list with one entry per character.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ocr/model/image_view.h"
#include "glyph_distance_values.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/feature_variants.h"
#include "ocr/recognize/glyph_scoring.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/variant_choice.h"
#include "ocr/recognize/char_hypothesis.h"

namespace ocr {
namespace {

using recognize_internal::Fold;
double FoldDown(double r) { return r > 1 ? 1 / r : r; }

double CoarseInkTolerance(const GlyphFeatures& v0) {
  const double d = v0.density;
  if (d <= 0.5) return d <= 0.001 ? 1000.0 : 1 / (1 - 2 * (0.5 - d));
  const double r = v0.spreadY > 0 ? Fold(static_cast<double>(v0.spreadX) / v0.spreadY) : 1.0;
  if (r < 2.0) return std::max(1.0, (1 / (1 - (d - 0.5001) * 2.0)) / r);
  return 1.0;
}

void RejectCoarse(ModelCandidate& c) {
  c.coarse = kRejected;
  c.distance = kRejected;
}

constexpr int32_t kModelsAhead = 8;
constexpr int32_t kZonesAhead = 4;

// The fields of a model the coarse score reads, from its flags at the front
// to its reference lengths.
void PrefetchModel(const ModelCandidate* c) {
  const GlyphModel* m = c->model;
  __builtin_prefetch(&m->utf16);
  __builtin_prefetch(&m->referenceY);
  __builtin_prefetch(&m->features);
  __builtin_prefetch(&m->inkHeight);
  __builtin_prefetch(&m->auxFigure);
}

void PrefetchZones(const ModelCandidate* c) {
  const float* zones = c->model->zones();
  if (!zones) return;
  __builtin_prefetch(zones);
  __builtin_prefetch(zones + kZoneCount - 1);
}

// The share a small mark's aspect may be off by the pixel grid alone: each
// end of a side of n page pixels may fall half a pixel either way, which
// moves the aspect of a comma six pixels wide by a twelfth. A mark that
// small has only a few classes to choose from; a letter keeps the strict
// limit, where the aspect tells its classes apart.
double GridAllowance(const GlyphFeatures& v0, double scale) {
  const double side = std::min(v0.width, v0.height) / (scale > 0 ? scale : 1.0);
  return side > 1 ? 1 + 0.5 / side : 1.5;
}

// `grid`: the further share the aspect may be off (1: none).
void ScoreCoarse(CandidateSet& set, const FeatureVariants& features, double grid) {
  const GlyphFeatures& v0 = features[0];
  const double tolerance = CoarseInkTolerance(v0);
  const VariantChoice variantFor(v0);
  double sum = 0, best = kNone;
  // The models lie scattered through the pack, and each is read here for
  // the first time: they are asked for some candidates ahead, and their
  // zone values, found through them, a few candidates later.
  ModelCandidate* modelAhead = set.head;
  ModelCandidate* zonesAhead = set.head;
  for (int32_t k = 0; k < kModelsAhead && modelAhead; ++k, modelAhead = modelAhead->next) PrefetchModel(modelAhead);
  for (int32_t k = 0; k < kZonesAhead && zonesAhead; ++k, zonesAhead = zonesAhead->next) PrefetchZones(zonesAhead);
  for (ModelCandidate* c = set.head; c; c = c->next) {
    if (modelAhead) {
      PrefetchModel(modelAhead);
      modelAhead = modelAhead->next;
    }
    if (zonesAhead) {
      PrefetchZones(zonesAhead);
      zonesAhead = zonesAhead->next;
    }
    const GlyphModel& m = *c->model;
    const float* zones = m.zones();
    c->featureIndex = variantFor.Of(m);
    const GlyphShape& v = features.Shape(c->featureIndex);
    if (v.spreadX == 0 || v.spreadY == 0 || !zones || m.auxFigure == 0 || m.extentFigure == 0 || v0.spreadX == 0) {
      RejectCoarse(*c);
      continue;
    }
    const double glyphAspect = static_cast<double>(v.spreadX) / v.spreadY;
    const double modelAspect = static_cast<double>(m.extentFigure) / m.auxFigure;
    const double q = Fold(glyphAspect / modelAspect);
    if (q > 1.22) {
      const double a = (CodeOf(&m) == '?' && m.bold) ? 0.0 : FoldDown(glyphAspect);
      const bool thin = glyphAspect <= 0.15 && modelAspect <= 0.15;
      if (!(q <= ((1 - a) * 0.2 + 1) * 1.22 * tolerance * grid) && !thin) {
        RejectCoarse(*c);
        continue;
      }
    }
    const double modelInk = m.modelFigure * (m.inkWidth / static_cast<double>(m.extentFigure)) *
                            (m.inkHeight / static_cast<double>(m.auxFigure));
    const double glyphInk = v.density * (v.width / static_cast<double>(v0.spreadX)) * (v.height / v.spreadY);
    const double s = modelInk > 0 ? Fold(glyphInk / modelInk) : kNone;
    if (!(s <= tolerance * 1.5)) {
      RejectCoarse(*c);
      continue;
    }
    double z = 0;
    for (int32_t k = 0; k < 16; ++k) z += std::fabs(v.centreZones[k] - zones[k]);
    z *= 0.5;
    c->zoneDistance = z;
    c->aspectMismatch = q - 1;
    c->inkMismatch = s - 1;
    c->coarse = (s - 1) * 0.45 + z * 4.0 + (q - 1) * 0.5;
    if (std::isnan(c->coarse)) {
      RejectCoarse(*c);
      continue;
    }
    sum += c->coarse;
    best = std::min(best, c->coarse);
  }
  set.sum = sum;
  set.best = best;
}

// The set's list in order, in the set's own working vector.
std::vector<ModelCandidate*>& ListOf(CandidateSet& set) {
  std::vector<ModelCandidate*>& list = set.order;
  list.clear();
  for (ModelCandidate* c = set.head; c; c = c->next) list.push_back(c);
  return list;
}

// The set's other working vector, emptied, for the candidates a cut keeps.
std::vector<ModelCandidate*>& KeptOf(CandidateSet& set) {
  set.kept.clear();
  return set.kept;
}

int32_t Relink(CandidateSet& set, const std::vector<ModelCandidate*>& list) {
  const int32_t dropped = set.count - static_cast<int32_t>(list.size());
  set.head = list.empty() ? nullptr : list.front();
  for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
  set.tail = list.empty() ? nullptr : list.back();
  set.count = static_cast<int32_t>(list.size());
  return dropped;
}

int32_t PruneByStatistics(CandidateSet& set, double p) {
  const std::vector<ModelCandidate*>& list = ListOf(set);
  double sum = 0, best = kNone;
  int32_t n = 0;
  for (ModelCandidate* c : list) {
    if (c->coarse >= kRejected) continue;
    sum += c->coarse;
    best = std::min(best, c->coarse);
    ++n;
  }
  if (n == 0) return Relink(set, KeptOf(set));
  set.sum = sum;
  set.best = best;
  set.mean = sum / n;
  double deviation = 0;
  int32_t below = 0;
  for (ModelCandidate* c : list) {
    if (c->coarse >= kRejected || c->coarse > set.mean) continue;
    deviation += (c->coarse - set.mean) * (c->coarse - set.mean);
    ++below;
  }
  const double sigma = below > 0 ? std::sqrt(deviation / below) : 0;
  const double t = 1 - (100 - p) * 2 / 100;
  double limit;
  if (t < 0.678) {
    limit = set.mean - std::pow(t / 0.678, 1.5) * sigma;
  } else {
    const double e = std::pow((t - 0.678) / 0.2749999999999999, 1.5);
    const double m = std::min(sigma, set.mean - sigma - best);
    limit = std::max(set.mean - sigma - e * m, (2.0 - t) * best);
  }
  std::vector<ModelCandidate*>& kept = KeptOf(set);
  for (ModelCandidate* c : list)
    if (c->coarse <= limit) kept.push_back(c);
  return Relink(set, kept);
}

int32_t PruneByZones(CandidateSet& set, const FeatureVariants& features, double window) {
  std::vector<ModelCandidate*>& kept = KeptOf(set);
  for (ModelCandidate* c = set.head; c; c = c->next) {
    if (c->coarse >= kRejected) continue;
    const GlyphShape& v = features.Shape(c->featureIndex);
    const float* zones = c->model->zones();
    bool inside = zones != nullptr;
    for (int32_t k = 0; inside && k < 16; ++k) inside = !(std::fabs(zones[k] - v.centreZones[k]) > window);
    if (inside) kept.push_back(c);
  }
  return Relink(set, kept);
}

size_t InsertPosition(const std::vector<ModelCandidate*>& kept, double coarse) {
  return static_cast<size_t>(std::upper_bound(kept.begin(), kept.end(), coarse,
                                              [](double v, const ModelCandidate* c) { return v < c->coarse; }) -
                             kept.begin());
}

int32_t KeepBestCandidates(CandidateSet& set, size_t limit) {
  std::vector<ModelCandidate*>& kept = KeptOf(set);
  for (ModelCandidate* c = set.head; c; c = c->next) {
    const size_t pos = InsertPosition(kept, c->coarse);
    if (kept.size() >= limit) {
      if (pos >= kept.size()) continue;
      kept.pop_back();
    }
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(pos), c);
  }
  return Relink(set, kept);
}

int32_t KeepBestPerCharacter(CandidateSet& set, size_t limit) {
  std::vector<ModelCandidate*>& kept = KeptOf(set);
  if (limit == 0) return Relink(set, kept);
  for (ModelCandidate* c = set.head; c; c = c->next) {
    // Most candidates rank behind a full list: they would go behind its
    // last entry, and behind a kept one of their own character.
    if (kept.size() >= limit && !(c->coarse < kept.back()->coarse)) continue;
    const char16_t code = CodeOf(c->model);
    size_t pos = InsertPosition(kept, c->coarse);
    auto same =
        std::find_if(kept.begin(), kept.end(), [code](const ModelCandidate* k) { return CodeOf(k->model) == code; });
    if (same != kept.end()) {
      const size_t at = static_cast<size_t>(same - kept.begin());
      if (pos > at) continue;
      kept.erase(same);
    } else if (kept.size() >= limit) {
      if (pos >= kept.size()) continue;
      kept.pop_back();
    }
    pos = std::min(pos, kept.size());
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(pos), c);
  }
  return Relink(set, kept);
}

void ScoreFine(CandidateSet& set, const FeatureVariants& features, bool small, const RecognitionContext* context) {
  std::vector<ModelCandidate*>& list = ListOf(set);
  std::stable_sort(list.begin(), list.end(),
                   [](const ModelCandidate* a, const ModelCandidate* b) { return a->coarse < b->coarse; });
  Relink(set, list);
  const GlyphFeatures& v0 = features[0];
  const bool heavy = v0.density > 0.7 && v0.width < 1.4 * v0.height && v0.height < 1.4 * v0.width && context && !small;
  double partialSum = 0, best = kNone;
  int32_t scored = 0;
  // The candidates still to be scored, this one included.
  int32_t remaining = 0;
  for (const ModelCandidate* c : list) remaining += c->coarse < kRejected ? 1 : 0;
  for (ModelCandidate* c : list) {
    c->partial = kNone;
    if (c->coarse >= kRejected) {
      c->distance = kRejected;
      continue;
    }
    const bool counting = scored <= 40;
    const double cutOff = (counting || (heavy && c->model->bold)) ? kNone : partialSum / scored;
    // Where the cut-off's figures are complete or never used (too few
    // candidates follow for it to start), a candidate's exact distance
    // matters only while it could still come first (the list is in coarse
    // order: a later equal distance ranks behind) or be kept as a reading
    // (monospaced w's own discount included); beyond both it is rejected
    // as soon as that is sure.
    const bool feedsCutOff = counting && scored + remaining > 41;
    --remaining;
    const double ceiling = feedsCutOff ? kNone : std::max(best, kDistanceAcceptable / 0.9);
    c->distance = GlyphDistance(features, *c, cutOff, ceiling);
    best = std::min(best, c->distance);
    if (c->partial < kNone && c->distance < kRejected && counting) {
      ++scored;
      partialSum += c->partial;
    }
  }
}

// The slot last given to each code seen, codes in order of first sight: a
// glyph's candidates hold a few dozen codes at most, fewer than a tree's
// allocations are worth.
class SlotsOfCodes {
 public:
  SlotsOfCodes(std::vector<char16_t>& codes, std::vector<int32_t>& slots) : codes_(codes), slots_(slots) {
    codes_.clear();
    slots_.clear();
  }
  // The code's entry, or -1 when the code was never given a slot.
  int32_t Find(char16_t code) const {
    const auto at = std::find(codes_.begin(), codes_.end(), code);
    return at == codes_.end() ? -1 : static_cast<int32_t>(at - codes_.begin());
  }
  int32_t Slot(int32_t entry) const { return slots_[static_cast<size_t>(entry)]; }
  void Set(char16_t code, int32_t slot) {
    const int32_t entry = Find(code);
    if (entry >= 0) {
      slots_[static_cast<size_t>(entry)] = slot;
      return;
    }
    codes_.push_back(code);
    slots_.push_back(slot);
  }

 private:
  std::vector<char16_t>& codes_;
  std::vector<int32_t>& slots_;
};

void MoveToPage(const ImageView& view, double (&box)[4], double out[4]) {
  const float inverse = 1.0f / view.scale;
  const double originX = view.rectangle.left / static_cast<double>(view.scale) + view.pageOffsetX;
  const double originY = view.rectangle.top / static_cast<double>(view.scale) + view.pageOffsetY;
  out[0] = static_cast<float>(box[0] * inverse) + originY;
  out[1] = static_cast<float>(box[1] * inverse) + originX;
  out[2] = static_cast<float>(box[2] * inverse) + originX;
  out[3] = static_cast<float>(box[3] * inverse) + originY;
}

}  // namespace

void BuildTopList(CandidateSet& set, int32_t keep) {
  set.top.fill(nullptr);
  SlotsOfCodes slotOf(set.rankedCodes, set.rankedSlots);
  int32_t lastIndex = -1;
  for (ModelCandidate* c = set.head; c; c = c->next) {
    const double d = c->distance;
    const char16_t code = CodeOf(c->model);
    const int32_t known = slotOf.Find(code);
    const bool wasKnown = known >= 0;
    int32_t i = lastIndex;
    if (wasKnown && slotOf.Slot(known) <= lastIndex) {
      // A better candidate of a ranked code takes over its place: the
      // shifts below overwrite the old entry.
      if (!(d < set.top[slotOf.Slot(known)]->distance)) continue;
      i = slotOf.Slot(known) - 1;
    }
    while (i >= 0 && set.top[i]->distance > d) {
      set.top[i + 1] = set.top[i];
      slotOf.Set(CodeOf(set.top[i]->model), i + 1);
      --i;
    }
    if (i < keep - 1) {
      set.top[i + 1] = c;
      slotOf.Set(code, i + 1);
      if (!wasKnown && lastIndex < keep - 1) ++lastIndex;
    }
  }
}

int32_t ScoreGlyphCandidates(CandidateSet& set, const ODocument* document, const RecognitionContext* context,
                             const ImageView& view, const GlyphFeatures* features, CharRecord& record, int32_t mode) {
  return ScoreGlyphCandidates(set, document, context, view, FeatureVariants(features), record, mode);
}

int32_t ScoreGlyphCandidates(CandidateSet& set, const ODocument* document, const RecognitionContext* context,
                             const ImageView& view, const FeatureVariants& features, CharRecord& record, int32_t mode) {
  const GlyphFeatures& v0 = features[0];
  const bool haveSize = context && context->sizeEstimate > 0;
  const double viewHeight = (view.rectangle.bottom - view.rectangle.top + 1) / static_cast<double>(view.scale);
  const bool small = haveSize && 0.3 * context->sizeEstimate > viewHeight;
  ScoreCoarse(set, features, small ? GridAllowance(v0, view.scale) : 1.0);
  const double w = v0.width;
  const double shortfall = std::max(0.0, 18 - w) / 18;
  int32_t keep = static_cast<int32_t>(std::min(20.0, 9 + 11 * shortfall * shortfall));
  if (set.count >= 1) {
    if (mode != 0) {
      const double p = std::max(0.0, (1 - 40.0 / set.count) * 92.0);
      if (p >= 50) PruneByStatistics(set, p);
      PruneByZones(set, features, 0.0625);
      if (set.count > 220) KeepBestCandidates(set, 200);
    } else {
      double o = 1;
      const double a = v0.spreadY > 0 ? Fold(static_cast<double>(v0.spreadX) / v0.spreadY) : 1.0;
      if (v0.density > 0.5 && a < 2.0) o = std::min(2.0, std::max(1.0, 1 / (1 - (v0.density - 0.5001) * 2.0) / a));
      const int32_t u = static_cast<int32_t>(o * 8.0);
      KeepBestPerCharacter(set, static_cast<size_t>(u));
      keep = std::min(20, std::max(keep, u));
    }
  }
  ScoreFine(set, features, small, haveSize ? context : nullptr);
  BuildTopList(set, keep);

  // Readings, best first.
  int32_t n = std::max(1, set.CountTop());
  bool fallback = false;
  if (!set.top[0]) {
    // Nothing matched: the replacement glyph of the second font stands in.
    const int32_t fonts[] = {1, -1};
    const int32_t glyphs[] = {ClassOfCode(document, u'~'), -1};
    if (glyphs[0] >= 0 && SelectCandidateModels(nullptr, set, document, fonts, glyphs, 1, 1) > 0) {
      ModelCandidate* c = set.head;
      // The view's rectangle, relative to its own origin (which the move to
      // page units adds).
      c->box[0] = 0;
      c->box[1] = 0;
      c->box[2] = view.rectangle.right - view.rectangle.left;
      c->box[3] = view.rectangle.bottom - view.rectangle.top;
      c->inkDensity = c->model->modelFigure;
      c->distance = kRejected;
      set.top[0] = c;
      fallback = true;
    }
    n = set.top[0] ? 1 : 0;
  }
  std::vector<char16_t> codesBefore;
  for (int32_t i = 0; i < n; ++i) {
    ModelCandidate* c = set.top[i];
    if (!fallback) {
      const GlyphModel* m = c->model;
      const char16_t code = CodeOf(m);
      const FontModel* font = FontOf(document, m);
      char16_t relabel = 0;
      if (code == ']' && !m->italic && ZoneAt(v0.centreZones, 3, 3) > ZoneAt(v0.centreZones, 2, 3)) relabel = 'l';
      if (code == '.' && v0.spreadX > 1.5 * v0.spreadY) relabel = '-';
      if (relabel) {
        const GlyphModel* other = ResolveSlot(document, FontSlot(font, StyleOf(m), ClassOfCode(document, relabel)));
        if (other) c->model = other;
      }
    }
    double distance = c->distance;
    const char16_t code = CodeOf(c->model);
    if ((code == 'w' || code == 'W') && context && context->monospace) distance *= 0.9;

    GlyphMatch match;
    match.model = c->model;
    match.tag = 0;
    double pageBox[4];
    MoveToPage(view, c->box, pageBox);
    match.box.top = pageBox[0];
    match.box.left = pageBox[1];
    match.box.right = pageBox[2];
    match.box.bottom = pageBox[3];
    match.modelFigure = c->inkDensity;
    if (!fallback) {
      const double scale = view.scale;
      match.modelExtent = static_cast<float>(c->scaleX / scale);
      match.auxFigure = static_cast<float>(c->scaleY / scale);
      match.anchorX = static_cast<float>((c->originX + view.rectangle.left) / scale + view.pageOffsetX);
      match.anchorY = static_cast<float>((c->originY + view.rectangle.top) / scale + view.pageOffsetY);
      const GlyphModel* slot = context ? FontSlotLike(context->currentFont, c->model) : nullptr;
      if (slot && slot->extentFigure != 0 && slot->auxFigure != 0) {
        const double kx = match.modelExtent / static_cast<double>(slot->extentFigure);
        const double ky = match.auxFigure / static_cast<double>(slot->auxFigure);
        match.box.left = (match.box.left + match.anchorX - slot->referenceX * kx) * 0.5;
        match.box.right = (match.box.right + match.anchorX + (slot->inkWidth - slot->referenceX) * kx) * 0.5;
        match.box.top = (match.box.top + match.anchorY - slot->referenceY * ky) * 0.5;
        match.box.bottom = (match.box.bottom + match.anchorY + (slot->inkHeight - slot->referenceY) * ky) * 0.5;
      }
    }
    match.shapeDistance = distance;
    match.penalizedDistance = distance;
    CharHypothesis h;
    h.glyphMatches.push_back(match);
    ComputeStatistics(h);
    h.box = match.box;
    h.shapeFit = distance;
    const bool repeated = std::find(codesBefore.begin(), codesBefore.end(), code) != codesBefore.end();
    codesBefore.push_back(code);
    if (i == 0 || (distance < kDistanceAcceptable && !repeated)) {
      ORectD::Union(h.box, record.box);
      record.hypotheses.push_back(std::move(h));
    }
  }
  record.kind = kCharRecognised;
  record.code = set.top[0] ? CodeOf(set.top[0]->model) : 0;
  return 0;
}

}  // namespace ocr
