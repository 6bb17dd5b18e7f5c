// Small decisions of the second recognition pass.
#include "ocr/recognize/second_pass_rules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

char16_t Code(const GlyphMatch& m) { return m.model ? static_cast<char16_t>(m.model->code) : 0; }

bool FirstMatchIsF(const CharRecord& record) {
  return !record.hypotheses.empty() && !record.hypotheses[0].glyphMatches.empty() &&
         Code(record.hypotheses[0].glyphMatches[0]) == u'f';
}

// The height of an 'n' against the size the line has so far: a shape fit
// that is only middling is doubtful when the size is off as well.
bool NHeightOff(const GlyphMatch& m, const RecognitionContext& context) {
  const double size = context.sizeEstimate;
  if (!(size > 0)) return false;
  const GlyphModel* model = m.model;
  if (context.currentFont) {
    const GlyphModel* slot = FontSlotLike(context.currentFont, m.model);
    if (slot) model = slot;
  }
  const double h = model ? model->sizeFactor : 0.0;
  return std::fabs((m.box.bottom - m.box.top) * h - size) / size > 0.1;
}

bool RuleFires(const GlyphMatch& m, bool afterF, const RecognitionContext& context) {
  const double d = m.shapeDistance;
  switch (Code(m)) {
    case u'H':
      return d > kDistanceStrict * 0.956;
    case u'n':
      return d > kDistanceStrict * 0.956 && NHeightOff(m, context);
    case u'u':
      return d > kDistanceGood * 0.95;
    case u'#':
      return d > kDistanceFair * 0.95;
    case u'B':
      return d > kDistanceFair * 0.92;
    case u'm':
      return d > kDistanceStrict * 0.956 || (afterF && d > kDistanceStrict * 0.856);
    case u'R':
      return d > kDistanceStrict * 0.95;
    default:
      return false;
  }
}

bool IsGlyphRecord(const CharRecord& r) { return r.kind == kCharRecognised || r.kind == kCharUnresolved; }

// Adjacent glyphs touch or overlap by a few pixels at most; boxes that share
// more than half the narrower one's width cover the same ink.
bool SharesInk(const ORectD& a, const ORectD& b) {
  const double overlap = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double narrower = std::min(a.right - a.left, b.right - b.left);
  return overlap > 0 && overlap > 0.5 * narrower;
}

}  // namespace

int32_t JoinOverlappingRecords(TextLine& line, size_t start) {
  int32_t joins = 0;
  std::vector<CharRecord>& chars = line.characters;
  for (size_t i = start; i + 1 < chars.size();) {
    CharRecord& a = chars[i];
    CharRecord& b = chars[i + 1];
    const bool open = a.kind == kCharUnresolved || b.kind == kCharUnresolved;
    if (!IsGlyphRecord(a) || !IsGlyphRecord(b) || !open || a.validated || b.validated || !SharesInk(a.box, b.box)) {
      ++i;
      continue;
    }
    // The wider record's readings stay as the fall-back should no budget be
    // left to re-read the joined ink; its sample no longer fits the box.
    if (b.box.right - b.box.left > a.box.right - a.box.left) {
      a.hypotheses = std::move(b.hypotheses);
      a.chosen = b.chosen;
      a.styleIndex = b.styleIndex;
      a.code = b.code;
    }
    ORectD::Union(b.box, a.box);
    a.flagA = a.flagA | b.flagA;
    a.kind = kCharUnresolved;
    a.glyphSample.reset();
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i + 1));
    ++joins;
    // The joined record may share ink with the next one as well.
  }
  return joins;
}

int32_t ReRecognitionBudget(int32_t itemsExpected) { return std::max(itemsExpected / 20, 4); }

bool BudgetAllows(int32_t itemsDone, int32_t itemsExpected) { return itemsDone <= ReRecognitionBudget(itemsExpected); }

bool IsSuspiciousCharacter(const CharRecord& record, const CharRecord* previous, const RecognitionContext& context) {
  if (record.hypotheses.empty()) return false;
  const std::vector<GlyphMatch>& matches = record.hypotheses[0].glyphMatches;
  if (matches.empty()) return false;
  // Dots, commas and quotes read badly by nature: never worth a re-reading.
  const bool allMarks =
      std::all_of(matches.begin(), matches.end(), [](const GlyphMatch& m) { return m.model && m.model->isQuoteMark; });
  if (allMarks) return false;
  bool afterF = previous && FirstMatchIsF(*previous);
  bool suspicious = false;
  for (const GlyphMatch& m : matches) {
    if (RuleFires(m, afterF, context)) suspicious = true;
    afterF = FirstMatchIsF(record);
  }
  return suspicious;
}

bool IsMarkOnlyReading(const CharRecord& record) {
  if (record.hypotheses.empty() || record.hypotheses[0].glyphMatches.empty()) return false;
  for (const GlyphMatch& m : record.hypotheses[0].glyphMatches) {
    if (!m.model) return false;
    if (!m.model->isQuoteMark && m.model->code != u'-') return false;
  }
  return true;
}

double LargestMarkSize(double lineHeight) { return lineHeight * 10.0 / 33.0; }

double LocalBaseLine(const TextLine& line, size_t index) {
  constexpr int32_t kNearest = 4;
  double sum = 0;
  int32_t n = 0;
  for (size_t i = std::min(index, line.characters.size()); i-- > 0 && n < kNearest;) {
    const CharRecord& c = line.characters[i];
    const CharHypothesis* h = ChosenHypothesis(c);
    if (c.kind != kCharRecognised || !h) continue;
    for (size_t k = h->glyphMatches.size(); k-- > 0 && n < kNearest;) {
      // As the recognition context takes its base line: glyphs read well
      // and large enough to place.
      const GlyphMatch& m = h->glyphMatches[k];
      if (!m.model || m.model->isQuoteMark || !(m.shapeDistance < kDistanceGood)) continue;
      if (!(std::max(m.box.right - m.box.left, m.box.bottom - m.box.top) > 6)) continue;
      if (!IsBaselineCode(CodeOf(m.model))) continue;
      sum += m.box.bottom;
      ++n;
    }
  }
  return n > 0 ? sum / n : -1.0;
}

bool SitsOnBaseLineAsMark(const ORectD& box, double baseLine, double lineHeight) {
  if (!(lineHeight > 0) || !ORectD::IsValid(box)) return false;
  // A speck is a fifth of the largest mark; a blurred comma may come out a
  // little taller than its model.
  const double largest = LargestMarkSize(lineHeight);
  const double speck = largest / 5.0;
  const double w = box.right - box.left + 1, h = box.bottom - box.top + 1;
  if (!(w > speck && h > speck) || h > 1.25 * largest || w > largest) return false;
  // Low on the line: the head starts no higher above the base line than a
  // mark is tall (a quote starts far higher), and the ink reaches the base
  // line, a comma's tail below it.
  return box.top > baseLine - largest && box.top < baseLine && box.bottom >= baseLine - 0.05 * lineHeight;
}

bool SitsHighAsQuote(const ORectD& box, double baseLine, double lineHeight) {
  if (!(lineHeight > 0) || !ORectD::IsValid(box)) return false;
  const double largest = LargestMarkSize(lineHeight);
  const double speck = largest / 5.0;
  const double w = box.right - box.left + 1, h = box.bottom - box.top + 1;
  if (!(w > speck && h > speck) || h > 1.5 * largest || w > 2 * largest) return false;
  return box.bottom <= baseLine - largest && box.top >= baseLine - lineHeight;
}

namespace {

// Takes the readings of `whole` that read one glyph as one of `codes` no
// worse than kMarkOnBaseLineFit, when its first reading is one of them.
bool TakeWholeMark(CharRecord& record, const CharRecord& whole, std::initializer_list<char16_t> codes) {
  const auto mark = [codes](const CharHypothesis& h) {
    if (h.glyphMatches.size() != 1) return false;
    const char16_t c = Code(h.glyphMatches[0]);
    return std::find(codes.begin(), codes.end(), c) != codes.end() && h.shapeFit <= kMarkOnBaseLineFit;
  };
  if (whole.hypotheses.empty() || !mark(whole.hypotheses[0])) return false;
  std::vector<CharHypothesis> kept;
  for (const CharHypothesis& h : whole.hypotheses)
    if (mark(h)) kept.push_back(h);
  record.hypotheses = std::move(kept);
  record.kind = kCharRecognised;
  record.chosen = 0;
  record.code = Code(record.hypotheses[0].glyphMatches[0]);
  return true;
}

}  // namespace

bool TakeBaseLineMark(CharRecord& record, const CharRecord& whole) {
  return TakeWholeMark(record, whole, {u',', u'.'});
}

CharRecord TurnedMark(const CharRecord& whole, std::initializer_list<char16_t> shapes, char16_t mark,
                      const ODocument* document) {
  CharRecord turned(whole.kind);
  if (whole.hypotheses.empty() || whole.hypotheses[0].glyphMatches.size() != 1) return turned;
  const GlyphMatch& first = whole.hypotheses[0].glyphMatches[0];
  if (std::find(shapes.begin(), shapes.end(), Code(first)) == shapes.end()) return turned;
  const GlyphModel* model = FontSlot(FontOf(document, first.model), StyleOf(first.model), ClassOfCode(document, mark));
  if (!model) return turned;
  turned.hypotheses.push_back(whole.hypotheses[0]);
  turned.hypotheses[0].glyphMatches[0].model = model;
  return turned;
}

bool TakeQuoteMark(CharRecord& record, const CharRecord& whole) {
  return TakeWholeMark(record, whole, {u'\'', u'"', u'`', u'\u2018', u'\u2019', u'\u201c', u'\u201d'});
}

void BringSoundReadingFirst(CharRecord& record) {
  std::vector<CharHypothesis>& hs = record.hypotheses;
  double best = kNoFigure;
  size_t at = hs.size();
  for (size_t i = 0; i < hs.size(); ++i) {
    if (hs[i].outlierCount == 0 && hs[i].penalizedFit < best) {
      best = hs[i].penalizedFit;
      at = i;
    }
  }
  if (at < hs.size() && at > 0) {
    const auto first = hs.begin();
    std::rotate(first, first + static_cast<std::ptrdiff_t>(at), first + static_cast<std::ptrdiff_t>(at) + 1);
  }
}

}  // namespace ocr
