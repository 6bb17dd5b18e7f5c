/*
 * Finds dictionary words by a depth-first walk over the records' readings, narrowing a range of
 * the sorted forms as it spells. Record tries the readings of one record, and Glyph spells one
 * reading glyph by glyph and then calls Record for the next record, so the two recurse in turn.
 * They share text_, partStart_ and the step count, and Glyph puts text_ and partStart_ back before
 * it returns, so that the next reading starts from the same prefix. The searches are binary, so
 * the forms must be in code unit order.
 */
#include "ocr/language/spelled_readings.h"

#include <algorithm>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

bool IsClosingMark(char16_t c) { return std::u16string(u".,!?\"':)").find(c) != std::u16string::npos; }

class Walk {
 public:
  Walk(const CharRecord* first, int32_t count, const LongWordForms& forms,
       const std::function<bool(const std::u16string&)>& spelled, int32_t mostSteps)
      : records_(first), count_(count), forms_(forms.forms), spelled_(spelled), stepsLeft_(mostSteps) {
    const auto& last = records_[count_ - 1].hypotheses;
    closingEnd_ = !last.empty() && last[0].glyphMatches.size() == 1 && last[0].glyphMatches[0].model &&
                  IsClosingMark(static_cast<char16_t>(last[0].glyphMatches[0].model->utf16));
  }

  std::vector<std::u16string> Run() {
    Record(0, {0, forms_.size()});
    return std::move(found_);
  }

 private:
  struct Range {
    size_t lo, hi;
  };

  // The forms of `range` (which share the part's first `depth` characters)
  // whose next character is c.
  Range Narrow(Range range, size_t depth, char16_t c) const {
    // A form that ends at this depth gets -1, below every character, which agrees with its place
    // ahead of the longer forms it begins. With the forms car, card, care and depth 3 the keys are
    // -1, d, e, so c = d narrows [0, 3) to [1, 2).
    const auto key = [depth](const std::u16string& form) { return form.size() > depth ? int32_t{form[depth]} : -1; };
    const auto begin = forms_.begin() + range.lo, end = forms_.begin() + range.hi;
    const auto lo = std::lower_bound(begin, end, c, [&](const std::u16string& f, char16_t v) { return key(f) < v; });
    const auto hi = std::upper_bound(lo, end, c, [&](char16_t v, const std::u16string& f) { return v < key(f); });
    return {static_cast<size_t>(lo - forms_.begin()), static_cast<size_t>(hi - forms_.begin())};
  }

  // The part being spelt is a whole form: the shortest form of its range.
  bool Whole(Range range) const { return range.lo < range.hi && forms_[range.lo].size() == text_.size() - partStart_; }

  void Finish(Range range) {
    if (!Whole(range)) return;
    if (partStart_ > 0) {
      const std::u16string second = text_.substr(partStart_);
      if ((text_[partStart_ - 1] == u'-' && second.size() < 2) || !spelled_(second)) return;
    } else if (!spelled_(text_)) {
      return;
    }
    if (std::find(found_.begin(), found_.end(), text_) == found_.end()) found_.push_back(text_);
  }

  void Record(int32_t k, Range range) {
    // Steps count calls of Record, not glyphs. Once they run out the recursion unwinds, and the
    // words found so far are still returned.
    if (--stepsLeft_ < 0) return;
    // When the last record may be left out, the text is tried without it here, and the walk still
    // goes on to its readings below.
    if (k == count_ || (k == count_ - 1 && closingEnd_)) Finish(range);
    if (k >= count_) return;
    for (const CharHypothesis& h : records_[k].hypotheses) {
      // An empty reading would pass over its record without spelling anything.
      if (h.glyphMatches.empty()) continue;
      Glyph(k, h, 0, range);
      if (stepsLeft_ < 0) return;
    }
  }

  // Glyph g of reading h of record k, in the forms of `range`.
  void Glyph(int32_t k, const CharHypothesis& h, size_t g, Range range) {
    if (g == h.glyphMatches.size()) {
      Record(k + 1, range);
      return;
    }
    const GlyphModel* model = h.glyphMatches[g].model;
    if (!model) return;
    const char16_t c = static_cast<char16_t>(model->utf16);
    const size_t mark = text_.size();
    const size_t depth = mark - partStart_;
    // A space or a hyphen after a whole first word starts the second; a
    // hyphen joins no word of one letter ("sample.c" is no "sample-c").
    if ((c == u' ' || (c == u'-' && depth >= 2)) && partStart_ == 0 && Whole(range) && spelled_(text_)) {
      text_.push_back(c);
      partStart_ = text_.size();
      Glyph(k, h, g + 1, {0, forms_.size()});
      // Back in the first word: the same mark is tried below as a character of a form that
      // contains it.
      partStart_ = 0;
      text_.resize(mark);
    }
    const Range next = Narrow(range, depth, FoldAsciiCase(c));
    if (next.lo == next.hi) return;
    text_.push_back(c);
    Glyph(k, h, g + 1, next);
    text_.resize(mark);
  }

  const CharRecord* records_;
  int32_t count_;
  const std::vector<std::u16string>& forms_;
  const std::function<bool(const std::u16string&)>& spelled_;
  int32_t stepsLeft_;
  bool closingEnd_ = false;
  std::u16string text_;
  size_t partStart_ = 0;  // where the second word begins, 0 in the first
  std::vector<std::u16string> found_;
};

}  // namespace

std::vector<std::u16string> WordsTheReadingsSpell(const CharRecord* first, const CharRecord* last,
                                                  const LongWordForms& forms,
                                                  const std::function<bool(const std::u16string&)>& spelled,
                                                  int32_t mostSteps) {
  // The constructor looks at the last record, so an empty run has to stop here.
  if (!first || last <= first || forms.forms.empty()) return {};
  return Walk(first, static_cast<int32_t>(last - first), forms, spelled, mostSteps).Run();
}

}  // namespace ocr
