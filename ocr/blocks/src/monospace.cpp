#include "ocr/blocks/monospace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "ocr/blocks/block_font.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

double Centre(const ORectD& box) { return (box.left + box.right) / 2; }
double Width(const ORectD& box) { return box.right - box.left; }

// A dark bold glyph read loosely: its centre is not trusted.
bool IsHeavy(const GlyphMatch& g) {
  return g.modelFigure > 0.7f && g.model && g.model->bold && g.model->modelFigure > 0.7f &&
         g.penalizedDistance > kGoodMatchDistance;
}

// A close match whose height fits as well as its shape.
bool IsSure(const GlyphMatch& g) {
  return g.shapeDistance <= kGoodMatchDistance && g.penalizedDistance <= 1.15 * g.shapeDistance;
}

bool IsRuleElement(const CharHypothesis& h) {
  for (const GlyphMatch& g : h.glyphMatches)
    if (!g.model || (g.model->code != '_' && g.model->code != '-')) return false;
  return true;
}

// A chain broken by a gap continues from the remembered glyph when the next
// glyph follows it by less than the wider of the two.
bool Relinks(const ORectD& remembered, const ORectD& next) {
  if (!ORectD::IsValid(remembered)) return false;
  const double gap = next.left - remembered.right;
  return gap > 0 && gap < std::max(Width(remembered), Width(next));
}

struct Chain {
  double previous = kNone;
  int32_t skipped = 0;
  ORectD remembered;
  void Break() {
    previous = kNone;
    skipped = 0;
  }
};

}  // namespace

uint8_t IsMonospacedBlock(const PageRegion& region) {
  // Pitch: a loose chain over every glyph and a strict one over sure glyphs.
  double sumA = 0, sumB = 0;
  int32_t nA = 0, nB = 0;
  for (const TextLine& line : region.lines) {
    if (!IsMeasurableLine(line)) continue;
    Chain loose, strict;
    for (const CharRecord& record : line.characters) {
      if (record.kind != kCharRecognised) {
        loose.Break();
        strict.Break();
        continue;
      }
      const CharHypothesis* h = ChosenHypothesis(record);
      if (!h || h->glyphMatches.empty()) continue;
      const std::vector<GlyphMatch>& matches = h->glyphMatches;
      if (IsRuleElement(*h)) {
        // An underscore's or dash's centre is not trusted, but it still fills
        // its cells: the advance across it spans them too ("glp_set_row").
        const int32_t cells = static_cast<int32_t>(matches.size());
        if (loose.previous != kNone) loose.skipped += cells;
        if (strict.previous != kNone) strict.skipped += cells;
        continue;
      }

      if (loose.previous == kNone && Relinks(loose.remembered, matches.front().box))
        loose.previous = Centre(loose.remembered);
      for (const GlyphMatch& g : matches) {
        const double c = Centre(g.box);
        if (loose.previous == kNone) {
          loose.previous = c;
          loose.skipped = 0;
        } else if (IsHeavy(g)) {
          ++loose.skipped;
        } else {
          sumA += (c - loose.previous) / (loose.skipped + 1);
          ++nA;
          loose.previous = c;
          loose.skipped = 0;
        }
      }
      loose.remembered = matches.back().box;

      if (h->joined) {
        strict.Break();
        continue;
      }
      if (strict.previous == kNone && IsSure(matches.front()) && Relinks(strict.remembered, matches.front().box))
        strict.previous = Centre(strict.remembered);
      for (const GlyphMatch& g : matches) {
        const double c = Centre(g.box);
        if (strict.previous == kNone) {
          if (IsSure(g)) {
            strict.previous = c;
            strict.skipped = 0;
          }
        } else if (IsHeavy(g) || !IsSure(g)) {
          ++strict.skipped;
        } else {
          sumB += (c - strict.previous) / (strict.skipped + 1);
          ++nB;
          strict.previous = c;
          strict.skipped = 0;
        }
      }
      if (IsSure(matches.back())) strict.remembered = matches.back().box;
    }
  }
  if (nA == 0) return 0;
  const bool strictMode = nB > 30 || (nB > 15 && nB > nA / 2);
  double pitch = strictMode ? sumB / nB : sumA / nA;
  if (!(pitch > 0)) return 0;  // glyphs that do not advance have no grid

  // Residual: how far the advances stray from whole multiples of the pitch.
  double sumSq = 0;
  int32_t n = 0;
  for (const TextLine& line : region.lines) {
    if (!IsMeasurableLine(line)) continue;
    Chain chain;
    for (const CharRecord& record : line.characters) {
      if (record.kind != kCharRecognised) {
        chain.Break();
        continue;
      }
      const CharHypothesis* h = ChosenHypothesis(record);
      if (!h || h->glyphMatches.empty() || IsRuleElement(*h) || (strictMode && h->joined)) continue;
      if (chain.previous == kNone && Relinks(chain.remembered, h->glyphMatches.front().box))
        chain.previous = Centre(chain.remembered);
      for (const GlyphMatch& g : h->glyphMatches) {
        if (IsHeavy(g)) continue;
        const double c = Centre(g.box);
        if (chain.previous != kNone) {
          const double advance = c - chain.previous;
          const int32_t k = static_cast<int32_t>(advance / pitch + 0.5);
          const double r = advance - k * pitch;
          sumSq += r * r;
          ++n;
        }
        chain.previous = c;
      }
      chain.remembered = h->glyphMatches.back().box;
    }
  }
  if (n <= 5) return 0;
  // A pitch well above a monospaced face's advance at this size is capped;
  // a block without a measured size has nothing to cap against.
  const double cap = region.fontSize * region.glyphScale * 0.6;
  if (cap > 0 && 0.8 * pitch > cap) pitch = cap;
  return std::sqrt(sumSq / n) / pitch <= 0.105 ? 255 : 0;
}

namespace {

// A glyph whose advance in a proportional face is well below an average
// one's, so that a run holding such glyphs and keeping one pitch is
// monospaced.
bool IsNarrowCode(int32_t code) {
  return code > 0 && code < 128 && std::strchr("ijltfrI1!.,;:'|()[]", static_cast<char>(code)) != nullptr;
}

struct PitchGlyph {
  double centre = 0;
  double left = 0, right = 0;  // the ink's edges
  bool narrow = false;
  bool letterOrDigit = false;
  bool capital = false;  // an upper-case letter
  int32_t element = 0;  // of the line
  int32_t last = 0;     // element, when the glyph was read as two
};

bool IsTick(const GlyphMatch& g) {
  return g.model && (g.model->code == '\'' || g.model->code == '`' || g.model->code == 0x2018 || g.model->code == 0x2019);
}

// One line: the glyphs in order, each recognised element's matches. The two
// ticks of a double quote, read as two glyphs nearer than half a typewriter
// cell of the block's size `em`, stand in one cell.
std::vector<PitchGlyph> PitchGlyphs(const TextLine& line, double em) {
  constexpr double kTicksApart = 0.3;  // of the size: two single quotes stand a whole cell apart
  std::vector<PitchGlyph> glyphs;
  bool tick = false;
  for (int32_t i = 0; i < static_cast<int32_t>(line.characters.size()); ++i) {
    const CharRecord& record = line.characters[i];
    if (record.kind != kCharRecognised) continue;
    const CharHypothesis* h = ChosenHypothesis(record);
    if (!h) continue;
    for (const GlyphMatch& g : h->glyphMatches) {
      const double c = Centre(g.box);
      if (tick && IsTick(g) && c - glyphs.back().centre < kTicksApart * em) {
        glyphs.back().centre = (glyphs.back().centre + c) / 2;
        glyphs.back().right = g.box.right;
        glyphs.back().last = i;
        tick = false;
        continue;
      }
      tick = IsTick(g);
      glyphs.push_back({c, g.box.left, g.box.right, g.model && IsNarrowCode(g.model->code),
                        g.model && (g.model->isLetter || g.model->isDigit), g.model && g.model->isLetter && !g.model->isLower, i, i});
    }
  }
  return glyphs;
}

// A proportional face's capitals advance nearly alike, so a run of them
// may keep a pitch, and a narrow glyph after a word gap ("THE I", ", T")
// falls on it with the gap. A typewriter face centres a narrow glyph in its
// cell, with matching blanks on its two sides; such a narrow glyph has the
// gap on one side alone. Runs holding lower-case letters or digits are left
// to the advances: narrow lower-case letters' blanks vary with the face's
// shapes, and a proportional face's digits share one advance anyway.
// Glyph k's blanks lie in advances k and k + 1.
bool OneSidedBlank(const std::vector<PitchGlyph>& glyphs, const std::vector<int32_t>& cells, size_t first,
                   size_t last, double pitch) {
  constexpr double kBlanksApart = 0.25;  // of the pitch: a word gap is 0.35-0.5 of a capital's advance
  for (size_t k = first - 1; k <= last; ++k)
    if (glyphs[k].letterOrDigit && !glyphs[k].capital) return false;
  for (size_t k = first; k < last; ++k) {
    if (!glyphs[k].narrow || cells[k] != 1 || cells[k + 1] != 1) continue;
    const double before = glyphs[k].left - glyphs[k - 1].right, after = glyphs[k + 1].left - glyphs[k].right;
    if (std::fabs(before - after) > kBlanksApart * pitch) return true;
  }
  return false;
}

// Whether the one-pitch advances of a run (advance k: from glyph k - 1 to
// k) keep their pitch regardless of glyph width: enough of them beside
// narrow glyphs and away from them, and the two kinds alike on average. A
// run of hardly any pair of one kind ("(groff)", "-lglpk", "&Message")
// cannot be compared so. Its glyphs then advance by a typewriter cell of the
// block's size `em`: narrow glyphs of a proportional face never do, and wide
// ones that do could not hold a word gap within one pitch either, so that
// the spaces such a run loses are never word gaps. The run must be one word
// of letters and digits mostly, with no empty cell, and may not mix the
// kinds: a lone narrow glyph may be a proportional face's, across a gap.
bool KeepsOnePitch(const std::vector<PitchGlyph>& glyphs, const std::vector<double>& advance,
                   const std::vector<int32_t>& cells, size_t first, size_t last, double em) {
  constexpr int32_t kLeast = 4;         // one-pitch advances: a short run proves nothing
  constexpr int32_t kEachKind = 2;      // of them beside narrow glyphs, and away from them
  constexpr double kKindsApart = 0.06;  // of the pitch: a proportional face's narrow advances fall 15 % short
  // Of the size, as measured: typewriter cells are 0.52-0.6 of it, and
  // down to 0.47 where the size is measured a tenth high (a TeX page's body
  // size from its roman face); a proportional face's narrow letters advance
  // 0.25-0.42 beside their neighbours; spaced-out glyphs that fall on a
  // pitch by chance advance by a cell and a space.
  constexpr double kCellLeast = 0.46, kCellMost = 0.68;
  double narrowSum = 0, wideSum = 0;
  int32_t narrow = 0, wide = 0;
  for (size_t k = first; k <= last; ++k) {
    if (cells[k] != 1) continue;
    if (glyphs[k - 1].narrow || glyphs[k].narrow) {
      narrowSum += advance[k];
      ++narrow;
    } else {
      wideSum += advance[k];
      ++wide;
    }
  }
  if (narrow + wide > 0 && OneSidedBlank(glyphs, cells, first, last, (narrowSum + wideSum) / (narrow + wide)))
    return false;
  if (narrow >= kEachKind && wide >= kEachKind) {
    const double n = narrowSum / narrow, w = wideSum / wide;
    return std::fabs(n - w) <= kKindsApart * w;
  }
  // A leader's dots keep one pitch too, a wide one, and spaced-out glyphs
  // of several faces may fall on a pitch by chance.
  // A lone wide advance among narrow ones keeps the cell too ("Bits2").
  const int32_t ones = wide < kEachKind ? narrow + wide : wide;
  if (ones < kLeast || (wide >= kEachKind && narrow > 0)) return false;
  int32_t letters = 0;
  for (size_t k = first - 1; k <= last; ++k) letters += glyphs[k].letterOrDigit;
  for (size_t k = first; k <= last; ++k)
    if (cells[k] != 1) return false;
  const double cell = em > 0 ? (wide < kEachKind ? narrowSum + wideSum : wideSum) / ones / em : 0;
  return cell >= kCellLeast && cell <= kCellMost && 2 * letters > static_cast<int32_t>(last - first + 2);
}

}  // namespace

int32_t JoinFixedPitchRuns(PageRegion& region) {
  constexpr double kSpread = 0.12;   // of the pitch: an advance in the run strays no further from whole pitches
  constexpr int32_t kMostCells = 4;  // an advance over more empty cells ends the run
  int32_t changed = 0;
  const double em = region.fontSize * region.glyphScale;
  for (TextLine& line : region.lines) {
    const std::vector<PitchGlyph> glyphs = PitchGlyphs(line, em);
    if (glyphs.size() < 3) continue;
    std::vector<double> advance(glyphs.size(), 0);
    for (size_t k = 1; k < glyphs.size(); ++k) advance[k] = glyphs[k].centre - glyphs[k - 1].centre;
    // Per advance in a run, the pitches it spans; per element of the line,
    // 1 for a space to take out, 2 for a space to put in before it.
    std::vector<int32_t> cells(glyphs.size(), 0);
    std::vector<char> change(line.characters.size() + 1, 0);
    size_t k = 1;
    while (k < glyphs.size()) {
      // The run's pitch is the mean of its one-pitch advances, the first
      // advance being one.
      double sum = advance[k];
      int32_t ones = 1;
      cells[k] = 1;
      size_t end = k;
      while (end + 1 < glyphs.size() && advance[k] > 0) {
        const double pitch = sum / ones, a = advance[end + 1];
        const int32_t n = static_cast<int32_t>(std::lround(a / pitch));
        if (n < 1 || n > kMostCells || std::fabs(a - n * pitch) > kSpread * pitch) break;
        ++end;
        cells[end] = n;
        if (n == 1) {
          sum += a;
          ++ones;
        }
      }
      // The first or last glyph may be a proportional face's that happened
      // to fall on the pitch across a word gap ("&Message in", "a StartMessage"):
      // the run is judged without it too.
      size_t from = k;
      bool keeps = advance[k] > 0 && KeepsOnePitch(glyphs, advance, cells, k, end, em);
      if (!keeps && end > k && advance[k] > 0 && KeepsOnePitch(glyphs, advance, cells, k, end - 1, em)) {
        keeps = true;
        --end;
      } else if (!keeps && end > k && advance[k] > 0 && KeepsOnePitch(glyphs, advance, cells, k + 1, end, em)) {
        keeps = true;
        from = k + 1;
      }
      if (keeps) {
        for (size_t j = from; j <= end; ++j) {
          const int32_t from = glyphs[j - 1].last, to = glyphs[j].element;
          bool space = false;
          for (int32_t e = from + 1; e < to; ++e) {
            const CharRecord& r = line.characters[e];
            if (r.kind != kCharSpace) continue;
            space = true;
            if (cells[j] == 1 && !r.flagA) change[e] = 1;
          }
          if (cells[j] > 1 && !space && to > from) change[to] = 2;
        }
      }
      k = end + 1;
    }
    std::vector<CharRecord>& chars = line.characters;
    std::vector<CharRecord> out;
    out.reserve(chars.size() + 8);
    for (size_t e = 0; e < chars.size(); ++e) {
      if (change[e] == 1) {
        ++changed;
        continue;
      }
      if (change[e] == 2) {
        out.emplace_back(kCharSpace);
        ++changed;
      }
      out.push_back(std::move(chars[e]));
    }
    chars = std::move(out);
  }
  return changed;
}

int32_t StripNonCharacterElements(PageRegion& region) {
  for (TextLine& line : region.lines) {
    std::vector<CharRecord>& chars = line.characters;
    chars.erase(std::remove_if(chars.begin(), chars.end(),
                               [](const CharRecord& r) {
                                 return r.kind != kCharRecognised && !(r.kind == kCharSpace && r.flagA);
                               }),
                chars.end());
  }
  return 0;
}

}  // namespace ocr
