/*
 * Finds where a block's lines start and fits an evenly spaced indent grid to those positions,
 * stored as indentOrigin and indentUnit, along with the first line's own offset. Left edges are
 * gathered into clusters and close clusters are thinned out; with three or more left, fractions of
 * their distances from a reference cluster are tried as the unit. Tolerances scale with
 * region.fontSize, so it must be set beforehand.
 */
#include "ocr/blocks/indentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis_constants.h"
#include "char_edges.h"
#include "element_walk.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

// Counts the line edges gathered at one position: special for numbered lines and the block's first
// line, ordinary for the rest. Ordinary counts are compared first when clusters compete.
struct Cluster {
  double position;
  int32_t ordinary;
  int32_t special;
};

using blocks_internal::LeftEdge;

// The distance from x to the nearer of the two grid points around it.
double GridResidualToNearest(double x, double origin, double unit, double* nearest = nullptr) {
  // The cast truncates toward the origin, so the second point lies one step further out on x's
  // side. With origin 100, unit 20 and x 79, the points are 80 and 60, and 80 is nearer.
  const int32_t n = static_cast<int32_t>((x - origin) / unit);
  const int32_t n2 = x > origin ? n + 1 : n - 1;
  const double a = n * unit + origin, b = n2 * unit + origin;
  const bool first = std::fabs(x - a) <= std::fabs(x - b);
  if (nearest) *nearest = first ? a : b;
  return first ? std::fabs(x - a) : std::fabs(x - b);
}

void AddPosition(std::vector<Cluster>& clusters, double m, int32_t flag, bool twoPositions, double tol) {
  for (size_t k = 0; k < clusters.size(); ++k) {
    Cluster& c = clusters[k];
    if (c.position - m > tol) {
      clusters.insert(clusters.begin() + k, Cluster{m, flag, 1 - flag});
      return;
    }
    if (m - c.position > tol) continue;
    const int32_t total = c.ordinary + c.special;
    // Running mean: a cluster at 100 holding 3 edges moves to 101 when an edge at 104 joins.
    c.position = (c.position * total + m) / (total + 1);
    ++(twoPositions ? c.special : c.ordinary);
    return;
  }
  clusters.push_back(Cluster{m, flag, 1 - flag});
}

}  // namespace

int32_t DetectIndentationGrid(PageRegion& region) {
  const double fontSize = region.fontSize;
  const double tol = 0.4 * fontSize;
  std::vector<Cluster> clusters;
  for (size_t i = 0; i < region.lines.size(); ++i) {
    const TextLine& line = region.lines[i];
    if (line.characters.empty()) continue;
    // Here numberingValue serves as an index into the line's characters, hence the bounds check; a
    // numbered line adds that character's edge as well as its first.
    const bool numbered = line.numbering.kind != 0 && line.numberingValue > 0 &&
                          static_cast<size_t>(line.numberingValue) < line.characters.size();
    const int32_t flag = numbered || i == 0 ? 0 : 1;
    AddPosition(clusters, LeftEdge(line.characters[0]), flag, numbered, tol);
    if (numbered) AddPosition(clusters, LeftEdge(line.characters[line.numberingValue]), flag, true, tol);
  }

  // Clusters closer than one and a half type sizes are one indent.
  for (size_t j = clusters.size(); j-- > 1;) {
    if (j >= clusters.size()) continue;
    const Cluster& a = clusters[j - 1];
    const Cluster& b = clusters[j];
    // The weaker cluster is dropped with its counts, not merged: at type size 10, 6 ordinary lines
    // at 100 remove 2 at 110. Equal counts leave both.
    if (b.position - a.position >= 1.5 * fontSize) continue;
    if (a.ordinary != b.ordinary)
      clusters.erase(clusters.begin() + (a.ordinary > b.ordinary ? j : j - 1));
    else if (a.special != b.special)
      clusters.erase(clusters.begin() + (a.special > b.special ? j : j - 1));
  }

  int32_t origin = -1;
  for (size_t k = 0; k < clusters.size() && origin < 0; ++k)
    if (clusters[k].ordinary > 0) origin = static_cast<int32_t>(k);
  if (origin < 0 && !clusters.empty()) {
    origin = 0;
    for (size_t j = 1; j < clusters.size(); ++j)
      if (clusters[j].special > clusters[origin].special) origin = static_cast<int32_t>(j);
  }
  const double originPos = origin >= 0 ? clusters[origin].position : 0;
  double minGap = kUnbounded;
  for (size_t k = 1; k < clusters.size(); ++k)
    minGap = std::min(minGap, clusters[k].position - clusters[k - 1].position);

  region.indentOrigin = region.thirdBox.left;
  region.indentUnit = -1.0;
  if (clusters.size() == 1) {
    region.indentOrigin = clusters[0].position;
  } else if (clusters.size() == 2) {
    region.indentUnit = clusters[1].position - clusters[0].position;
    region.indentOrigin = clusters[0].position;
  } else if (clusters.size() >= 3 && fontSize > 0) {
    // The step limits below keep the search finite only with a type size.
    double bestUnit = -1.0, bestScore = kUnbounded;
    int32_t bestOrdinary = 0, bestSpecial = 0;
    for (size_t c = 0; c < clusters.size(); ++c) {
      if (static_cast<int32_t>(c) == origin) continue;
      const double e = std::fabs(clusters[c].position - originPos);
      if (e <= 1.5 * fontSize || e <= 0.95 * minGap) continue;
      // Tries the distance divided by 1, 2, 3 and so on until the unit gets too small. With
      // clusters at 100, 120 and 160, origin 100 and size 10, a unit of 60 or 30 misses 120, but
      // 20 fits both others.
      for (int32_t k = 1;; ++k) {
        const double u = e / k;
        if (u <= 1.5 * fontSize || u <= 0.95 * minGap) break;
        int32_t ordinary = clusters[origin].ordinary, special = clusters[origin].special;
        double t = 0;
        for (size_t j = 1; j < clusters.size(); ++j) {
          const double r = GridResidualToNearest(clusters[j].position, originPos, u);
          if (r >= tol) continue;
          ordinary += clusters[j].ordinary;
          special += clusters[j].special;
          t += r * (clusters[j].ordinary + clusters[j].special);
        }
        // With equal counts, a smaller weighted residual and a larger unit win.
        if (ordinary > bestOrdinary || (ordinary == bestOrdinary && special > bestSpecial) ||
            (ordinary == bestOrdinary && special == bestSpecial && t - u < bestScore)) {
          bestUnit = u;
          bestOrdinary = ordinary;
          bestSpecial = special;
          bestScore = t - u;
        }
      }
    }
    if (bestUnit > 0) {
      region.indentUnit = bestUnit;
      for (const Cluster& c : clusters) {
        double nearest = 0;
        if (GridResidualToNearest(c.position, originPos, bestUnit, &nearest) < tol) {
          // Moves the origin to the grid point of the first cluster that fits, which may lie left
          // of the reference: 80 for a cluster at 79 with reference 100 and unit 20.
          region.indentOrigin = nearest;
          break;
        }
      }
    }
  }

  region.firstLineOffset = 0;
  if (!region.lines.empty() && ORectD::IsValid(region.lines[0].box)) {
    const double offset = region.lines[0].box.left - region.indentOrigin;
    // Shifts under 0.4 of the type size count as none; a first line hanging to the left gives a
    // negative offset.
    if (std::fabs(offset) >= tol) region.firstLineOffset = offset;
  }
  return 0;
}

}  // namespace ocr
