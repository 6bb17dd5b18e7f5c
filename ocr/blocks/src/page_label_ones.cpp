#include "ocr/blocks/page_label_ones.h"

#include <vector>

#include "model_switcher.h"
#include "ocr/blocks/list_markers.h"
#include "ocr/blocks/numeral_one.h"
#include "ocr/blocks/word_corrections.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_context.h"  // ChosenHypothesis

namespace ocr {
namespace {

constexpr int32_t kArabicNumbering = 2;
constexpr int32_t kRomanNumbering = 3;

struct NumberedLine {
  PageRegion* region;
  size_t line;
  TextLine& text() const { return region->lines[line]; }
  const ListNumbering& numbering() const { return text().numbering; }
};

// The I's (or l's) of a leading label "I." or "II." when each also reads as
// '1'; empty when the line opens otherwise.
std::vector<GlyphMatch*> DoubtfulOnes(TextLine& line) {
  std::vector<GlyphMatch*> ones;
  bool period = false;
  for (CharRecord& record : line.characters) {
    if (record.kind != kCharRecognised) break;
    auto* h = const_cast<CharHypothesis*>(ChosenHypothesis(record));
    if (period || !h || h->glyphMatches.size() != 1 || !h->glyphMatches[0].model) return {};
    GlyphMatch& g = h->glyphMatches[0];
    const int32_t c = g.model->code;
    if (c == '.') {
      period = true;
    } else if ((c == 'I' || c == 'l') && ReadsAsOne(record)) {
      ones.push_back(&g);
    } else {
      return {};
    }
  }
  if (!period || ones.size() > 2) return {};
  return ones;
}

// Whether `after` goes on from `before` as a list does: the next item, a
// first sub-item, or the next item after sub-items.
bool Follows(const ListNumbering& before, const ListNumbering& after) {
  return ListNumbering::IsNextSibling(before, after) || ListNumbering::IsFirstChild(before, after) ||
         ListNumbering::IsNextAfterChild(before, after);
}

}  // namespace

int32_t ResolvePageLabelOnes(OPage& page) {
  std::vector<NumberedLine> numbered;
  for (PageRegion* region : page.regions) {
    if (!region || region->kind != kRegionText) continue;
    for (size_t i = 0; i < region->lines.size(); ++i)
      if (region->lines[i].numbering.kind >= kArabicNumbering) numbered.push_back({region, i});
  }
  std::vector<std::vector<GlyphMatch*>> doubtful(numbered.size());
  bool romanOnPage = false;
  for (size_t p = 0; p < numbered.size(); ++p) {
    doubtful[p] = DoubtfulOnes(numbered[p].text());
    // "III." or "IV.": the page numbers its items in roman numerals.
    romanOnPage = romanOnPage || (doubtful[p].empty() && numbered[p].numbering().kind == kRomanNumbering);
  }
  if (romanOnPage) return 0;

  std::vector<PageRegion*> changed;
  for (size_t p = 0; p < numbered.size(); ++p) {
    if (doubtful[p].empty()) continue;
    const ListNumbering& own = numbered[p].numbering();
    ListNumbering digits;
    digits.kind = kArabicNumbering;
    digits.numbers.assign(1, doubtful[p].size() == 1 ? 1 : 11);
    digits.delimiter = own.delimiter;
    // The number needs a neighbour on the page ("0." or "2." for "1."), and
    // no item of the page may already bear it; the label's own reading must
    // continue no other item ("H." "I." "J.").
    bool neighbour = false, taken = false, ownList = false;
    for (size_t q = 0; q < numbered.size(); ++q) {
      if (q == p) continue;
      const ListNumbering& n = numbered[q].numbering();
      if (n.kind == kArabicNumbering) {
        neighbour = neighbour || Follows(n, digits) || Follows(digits, n);
        taken = taken || (n.numbers == digits.numbers && n.delimiter == digits.delimiter);
      }
      ownList = ownList || (doubtful[q].empty() && (Follows(n, own) || Follows(own, n)));
    }
    if (!neighbour || taken || ownList) continue;

    PageRegion& region = *numbered[p].region;
    const ModelSwitcher to(region);
    for (GlyphMatch* one : doubtful[p]) to.To(*one, '1');
    TextLine& line = numbered[p].text();
    line.numberingValue = DetectListMarker(region, line.numbering, static_cast<int32_t>(numbered[p].line));
    if (changed.empty() || changed.back() != &region) changed.push_back(&region);
  }
  // The codes follow the new readings through the one mapping that writes them.
  for (PageRegion* region : changed) AssignElementCodes(*region);
  return 0;
}

}  // namespace ocr
