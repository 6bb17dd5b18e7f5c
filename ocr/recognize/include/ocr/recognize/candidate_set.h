// The glyph models a glyph is compared with: selected by zone window, by the
// fonts of the recognition context or by the readings of near cached
// glyphs, then scored. Each set owns its candidate records and is used by
// one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ocr {

class ODocument;
class OMultiThreadedAPI;
class RecognitionContext;
struct GlyphModel;

struct ModelCandidate {
  double aspectMismatch = 0;       // folded aspect ratio of glyph to model, minus 1
  double zoneDistance = 0;         // half the summed zone differences
  double inkMismatch = 0;          // folded ink-amount ratio, minus 1
  double distance = 0;             // fine distance; 9999999 rejected
  double coarse = 0;               // coarse score; 9999999 rejected
  double box[4] = {0, 0, -1, -1};  // top, left, right, bottom in view pixels
  float inkDensity = 0;
  float scaleX = 0, scaleY = 0;
  float originX = 0, originY = 0;
  double partial = 0;  // what the column pass left for the early cut-off
  const GlyphModel* model = nullptr;
  ModelCandidate* next = nullptr;
  int32_t featureIndex = -1;  // the feature variant it is compared in; -1 not chosen yet
};

class CandidateSet {
 public:
  static constexpr int32_t kTopSlots = 21;

  // Empties the list; the record array is kept for the next selection.
  void Reset();
  // Room for `records` candidate records (the dummy head included); the
  // list is emptied. The array only grows: a set kept for the next glyph
  // does not build it again.
  void Reserve(size_t records);
  // The number of leading ranked candidates after scoring.
  int32_t CountTop() const;
  ModelCandidate* Record(size_t i) { return &records_[i]; }
  size_t Capacity() const { return capacity_; }

  double sum = -1.0;
  double mean = 0;
  double best = 0;
  int32_t count = 0;
  ModelCandidate* head = nullptr;
  ModelCandidate* tail = nullptr;
  OMultiThreadedAPI* threads = nullptr;
  std::array<ModelCandidate*, kTopSlots> top{};
  // By model id, the selection that last took the model, found it outside
  // the zone window or inside it. A selection begins by moving on
  // `selection` instead of clearing every id: a set is kept for many
  // glyphs, and there are some 12,000 ids.
  std::vector<uint32_t> takenIn, outsideIn, insideIn;
  uint32_t selection = 0;
  std::vector<int32_t> inside;  // the ids the zone window holds
  std::vector<int32_t> visit;   // the slot ids a selection by the window visits
  // Working lists of the scoring steps, kept with the set so that a glyph's
  // cuts and sorts allocate nothing once the set has served a few glyphs.
  std::vector<ModelCandidate*> order, kept;
  std::vector<char16_t> rankedCodes;
  std::vector<int32_t> rankedSlots;

 private:
  std::vector<ModelCandidate> records_;
  size_t capacity_ = 0;  // what the last Reserve asked for
};

// Selects into `set` the models of the listed fonts and glyph classes (lists
// end at their first negative entry; null: all) in the styles the filters
// allow (1 plain, 2 marked, 3 both), in font, style and class order; with
// zone values and no lists, only models whose 16 zones all lie within 1/16
// of the glyph's. Returns the number of candidates.
int32_t SelectCandidateModels(const float* zoneValues, CandidateSet& set, const ODocument* document,
                              const int32_t* fontList, const int32_t* glyphList, int32_t weightFilter,
                              int32_t slantFilter);
// The fonts the context ranks highest, in its slant: 0, or -2 while the
// context has too few characters or votes.
int32_t SelectCandidatesFromContext(CandidateSet& set, const ODocument* document, const RecognitionContext& context,
                                    const int32_t* glyphList);

}  // namespace ocr
