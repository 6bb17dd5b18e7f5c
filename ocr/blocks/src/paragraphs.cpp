/*
 * Groups a text region's lines into paragraphs by left edge, numbering, baseline gaps and line
 * breaks, then measures the line spacing of each group. A builder walks the lines in order and
 * keeps the open paragraph's edges as running state. A line that starts a new paragraph first
 * closes the open one, which appends its record and inserts blank lines for wide gaps. A line's
 * paragraphIndex is the position of its record in the region's list, so the measuring pass needs
 * the building pass to have run before it.
 */
#include "ocr/blocks/paragraphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "ocr/blocks/baselines.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

bool HasBaseline(double baseline) { return baseline >= 0; }

bool EndsWithBreak(const TextLine& line) {
  return !line.characters.empty() && line.characters.back().kind == kCharLineBreak;
}

void EnsureBreak(TextLine& line) {
  if (!EndsWithBreak(line)) line.characters.emplace_back(kCharLineBreak);
}

// Right edge of the line's last glyph.
double LastInkRight(const TextLine& line) {
  // The line must hold at least one record; Line() returns early for empty ones.
  const CharRecord& last = line.characters.back();
  const CharHypothesis* h = ChosenHypothesis(last);
  if (last.kind == kCharSpace || last.kind == kCharLineBreak || !h || !ORectD::IsValid(h->box)) return last.box.right;
  return h->box.right;
}

// Keeps a per-line array in step with the lines when a blank is inserted: the blank copies the
// entry of the line it precedes. An array too short to reach that line stays as it is.
template <typename T>
void DuplicateEntry(std::vector<T>& values, size_t at) {
  if (at < values.size()) values.insert(values.begin() + at, values[at]);
}

class ParagraphBuilder {
 public:
  explicit ParagraphBuilder(PageRegion& region)
      : r_(region),
        tol_(0.4 * region.fontSize),
        left0_(region.thirdBox.left),
        right_(region.thirdBox.right),
        leftish_(region.alignment == kAlignLeft || region.alignment == kAlignJustified) {
    // The smallest left edge among lines outside the initial's span, which the initial pushes to
    // the right. It stays the region's left when fewer than two lines exist or none qualifies.
    minLeft_ = left0_;
    if (r_.lines.size() >= 2) {
      double smallest = kNone;
      for (size_t i = 0; i < r_.lines.size(); ++i) {
        const TextLine& line = r_.lines[i];
        if (InSpan(i) || !ORectD::IsValid(line.box)) continue;
        if (smallest == kNone || line.box.left < smallest) smallest = line.box.left;
      }
      if (smallest != kNone) minLeft_ = smallest;
    }
  }

  void Run() {
    // Line() may insert blanks before line i and returns the line's shifted index, so the loop
    // does not handle that line twice.
    for (size_t i = 0; i < r_.lines.size(); ++i) i = Line(i);
    for (size_t i = r_.lines.size(); i-- > 0;) {
      if (!r_.lines[i].characters.empty() && !IsBlankInsert(i)) {
        EnsureBreak(r_.lines[i]);
        break;
      }
    }
    // No later line closes the last paragraph, so it is closed here; a region without lines also
    // gets one record.
    AppendRecords(1, r_.paragraphSpacing, r_.lines.size());
  }

 private:
  bool InSpan(size_t i) const {
    return r_.firstLineIndex >= 0 && r_.dropCapLineCount > 0 && i >= static_cast<size_t>(r_.firstLineIndex) &&
           i < static_cast<size_t>(r_.firstLineIndex) + r_.dropCapLineCount;
  }
  bool LastOfSpan(size_t i) const {
    return r_.firstLineIndex >= 0 && r_.dropCapLineCount > 0 &&
           i + 1 == static_cast<size_t>(r_.firstLineIndex) + r_.dropCapLineCount;
  }
  // The paragraph closed before line i is the first one after the initial
  // glyph's line.
  bool FirstAfterInitial(size_t i) const {
    return !initialDone_ && r_.firstLineIndex >= 0 && i > static_cast<size_t>(r_.firstLineIndex);
  }
  bool IsBlankInsert(size_t i) const {
    return r_.lines[i].characters.size() == 1 && EndsWithBreak(r_.lines[i]) && !ORectD::IsValid(r_.lines[i].box);
  }

  // Handles line i; returns its index after the blank lines inserted before it.
  size_t Line(size_t i) {
    TextLine* line = &r_.lines[i];
    if (line->characters.empty() || !ORectD::IsValid(line->box)) {
      line->paragraphIndex = count_;
      return i;
    }
    // l_ is unset until a paragraph's second line unless a left limit supplies it, so a first-line
    // indent alone does not split the paragraph there.
    bool newPara = (l_ != kNone && std::fabs(line->box.left - l_) > tol_ && leftish_ && !InSpan(i)) ||
                   (leftish_ && line->numbering.kind != 0 && i > 0) || (last_ >= 0 && EndsWithBreak(r_.lines[last_]));
    int32_t gaps = 1;
    double drop = -1;
    // Without a line pitch no gap can be told from an ordinary line step.
    if (HasBaseline(line->baseLine) && HasBaseline(prevBaseline_) && r_.linePitch > 0) {
      drop = line->baseLine - prevBaseline_;
      if (drop > 1.075 * r_.linePitch) {
        const double step = r_.linePitch + r_.paragraphSpacing;
        // Rounds to the nearest step: pitch 20, spacing 0 and drop 42 give 2, meaning one blank
        // line between the texts.
        if (step > 0) gaps = static_cast<int32_t>(drop / step + 0.5);
        // No more blank lines than line pitches fit in the gap.
        gaps = std::min(gaps, std::max(1, static_cast<int32_t>(drop / r_.linePitch)));
        newPara = true;
      }
    }
    if (newPara) {
      if (last_ >= 0) EnsureBreak(r_.lines[last_]);
      for (int32_t u = 0; u + 1 < gaps; ++u) {
        TextLine blank;
        blank.baseLine = (r_.paragraphSpacing + r_.linePitch) * (u + 1) + prevBaseline_;
        blank.characters.emplace_back(kCharLineBreak);
        // If the open paragraph is 4 and gaps is 3, the blanks take 5 and 6 and the text line gets
        // 7 once the records are appended.
        blank.paragraphIndex = count_ + u + 1;
        r_.lines.insert(r_.lines.begin() + i, std::move(blank));
        DuplicateEntry(r_.lineLefts, i);
        DuplicateEntry(r_.lineRights, i);
        DuplicateEntry(r_.lineGlyphScales, i);
        ++i;
      }
      // The insertions may have moved the vector's storage, so the pointer is taken again.
      line = &r_.lines[i];
      if (gaps > 0) {
        // A single step carries its own measured spacing, negative when the lines are closer than
        // the pitch; otherwise the region's spacing applies.
        const bool measured = gaps == 1 && drop >= 0;
        AppendRecords(gaps, measured ? drop - r_.linePitch : r_.paragraphSpacing, i);
      }
    }
    line->paragraphIndex = count_;

    const bool lastLine = i + 1 == r_.lines.size();
    // The right edge changes only after the previous paragraph was closed above, whose record
    // still needed the old value.
    if (line->rightLimit < 0) right_ = r_.thirdBox.right;
    if (r_.alignment == kAlignJustified && i < r_.lineRights.size()) {
      right_ = r_.lineRights[i];
    } else if (line->rightLimit >= 0 && !(i > 0 && r_.lines[i - 1].rightLimit == line->rightLimit)) {
      right_ = line->box.right;
      for (size_t j = i + 1; j < r_.lines.size() && r_.lines[j].rightLimit == line->rightLimit; ++j)
        right_ = std::max(right_, r_.lines[j].box.right);
    }

    // A justified line that stops short of the right edge ends its paragraph.
    const double inkRight = LastInkRight(*line);
    // The break added here makes the next line with a valid box open a new paragraph, provided
    // this line has a baseline and so becomes last_.
    if (r_.alignment == kAlignJustified && !newPara && right_ - inkRight > tol_) {
      EnsureBreak(*line);
    } else if (!lastLine) {
      const TextLine& next = r_.lines[i + 1];
      // Leaving the initial's span changes the left limit without ending the paragraph.
      if (!(next.rightLimit == line->rightLimit && (next.leftLimit == line->leftLimit || LastOfSpan(i))))
        EnsureBreak(*line);
    }
    if (HasBaseline(line->baseLine)) {
      prevBaseline_ = line->baseLine;
      last_ = static_cast<int32_t>(i);
    }

    if (h_ == kNone) {
      const bool initialLine = r_.firstLineIndex >= 0 && i == static_cast<size_t>(r_.firstLineIndex) &&
                               r_.dropCapLineCount > 0 && r_.dropCapFlag > 0;
      h_ = initialLine ? line->characters.front().box.left : line->box.left;
      l_ = kNone;
    } else if (l_ == kNone) {
      // Lines beside the initial are shifted by it, so the region's smallest left stands in for
      // the body edge.
      l_ = InSpan(i) ? minLeft_ : line->box.left;
    }
    if (line->leftLimit >= 0) {
      if (leftish_) {
        if (LastOfSpan(i))
          l_ = minLeft_;
        else if (i < r_.lineLefts.size())
          l_ = r_.lineLefts[i];
      } else if (!(i > 0 && r_.lines[i - 1].leftLimit == line->leftLimit)) {
        l_ = line->box.left;
        for (size_t j = i + 1; j < r_.lines.size() && r_.lines[j].leftLimit == line->leftLimit; ++j)
          if (r_.lines[j].box.left < left0_) l_ = r_.lines[j].box.left;
      }
    }
    return i;
  }

  // Turns the running first-line and body lefts into the record's indents;
  // `i` is the line that follows the paragraph.
  void CloseIndents(size_t i, double& first, double& body) const {
    double h = h_ == kNone ? left0_ : h_;
    double l = l_;
    if (l != kNone) {
      h -= l;
      if (std::fabs(h) < tol_) h = 0;
      l -= left0_;
      if (std::fabs(l) < tol_) l = 0;
      // A hanging first line near the region's edge is snapped onto it: with left0_ 100, h_ 104,
      // l_ 134 and tolerance 12, h is -30 and l goes from 34 to 30.
      if (h < 0 && std::fabs(l + h) < tol_) l = -h;
      if (FirstAfterInitial(i) && r_.dropCapFlag > 0) {
        l = minLeft_ - left0_;
        h = std::max(h, 0.0);
      }
    } else {
      // With no body edge known, the whole offset becomes the body indent and the first-line
      // indent is 0.
      l = h - left0_;
      if (std::fabs(l) < tol_) l = 0;
      h = 0;
      if (r_.firstLineIndex >= 0 && r_.dropCapLineCount > 0 && i > static_cast<size_t>(r_.firstLineIndex) &&
          i <= static_cast<size_t>(r_.firstLineIndex) + r_.dropCapLineCount)
        l = minLeft_ - left0_;
    }
    first = h;
    body = l;
  }

  void AppendRecords(int32_t gaps, double spaceAfter, size_t i) {
    double first = 0, body = 0;
    CloseIndents(i, first, body);
    for (int32_t k = 0; k < gaps; ++k) {
      // The record holding the initial takes the first-line indent of the record after it.
      if (!r_.paragraphs.empty() && r_.paragraphs.back().initialElements > 0)
        r_.paragraphs.back().firstLineIndent = first;
      TextParagraph p;
      p.alignment = r_.alignment;
      p.leftIndent = body;
      p.rightEdge = right_ - left0_;
      p.firstLineIndent = first;
      p.linePitch = r_.linePitch;
      p.lineSpacing = r_.lineSpacing;
      p.indentUnit = r_.indentUnit;
      // Rounds to the nearest level: body 45 with unit 20 gives 2.
      p.indentLevel = r_.indentUnit > 0 ? static_cast<int32_t>(body / r_.indentUnit + 0.5) : 0;
      p.spaceAfter = spaceAfter;
      if (FirstAfterInitial(i)) {
        p.initialElements = r_.dropCapFlag;
        p.initialLines = r_.dropCapLineCount;
        initialDone_ = true;
      }
      r_.paragraphs.push_back(p);
    }
    // Keeps count_ equal to the number of records, which is the index of the paragraph now
    // opening.
    count_ += gaps;
    h_ = l_ = kNone;
  }

  PageRegion& r_;
  const double tol_;
  const double left0_;
  double right_;
  const bool leftish_;
  double minLeft_;
  double prevBaseline_ = -1.0;
  int32_t last_ = -1;
  int32_t count_ = 0;
  // Left edges of the open paragraph's first line and of its body; kNone means not yet seen.
  double h_ = kNone;
  double l_ = kNone;
  bool initialDone_ = false;
};

}  // namespace

int32_t BuildParagraphs(PageRegion& region) {
  // The builder counts paragraphs from 0, so old records would put the indices out of step.
  region.paragraphs.clear();
  ParagraphBuilder(region).Run();
  return 0;
}

int32_t MeasureParagraphs(PageRegion& region) {
  const size_t n = region.lines.size();
  for (size_t a = 0; a < n;) {
    size_t b = a;
    const int32_t index = region.lines[a].paragraphIndex;
    while (b + 1 < n && region.lines[b + 1].paragraphIndex == index) ++b;
    if (index >= 0 && static_cast<size_t>(index) < region.paragraphs.size())
      EstimateLineSpacing(region, static_cast<int32_t>(a), static_cast<int32_t>(b), &region.paragraphs[index]);
    a = b + 1;
  }
  return 0;
}

}  // namespace ocr
