// Alternative readings of confusable glyphs.
#include "ocr/recognize/confusable_readings.h"

#include <algorithm>
#include <vector>

#include "ocr/model/page.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

int32_t CodeOf(const GlyphMatch& m) { return m.model ? m.model->code : 0; }

bool LooksLikeDotlessI(int32_t c) { return c == u'l' || c == u'1' || c == u'I' || c == u'z'; }
bool LooksLikeL(int32_t c) { return c == u'l' || c == u'1' || c == u'I'; }

bool IsLetter(int32_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsCapital(int32_t c) { return c >= u'A' && c <= u'Z'; }

// The glyph next to record `i` of the line on the left (`side` -1) or the
// right (+1) in the neighbour's first reading; an empty match at the line's
// end or beside a space record.
GlyphMatch NeighbourMatch(const TextLine& line, size_t i, int32_t side) {
  if ((side < 0 && i == 0) || (side > 0 && i + 1 >= line.characters.size())) return GlyphMatch();
  const CharRecord& r = line.characters[side < 0 ? i - 1 : i + 1];
  if (r.kind == kCharSpace || r.hypotheses.empty() || r.hypotheses[0].glyphMatches.empty()) return GlyphMatch();
  const std::vector<GlyphMatch>& ms = r.hypotheses[0].glyphMatches;
  return side < 0 ? ms.back() : ms.front();
}

// A lower-case letter between capitals that stands as tall as they do:
// touching capitals read as one x-height letter by shape ("TI" as "n").
bool AtCapitalHeight(const GlyphMatch& m, const GlyphMatch& left, const GlyphMatch& right) {
  if (!IsCapital(CodeOf(left)) || !IsCapital(CodeOf(right))) return false;
  const double h = m.box.bottom - m.box.top;
  const double capital = std::min(left.box.bottom - left.box.top, right.box.bottom - right.box.top);
  // Half-way between an x-height of about 0.7 of the capitals' and their
  // own height.
  return capital > 0 && h >= 0.85 * capital;
}

double Proportion(const GlyphModel* m) {
  return m && m->modelHeight > 0 ? static_cast<double>(m->modelWidth) / m->modelHeight : 0.0;
}

// Raises the fit figures of `copy`, a new reading of `source`'s ink, to
// those of `source` with the 5 % that every new match carries.
void NoBetterThan(const CharHypothesis& source, CharHypothesis& copy) {
  constexpr double kNewReading = 1.05;
  copy.heldTo.clear();
  for (const GlyphMatch& m : source.glyphMatches) copy.heldTo.push_back(CodeOf(m));
  copy.shapeFit = std::max(copy.shapeFit, source.shapeFit * kNewReading);
  copy.shapeFitAll = std::max(copy.shapeFitAll, source.shapeFitAll * kNewReading);
  copy.penalizedFit = std::max(copy.penalizedFit, source.penalizedFit * kNewReading);
  copy.penalizedFitAll = std::max(copy.penalizedFitAll, source.penalizedFitAll * kNewReading);
}

class Walker {
 public:
  Walker(ODocument* document) : document_(document), context_(document) {}
  void Character(TextLine& line, size_t i);

 private:
  const GlyphModel* ReplacementModel(const GlyphModel* examined, char16_t code) const;
  GlyphMatch NewMatch(const GlyphMatch& source, const GlyphModel* examinedModel, const GlyphModel* model,
                      const ORectD& box) const;
  void Append(CharRecord& c, CharHypothesis copy);

  ODocument* document_;
  RecognitionContext context_;
};

const GlyphModel* Walker::ReplacementModel(const GlyphModel* examined, char16_t code) const {
  const FontModel* own = examined ? DocumentFont(document_, examined->fontIndex) : nullptr;
  const FontModel* family = context_.GetFamilyFontModel();
  const FontModel* current = context_.currentFont;
  if (!own && !family && !current) return nullptr;
  const int32_t glyphClass = ClassOfCode(document_, code);
  if (glyphClass < 0) return nullptr;
  const int32_t style = StyleOf(examined);
  for (const FontModel* font : {own, family, current}) {
    if (!font) continue;
    const GlyphModel* slot = FontSlot(font, style, glyphClass);
    if (slot && slot->present) return slot;
  }
  return nullptr;
}

GlyphMatch Walker::NewMatch(const GlyphMatch& source, const GlyphModel* examinedModel, const GlyphModel* model,
                            const ORectD& box) const {
  GlyphMatch m;
  m.penalizedDistance = source.penalizedDistance * 1.05;
  m.shapeDistance = source.shapeDistance * 1.05;
  m.model = model;
  m.tag = 0;
  m.box = box;
  const double w = box.right - box.left, h = box.bottom - box.top;
  if (model->inkWidth > 0) {
    m.anchorX = static_cast<float>(box.left + w * model->referenceX / model->inkWidth);
    m.modelExtent = static_cast<float>(w * model->extentFigure / model->inkWidth);
  }
  if (model->inkHeight > 0) m.anchorY = static_cast<float>(box.top + h * model->referenceY / model->inkHeight);
  const double examinedFigure = examinedModel ? examinedModel->modelFigure : 0.0;
  m.modelFigure = examinedFigure != 0 ? static_cast<float>(model->modelFigure * source.modelFigure / examinedFigure)
                                      : source.modelFigure;
  m.auxFigure = source.auxFigure;
  m.adjustment = source.adjustment;
  return m;
}

void Walker::Append(CharRecord& c, CharHypothesis copy) {
  ComputeStatistics(copy);
  c.hypotheses.push_back(std::move(copy));
}

void Walker::Character(TextLine& line, size_t i) {
  CharRecord& c = line.characters[i];
  bool previousF = false;
  ORectD fBox;
  if (i > 0) {
    const CharRecord& p = line.characters[i - 1];
    if (!p.hypotheses.empty() && !p.hypotheses[0].glyphMatches.empty() &&
        CodeOf(p.hypotheses[0].glyphMatches.back()) == u'f') {
      previousF = true;
      fBox = p.hypotheses[0].glyphMatches.back().box;
    }
  }
  const size_t n = c.hypotheses.size();
  const size_t limit = std::min<size_t>(std::max<size_t>(10 * n, 1000), 10000);
  for (size_t j = 0; j <= limit && j < c.hypotheses.size(); ++j) {
    bool fSeen = previousF;
    ORectD box = fBox;
    const size_t matches = c.hypotheses[j].glyphMatches.size();
    for (size_t k = 0; k < matches; ++k) {
      // Copies: appending may move the hypotheses.
      const GlyphMatch q = c.hypotheses[j].glyphMatches[k];
      const int32_t code = CodeOf(q);
      const bool hasNext = k + 1 < matches;
      const GlyphMatch next = hasNext ? c.hypotheses[j].glyphMatches[k + 1] : GlyphMatch();
      const int32_t nextCode = hasNext ? CodeOf(next) : 0;
      const GlyphMatch leftOf = k > 0 ? c.hypotheses[j].glyphMatches[k - 1] : NeighbourMatch(line, i, -1);
      const GlyphMatch rightOf = hasNext ? next : NeighbourMatch(line, i, +1);
      auto split = [&](char16_t first, char16_t second, double top) {
        const GlyphModel* m1 = ReplacementModel(q.model, first);
        const GlyphModel* m2 = ReplacementModel(q.model, second);
        if (!m1 || !m2) return;
        const double h = q.box.bottom - q.box.top;
        const double x1 = q.box.left + h * Proportion(m1);
        const double x2 = q.box.right - h * Proportion(m2);
        const double at = (x1 + x2) * 0.5;
        CharHypothesis copy = c.hypotheses[j];
        auto& ms = copy.glyphMatches;
        ms[k] = NewMatch(q, q.model, m1, ORectD{top, q.box.left, at, q.box.bottom});
        ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                  NewMatch(q, q.model, m2, ORectD{q.box.top, at, q.box.right, q.box.bottom}));
        Append(c, std::move(copy));
      };
      if (code == u'm') {
        split(u'r', u'n', q.box.top);
        if (fSeen && q.box.left < box.right) {
          split(u'i', u'n', box.top);
          continue;
        }
        // An "in" whose dot is lost in the noise and whose stems touch
        // reads as "m" just as well ("runnmg", "makmg", "pertment"). Like
        // the fi ligature, the new reading is held to the fit of the m:
        // only the word it makes may choose it.
        const size_t before = c.hypotheses.size();
        split(u'i', u'n', q.box.top);
        if (c.hypotheses.size() > before) NoBetterThan(c.hypotheses[j], c.hypotheses.back());
        fSeen = false;
      } else if (code == u'f') {
        box = q.box;
        fSeen = true;
        if (hasNext && LooksLikeDotlessI(nextCode)) {
          if (const GlyphModel* mi = ReplacementModel(q.model, u'i')) {
            const double left = ((q.box.left + (q.box.bottom - q.box.top) * Proportion(q.model)) +
                                 (next.box.right - (next.box.bottom - next.box.top) * Proportion(mi))) *
                                0.5;
            CharHypothesis copy = c.hypotheses[j];
            ORectD nb = next.box;
            nb.left = left;
            copy.glyphMatches[k + 1] = NewMatch(next, q.model, mi, nb);
            Append(c, std::move(copy));
          }
        }
      } else if (code == u't' && hasNext && LooksLikeL(nextCode)) {
        const GlyphModel* mf = ReplacementModel(q.model, u'f');
        const GlyphModel* ml = ReplacementModel(q.model, u'l');
        if (mf && ml) {
          const double h = q.box.bottom - q.box.top;
          const double at = ((q.box.left + h * Proportion(mf)) + (next.box.right - h * Proportion(ml))) * 0.5;
          CharHypothesis copy = c.hypotheses[j];
          ORectD fb = q.box, lb = next.box;
          fb.right = at;
          lb.left = at;
          copy.glyphMatches[k] = NewMatch(q, q.model, mf, fb);
          copy.glyphMatches[k + 1] = NewMatch(next, q.model, ml, lb);
          Append(c, std::move(copy));
        }
      } else if (code == u'h') {
        // The fi ligature has no model of its own; its ink, an f whose hook
        // runs into the dotless stem of the i, matches "h" best. One glyph
        // more can lower a reading's mean fit, so the new reading is held to
        // the fit of the h: only the word it makes may choose it.
        const size_t before = c.hypotheses.size();
        split(u'f', u'i', q.box.top);
        if (c.hypotheses.size() > before) NoBetterThan(c.hypotheses[j], c.hypotheses.back());
        fSeen = false;
      } else if (j == 0 && code == u'6' && IsLetter(CodeOf(leftOf)) && IsLetter(CodeOf(rightOf))) {
        // The "ti" ligature of some text faces has no model either: its
        // t's arched foot joined to the i reads as a "6". Only between
        // letters (the gap of a space is not a record yet, so a figure
        // after a word would pass a one-sided test), in the best reading
        // only (a poor reading's 6 between letters made "name)" "ramtil"),
        // and held to the fit of the 6: only the word it makes may choose
        // it.
        const size_t first = c.hypotheses.size();
        split(u't', u'i', q.box.top);
        if (c.hypotheses.size() > first) NoBetterThan(c.hypotheses[j], c.hypotheses.back());
        fSeen = false;
      } else if (j == 0 && (code == u'n' || code == u'r') && AtCapitalHeight(q, leftOf, rightOf)) {
        // "WARRANnES", "SUBSTnUTE", "FrTNESS": small capitals touching at
        // their bars. In the best reading only, like the 6 above; the
        // capitals the ink may be are held to the fit of the letter read:
        // only the word they make may choose them.
        const size_t first = c.hypotheses.size();
        if (code == u'n') {
          split(u'T', u'I', q.box.top);
          split(u'I', u'T', q.box.top);
        }
        if (const GlyphModel* alone = ReplacementModel(q.model, code == u'n' ? u'T' : u'I')) {
          CharHypothesis copy = c.hypotheses[j];
          copy.glyphMatches[k] = NewMatch(q, q.model, alone, q.box);
          Append(c, std::move(copy));
        }
        for (size_t a = first; a < c.hypotheses.size(); ++a) NoBetterThan(c.hypotheses[j], c.hypotheses[a]);
        fSeen = false;
      } else if (code == u't' && hasNext) {
        // fSeen unchanged
      } else {
        fSeen = false;
      }
    }
  }
  // The reverse of the m's split: an m's ink cut after its first stem reads
  // as "rn" as well as it reads as "m" or better ("freedorn", "pararneter").
  // The joined reading is held to the fit of the pair: only the word it makes
  // may choose it. It is added after the walk, so that it is not split again.
  for (size_t j = 0; j < n; ++j) {
    const std::vector<GlyphMatch>& ms = c.hypotheses[j].glyphMatches;
    for (size_t k = 0; k + 1 < ms.size(); ++k) {
      if (CodeOf(ms[k]) != u'r' || CodeOf(ms[k + 1]) != u'n') continue;
      const GlyphModel* mm = ReplacementModel(ms[k].model, u'm');
      if (!mm) continue;
      CharHypothesis copy = c.hypotheses[j];
      ORectD box = ms[k].box;
      ORectD::Union(ms[k + 1].box, box);
      copy.glyphMatches[k] = NewMatch(ms[k], ms[k].model, mm, box);
      copy.glyphMatches.erase(copy.glyphMatches.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      Append(c, std::move(copy));
      NoBetterThan(c.hypotheses[j], c.hypotheses.back());
      break;
    }
  }
  context_.AddCharacter(c, false, nullptr);
}

}  // namespace

int32_t AddConfusableReadings(ODocument* document, PageRegion& region) {
  Walker walker(document);
  for (TextLine& line : region.lines) {
    for (size_t i = 0; i < line.characters.size(); ++i) walker.Character(line, i);
  }
  return 0;
}

}  // namespace ocr
