#include "ocr/blocks/word_gaps.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "model_switcher.h"
#include "ocr/blocks/block_font.h"
#include "ocr/blocks/monospace.h"
#include "ocr/blocks/word_reevaluation.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"

namespace ocr {
namespace {

enum GapType : int32_t { kLetterGap = 0, kWordGap = 1, kDoubtfulGap = 2, kSmallGap = 3 };

struct Gap {
  int32_t element;  // the element after the gap
  int32_t type;
  double value;
  double second;  // the same, or measured with alternative readings
  // A letter gap only because the 'l'-shaped glyph before (1) and / or after
  // (2) it was measured as a '1'.
  int32_t asOnes = 0;
};

// The last five word gaps; their minimum is the typical word gap nearby.
class GapWindow {
 public:
  double Min() const { return min_; }
  void Add(double v) {
    const bool overwritesMin = full_ && values_[next_] <= min_;
    values_[next_] = v;
    next_ = (next_ + 1) % values_.size();
    if (next_ == 0) full_ = true;
    if (v <= min_) {
      min_ = v;
    } else if (overwritesMin) {
      min_ = *std::min_element(values_.begin(), values_.end());
    }
  }

 private:
  std::array<double, 5> values_{};
  size_t next_ = 0;
  bool full_ = false;
  double min_ = kUnbounded;
};

struct Position {
  int32_t line = 0;
  int32_t element = 0;
};

// Where an element's pen starts and stops, and the size its gaps are
// measured in.
struct Pen {
  double z = 0;  // size sample
  bool reliable = false;
  double b = 0;  // the size its gaps are normalised by
  double left = 0, right = 0, leftBearing = 0, rightBearing = 0;
  bool validBox = false;
  // '1' or 'l': the reading the first / last glyph may also have (its edge
  // and blank below), and whether its neighbours made it count.
  char firstCandidate = 0, lastCandidate = 0;
  char firstAlt = 0, lastAlt = 0;
  double altLeft = 0, altLeftBearing = 0, altRight = 0, altRightBearing = 0;
  // The reading's own blank and edge, before they were mixed with the
  // alternative's.
  double ownLeftBearing = 0, ownRight = 0, ownRightBearing = 0;
};

bool IsDashModel(const GlyphModel* m) { return m && (m->code == '-' || m->code == '_'); }

// The one glyph an element reads as, or null.
const GlyphModel* SoleGlyph(const CharRecord& e) {
  const CharHypothesis* h = e.kind == kCharRecognised ? ChosenHypothesis(e) : nullptr;
  return h && h->glyphMatches.size() == 1 ? h->glyphMatches.front().model : nullptr;
}

// A lone '.' (a full stop, or one dot of a leader). A leader's dot drawn
// soft, as when a scan is drawn smaller than its own pixels, may still read
// as ',' when the gaps are measured: the punctuation pass settles it later.
bool IsDot(const CharRecord& e) {
  const GlyphModel* m = SoleGlyph(e);
  return m && (m->code == '.' || m->code == ',');
}

bool IsOneOf(const GlyphModel* m, std::u16string_view codes) {
  return m && codes.find(static_cast<char16_t>(m->code)) != std::u16string_view::npos;
}

// Whether the gap before element `i` lies between a word and the mark that
// closes it, or between an opening mark and its word: such marks hug their
// word, and their own blanks, which the block's font does not measure, make
// the gap look wider than it is. So does the gap before an opening mark,
// which in code follows its name ("x[1]", "f(x)").
bool BesideHuggingMark(const std::vector<CharRecord>& elements, int32_t i) {
  int32_t before = i - 1;
  while (before >= 0 && elements[before].kind == kCharSpace) --before;
  if (before < 0) return false;
  return IsOneOf(SoleGlyph(elements[i]), u".,;:)]}!?([{") || IsOneOf(SoleGlyph(elements[before]), u"([{");
}

// Of the space factor: a word and the mark closing it part only this far
// apart. A typewriter face's closing mark keeps wide blanks ("x[1],", "a,b")
// that the block font does not measure, and a word gap before a closing
// mark hardly ever occurs in text.
constexpr double kGapBeforeClosingMark = 0.8;

// Whether element `i` closes the word before it. Not a dot, which may start
// a leader or an ellipsis a word gap away, nor a colon, set apart in some
// texts and in code ("x : int").
bool ClosesWord(const std::vector<CharRecord>& elements, int32_t i) {
  return IsOneOf(SoleGlyph(elements[i]), u",;)]}!?");
}

class WordGaps {
 public:
  WordGaps(PageRegion& region, const WordSearch& search) : region_(region), search_(search) {
    const ODocument* document = region.page ? region.page->document : nullptr;
    models_ = document ? GlyphModelsOf(*document) : nullptr;
    classMap_ = document ? &document->classMap : nullptr;
    sf_ = region.spaceWidthFactor;
    serif_ = region.fontModel && region.fontModel->IsSerif();
  }

  void Run() {
    auto& lines = region_.lines;
    for (int32_t li = 0; li < static_cast<int32_t>(lines.size()); ++li) {
      if (lines[li].characters.empty()) continue;
      if (li > 0 && !ContinuesWord(lines[li - 1])) wordStart_ = {li, 0};
      s_ = li < static_cast<int32_t>(region_.lineGlyphScales.size()) && region_.lineGlyphScales[li] > 0
               ? region_.lineGlyphScales[li]
               : (region_.glyphScale > 0 ? region_.glyphScale : 1.0);
      MeasureLine(li);
    }
    region_.trackingRatio = measuredElements_ > 0 ? trackingSum_ / measuredElements_ : 0.0;
    region_.tracking = region_.trackingRatio * region_.glyphScale * region_.fontSize;
  }

 private:
  // The slot of `model`'s class in the block font with `bold` and the
  // model's italic; a borrowed slot is looked up in its lender.
  const GlyphModel* Slot(const GlyphModel& model, int32_t glyphClass, bool bold) const {
    if (!region_.fontModel || glyphClass < 0 || glyphClass >= kGlyphClasses) return nullptr;
    const int32_t style = StyleOf(bold, model.italic != 0);
    const GlyphModel* slot = &region_.fontModel->Slot(style, glyphClass);
    if (slot->present == kSlotBorrowed) {
      const FontModel* lender = models_ ? models_->Font(slot->lenderFont) : nullptr;
      slot = lender ? &lender->Slot(style, glyphClass) : nullptr;
    }
    return slot && slot->present != kSlotAbsent ? slot : nullptr;
  }
  const GlyphModel* SlotOf(const GlyphModel& model) const { return Slot(model, model.glyphClass, model.bold != 0); }
  // The companion slot: the same one for a tall glyph, else the other weight.
  const GlyphModel* Companion(const GlyphMatch& g, const GlyphModel& slot) const {
    if (g.modelExtent > 0 && g.auxFigure / g.modelExtent > 3.5) return &slot;
    return Slot(slot, slot.glyphClass, slot.bold == 0);
  }

  static bool Measurable(const GlyphModel& x) {
    return x.extentFigure > 0 && x.auxFigure > 0 && x.modelWidth > 0 && x.modelHeight > 0;
  }

  double LeftEdge(const GlyphMatch& g, const GlyphModel& S, const GlyphModel& T, double boxLeft) const {
    const double e = g.modelExtent, f = g.auxFigure, a = g.anchorX;
    const double pxS = e / S.extentFigure, pyS = f * s_ / S.auxFigure;
    const double pxT = e / T.extentFigure, pyT = f * s_ / T.auxFigure;
    return ((a - pxS * S.referenceX) * e + boxLeft * (e + f) + (a - pyS * S.referenceX) * f +
            (a - pxT * T.referenceX) * e + (a - pyT * T.referenceX) * f) /
           (3 * (e + f));
  }
  double RightEdge(const GlyphMatch& g, const GlyphModel& S, const GlyphModel& T, bool last) const {
    const double e = g.modelExtent, f = g.auxFigure, a = g.anchorX;
    const double pxS = e / S.extentFigure, pyS = f * s_ / S.auxFigure;
    const double pxT = e / T.extentFigure, pyT = f * s_ / T.auxFigure;
    const double rS = S.inkWidth - S.referenceX, rT = T.inkWidth - T.referenceX;
    const double k = last && S.code == 'i' ? 1.1 : 1.0;
    return ((a + pxS * rS) * e + g.box.right * (e + f) + (a + k * pyS * rS) * f + (a + pxT * rT) * e +
            (a + k * pyT * rT) * f) /
           (3 * (e + f));
  }
  static double LeftBlank(const GlyphModel& x) { return x.modelLeftBearing; }
  static double RightBlank(const GlyphModel& x) {
    return static_cast<double>(x.modelAdvance) - x.modelLeftBearing - static_cast<double>(x.modelWidth);
  }
  double Bearing(double h, double w, const GlyphModel& S, const GlyphModel& T,
                 double (*blank)(const GlyphModel&)) const {
    return (blank(S) * s_ * h / S.modelHeight + blank(S) * w / S.modelWidth + blank(T) * w / T.modelWidth +
            blank(T) * s_ * h / T.modelHeight) /
           4;
  }

  // The first glyph of a neighbour's reading, or null when it has none.
  static const GlyphModel* NeighbourGlyph(const CharRecord& e) {
    if (e.kind == kCharSpace && e.flagA && e.chosen > 0) return nullptr;
    const CharHypothesis* h = ChosenHypothesis(e);
    return h && !h->glyphMatches.empty() ? h->glyphMatches.front().model : nullptr;
  }
  static void Count(const GlyphModel* m, int32_t& digits, int32_t& letters) {
    if (!m) return;
    if (m->isDigit && m->code != '1')
      ++digits;
    else if (m->isLetter && m->code != 'l')
      ++letters;
  }
  // The alternative '1' or 'l' of a glyph among digits or letters.
  char Alternative(const GlyphModel& m, int32_t digits, int32_t letters) const {
    if ((m.code == 'l' || m.code == 'I') && digits >= letters) return '1';
    if (m.code == '1' && letters >= digits) return 'l';
    return 0;
  }
  const GlyphModel* AlternativeSlot(const GlyphModel& m, char alt) const {
    if (!classMap_ || static_cast<size_t>(alt) >= classMap_->size()) return nullptr;
    const GlyphModel* slot = Slot(m, (*classMap_)[alt], m.bold != 0);
    return slot && Measurable(*slot) ? slot : nullptr;
  }

  Pen Measure(const std::vector<CharRecord>& elements, int32_t i, const CharHypothesis& h) {
    Pen pen;
    const auto& ms = h.glyphMatches;
    const GlyphMatch& g1 = ms.front();
    double dimension = 0;
    bool dash = false, allShape = true;
    if (ms.size() == 1) {
      const GlyphModel* slot = g1.model ? SlotOf(*g1.model) : nullptr;
      dash = IsDashModel(g1.model);
      dimension = dash ? h.box.right - h.box.left : h.box.bottom - h.box.top;
      if (slot && dash)
        pen.z = (h.box.right - h.box.left) * slot->widthSizeFactor / s_;
      else if (slot && !(g1.model && g1.model->isQuoteMark))
        pen.z = (h.box.bottom - h.box.top) * slot->sizeFactor;
      allShape = !g1.model || g1.model->shapeFlag;
    } else {
      double best = -1;
      for (const GlyphMatch& g : ms) {
        const bool d = IsDashModel(g.model);
        const double v = d ? g.box.right - g.box.left : g.box.bottom - g.box.top;
        dimension = std::max(dimension, v);
        if (g.model && !g.model->shapeFlag) allShape = false;
        if (!g.model || g.model->shapeFlag || g.model->isQuoteMark || v <= best) continue;
        const GlyphModel* slot = SlotOf(*g.model);
        if (!slot) continue;
        best = v;
        dash = d;
        pen.z = d ? v * slot->widthSizeFactor / s_ : v * slot->sizeFactor;
      }
    }
    const CharRecord& e = elements[i];
    pen.reliable = h.shapeFit < kFairMatchDistance && dimension > 6 && !allShape && e.kind == kCharRecognised &&
                   pen.z != 0 && !dash;
    if (pen.reliable) {
      pen.b = prevReliable_ ? std::max(pen.z, prevZ_) : pen.z;
    } else if (prevReliable_) {
      pen.b = prevZ_;
    } else if (lineReliableZ_ > 0) {
      pen.b = lineReliableZ_;
    } else {
      pen.b = std::max({pen.z, region_.fontSize, prevZ_ > 0 ? prevZ_ : 0.0});
    }
    pen.leftBearing = pen.rightBearing = 0.15 * sf_ * pen.b * s_;
    pen.left = h.box.left;
    pen.right = h.box.right;
    pen.validBox = h.box.right >= h.box.left && h.box.bottom >= h.box.top;
    if (pen.reliable) PenEdges(h, pen);
    return pen;
  }

  void PenEdges(const CharHypothesis& h, Pen& pen) {
    const auto& ms = h.glyphMatches;
    const GlyphMatch& g1 = ms.front();
    const GlyphMatch& g2 = ms.back();
    if (!g1.model || !g2.model || g1.modelExtent + g1.auxFigure <= 0 || g2.modelExtent + g2.auxFigure <= 0) return;
    const GlyphModel* s1 = SlotOf(*g1.model);
    const GlyphModel* s2 = SlotOf(*g2.model);
    const GlyphModel* t1 = s1 ? Companion(g1, *s1) : nullptr;
    const GlyphModel* t2 = s2 ? Companion(g2, *s2) : nullptr;
    if (!s1 || !s2 || !t1 || !t2 || !Measurable(*s1) || !Measurable(*s2) || !Measurable(*t1) || !Measurable(*t2))
      return;
    const bool one = ms.size() == 1;
    auto sides = [&](const GlyphMatch& g, const GlyphModel& S, const GlyphModel& T, double boxLeft, bool last,
                     double& left, double& right) {
      left = LeftEdge(g, S, T, boxLeft);
      right = RightEdge(g, S, T, last);
    };
    double l1, r1, l2, r2;
    sides(g1, *s1, *t1, h.box.left, one, l1, r1);
    sides(g2, *s2, *t2, g2.box.left, true, l2, r2);
    pen.left = l1;
    pen.right = r2;
    const double h1 = g1.box.bottom - g1.box.top, h2 = g2.box.bottom - g2.box.top;
    pen.leftBearing = Bearing(h1, r1 - l1, *s1, *t1, LeftBlank);
    pen.rightBearing = Bearing(h2, r2 - l2, *s2, *t2, RightBlank);
    if (!serif_) return;

    // '1' and 'l' (and 'I') look alike in a serif face; their pens differ.
    // Whether the other reading counts depends on the glyph's neighbours in
    // its word, which are known only once the line's pens are.
    const char firstAlt = Alternative(*g1.model, 0, 0);
    const GlyphModel* a = firstAlt ? AlternativeSlot(*g1.model, firstAlt) : nullptr;
    const GlyphModel* at = a ? Companion(g1, *a) : nullptr;
    if (a && at && Measurable(*at)) {
      double al, ar;
      sides(g1, *a, *at, h.box.left, one, al, ar);
      pen.firstCandidate = firstAlt;
      pen.altLeft = al;
      pen.altLeftBearing = Bearing(h1, ar - al, *a, *at, LeftBlank);
    }
    const char lastAlt = g2.model->code == 'l' || g2.model->code == '1' ? Alternative(*g2.model, 0, 0) : 0;
    const GlyphModel* b = lastAlt ? AlternativeSlot(*g2.model, lastAlt) : nullptr;
    const GlyphModel* bt = b ? Companion(g2, *b) : nullptr;
    if (b && bt && Measurable(*bt)) {
      double al, ar;
      sides(g2, *b, *bt, g2.box.left, true, al, ar);
      pen.lastCandidate = lastAlt;
      pen.altRight = ar;
      pen.altRightBearing = Bearing(h2, ar - al, *b, *bt, RightBlank);
    }
  }

  // Whether the gap between two neighbouring pens is a word gap however
  // their '1'/'l' glyphs read: measured with the wider blank of each side.
  bool Apart(const Pen& prev, const Pen& cur) const {
    const double scale = s_ * cur.b;
    if (scale == 0 || !prev.validBox) return false;
    double right = prev.right + prev.rightBearing;
    if (prev.lastCandidate) right = std::max(right, prev.altRight + prev.altRightBearing);
    double left = cur.left - cur.leftBearing;
    if (cur.firstCandidate) left = std::min(left, cur.altLeft - cur.altLeftBearing);
    return (left - right) / scale - t_ > 0.501 * sf_;
  }

  // Applies the alternatives of the element at `i` (its pen `pen`) whose
  // neighbours call for them: a glyph among digits may be a '1', among
  // letters an 'l'. A neighbour across a clear word gap belongs to another
  // word and says nothing about this one ("and 11" is a number).
  void ApplyAlternatives(const std::vector<CharRecord>& elements, int32_t i, bool apartBefore, bool apartAfter,
                         Pen& pen) const {
    if (!pen.firstCandidate && !pen.lastCandidate) return;
    const CharHypothesis& h = *ChosenHypothesis(elements[i]);
    const auto& ms = h.glyphMatches;
    const bool one = ms.size() == 1;
    const int32_t n = static_cast<int32_t>(elements.size());
    const bool lastOfLine = i + 1 == n;
    auto before = [&]() { return apartBefore ? nullptr : NeighbourGlyph(elements[i - 1]); };
    auto after = [&]() { return apartAfter ? nullptr : NeighbourGlyph(elements[i + 1]); };
    if (pen.firstCandidate) {
      int32_t digits = 0, letters = 0;
      if (i > 1) Count(before(), digits, letters);
      if (!lastOfLine || !one) Count(one ? after() : ms[1].model, digits, letters);
      if (Alternative(*ms.front().model, digits, letters)) {
        pen.firstAlt = pen.firstCandidate;
        pen.ownLeftBearing = pen.leftBearing;
        pen.leftBearing = 0.5 * pen.leftBearing + 0.5 * pen.altLeftBearing;
      }
    }
    if (pen.lastCandidate) {
      int32_t digits = 0, letters = 0;
      if (!lastOfLine) Count(after(), digits, letters);
      if (i > 0 || !one) Count(one ? before() : ms[ms.size() - 2].model, digits, letters);
      if (Alternative(*ms.back().model, digits, letters)) {
        pen.lastAlt = pen.lastCandidate;
        pen.ownRight = pen.right;
        pen.ownRightBearing = pen.rightBearing;
        pen.rightBearing = 0.5 * pen.rightBearing + 0.5 * pen.altRightBearing;
        pen.right = 0.5 * pen.right + 0.5 * pen.altRight;
      }
    }
  }

  bool IsWordGap(double f, double w5) const { return f > 0.501 * sf_ || (f > 0.5 * w5 && f > 0.3 * sf_); }

  // The normalised gap between the previous pen and this one. With `as`
  // ('1' or 'l'), a glyph beside the gap that may be either is measured as
  // that one alone: with its own reading's edge and blank when it reads so,
  // else with its alternative's. False when the size is 0.
  bool Normalised(const Pen& prev, const Pen& cur, char as, double& f) const {
    const double scale = s_ * cur.b;
    if (scale == 0) return false;
    double left = cur.left, leftBearing = cur.leftBearing;
    if (as && cur.firstAlt == as) {
      left = cur.altLeft;
      leftBearing = cur.altLeftBearing;
    } else if (as && cur.firstAlt) {
      leftBearing = cur.ownLeftBearing;
    }
    double right = prev.right, rightBearing = prev.rightBearing;
    if (as && prev.lastAlt == as) {
      right = prev.altRight;
      rightBearing = prev.altRightBearing;
    } else if (as && prev.lastAlt) {
      right = prev.ownRight;
      rightBearing = prev.ownRightBearing;
    }
    f = (left - right - rightBearing - leftBearing) / scale - t_;
    return true;
  }

  bool Reads(int32_t li, int32_t end) {
    std::vector<CharRecord> run;
    if (wordStart_.line == li) {
      const auto& e = region_.lines[li].characters;
      run.assign(e.begin() + std::min<int32_t>(wordStart_.element, end), e.begin() + end);
    } else {
      CopyElementRange(region_, wordStart_.line, wordStart_.element, li, end, run);
    }
    return !run.empty() && search_ && search_(run.data(), run.data() + run.size(), false);
  }

  // The gap before element i (which moves on by one when a space goes in).
  void TestGap(int32_t li, int32_t& i, const Pen& prev, const Pen& cur, bool firstPass) {
    auto& elements = region_.lines[li].characters;
    double f;
    if (!Normalised(prev, cur, 0, f)) return;
    // A glyph that may be a '1' beside the gap has it measured both ways
    // below, which also keeps "1,1" from parting by reading.
    const bool ones = prev.lastAlt || cur.firstAlt;
    const double hugging = ClosesWord(elements, i) && !ones ? kGapBeforeClosingMark : 0.501;
    if (BesideHuggingMark(elements, i) && !(f > hugging * sf_)) return;
    // A serif '1' keeps wider blanks than an 'l', and a glyph that may be
    // either is measured with the mean of the two. So a word gap may vanish
    // when the glyphs beside it are measured as the '1' (in "11" neither '1'
    // sees another digit, so both are also measured as an 'l'), and a letter
    // gap may open when they are measured as the 'l'.
    if (IsWordGap(f, window_.Min())) {
      if (prev.lastAlt || cur.firstAlt) {
        double f2;
        if (Normalised(prev, cur, '1', f2) && !IsWordGap(f2, window_.Min())) {
          gaps_.push_back({i, kLetterGap, f2, f2, OnesBeside(prev, cur)});
          return;
        }
      }
      if (i == 0 || elements[i - 1].kind != kCharSpace) {
        elements.insert(elements.begin() + i, CharRecord(kCharSpace));
        ++i;
      }
      gaps_.push_back({i, kWordGap, f, f});
      wordStart_ = {li, i};
      window_.Add(f);
      if (firstPass && f < smin_ && 0.9 * cur.b < cur.z) smin_ = f;
      return;
    }
    if (prev.lastAlt == 'l' || cur.firstAlt == 'l') {
      double f2 = f;
      Normalised(prev, cur, 'l', f2);
      if (IsWordGap(f2, window_.Min())) {
        if (Reads(li, i)) {
          gaps_.push_back({i, kLetterGap, f2, f2});
          if (firstPass && f2 < smin_ && 0.9 * cur.b < cur.z) smin_ = f2;
        } else if (firstPass) {
          Sample(f);
        }
      } else if (f > 0.3 * sf_ || f2 > 0.3 * sf_) {
        gaps_.push_back({i, kDoubtfulGap, f, f2});
      } else if (firstPass) {
        Sample(f);
      }
      return;
    }
    // A small gap beside a glyph that may be a '1' is also measured as the
    // '1': half the nearby word gap is no word gap when the '1' explains it.
    double f1;
    if (f > 0.3 * sf_ && (prev.lastAlt == '1' || cur.firstAlt == '1') && Normalised(prev, cur, '1', f1) &&
        f1 <= 0.3 * sf_) {
      gaps_.push_back({i, kLetterGap, f1, f1, OnesBeside(prev, cur)});
      return;
    }
    if (f > 0.3 * sf_)
      gaps_.push_back({i, kSmallGap, f, f});
    else if (firstPass)
      Sample(f);
  }

  void Sample(double f) {
    ++samples_;
    sampleSum_ += f;
  }

  void Pass(int32_t li, bool firstPass) {
    auto& elements = region_.lines[li].characters;
    gaps_.clear();
    prevReliable_ = false;
    prevZ_ = 0;
    lineReliableZ_ = 0;
    std::vector<int32_t> at;  // the measured elements, before any space goes in
    std::vector<Pen> pens;
    for (int32_t i = static_cast<int32_t>(FirstMeasuredElement(region_, li)); i < static_cast<int32_t>(elements.size());
         ++i) {
      const CharRecord& e = elements[i];
      if (e.kind == kCharSpace || e.kind == kCharLineBreak) continue;
      const CharHypothesis* h = ChosenHypothesis(e);
      if (!h || h->glyphMatches.empty()) continue;
      pens.push_back(Measure(elements, i, *h));
      at.push_back(i);
      prevReliable_ = pens.back().reliable;
      prevZ_ = pens.back().z;
      if (pens.back().reliable) lineReliableZ_ = pens.back().z;
    }
    const size_t count = pens.size();
    std::vector<char> apart(count, 0);  // apart[k]: a clear word gap before pen k
    for (size_t k = 1; k < count; ++k) apart[k] = at[k] == at[k - 1] + 1 && Apart(pens[k - 1], pens[k]);
    for (size_t k = 0; k < count; ++k)
      ApplyAlternatives(elements, at[k], apart[k] != 0, k + 1 < count && apart[k + 1], pens[k]);
    int32_t inserted = 0;
    for (size_t k = 1; k < count; ++k) {
      if (!pens[k - 1].validBox) continue;
      int32_t i = at[k] + inserted;
      TestGap(li, i, pens[k - 1], pens[k], firstPass);
      inserted = i - at[k];
    }
  }

  void RemovePlainSpaces(int32_t li) {
    auto& e = region_.lines[li].characters;
    e.erase(std::remove_if(e.begin(), e.end(), [](const CharRecord& r) { return r.kind == kCharSpace && !r.flagA; }),
            e.end());
  }

  void MeasureLine(int32_t li) {
    const GapWindow savedWindow = window_;
    const Position savedStart = wordStart_;
    t_ = 0;
    samples_ = 0;
    sampleSum_ = 0;
    smin_ = kUnbounded;
    Pass(li, true);
    const int32_t n = static_cast<int32_t>(region_.lines[li].characters.size());
    measuredElements_ += n;
    bool again = false;
    if (n > 0 && static_cast<double>(samples_) / n > 0.2) {
      t_ = sampleSum_ / samples_;
      again = t_ >= 0.05;
    } else {
      // A line spaced out letter by letter: its smallest gaps are letter
      // gaps that show the line's letter spacing.
      // The gaps between a leader's dots are no letter spacing: a contents
      // line is mostly dots, and taken as tracking they would join them.
      const auto& elements = region_.lines[li].characters;
      std::vector<double> values;
      for (const Gap& g : gaps_) {
        int32_t before = g.element - 1;
        while (before >= 0 && elements[before].kind == kCharSpace) --before;
        if (before >= 0 && g.element < static_cast<int32_t>(elements.size()) && IsDot(elements[before]) &&
            IsDot(elements[g.element]))
          continue;
        values.push_back(g.value);
      }
      std::sort(values.begin(), values.end());
      const int32_t count = static_cast<int32_t>(values.size());
      const int32_t d = std::min(count, static_cast<int32_t>((count + samples_) * 0.36 - samples_ + 0.5));
      int32_t joined = 0;
      for (double v : values) {
        if (joined >= d) break;
        if (v < 1.1 && v >= smin_) {
          Sample(v);
          ++joined;
        }
      }
      if (samples_ > 0) {
        t_ = sampleSum_ / samples_;
        again = t_ >= 0.05;
      } else if (s_ * smin_ < 1.1) {
        t_ = smin_;
        again = true;
      }
      if (again) trackingSum_ += t_ * n;
    }
    if (again) {
      window_ = savedWindow;
      wordStart_ = savedStart;
      RemovePlainSpaces(li);
      Pass(li, false);
    }
    Revisit(li);
    ReadAsOnes(li);
    SplitByReading(li);
  }

  // Glyphs joined into a word only as '1's are '1's: read as the 'l' or 'I'
  // they look like, "11" would go on as "ll" (a word of the dictionary, so
  // the split by reading would part "111") and end as the numeral "II".
  void ReadAsOnes(int32_t li) {
    auto& elements = region_.lines[li].characters;
    for (const Gap& g : gaps_) {
      if (g.type != kLetterGap || g.asOnes == 0 || g.element < 1) continue;
      if (g.asOnes & 1) ReadAsOne(elements[g.element - 1], false);
      if (g.asOnes & 2) ReadAsOne(elements[g.element], true);
    }
  }
  void ReadAsOne(CharRecord& record, bool first) const {
    auto* h = const_cast<CharHypothesis*>(ChosenHypothesis(record));
    if (record.kind == kCharSpace || !h || h->glyphMatches.empty()) return;
    GlyphMatch& g = first ? h->glyphMatches.front() : h->glyphMatches.back();
    if (g.model && (g.model->code == 'l' || g.model->code == 'I')) switcher_.To(g, '1');
  }

  void InsertSpaceAt(int32_t li, size_t gapIndex) {
    auto& elements = region_.lines[li].characters;
    const int32_t at = gaps_[gapIndex].element;
    if (at > 0 && elements[at - 1].kind == kCharSpace) return;
    elements.insert(elements.begin() + at, CharRecord(kCharSpace));
    for (size_t k = gapIndex; k < gaps_.size(); ++k) ++gaps_[k].element;
  }

  // Doubtful and small gaps judged, from the line's end, against the typical
  // word gap of their neighbourhood.
  void Revisit(int32_t li) {
    GapWindow window;
    for (size_t k = gaps_.size(); k-- > 0;) {
      Gap& g = gaps_[k];
      const double half = 0.5 * window.Min();
      if (g.type == kWordGap) {
        window.Add(g.value);
      } else if (g.type == kSmallGap) {
        if (g.value <= half) {
          gaps_.erase(gaps_.begin() + k);
          continue;
        }
        g.type = kWordGap;
        InsertSpaceAt(li, k);
        window.Add(g.value);
      } else if (g.type == kDoubtfulGap) {
        const double x = g.value, y = g.second;
        if (x > half && y > half && x > 0.3 * sf_ && y > 0.3 * sf_) {
          g.type = kWordGap;
          InsertSpaceAt(li, k);
          window.Add(std::max(x, y));
        } else if ((x > half) != (y > half)) {
          g.type = kLetterGap;
        } else {
          gaps_.erase(gaps_.begin() + k);
        }
      }
    }
  }

  bool RunReads(int32_t li, int32_t first, int32_t last) {
    if (!search_ || first > last) return false;
    std::vector<CharRecord> run(region_.lines[li].characters.begin() + first,
                                region_.lines[li].characters.begin() + last + 1);
    return search_(run.data(), run.data() + run.size(), false);
  }

  static bool JoinsOnes(const Gap& g) { return g.type == kLetterGap && g.asOnes != 0; }
  // Gap::asOnes of a letter gap measured with the glyphs beside it as '1's.
  static int32_t OnesBeside(const Pen& prev, const Pen& cur) {
    return (prev.lastAlt == '1' ? 1 : 0) | (cur.firstAlt == '1' ? 2 : 0);
  }

  // Words the gaps ran together, split where a shorter run reads as a word.
  void SplitByReading(int32_t li) {
    auto& elements = region_.lines[li].characters;
    const int32_t count = static_cast<int32_t>(gaps_.size());
    for (int32_t v = count - 1; v >= 0;) {
      const bool lastGap = v == count - 1;
      if (gaps_[v].type == kWordGap && (lastGap || gaps_[v + 1].type == kWordGap)) {
        --v;
        continue;
      }
      // The reading is no reason to part glyphs that are '1's by their pens.
      if (!lastGap && JoinsOnes(gaps_[v + 1])) {
        --v;
        continue;
      }
      int32_t u = static_cast<int32_t>(elements.size()) - 1;
      if (!lastGap) {
        u = gaps_[v + 1].element - 1;
        if (gaps_[v + 1].type == kWordGap && u >= 0 && elements[u].kind == kCharSpace) --u;
      }
      int32_t i = v;
      while (i >= 0 && gaps_[i].type != kWordGap) --i;
      int32_t found = -2;
      for (int32_t g = i; g <= v; ++g) {
        if (g >= 0 && JoinsOnes(gaps_[g])) continue;
        if (RunReads(li, g < 0 ? 0 : gaps_[g].element, u)) {
          found = g;
          break;
        }
      }
      if (found == -2) {
        --v;
        continue;
      }
      if (!lastGap && gaps_[v + 1].type == kLetterGap) {
        elements.insert(elements.begin() + u + 1, CharRecord(kCharSpace));
        for (int32_t k = v + 1; k < count; ++k) ++gaps_[k].element;
      }
      if (found >= 0 && gaps_[found].type == kLetterGap) {
        gaps_[found].type = kWordGap;
        InsertSpaceAt(li, static_cast<size_t>(found));
      }
      v = found - 1;
    }
  }

  static bool ContinuesWord(const TextLine& line) {
    if (line.characters.empty() || line.characters.back().kind == kCharSpace) return false;
    const CharHypothesis* h = ChosenHypothesis(line.characters.back());
    return h && !h->glyphMatches.empty() && h->glyphMatches.front().model && h->glyphMatches.front().model->code == '-';
  }

  PageRegion& region_;
  const WordSearch& search_;
  const ModelSwitcher switcher_{region_};
  const GlyphModels* models_ = nullptr;
  const std::vector<uint16_t>* classMap_ = nullptr;
  double sf_ = 0;
  bool serif_ = false;
  double s_ = 1.0;  // the line's glyph scale
  double t_ = 0;    // the line's tracking
  GapWindow window_;
  Position wordStart_;
  std::vector<Gap> gaps_;
  int32_t samples_ = 0;
  double sampleSum_ = 0;
  double smin_ = kUnbounded;
  bool prevReliable_ = false;
  double prevZ_ = 0;
  double lineReliableZ_ = 0;
  double trackingSum_ = 0;
  int32_t measuredElements_ = 0;
};

}  // namespace

int32_t SegmentWords(PageRegion& region, const WordSearch& search) {
  if (region.fontClass == kFontUndecided) {
    double confidence = 0;
    DetectBlockFontClass(region, region.fontClass, confidence);
  }
  if (region.glyphScale <= 0) ComputeBlockGlyphScale(region);
  if (!region.fontModel) SelectBlockFontModel(region);
  WordGaps(region, search).Run();
  JoinFixedPitchRuns(region);
  return 0;
}

}  // namespace ocr
