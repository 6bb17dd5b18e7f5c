#include <algorithm>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {

void CandidateSet::Reset() {
  sum = -1.0;
  mean = best = 0;
  count = 0;
  head = tail = nullptr;
  top.fill(nullptr);
}

void CandidateSet::Reserve(size_t n) {
  Reset();
  if (records_.size() < n) records_.resize(n);
  capacity_ = n;
  // The dummy head as a fresh array has it; the others are written when taken.
  if (n > 0) records_[0] = ModelCandidate();
}

int32_t CandidateSet::CountTop() const {
  int32_t n = 0;
  while (n < kTopSlots && top[n]) ++n;
  return n;
}

namespace {

constexpr int32_t kSlotsAhead = 6;
// What checking one model against the zone windows costs, in marks of a
// model outside one window.
constexpr int64_t kCheckCost = 8;

int32_t ListLength(const int32_t* list, int32_t whole) {
  if (!list) return whole;
  int32_t n = 0;
  while (list[n] >= 0) ++n;
  return n;
}

bool StyleAllowed(int32_t style, int32_t weightFilter, int32_t slantFilter) {
  const bool bold = style >= 2, italic = style & 1;
  if (!(weightFilter & (bold ? 2 : 1))) return false;
  return (slantFilter & (italic ? 2 : 1)) != 0;
}

}  // namespace

int32_t SelectCandidateModels(const float* zoneValues, CandidateSet& set, const ODocument* document,
                              const int32_t* fontList, const int32_t* glyphList, int32_t weightFilter,
                              int32_t slantFilter) {
  const int32_t n = kClassStride;
  const int32_t fonts = DocumentFontCount(document);
  const size_t ids = static_cast<size_t>(kStyleCount) * n * fonts;
  // The set's own array holds every candidate this selection can make.
  const size_t most = static_cast<size_t>(std::min(ListLength(fontList, fonts), fonts)) *
                          std::min(ListLength(glyphList, n), n) * kStyleCount +
                      1;
  set.Reserve(most);
  set.threads = document ? document->threading : nullptr;

  if (set.takenIn.size() < ids) set.takenIn.resize(ids, 0);
  if (set.outsideIn.size() < ids) set.outsideIn.resize(ids, 0);
  if (set.insideIn.size() < ids) set.insideIn.resize(ids, 0);
  if (++set.selection == 0) {
    // The stamps wrapped: older marks would read as this selection's.
    for (std::vector<uint32_t>* marks : {&set.takenIn, &set.outsideIn, &set.insideIn})
      std::fill(marks->begin(), marks->end(), 0);
    set.selection = 1;
  }
  const uint32_t now = set.selection;
  const GlyphModels* models = document ? GlyphModelsOf(*document) : nullptr;
  const bool masked = zoneValues && !fontList && !glyphList && models && models->zoneIndex;
  const HistogramIndex* index = masked ? models->zoneIndex.get() : nullptr;
  bool byInside = false;
  if (masked) {
    float low[HistogramIndex::kZones], high[HistogramIndex::kZones];
    HistogramRange above[HistogramIndex::kZones], below[HistogramIndex::kZones];
    // The entries outside the windows, and the fewest any window holds.
    int64_t outsideEntries = 0, narrowest = index->count();
    for (int32_t zone = 0; zone < HistogramIndex::kZones; ++zone) {
      const float v = zoneValues[zone];
      high[zone] = static_cast<float>(v + 0.0625);
      low[zone] = static_cast<float>(v - 0.0625);
      above[zone] = index->FindAtLeast(zone, high[zone]);
      below[zone] = low[zone] >= 0 ? index->FindAtMost(zone, low[zone]) : HistogramRange{};
      outsideEntries += above[zone].size + below[zone].size;
      narrowest = std::min<int64_t>(narrowest, index->count() - above[zone].size - below[zone].size);
    }
    // Both ways find the same models; a check of a model against the other
    // windows costs a few marks of the outside.
    byInside = narrowest * kCheckCost < outsideEntries;
    if (byInside) {
      index->FindInsideAll(low, high, set.inside);
      for (const int32_t id : set.inside)
        if (static_cast<size_t>(id) < ids) set.insideIn[id] = now;
    } else {
      auto clear = [&](HistogramRange r) {
        for (int32_t k = 0; k < r.size; ++k) {
          const int32_t id = r.first[k].modelId;
          if (id >= 0 && static_cast<size_t>(id) < ids) set.outsideIn[id] = now;
        }
      };
      for (int32_t zone = 0; zone < HistogramIndex::kZones; ++zone) {
        clear(above[zone]);
        clear(below[zone]);
      }
    }
  }
  // Found inside, a model the index holds is outside unless marked so;
  // one it does not hold is never masked.
  auto outside = [&](int32_t id) {
    if (!masked) return false;
    return byInside ? index->Holds(id) && set.insideIn[id] != now : set.outsideIn[id] == now;
  };

  ModelCandidate* last = set.Record(0);
  // Takes the model of a slot not outside the window; false once the
  // set's array is full (the rest of the slot's style block is passed over).
  auto take = [&](const FontModel* model, int32_t style, int32_t g) {
    const GlyphModel* candidate = ResolveSlot(document, &model->Slot(style, g));
    if (!candidate) return true;
    const int32_t id = ModelId(candidate->fontIndex, style, g);
    if (id < 0 || static_cast<size_t>(id) >= ids || set.takenIn[id] == now) return true;
    // A borrowed model has its zone entries under its lender's id.
    if (outside(id)) return true;
    if (static_cast<size_t>(set.count) + 1 >= set.Capacity()) return false;
    ModelCandidate* c = set.Record(static_cast<size_t>(set.count) + 1);
    *c = ModelCandidate();
    c->model = candidate;
    last->next = c;
    last = c;
    set.takenIn[id] = now;
    ++set.count;
    return true;
  };
  if (byInside) {
    // Only the slots the window holds and those the index does not hold can
    // give a model: the two ascending lists merged are the slots in font,
    // style and class order, as the walk over every slot below meets them.
    std::sort(set.inside.begin(), set.inside.end());
    set.visit.resize(set.inside.size() + models->unindexedSlots.size());
    std::merge(set.inside.begin(), set.inside.end(), models->unindexedSlots.begin(), models->unindexedSlots.end(),
               set.visit.begin());
    int32_t fullBlock = -1;
    for (size_t k = 0; k < set.visit.size(); ++k) {
      if (k + kSlotsAhead < set.visit.size()) {
        const int32_t ahead = set.visit[k + kSlotsAhead];
        const FontModel* font = models->Font(ahead / (kStyleCount * n));
        if (font) __builtin_prefetch(&font->Slot((ahead / n) % kStyleCount, ahead % n).present);
      }
      const int32_t slot = set.visit[k];
      const int32_t block = slot / n, g = slot % n, font = block / kStyleCount, style = block % kStyleCount;
      if (block == fullBlock || font >= fonts) continue;
      const FontModel* model = models->Font(font);
      if (!model || !StyleAllowed(style, weightFilter, slantFilter)) continue;
      if (g >= std::min(std::max(model->classCount, 0), n)) continue;
      if (!take(model, style, g)) fullBlock = block;
    }
  }
  for (int32_t fi = 0; !byInside; ++fi) {
    const int32_t font = fontList ? fontList[fi] : fi;
    if (font < 0 || font >= fonts) break;
    const FontModel* model = DocumentFont(document, font);
    if (!model) continue;
    const int32_t classes = std::min(std::max(model->classCount, 0), n);
    for (int32_t style = 0; style < kStyleCount; ++style) {
      if (!StyleAllowed(style, weightFilter, slantFilter)) continue;
      // Most slots lie outside the zone window: they are passed over before
      // their model is looked up. The slots left are far apart in memory,
      // and each is asked for some slots before it is read.
      int32_t open[kClassStride];
      int32_t opened = 0;
      for (int32_t gi = 0; opened < n; ++gi) {
        const int32_t g = glyphList ? glyphList[gi] : gi;
        if (g < 0 || g >= classes) break;
        if (!outside(ModelId(font, style, g))) open[opened++] = g;
      }
      for (int32_t k = 0; k < std::min(opened, kSlotsAhead); ++k)
        __builtin_prefetch(&model->Slot(style, open[k]).present);
      for (int32_t k = 0; k < opened; ++k) {
        if (k + kSlotsAhead < opened) __builtin_prefetch(&model->Slot(style, open[k + kSlotsAhead]).present);
        if (!take(model, style, open[k])) break;
      }
    }
  }
  last->next = nullptr;
  set.tail = last;
  set.head = set.count >= 1 ? set.Record(1) : nullptr;
  return set.count;
}

int32_t SelectCandidatesFromContext(CandidateSet& set, const ODocument* document, const RecognitionContext& context,
                                    const int32_t* glyphList) {
  int32_t weightFilter = 3, slantFilter = 3;
  context.GetStyleFilter(weightFilter, slantFilter);
  const int32_t limit = slantFilter == kFilterBoth ? 5 : 8;
  const int32_t testRank = slantFilter == kFilterBoth ? 2 : 3;
  double score = 0;
  context.GetRankedFont(testRank, score);
  if (score <= 0 || context.RecentCount() < 5) return -2;
  std::vector<int32_t> fonts;
  for (int32_t rank = 0; rank < limit; ++rank) {
    double s = 0;
    const int32_t font = context.GetRankedFont(rank, s);
    if (font < 0 || s == 0) break;
    fonts.push_back(font);
  }
  fonts.push_back(-1);
  SelectCandidateModels(nullptr, set, document, fonts.data(), glyphList, kFilterBoth, slantFilter);
  return 0;
}

}  // namespace ocr
