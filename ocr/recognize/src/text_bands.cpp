/*
 * Joins rough horizontal bands of ink components into text lines and cleans a line's image, guided
 * by a profile of ink per row. One test tells whether a component bridges two lines; merging
 * changes the band list and can paint out dropped noise, while the two erasing passes change
 * pixels alone. Bands are expected from top to bottom with both edge rows included, and an offset
 * turns a band's row into a profile index.
 */
#include "ocr/recognize/text_bands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_task.h"
#include "rect_measures.h"

namespace ocr {
namespace {

// A row whose ink is this many times below the peaks on both sides of it
// separates two lines.
constexpr double kValleyRatio = 4.2;

using recognize_internal::Height;
using recognize_internal::Width;
int32_t Height(const TextBand& b) { return b.bottom - b.top + 1; }

double ProfileAt(const std::vector<double>& profile, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(profile.size()) ? profile[static_cast<size_t>(index)] : 0.0;
}

void Erase(ImageView& view, const OSimpleArea& component, int32_t dx, int32_t dy) {
  if (view.image) component.Draw(*view.image, view.background, dx, dy);
}

// The marks of `all` that stand in a leader: four or more like marks (no
// more than twice as large as each other) in a row, each on the rows of the
// one before and less than the band's height `h` after it. A contents
// line's dots stand this way, each farther from the next than a speck's
// neighbourhood reaches; noise does not line up.
std::vector<bool> LeaderMarks(const std::vector<OSimpleArea>& all, double h, double large) {
  auto size = [](const ORect& r) { return (r.right - r.left + r.bottom - r.top + 2) * 0.5; };
  std::vector<size_t> marks;
  for (size_t k = 0; k < all.size(); ++k)
    if (size(all[k].box) <= large) marks.push_back(k);
  std::stable_sort(marks.begin(), marks.end(), [&](size_t a, size_t b) { return all[a].box.left < all[b].box.left; });
  auto follows = [&](const ORect& a, const ORect& b) {
    const double za = size(a), zb = size(b);
    return b.left > a.right && b.left - a.right - 1 < h && b.top <= a.bottom && b.bottom >= a.top && za <= 2 * zb &&
           zb <= 2 * za;
  };
  std::vector<bool> leader(all.size(), false);
  std::vector<bool> taken(marks.size(), false);
  for (size_t i = 0; i < marks.size(); ++i) {
    if (taken[i]) continue;
    // Holds positions in marks, not in all. A mark that does not follow the last one is passed
    // over without ending the row, so noise between two dots does not break a leader.
    std::vector<size_t> row{i};
    for (size_t j = i + 1; j < marks.size(); ++j) {
      if (taken[j] || !follows(all[marks[row.back()]].box, all[marks[j]].box)) continue;
      row.push_back(j);
    }
    // A short row leaves its marks untaken, so they can still join a row begun further right.
    if (row.size() < 4) continue;
    for (size_t j : row) {
      taken[j] = true;
      leader[marks[j]] = true;
    }
  }
  return leader;
}

}  // namespace

// The topmost peak wins a tie. A range that is empty or ends past the profile gives 0 and leaves
// index alone, so callers set it beforehand; a negative start is clipped.
double ProfileMaxInRange(int32_t from, int32_t to, const std::vector<double>& profile, int32_t* index) {
  if (to >= static_cast<int32_t>(profile.size()) || to < from) return 0.0;
  from = std::max(from, 0);
  if (to < from) return 0.0;
  int32_t at = from;
  for (int32_t i = from + 1; i <= to; ++i) {
    if (profile[static_cast<size_t>(i)] > profile[static_cast<size_t>(at)]) at = i;
  }
  if (index) *index = at;
  return profile[static_cast<size_t>(at)];
}

bool IsSingleLineComponent(int32_t offset, const std::vector<double>& profile,
                           const std::vector<OSimpleArea>& components, int32_t k) {
  const ORect& c = components[static_cast<size_t>(k)].box;
  const int32_t h = Height(c);
  // A valley needs a row on each side, and a split needs two other components that share no row,
  // so smaller cases cannot be divided.
  if (h <= 2 || components.size() <= 2) return true;
  // Running maxima from the top and from the bottom of the component.
  std::vector<double> above(static_cast<size_t>(h)), below(static_cast<size_t>(h));
  for (int32_t i = 0; i < h; ++i) {
    const double v = ProfileAt(profile, int64_t{c.top} + i + offset);
    above[static_cast<size_t>(i)] = i == 0 ? v : std::max(above[static_cast<size_t>(i - 1)], v);
  }
  for (int32_t i = h - 1; i >= 0; --i) {
    const double v = ProfileAt(profile, int64_t{c.top} + i + offset);
    below[static_cast<size_t>(i)] = i == h - 1 ? v : std::max(below[static_cast<size_t>(i + 1)], v);
  }
  for (int32_t i = 1; i < h - 1; ++i) {
    const double v = ProfileAt(profile, int64_t{c.top} + i + offset);
    // Between peaks of 42 and 50 a row under 10 is a valley. Running maxima let those peaks lie
    // several rows away.
    if (!(v * kValleyRatio < std::min(above[static_cast<size_t>(i - 1)], below[static_cast<size_t>(i + 1)]))) continue;
    // A valley: the components beside this one tell whether it joins two lines.
    int32_t lowestBottom = INT32_MAX;
    int32_t highestTop = INT32_MIN;
    for (size_t j = 0; j < components.size(); ++j) {
      if (static_cast<int32_t>(j) == k) continue;
      const ORect& o = components[j].box;
      if (o.top > c.bottom || o.bottom < c.top) continue;
      lowestBottom = std::min(lowestBottom, o.bottom);
      highestTop = std::max(highestTop, o.top);
    }
    // Neighbours on rows 10 to 20 and 30 to 40 give 20 < 30, so the component spans two lines.
    // Without neighbours the starting values give true. The first valley found decides.
    return !(lowestBottom < highestTop);
  }
  return true;
}

// Fragments are merged first because noise is then judged against the heights of the merged bands.
// A single band is left untouched.
int32_t MergeTextBands(std::vector<TextBand>& bands, const ORecognitionTask* task, ImageView& view,
                       const std::vector<double>& profile, int32_t a) {
  if (bands.size() <= 1) return 0;

  // Fragments of one line join the band they belong to.
  bool close = false;
  for (size_t i = 0; i < bands.size() && bands.size() > 1;) {
    const size_t n = bands.size();
    const TextBand& cur = bands[i];
    // The first band has its lower neighbour in both roles and the last band its upper one, so
    // both references exist at the ends.
    const size_t pi = i > 0 ? i - 1 : i + 1;
    const size_t qi = i + 1 < n ? i + 1 : i - 1;
    const TextBand& p = bands[pi];
    const TextBand& q = bands[qi];
    const int32_t hi = Height(cur);
    const int32_t hp = Height(p);
    const int32_t hq = Height(q);
    int32_t rowI = 0, rowP = 0, rowQ = 0;
    const double maxI = ProfileMaxInRange(cur.top + a, cur.bottom + a, profile, &rowI);
    ProfileMaxInRange(p.top + a, p.bottom + a, profile, &rowP);
    const double maxQ = ProfileMaxInRange(q.top + a, q.bottom + a, profile, &rowQ);
    const int32_t o = std::min(cur.bottom, p.bottom) - std::max(cur.top, p.top) + 1;
    const bool last = i == n - 1;

    // The sums are twice the centres, so 20 means centres less than 10 rows apart. While close
    // holds, a merge goes to p, but it causes no merge by itself.
    if ((i > 0 && p.bottom < cur.top && cur.top + cur.bottom < p.top + p.bottom + 20) || close) {
      close = !last && cur.bottom < q.top && q.top + q.bottom < cur.top + cur.bottom + 20;
    } else {
      close = false;
    }

    bool withP = false;
    if (i > 0) {
      // A low band may join a much taller one across a gap: heights 5 and 30 allow a difference of
      // up to 9, since it must stay below 30 / 3.
      if (3 * hi <= hp && (p.components.size() > 1 || (p.components.size() == 1 && Height(p.components[0].box) < hi))) {
        const int32_t gap = cur.top - p.bottom;
        withP = gap <= 3 * hi && gap < hp / 3.0;
      } else if (o > 0.3 * hi) {
        withP = true;
      } else if (2.5 * hi <= hp && o > 0.25 * hi) {
        // An overlap between 0.25 and 0.3 of the height is weak evidence, so both bands must also
        // peak on the same row.
        if ((!last && cur.bottom >= q.top) || rowI != rowP || rowI < std::max(cur.top, p.top) + a) {
          withP = false;
        } else if (!last) {
          withP = std::min(cur.bottom, p.bottom) + a <= rowI;
        } else {
          withP = true;
        }
      }
    }
    bool withQ = false;
    if (!last) {
      const size_t qc = q.components.size();
      withQ = qc >= 1 && (qc != 1 || Height(q.components[0].box) < hi) &&
              ((3 * hi <= hq && 3 * maxI <= maxQ) || (cur.components.size() == 1 && 2.5 * hi <= hq)) &&
              q.top - cur.bottom <= 3 * hi;
    }
    if (!withP && !withQ) {
      ++i;
      continue;
    }
    size_t target = qi;
    const int32_t c2 = cur.top + cur.bottom;
    const bool nearerP = std::abs(c2 - (p.top + p.bottom)) < std::abs(c2 - (q.top + q.bottom));
    if ((withP && (nearerP || !withQ)) || close) target = pi;
    TextBand& t = bands[target];
    t.components.insert(t.components.end(), cur.components.begin(), cur.components.end());
    t.top = std::min(t.top, cur.top);
    t.bottom = std::max(t.bottom, cur.bottom);
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
    // Steps back so that the merged band, or the one before it, is tested again with the new
    // edges. The references taken above are invalid after the erase.
    if (bands.size() > 1 && i > 0) --i;
  }

  // Noise bands: far lower than the typical line.
  double sum = 0;
  for (const TextBand& b : bands) sum += Height(b);
  const double h1 = sum / static_cast<double>(bands.size());
  double tall = 0;
  int32_t tallCount = 0;
  for (const TextBand& b : bands) {
    if (Height(b) >= h1) {
      tall += Height(b);
      ++tallCount;
    }
  }
  // Averaging just the bands at or above the mean keeps fragments from lowering the measure.
  // Heights 40, 40 and 4 have mean 28, so s is 40 / 8 = 5.
  const double s = tallCount > 0 ? tall / tallCount / 8.0 : 0.0;
  const int32_t resolution = task && task->page ? task->page->GetDpiX() : 72;
  for (size_t k = bands.size(); k-- > 0;) {
    const TextBand& b = bands[k];
    const int32_t h = Height(b);
    if (h < s && h < resolution / 40.0 && b.components.size() < 10) {
      for (const OSimpleArea& c : b.components) Erase(view, c, 0, 0);
      bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    if (h < 2 * s) {
      bool onlySpecks = true;
      for (size_t j = 1; j < b.components.size() && onlySpecks; ++j) {
        const ORect& r = b.components[j].box;
        onlySpecks = Height(r) < s && Width(r) < s;
      }
      if (onlySpecks) bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  return 0;
}

int32_t EraseNeighbourBandInk(ImageView& view, int32_t dx, int32_t dy, const TextBand& band) {
  const ORect& v = view.rectangle;
  const double limit = Height(v) / 7.0;
  for (const OSimpleArea& c : band.components) {
    const int32_t top = c.box.top + dy;
    const int32_t bottom = c.box.bottom + dy;
    const int32_t overlap = std::min(bottom, v.bottom) - std::max(v.top, top) + 1;
    // A component starting above the view goes when it reaches in by at most a seventh of the
    // view's height, 10 rows of 70; one starting inside goes whatever its overlap.
    if (overlap > 0 && (overlap <= limit || top >= v.top)) Erase(view, c, dx, dy);
  }
  return 0;
}

int32_t EraseBandSpecks(ImageView& view, int32_t dx, int32_t dy, const TextBand& band, bool keep) {
  const double h = Height(band);
  // In a band 60 rows high, marks up to size 15 are candidates and those up to 4 count as specks.
  const double large = 2 * h * 0.125;
  const double small = h / 15.0;
  auto size = [](const ORect& r) { return (r.right - r.left + r.bottom - r.top + 2) * 0.5; };
  const auto& all = band.components;
  size_t specks = 0;
  for (const OSimpleArea& c : all) specks += size(c.box) <= small ? 1 : 0;
  const bool fewSpecks = specks < 0.4 * static_cast<double>(all.size());
  auto near = [](const ORect& r, double z, const ORect& o) {
    return o.left <= r.right + z && o.right >= r.left - z && o.top <= r.bottom + z && o.bottom >= r.top - z;
  };
  const std::vector<bool> leader = LeaderMarks(all, h, large);
  for (size_t k = 0; k < all.size(); ++k) {
    const ORect& r = all[k].box;
    const double z = size(r);
    if (z > large || leader[k]) continue;
    // When keep is set or specks make up at least 40 percent, small marks go even in company;
    // larger candidates must still stand alone.
    if ((fewSpecks && !keep) || z > small) {
      // Only a mark that stands alone goes.
      bool alone = true;
      // The margin grows with the mark: one of size 5 needs 15 clear pixels around it.
      for (size_t j = 0; j < all.size() && alone; ++j) alone = j == k || !near(r, 3 * z, all[j].box);
      for (size_t j = 0; j < band.sharedComponents.size() && alone; ++j)
        alone = !near(r, 3 * z, band.sharedComponents[j].box);
      if (alone) Erase(view, all[k], dx, dy);
    } else {
      Erase(view, all[k], dx, dy);
    }
  }
  return 0;
}

}  // namespace ocr
