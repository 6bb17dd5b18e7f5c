#include "ocr/blocks/element_expansion.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/char_hypothesis.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {

namespace {

// A dash's pieces cut from one stroke touch or overlap; allow a blurred
// pixel (at 300 dpi), not the two-pixel gap between neighbouring dashes.
constexpr double kDashGapToXHeight = 0.08;
// The widest run of pieces read as one dash: an em dash with a margin
// (about 2.0 x-heights in sans faces, 2.3 in book faces).
constexpr double kEmDashToXHeight = 2.7;
constexpr std::u16string_view kXHeightLetters = u"acemnorsuvwxz";

bool IsQuoteMark(char16_t c) { return c == 39 || c == 96 || c == 0x2018; }

// The style an underlined space at `index` takes: its neighbour's style
// when that is underlined, else an underlined copy of it.
int32_t UnderlinedStyleFor(PageRegion& region, const TextLine& line, size_t index) {
  const size_t count = line.characters.size();
  size_t j = index + 1;
  if (index + 1 >= count) j = index > 0 ? index - 1 : 0;
  const int32_t s = line.characters[j].styleIndex;
  if (s >= 0 && static_cast<size_t>(s) < region.styles.size()) {
    if (region.styles[s].underline) return s;
    TextStyle copy = region.styles[s];
    copy.underline = 255;
    region.styles.push_back(copy);
  } else {
    TextStyle plain;  // 12 points, Times New Roman, black on white
    plain.underline = 255;
    region.styles.push_back(plain);
  }
  if (count == 1) region.styles.back().size = 12.0;
  return static_cast<int32_t>(region.styles.size() - 1);
}

// Splits a reading of n glyphs into n elements of one glyph each.
void SplitGlyphs(TextLine& line, size_t index) {
  CharRecord& element = line.characters[index];
  element.kind = kCharRecognised;
  if (element.chosen < 0 || static_cast<size_t>(element.chosen) >= element.hypotheses.size()) return;
  std::vector<CharRecord> parts;
  {
    CharHypothesis& split = element.hypotheses[element.chosen];
    const size_t n = split.glyphMatches.size();
    if (n == 0) return;
    for (size_t r = n - 1; r >= 1; --r) {
      const GlyphMatch& glyph = split.glyphMatches[r];
      CharRecord part(kCharRecognised);
      part.box = glyph.box;
      part.styleIndex = element.styleIndex;
      part.flagA = element.flagA;
      part.code = glyph.model ? static_cast<char16_t>(glyph.model->utf16) : element.code;
      part.lastInteger = 1;
      CharHypothesis h;
      h.shapeFit = h.penalizedFit = h.shapeFitAll = h.penalizedFitAll = split.shapeFit;
      h.box = glyph.box;
      GlyphMatch match;
      match.box = glyph.box;
      match.model = glyph.model;
      match.modelFigure = glyph.modelFigure;
      match.shapeDistance = match.penalizedDistance = glyph.shapeDistance;
      h.glyphMatches.push_back(match);
      part.hypotheses.push_back(std::move(h));
      parts.push_back(std::move(part));
      split.glyphMatches.erase(split.glyphMatches.begin() + static_cast<std::ptrdiff_t>(r));
    }
    if (split.glyphMatches.front().model) element.code = static_cast<char16_t>(split.glyphMatches.front().model->utf16);
    element.lastInteger = static_cast<int32_t>(n);
  }
  // Inserted in reverse of their making, so glyph 1 follows the element.
  line.characters.insert(line.characters.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                         std::make_move_iterator(parts.rbegin()), std::make_move_iterator(parts.rend()));
}

// The double-quote model of the font, style and boldness of `model`.
const GlyphModel* DoubleQuoteModel(const PageRegion& region, const GlyphModel& model) {
  const ODocument* document = region.page ? region.page->document : nullptr;
  const GlyphModels* models = document ? GlyphModelsOf(*document) : nullptr;
  if (models == nullptr || document->classMap.size() <= 34) return nullptr;
  const uint16_t glyphClass = document->classMap[34];
  if (glyphClass >= kGlyphClasses) return nullptr;
  const FontModel* font = models->Font(model.fontIndex);
  if (font == nullptr) return nullptr;
  const GlyphModel& slot = font->Slot(StyleOf(model.bold != 0, model.italic != 0), glyphClass);
  return slot.present == kSlotAbsent ? nullptr : &slot;
}

// The median height of the line's letters that stand on the x-height; 0
// when it has none.
double XHeightOf(const TextLine& line) {
  std::vector<double> heights;
  for (const CharRecord& e : line.characters) {
    if (e.kind == kCharRecognised && kXHeightLetters.find(e.code) != std::u16string_view::npos)
      heights.push_back(e.box.bottom - e.box.top);
  }
  if (heights.empty()) return 0;
  auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::nth_element(heights.begin(), middle, heights.end());
  return *middle;
}

// Where the run of '-' pieces from `first` that each touch the ones before
// ends, when together they make one dash no wider than an em dash; `first`
// otherwise. An em dash is about 2.3 x-heights wide, more than the box of a
// line without descenders is high, so the line box alone cuts it in two or
// three. A longer run, or one that other '-' pieces continue after a gap,
// is a row of hyphens and keeps the line box rule.
size_t OneDashEnd(const std::vector<CharRecord>& elements, size_t first, double xHeight, ORectD& stroke) {
  if (xHeight <= 0) return first;
  ORectD run = elements[first].box;
  size_t j = first + 1;
  for (; j < elements.size() && elements[j].code == u'-'; ++j) {
    const ORectD& next = elements[j].box;
    if (next.left - run.right > kDashGapToXHeight * xHeight) break;
    if (next.top > run.bottom || run.top > next.bottom) break;
    ORectD::Union(next, run);
  }
  if (j < first + 2 || run.right - run.left > kEmDashToXHeight * xHeight) return first;
  // Part of a longer row of hyphens with gaps between its groups.
  if ((first > 0 && elements[first - 1].code == u'-') || (j < elements.size() && elements[j].code == u'-'))
    return first;
  stroke = run;
  return j;
}

void MergeNeighbours(PageRegion& region, TextLine& line) {
  auto& elements = line.characters;
  const double lineHeight = line.box.bottom - line.box.top;
  const double xHeight = XHeightOf(line);
  for (size_t i = 0; i + 1 < elements.size(); ++i) {
    const char16_t a = elements[i].code;
    const char16_t b = elements[i + 1].code;
    if (IsQuoteMark(a) && IsQuoteMark(b)) {
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      CharRecord& e = elements[i];
      e.code = u'"';
      CharHypothesis* h =
          e.chosen >= 0 && static_cast<size_t>(e.chosen) < e.hypotheses.size() ? &e.hypotheses[e.chosen] : nullptr;
      if (h && !h->glyphMatches.empty() && h->glyphMatches.front().model) {
        const GlyphModel* quote = DoubleQuoteModel(region, *h->glyphMatches.front().model);
        if (quote) h->glyphMatches.front().model = quote;
      }
    } else if (a == u'-' && b == u'-') {
      ORectD merged = elements[i].box;
      size_t j = i + 1;
      while (j < elements.size() && elements[j].code == u'-') {
        ORectD grown = merged;
        ORectD::Union(elements[j].box, grown);
        if (grown.right - grown.left > 1.1 * lineHeight) break;
        merged = grown;
        ++j;
      }
      ORectD stroke;
      const size_t dashEnd = OneDashEnd(elements, i, xHeight, stroke);
      if (dashEnd > j) {
        j = dashEnd;
        merged = stroke;
      }
      if (j > i + 1) {
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       elements.begin() + static_cast<std::ptrdiff_t>(j));
        CharRecord& e = elements[i];
        e.box = merged;
        if (!e.hypotheses.empty()) {
          CharHypothesis& h = e.hypotheses.front();
          h.box = merged;
          if (!h.glyphMatches.empty()) {
            GlyphMatch& g = h.glyphMatches.front();
            g.box = merged;
            g.anchorX = static_cast<float>((merged.left + merged.right) / 2);
            g.modelExtent = static_cast<float>((merged.right - merged.left) / 4);
          }
        }
      }
    }
    CharRecord& e = elements[i];
    if (e.chosen == 0 && e.hypotheses.size() > kKeptHypotheses) e.hypotheses.resize(kKeptHypotheses);
  }
}

}  // namespace

int32_t ExpandElements(PageRegion& region) {
  for (TextLine& line : region.lines) {
    size_t i = 0;
    while (i < line.characters.size()) {
      CharRecord& element = line.characters[i];
      element.lastInteger = 1;
      if (element.kind == kCharSpace && element.flagA) {
        element.styleIndex = UnderlinedStyleFor(region, line, i);
        const int32_t blanks = line.characters[i].chosen;
        line.characters[i].chosen = 1;  // each copy stands for one blank
        if (blanks > 1) {
          const CharRecord copy = line.characters[i];
          line.characters.insert(line.characters.begin() + static_cast<std::ptrdiff_t>(i),
                                 static_cast<size_t>(blanks - 1), copy);
          i += static_cast<size_t>(blanks);
        } else {
          ++i;
        }
        continue;
      }
      const bool readable =
          element.kind == kCharRecognised || element.kind == kCharUnrecognised || element.kind == kCharUnresolved;
      if (readable && !element.hypotheses.empty() && element.hypotheses.front().shapeFit < kUnusableScore)
        SplitGlyphs(line, i);
      ++i;
    }
    MergeNeighbours(region, line);
  }
  return 0;
}

}  // namespace ocr
