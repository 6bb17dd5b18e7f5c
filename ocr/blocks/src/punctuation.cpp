#include "ocr/blocks/punctuation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "element_walk.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

constexpr int32_t kLeftQuote = 0x2018;

class PunctuationPass {
 public:
  PunctuationPass(PageRegion& region, const ODocument& document, const InkRoundness& roundness)
      : r_(region), doc_(document), models_(GlyphModelsOf(document)), roundness_(roundness) {}

  void Run() {
    for (TextLine& line : r_.lines) {
      if (!IsMeasurableLine(line)) continue;
      for (CharRecord& record : line.characters) {
        // An unresolved element is still written out with its best reading,
        // so its marks get the same tests; its code stays unresolved.
        if (record.kind != kCharRecognised && record.kind != kCharUnresolved) continue;
        for (size_t hi = record.hypotheses.size(); hi-- > 0;) {
          std::vector<GlyphMatch>& matches = record.hypotheses[hi].glyphMatches;
          for (size_t g = 0; g < matches.size(); ++g) Glyph(line, record, matches[g], g);
        }
        if (record.kind != kCharRecognised) continue;
        const CharHypothesis* h = ChosenHypothesis(record);
        if (h && !h->glyphMatches.empty() && h->glyphMatches.front().model)
          record.code = static_cast<char16_t>(h->glyphMatches.front().model->utf16);
      }
      LeadingBullet(line);
    }
  }

 private:
  // The block font's model of `code` in the style of `model`; null when the
  // font has none.
  const GlyphModel* Sibling(const GlyphModel& model, int32_t code) const {
    if (!r_.fontModel || code < 0 || static_cast<size_t>(code) >= doc_.classMap.size()) return nullptr;
    const uint16_t cls = doc_.classMap[code];
    if (cls >= kGlyphClasses) return nullptr;
    const GlyphModel& slot = r_.fontModel->Slot(StyleOf(model.bold != 0, model.italic != 0), cls);
    return slot.present != kSlotAbsent ? &slot : nullptr;
  }

  // The best distance, from 2.0 down, of the other readings of glyph g that
  // read one of `codes` and whose box holds this glyph's centre.
  static double BestAlternative(const CharRecord& record, size_t g, const GlyphMatch& match,
                                std::initializer_list<int32_t> codes) {
    const double cx = (match.box.left + match.box.right) / 2, cy = (match.box.top + match.box.bottom) / 2;
    double best = 2.0;
    for (const CharHypothesis& h : record.hypotheses) {
      if (g >= h.glyphMatches.size()) continue;
      const GlyphMatch& alt = h.glyphMatches[g];
      if (!alt.model || !ORectD::IsValid(alt.box)) continue;
      bool wanted = false;
      for (int32_t c : codes) wanted = wanted || alt.model->code == c;
      if (!wanted || cx < alt.box.left || cx > alt.box.right || cy < alt.box.top || cy > alt.box.bottom) continue;
      best = std::min(best, alt.shapeDistance);
    }
    return best;
  }

  // Moves the match to `code` when the alternative reading and the ink's
  // roundness agree; `round` picks which corner counts as agreeing.
  void RoundnessRule(const CharRecord& record, GlyphMatch& match, size_t g, std::initializer_list<int32_t> codes,
                     int32_t code, bool round) {
    if (!roundness_) return;
    const double alt = BestAlternative(record, g, match, codes);
    if (alt >= 2.0) {
      // A period with no comma-like reading at all: the ink alone decides,
      // as if both readings fitted alike. A comma's head whose tail the
      // classifier cut off leaves such a period behind.
      if (round || !(roundness_(record, match.box) < 0.5)) return;
      if (const GlyphModel* comma = Sibling(*match.model, code)) match.model = comma;
      return;
    }
    const double sum = match.shapeDistance + alt;
    const double u = sum > 0 ? alt / sum : 0;
    const double p = roundness_(record, match.box);
    const bool take = round ? u * u + (1 - p) * (1 - p) < (1 - u) * (1 - u) + p * p
                            : u * u + p * p < (1 - p) * (1 - p) + (1 - u) * (1 - u);
    const GlyphModel* target = take ? Sibling(*match.model, code) : nullptr;
    if (!target) return;
    match.model = target;
    match.shapeDistance = alt;
  }

  // Height of the glyph's bottom above the base line in font sizes; NaN when
  // the model has no scale.
  static double Expected(const GlyphModel& m) {
    const double scale = m.sizeFactor >= 4.0f ? m.modelWidth * m.widthSizeFactor : m.modelHeight * m.sizeFactor;
    return scale > 0 ? (static_cast<double>(m.modelBaseline) - m.modelHeight) / scale : NAN;
  }

  void Glyph(const TextLine& line, CharRecord& record, GlyphMatch& match, size_t g) {
    if (!match.model) return;
    int32_t c = match.model->code;
    if (c == 'C') BracketRule(line, record, match, g);
    if (c == ',' || c == '\'' || c == '`' || c == kLeftQuote)
      RoundnessRule(record, match, g, {'.'}, '.', true);
    else if (c == '.')
      RoundnessRule(record, match, g, {'`', '\'', ','}, ',', false);
    const bool positioned = c == ',' || c == '.' || c == '\'' || c == '`' || c == kLeftQuote || c == '-' || c == '_' ||
                            c == 'P' || c == 'p' || c == '~';
    if (!positioned) return;
    if (c == '~' && record.hypotheses.size() > 1) Tilde(record, match, g, c);
    Position(line, record, match, c);
  }

  // A round mark standing alone before the first blank of a line is the
  // item's bullet, whatever reading its height or a blur gave it: a bullet
  // is centred on the small letters, between a full stop's place and a
  // quote's, and a blurred disc passes for a short dash. It takes the full
  // stop's model, which stands for bullets (the pack has no bullet class).
  // A dash, quote or comma keeps its reading: its ink is a bar, a wedge or
  // tailed; a leader's first dot keeps it too: a bullet is twice as tall.
  // With no bullet class to match, a small bullet is often left unresolved
  // with such a reading; the ink's height and roundness settle it as well.
  void LeadingBullet(TextLine& line) {
    constexpr double kRoundInk = 0.8;       // bullets measure 0.85 and more
    constexpr double kBulletHeight = 0.22;  // of the size: full stops 0.15 at most, bullets about 0.3
    std::vector<CharRecord>& chars = line.characters;
    if (!roundness_ || chars.size() < 3) return;
    if (chars[0].kind != kCharRecognised && chars[0].kind != kCharUnresolved) return;
    if (chars[1].kind != kCharSpace && chars[1].kind != kCharTab) return;
    CharRecord& record = chars[0];
    if (record.chosen < 0 || static_cast<size_t>(record.chosen) >= record.hypotheses.size()) return;
    std::vector<GlyphMatch>& matches = record.hypotheses[record.chosen].glyphMatches;
    if (matches.size() != 1 || !matches[0].model) return;
    GlyphMatch& match = matches[0];
    const int32_t c = match.model->code;
    if (c != '\'' && c != '`' && c != kLeftQuote && c != ',' && c != '-') return;
    const double size = SizeOf(record);
    if (!(size > 0) || !((match.box.bottom - match.box.top + 1) >= kBulletHeight * size)) return;
    if (!(roundness_(record, match.box) >= kRoundInk)) return;
    const GlyphModel* dot = Sibling(*match.model, '.');
    if (!dot) return;
    match.model = dot;
    record.code = static_cast<char16_t>(dot->utf16);
    record.kind = kCharRecognised;
  }

  // The element's size in pixels: its style's, else the block's.
  double SizeOf(const CharRecord& record) const {
    return record.styleIndex >= 0 && static_cast<size_t>(record.styleIndex) < r_.styles.size()
               ? r_.styles[record.styleIndex].size
               : r_.fontSize;
  }

  void Tilde(const CharRecord& record, GlyphMatch& match, size_t g, int32_t& c) {
    const FontModel* font = models_ ? models_->Font(match.model->fontIndex) : nullptr;
    const OutlineTextMetricsA* metrics = font ? font->Metrics() : nullptr;
    const int32_t weight = metrics ? metrics->otmPanoseNumber.bWeight : 0;
    if (!match.model->bold && weight < 8) return;  // a light '~' is read as it is
    for (const CharHypothesis& h : record.hypotheses) {
      if (g >= h.glyphMatches.size()) continue;
      const GlyphMatch& alt = h.glyphMatches[g];
      if (!alt.model || (alt.model->code != '-' && alt.model->code != '_')) continue;
      if (alt.shapeDistance > 0 && alt.shapeDistance <= 1.5 * match.shapeDistance) {
        const GlyphModel* dash = Sibling(*match.model, '-');
        if (!dash) return;
        match.model = dash;
        c = '-';
        return;
      }
    }
  }

  // Under blur an opening bracket reads best as a capital C from a box that
  // the line's band cut off at the base line. Another reading of the glyph
  // as '(' whose box goes on below the line shows ink that no capital has
  // there: the bracket's model is taken when its height above the base line
  // fits that box better than the capital's does.
  void BracketRule(const TextLine& line, const CharRecord& record, GlyphMatch& match, size_t g) {
    if (!r_.fontModel || line.baseLine < 0) return;
    const double size = SizeOf(record);
    if (!(size > 0)) return;
    const double cx = (match.box.left + match.box.right) / 2, cy = (match.box.top + match.box.bottom) / 2;
    const double capital = Expected(FontModel::GetGlyphModel(*r_.fontModel, *match.model));
    for (const CharHypothesis& h : record.hypotheses) {
      if (g >= h.glyphMatches.size()) continue;
      const GlyphMatch& alt = h.glyphMatches[g];
      if (!alt.model || alt.model->code != '(' || !ORectD::IsValid(alt.box)) continue;
      if (cx < alt.box.left || cx > alt.box.right || cy < alt.box.top || cy > alt.box.bottom) continue;
      const double observed = (line.baseLine - alt.box.bottom) / size;
      const double bracket = Expected(FontModel::GetGlyphModel(*r_.fontModel, *alt.model));
      if (!(observed < -0.15) || !(std::fabs(bracket - observed) < std::fabs(capital - observed))) continue;
      match.model = alt.model;
      match.shapeDistance = alt.shapeDistance;
      return;
    }
  }

  void Position(const TextLine& line, const CharRecord& record, GlyphMatch& match, int32_t c) {
    if (!r_.fontModel || line.baseLine < 0) return;
    const GlyphModel& m = FontModel::GetGlyphModel(*r_.fontModel, *match.model);
    const double size = SizeOf(record);
    if (!(size > 0)) return;  // no size to measure the height in
    const double observed = (line.baseLine - match.box.bottom) / size;
    const double expected = Expected(m);
    const double diff = std::fabs(expected - observed);
    if (!(diff > 0.15)) return;
    int32_t alt = -1;
    if (c == ',' || c == '.')
      alt = '\'';
    else if ((c == '\'' || c == '`' || c == kLeftQuote) && observed < expected)
      alt = ',';
    else if (c == '_')
      alt = '-';
    else if (c == '-')
      alt = match.modelExtent <= 2 * match.auxFigure ? '.' : '_';
    else if (c == 'P' && observed < -0.15)
      alt = 'p';
    else if (c == 'p' && std::fabs(observed) <= 0.15)
      alt = 'P';
    if (alt < 0) return;
    const GlyphModel* sibling = Sibling(*match.model, alt);
    if (!sibling || sibling->present != kSlotOwnModel) return;
    if (std::fabs(Expected(*sibling) - observed) < diff) match.model = sibling;
  }

  PageRegion& r_;
  const ODocument& doc_;
  const GlyphModels* models_;
  const InkRoundness& roundness_;
};

}  // namespace

int32_t ResolvePunctuation(PageRegion& region, const InkRoundness& roundness) {
  if (!region.page || !region.page->document) return 0;
  PunctuationPass(region, *region.page->document, roundness).Run();
  return 0;
}

}  // namespace ocr
