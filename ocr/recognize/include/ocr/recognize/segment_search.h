// Re-segmentation of a run of ink that the first pass read badly: a
// depth-first search over cut positions of the run's ink profile. At each
// start column the page's cached glyphs that fit there (and, in the
// thorough setting, the classifier's reading of a cut) are candidates; the
// best few are followed to their predicted end, and every way through the
// run becomes a path. The paths then become the readings of the character.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ocr/recognize/line_ink_profile.h"
#include "ocr/recognize/page_glyph_cache.h"

namespace ocr {

class ImageView;
class OTask;
class PageGlyphCache;
class RecognitionContext;
struct GlyphRecognitionTask;

// The two settings of the one search: the quick one of the first sweep
// reads only cached glyphs; the thorough one of the second sweep also
// classifies cuts and may widen a column's branches.
struct SegmentSearchSettings {
  bool classify = false;
  int32_t pathsPerRow = 65;  // new paths below a node: (columns - start) x this / rows
};
constexpr SegmentSearchSettings kQuickSegmentSearch{false, 65};
constexpr SegmentSearchSettings kThoroughSegmentSearch{true, 200};

// A way through the run: (start column, candidate index) pairs in reading
// order; a complete path has its tail score.
struct CutPath {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  double tailScore = 0;
  bool complete = false;
};

class SegmentSearch {
 public:
  SegmentSearch(const SegmentSearchSettings& settings, const LineInkProfile& profile, const ImageView& view,
                RecognitionContext& context, const PageGlyphCache* cache, GlyphRecognitionTask* classifier,
                PageRegion* region, const OTask* owner);

  // 0 done, -5 cancelled, -8 dead end. The caller starts at column 0 with
  // previous code 0, product 1 and the first-branch flag set.
  int32_t Search(int32_t start, char16_t previous, int64_t product, bool firstBranch);

  // The complete paths (the open one is the last of `paths`).
  int32_t CompletePaths() const;
  // The readings of the complete paths into the record (kind 2), best first:
  // x and y are the view's origin in page pixels.
  void BuildPathHypotheses(CharRecord& record) const;

  std::vector<CutPath> paths;
  std::vector<std::vector<SegmentCandidate>> cells;  // one list per profile column
  int32_t cacheReuses = 0;
  int32_t classified = 0;

 private:
  int32_t FillCell(int32_t start);
  bool ClassifyCut(int32_t start, int32_t cut, SegmentCandidate& out);
  std::vector<int32_t> GatherCuts(int32_t start) const;
  int32_t Follow(int32_t start, int32_t index, int64_t product, int32_t branches, bool firstBranch,
                 CutPath& prefix, size_t pathsAtStart, bool& stop);
  bool Cancelled() const;

  SegmentSearchSettings settings_;
  const LineInkProfile& profile_;
  const ImageView& view_;
  RecognitionContext& context_;
  const PageGlyphCache* cache_;
  GlyphRecognitionTask* classifier_;
  PageRegion* region_;
  const OTask* owner_;
  int32_t minWidth_ = 1;  // s
  int32_t maxWidth_ = 1;
  double glyphSize_ = 0;
  double step_ = 0;
  std::vector<std::vector<int32_t>> pendingCuts_;  // per column: cuts not yet classified
  CachedGlyphHeads heads_;                        // the cache's, as last asked
};

// Density of a candidate: its penalised score over the square root of its
// width in columns (a width below one column counts as one).
double CandidateDensity(const SegmentCandidate& c);

// The whole re-segmentation of a glyph view: the profile, the search and the
// readings. kResegmentNoColumns (-1) without columns, -5 cancelled, else
// the number of complete paths (readings written from two paths on).
int32_t ResegmentGlyphView(const SegmentSearchSettings& settings, ImageView& view, RecognitionContext& context,
                           CharRecord& record, const PageGlyphCache* cache, GlyphRecognitionTask* classifier,
                           PageRegion* region, const OTask* owner);

}  // namespace ocr
