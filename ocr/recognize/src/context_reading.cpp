#include "ocr/recognize/context_reading.h"

#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/models.h"

namespace ocr {
namespace {

const GlyphModel* FirstModel(const CharRecord& r) {
  return r.hypotheses.empty() || r.hypotheses[0].glyphMatches.empty() ? nullptr : r.hypotheses[0].glyphMatches[0].model;
}

double FirstFit(const CharRecord& r) { return r.hypotheses.empty() ? kUnusableScore : r.hypotheses[0].shapeFit; }

// Characters that one glyph alone cannot tell apart in most faces.
int32_t LookAlikeGroup(int32_t code) {
  switch (code) {
    case u'l':
    case u'I':
    case u'1':
    case u'|':
      return 1;
    case u'0':
    case u'O':
    case u'o':
      return 2;
    default:
      return 0;
  }
}

}  // namespace

// A fair fit is not enough: the page's face may be one the context's
// fonts lack, and one of their letters may fit a letter of it fairly
// (a typewriter "b" as a serif "h") where the pack holds the face.
bool ContextReadingIsGood(const CharRecord& fromContext) { return FirstFit(fromContext) < kDistanceGood; }

bool ContextReadingIsFair(const CharRecord& fromContext) { return FirstFit(fromContext) < kDistanceFair; }

// Against a poor reading of the context's fonts the whole pack's must fit
// at least fairly; a mark both read alike keeps the context's reading: a
// comma or a stop looks the same in every style, and another style's says
// nothing but would sway the line. A reading the context's fonts fit
// fairly is only in doubt: another character must fit closer, and a
// look-alike of it, which the glyph cannot tell from it, leaves the
// context's font to decide.
bool BetterThanContext(const CharRecord& full, const CharRecord& fromContext) {
  if (!(FirstFit(full) < kDistanceFair)) return false;
  const GlyphModel* a = FirstModel(full);
  const GlyphModel* b = FirstModel(fromContext);
  if (!a || !b) return true;
  if (ContextReadingIsFair(fromContext)) {
    if (a->code == b->code) return false;
    const int32_t group = LookAlikeGroup(a->code);
    if (group != 0 && group == LookAlikeGroup(b->code)) return false;
    return FirstFit(full) < FirstFit(fromContext);
  }
  if (a->code != b->code) return true;
  return a->isLetter || a->isDigit;
}

}  // namespace ocr
