// Reading a view that holds several ink components: every way of cutting
// the components (in order) into consecutive groups of near glyph shape is
// tried, each group classified once, and the groupings found become the
// readings of one character, a glyph match per group.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class RecognitionContext;
struct WordReadingTask;

// Entry i, record d: the reading of the group of components i..i + d (kind
// 0 until classified).
using GroupTable = std::vector<std::vector<CharRecord>>;
// Per component (and one more) the entry and record offsets of the table.
using GroupIndexPairs = std::vector<std::pair<int32_t, int32_t>>;
// A path: the first component of each group, then the component count.
// The last path of a list is the working one, the others are complete.
using GroupPaths = std::vector<std::vector<int32_t>>;

// Reads the group of components first..last into its record of the table
// (itself deciding whether a reading it already holds stands): 0, or -5
// when cancelled. Without one the search classifies the group's ink itself.
using GroupReader = std::function<int32_t(int32_t first, int32_t last, CharRecord& record)>;

// A fresh table for `count` components: entry i holds count - i unread
// records; the pairs are (i, i) for i = 0..count.
void InitGroupTable(int32_t count, GroupTable& table, GroupIndexPairs& pairs);

// How far a group of that box is from a glyph's shape (0 at width =
// 1.5 x height, rising on either side): width and height in pixels, the
// widest a glyph may be (1.5 line heights).
double GroupShapePenalty(int32_t width, int32_t height, double widest);
// The penalty of a group of one component: a low flat mark (a dash, an
// underscore, a tilde: lower than `mark` pixels and more than twice as wide
// as high) is a glyph whatever its proportions and costs nothing; any other
// takes the shape penalty.
double LoneComponentPenalty(int32_t width, int32_t height, double widest, double mark);

// Searches the groupings of components[start..n) (the caller passes
// start 0, level 0 and bound 0 and a list holding one empty path). The
// view's rectangle is left at the last group tried. 0, or -5 cancelled.
int32_t SearchComponentGroupings(WordReadingTask& task, ImageView& view, RecognitionContext* context, GroupPaths& paths,
                                 GroupTable& table, const GroupIndexPairs& pairs,
                                 const std::vector<OSimpleArea>& components, int32_t n, int32_t start, int32_t level,
                                 bool skipContextShortcut, double bound, const GroupReader* read = nullptr);

// The largest k >= 1 for which the product over the groups of min(count,
// k) stays within `budget` (the counts' own product when it fits).
int32_t GroupReadingLimit(std::vector<int32_t> counts, int64_t budget);

// Fills the record's readings from the complete paths: every combination
// of the groups' readings (at most 10000 over all paths), the 200 best by
// outliers then fit. Each match keeps the reading of its group as its
// sub-record. In upright text, strokes read in italic models become
// upright ones. 0.
int32_t BuildGroupHypotheses(const GroupPaths& paths, const GroupTable& table, CharRecord& record,
                             const RecognitionContext* context, const GroupIndexPairs& pairs);

// The reading of the group a match stands for, or null.
CharRecord* SubRecordOf(const CharHypothesis& hypothesis, const GlyphMatch& match);
// Forgets the match's group reading.
void ClearSubRecord(GlyphMatch& match);

}  // namespace ocr
