// The glyphs of a page already read with confidence, by their coarse ink
// picture: a later glyph that looks the same takes the cached readings, and
// near ones suggest candidates. Lookups may run while others add; the
// recognition of a page gives each job a cache of its own and joins them in
// a fixed order (see ORecognitionTask), so that what a job finds never hangs
// on the pace of the others.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class OMultiThreadedAPI;
struct GlyphFeatures;
struct GlyphShape;

struct GlyphSample {
  float centerX = 0, centerY = 0;  // ink centre in grid cells
  float spreadX = 0, spreadY = 0;  // ink spread in page pixels
  float zones[16] = {};
  std::vector<float> grid;  // row-major, gridWidth x gridHeight cells
  int32_t gridWidth = 0, gridHeight = 0;
  int32_t cellSize = 0;  // pixels per cell edge when subsampled; 0 without grid
  float normalizer = 0;
  // Sums of the grid that every comparison with it needs, made once by
  // PrepareGlyphSample (BuildGlyphSample calls it); a sample whose grid
  // changes afterwards must be prepared again.
  std::vector<double> cornerInk;  // (gridHeight + 1) x (gridWidth + 1): ink of rows < m and columns < l
  // The same sums' last column, then their last row: what a placement
  // hanging over one side of a line reads, in a few lines of memory.
  std::vector<double> edgeInk;
  bool Prepared() const {
    return cornerInk.size() == (static_cast<size_t>(gridHeight) + 1) * (static_cast<size_t>(gridWidth) + 1) &&
           edgeInk.size() == static_cast<size_t>(gridHeight) + static_cast<size_t>(gridWidth) + 2;
  }
};

// Fills the sample's sums from its grid.
void PrepareGlyphSample(GlyphSample& sample);

// What a search along a line reads of a cached glyph before its grid: the
// sample's shape, and its ink in kBlocks x kBlocks blocks of its grid (block
// b of a side of n cells spans cells b n / kBlocks up to (b + 1) n /
// kBlocks), which bound from below how far the line lies from it at a
// placement, and its heaviest cell.
struct SampleOutline {
  static constexpr int32_t kBlocks = 5;
  float centerX = 0, centerY = 0, spreadX = 0, spreadY = 0;
  int32_t gridWidth = 0, gridHeight = 0, cellSize = 0;
  int32_t heaviest = -1;  // cell index; -1 without a whole grid
  float heaviestInk = 0;
  bool whole = false;     // the grid holds all its cells
  double ink = 0;         // of all cells
  float blocks[kBlocks * kBlocks] = {};  // row-major
};

SampleOutline OutlineOf(const GlyphSample& sample);

// A figure, or an estimate of it that lies within `error` (0: exact).
struct FigureEstimate {
  double value = 0;
  double error = 0;
};

// A grid read bilinearly under a prepared sample by EstimateSampleFigure:
// `origin` is its cell (0, 0) and rows lie `pitch` floats apart. Row -1 and
// row `height`, column -1 and column `width` read zeros, and eight more
// floats past the end of row `height` can be read.
struct ReadableGrid {
  const float* origin = nullptr;
  int32_t pitch = 0, width = 0, height = 0;
};

// A grid copied with the border ReadableGrid asks for.
class PaddedGrid {
 public:
  PaddedGrid() = default;
  PaddedGrid(const float* cells, int32_t width, int32_t height);
  // The same for another grid, in the room this one already has.
  void Fill(const float* cells, int32_t width, int32_t height);
  const ReadableGrid& Readable() const { return readable_; }

 private:
  std::vector<float> cells_;
  ReadableGrid readable_;
};

// Σ |scale x grid - sample| + 1 - Σ scale x grid over the sample's cells,
// sample cell (l, m) reading the grid at (x0 + l + fx, y0 + m + fy)
// between cell centres (0 <= fx, fy < 1): four cells at a time in single
// precision, with a bound on the rounding against the same sums made in
// double precision cell by cell. The sample must be prepared.
FigureEstimate EstimateSampleFigure(const ReadableGrid& grid, const GlyphSample& sample, int32_t x0, int32_t y0,
                                    double fx, double fy, double scale);

// The same for up to kMaxRowPlacements placements that read the same
// columns (x0, fx), placement k at rows y0s[k] with weight fys[k]: the
// grid's rows are weighed across once for all of them, and each placement
// then weighs two of those rows. Each figure lies within its own bound,
// which may differ from EstimateSampleFigure's.
constexpr int32_t kMaxRowPlacements = 3;
void EstimateSampleFigures(const ReadableGrid& grid, const GlyphSample& sample, int32_t x0, double fx,
                           const int32_t* y0s, const double* fys, int32_t count, double scale, FigureEstimate* out);

struct CachedGlyph {
  std::shared_ptr<GlyphSample> sample;
  // Replaced whole, never changed in place: caches that took the entry from
  // another share them.
  std::shared_ptr<const std::vector<CharHypothesis>> hypotheses;
  int32_t unused = 0;
};

// What a search along a line needs of an entry: its sample and its first
// reading's first match.
struct CachedGlyphHead {
  const GlyphSample* sample = nullptr;  // lives as long as the cache
  double shapeDistance = 0;
  const GlyphModel* model = nullptr;
};

// A caller's copy of a cache's heads and the cache's change count it was
// taken at.
struct CachedGlyphHeads {
  std::vector<CachedGlyphHead> list;
  // The entries' outlines, in entry order: never changed once stored, so
  // they are read in place, not copied.
  const SampleOutline* outlines = nullptr;
  uint64_t changes = UINT64_MAX;  // none taken yet
};

struct CacheMatch {
  int32_t entry = 0;
  double distance = 0;
};

// Fills `sample` from the glyph's shape and ink centre and the pixels of its
// view; a cell size below 1 chooses the one that keeps the grid near 200
// cells.
GlyphSample& BuildGlyphSample(GlyphSample& sample, const GlyphShape& shape, float centreX, float centreY,
                              const ImageView& view, int32_t cellSize);
// The same from a measured record.
GlyphSample& BuildGlyphSample(GlyphSample& sample, const GlyphFeatures& features, const ImageView& view,
                              int32_t cellSize);
// 0..1, smaller is closer; `samples` holds `count` samples of one glyph
// with cell sizes rising by one.
double GlyphSampleDistance(const std::shared_ptr<GlyphSample>* samples, const GlyphSample& cached, int32_t count);

class PageGlyphCache {
 public:
  static constexpr int32_t kMaxEntries = 10000;
  static constexpr int32_t kMaxPeriods = 100;

  explicit PageGlyphCache(OMultiThreadedAPI* threads);
  ~PageGlyphCache();
  PageGlyphCache(const PageGlyphCache&) = delete;
  PageGlyphCache& operator=(const PageGlyphCache&) = delete;

  // The index into `matches` of the accepted entry, or -1; `matches` gets
  // every entry that came close.
  int32_t Find(const std::shared_ptr<GlyphSample>* samples, int32_t count, std::vector<CacheMatch>& matches);
  // 0 stored (or left out past the period limit), -1 refused.
  int32_t Add(const std::shared_ptr<GlyphSample>& sample, const std::vector<CharHypothesis>& hypotheses);
  // Adds every entry of `other` in its order, as Add does one by one (an
  // entry whose sample is here already gives it its readings), sharing the
  // samples and readings. Nobody may add to `other` meanwhile.
  void AddAll(const PageGlyphCache& other);

  int32_t Count() const;
  int32_t Misses() const { return misses_.load(); }
  // A copy of an entry's readings as they stand (empty outside the cache).
  std::vector<CharHypothesis> ReadingsOf(int32_t entry) const;
  // What a glyph placed from an entry needs of it: its first reading's
  // shape fit and box and that reading's first match, written into `out`
  // (its other fields are left as they are); false without a first match.
  bool FirstMatchOf(int32_t entry, CharHypothesis& out) const;
  std::shared_ptr<GlyphSample> SampleOf(int32_t entry) const;
  // The heads of all entries as they stand, in entry order, under one lock
  // and without copying readings, into a list kept by the caller: copied
  // only when something was stored or replaced since it was last filled.
  // Entries are never removed, so their samples outlive the list.
  void Heads(CachedGlyphHeads& heads) const;

 private:
  // `outline`: the sample's, where another cache already holds it (null:
  // worked out here).
  int32_t Insert(const std::shared_ptr<GlyphSample>& sample,
                 const std::shared_ptr<const std::vector<CharHypothesis>>& hypotheses,
                 const SampleOutline* outline = nullptr);

  // Lookups share it; additions hold it alone.
  mutable std::shared_mutex entriesLock_;
  int32_t count_ = 0;
  uint64_t changes_ = 0;  // entries stored or readings replaced
  // Room for every entry is reserved at once, so entries never move, and
  // only what is added takes memory.
  std::vector<CachedGlyph> entries_;
  std::vector<CachedGlyphHead> heads_;  // of entries_, kept as they change
  // Of each entry, what FirstMatchOf gives, kept as its readings change: a
  // re-segmentation asks at every start column for every glyph that fits,
  // and a row here is one read where the readings are a chase through
  // three blocks of memory.
  struct FirstMatch {
    double shapeFit = 0;
    ORectD box;
    GlyphMatch match;
  };
  std::vector<FirstMatch> firstMatches_;
  // The entries' zones, written once when an entry is added: lookups read
  // those below the count they saw, and those entries' samples (also never
  // replaced), without holding the lock.
  static constexpr int32_t kZoneCount = 16;
  std::vector<std::array<float, kZoneCount>> entryZones_;
  // Of each entry, written with its zones, what tells without reading its
  // sample that it cannot come close to a glyph: its cell size, whether it
  // has a whole grid, and its spreads. An entry in the zone window is one
  // or two cache lines of its own away; most that lie there fail this.
  struct EntryGate {
    float spreadX = 0, spreadY = 0;
    int32_t cellSize = 0;
    bool whole = false;
  };
  std::vector<EntryGate> entryGates_;
  std::vector<SampleOutline> outlines_;  // written with the zones
  std::atomic<int32_t> misses_{0};
  OMultiThreadedAPI* threads_ = nullptr;
  int32_t periodCount_ = 0;
  std::map<const GlyphSample*, int32_t> bySample_;
};

}  // namespace ocr
