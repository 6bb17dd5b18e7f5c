#include "layout/paragraphs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "cell_util.h"
#include "layout/flowing_lines.h"
#include "layout/runs_into_lines.h"
#include "layout/text_box_style.h"
#include "pass_util.h"
#include "platform/unicode_properties.h"
#include "row_lines.h"
#include "platform/scripts.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr int kEdgeTolerance = 50;
constexpr char16_t kNoBreakSpace = u'\u00A0';
constexpr char16_t kSoftHyphen = u'\u00AD';

bool HasListMarker(const FLOWING_LINE_DESC& d) { return d.left < d.textLeft; }

bool IsBlankLine(const FLOWING_LINE_DESC* d) {
  return !d->run || (d->run->text.empty() && !d->run->NextRun()) ||
         d->run->IsChainWhiteSpace(true);
}

bool IsBlankParagraph(const tParagraph& p) {
  return p.lines.size() == 1 && IsBlankLine(p.lines[0]);
}

bool HasLeaders(const FLOWING_LINE_DESC* d) {
  bool dashes = false;
  return d->run && d->run->FindLeaderChars(&dashes);
}

bool IsSingleChar(const PDFTextRun* r, char16_t c) { return r && r->text.size() == 1 && r->text[0] == c; }

// A line break between Chinese or Japanese text takes no space when the
// lines are joined: the break is no word gap.
bool JoinsWithoutSpace(const PDFTextRun& last, const PDFTextRun& next) {
  const PDFTextRun* first = &next;
  while (first && first->text.empty()) first = first->NextRun();
  return !last.text.empty() && first && (platform::IsSpacelessScript(last.text.back()) || platform::IsSpacelessScript(first->text.front()));
}

// Right end of a run's glyphs on the page.
int PageRight(const PDFTextRun* r) { return r->originX + std::abs(r->quad.p[1].x - r->quad.p[0].x); }

// The width a line takes in the output. A line the font cannot measure (a
// glyph the substitute face lacks) is taken at its width on the page, which
// the line fitting makes its written width anyway; counting it as empty
// would make every next word "fit" and break the paragraph there.
int WrittenLineWidth(const FLOWING_LINE_DESC& line) {
  int gaps = 0, negative = 0, scaled = 0;
  if (line.run->MeasureChain(&gaps, &negative, nullptr, &scaled) < 0)
    return line.textRight - line.left;
  return scaled + gaps;
}

// The width of the line's first word; on the page when the font cannot
// measure it, for the same reason.
int FirstWordWidth(const FLOWING_LINE_DESC& line) {
  PDFTextRun* head = line.run;
  int word = 0;
  if (head->MeasureFirstWord(&word)) return word;
  const PDFTextRun* last = head->LastRun();
  for (const PDFTextRun* r = head; r; r = r->NextRun())
    if (r->ContainsBreakChar()) {
      last = r->IsWhiteSpace(false) ? r->PrevRun() : r;
      break;
    }
  return last ? std::max(0, PageRight(last) - line.left) : 0;
}

// The two widths the alignment test takes of a line, measured once per line
// while the paragraphs are being found: every candidate paragraph is tested
// again as it grows and as its edges are tried, and measuring a line's text
// each time cost more than the rest of the search. Only valid while no line
// changes; the paragraphs are written after it.
class LineWidths {
 public:
  int Written(const FLOWING_LINE_DESC& line) {
    Known& k = Find(line);
    if (!k.hasWritten) {
      k.written = WrittenLineWidth(line);
      k.hasWritten = true;
    }
    return k.written;
  }
  int FirstWord(const FLOWING_LINE_DESC& line) {
    Known& k = Find(line);
    if (!k.hasFirstWord) {
      k.firstWord = FirstWordWidth(line);
      k.hasFirstWord = true;
    }
    return k.firstWord;
  }
  // The block's lines with text: where each starts and where its text ends.
  std::vector<std::pair<int, int>> edges;

  // The block's measure for a paragraph whose lines start at left: the right
  // end of the widest line that starts there or further left. A line of a
  // left-aligned paragraph that ends short has room up to it, however short
  // the lines of the paragraph being tried are (two lines alone tell no
  // measure). A line that starts further right, such as a centred title
  // wider than the column below it, tells nothing of the column's measure.
  int MeasureRight(int left) {
    auto found = measures_.find(left);
    if (found != measures_.end()) return found->second;
    int right = INT_MIN;
    for (const auto& e : edges)
      if (e.first <= left + kEdgeTolerance) right = std::max(right, e.second);
    measures_.emplace(left, right);
    return right;
  }

  bool Listing(const FLOWING_LINE_DESC& line) {
    Known& k = Find(line);
    if (!k.hasListing) {
      k.listing = line.run && IsListingLine(*line.run);
      k.hasListing = true;
    }
    return k.listing;
  }

 private:
  struct Known {
    int written = 0, firstWord = 0;
    bool hasWritten = false, hasFirstWord = false, listing = false, hasListing = false;
  };
  Known& Find(const FLOWING_LINE_DESC& line) { return known_[&line]; }

  std::unordered_map<const FLOWING_LINE_DESC*, Known> known_;
  std::unordered_map<int, int> measures_;
};

int WrittenWidthOf(const FLOWING_LINE_DESC& line, LineWidths* widths) {
  return widths ? widths->Written(line) : WrittenLineWidth(line);
}

int FirstWordWidthOf(const FLOWING_LINE_DESC& line, LineWidths* widths) {
  return widths ? widths->FirstWord(line) : FirstWordWidth(line);
}

// Whether line j and the line before it are both set in a fixed-pitch font:
// lines of a listing, which keep their breaks however the text would fit.
bool ListingLinesMeet(const tParagraph& p, size_t j, LineWidths* widths) {
  const FLOWING_LINE_DESC& a = *p.lines[j - 1];
  const FLOWING_LINE_DESC& b = *p.lines[j];
  if (!widths) return a.run && b.run && IsListingLine(*a.run) && IsListingLine(*b.run);
  return widths->Listing(a) && widths->Listing(b);
}

// Whether the line holds right-to-left letters: such a line ends short at
// its left, where the block's right edge tells nothing.
bool HasRightToLeft(const FLOWING_LINE_DESC& line) {
  for (const PDFTextRun* r = line.run; r; r = r->NextRun())
    for (char16_t c : r->text)
      if (platform::unicode::IsRightToLeft(c)) return true;
  return false;
}

// Whether the first word of line j would have fitted at the end of line j-1.
bool FirstWordFitsBefore(const tParagraph& p, size_t j, LineWidths* widths) {
  const FLOWING_LINE_DESC* before = p.lines[j - 1];
  const bool leftEdge = p.alignment == kAlignLeft || p.alignment == kAlignJustify ||
                        p.alignment == kAlignJustifyOrLeft;
  const int measureRight = leftEdge && widths ? widths->MeasureRight(p.left) : INT_MIN;
  const bool measure = measureRight > p.right && !HasRightToLeft(*before);
  const int right = measure ? measureRight : p.right;
  int room = right - p.left;
  if (j == 1 && leftEdge) room = right - p.lines[0]->left;
  room -= WrittenWidthOf(*before, widths);
  const PDFTextRun* last = before->run->LastRun();
  if (!last->ContainsBreakChar() && !IsSingleChar(last, kNoBreakSpace))
    room -= last->spaceWidthTwips;
  return room + 5 >= FirstWordWidthOf(*p.lines[j], widths);
}

// The height of a line as the two-line rhythm test compares it. A line is
// at least as tall as its text size's ordinary line (1.2 em): measured from
// its glyphs alone, a line without descenders or capitals is shorter than its
// neighbours without being any less part of their paragraph. And it is at
// most as tall as the distance to the next baseline: taller lines overlap,
// and the flowing lines trim only one of them (the first line of a paragraph
// keeps its full height above).
int ComparableHeight(const FLOWING_LINE_DESC& line, int pitch) {
  int h = std::max(1, line.height);
  if (pitch <= 0) return h;
  h = std::max(h, std::min(6 * line.size / 5, pitch));
  return std::min(h, pitch);
}

void DetectAlignment(tParagraph* p, const RECT& content, bool keepBox, LineWidths* widths);

int AlignmentWith(const tParagraph& p, FLOWING_LINE_DESC* next, const RECT& content,
                  LineWidths* widths) {
  tParagraph q = p;
  q.lines.push_back(next);
  DetectAlignment(&q, content, false, widths);
  return q.alignment;
}

}  // namespace

void ClassifyLineEdges(const FLOWING_LINE_DESC& line, const RECT& box, bool* flushLeft,
                       bool* centred, bool* flushRight) {
  *flushLeft = *centred = *flushRight = false;
  const int width = box.right - box.left;
  if (width <= 0) return;
  const int leftGap = line.left - box.left;
  const int rightGap = box.right - line.textRight;
  *flushLeft = leftGap <= kEdgeTolerance;
  *flushRight = rightGap <= kEdgeTolerance;
  if (!*flushLeft && !*flushRight) {
    const int diff = std::abs(leftGap - rightGap);
    *centred = diff <= kEdgeTolerance && diff * 100 / width <= 5;
  }
}

void DetectParagraphAlignment(tParagraph* p, const RECT& content, bool keepBox) {
  DetectAlignment(p, content, keepBox, nullptr);
}

namespace {

void DetectAlignment(tParagraph* p, const RECT& content, bool keepBox, LineWidths* widths) {
  const size_t n = p->lines.size();
  if (n == 0) return;
  const FLOWING_LINE_DESC& first = *p->lines.front();
  if (!keepBox) {
    p->top = first.top;
    p->bottom = p->lines.back()->bottom;
    if (n == 1) {
      p->left = HasListMarker(first) ? first.textLeft : std::min(first.textLeft, content.left);
      p->right = std::max(first.textRight, content.right);
    } else {
      p->left = first.textLeft;
      p->right = first.textRight;
      for (size_t i = 1; i < n; ++i) {
        p->left = std::min(p->left, p->lines[i]->left);
        p->right = std::max(p->right, p->lines[i]->textRight);
      }
    }
  }
  const RECT box{p->left, p->top, p->right, p->bottom};
  size_t nL = 0, nR = 0, nC = 0, nJ = 0;
  bool fL1 = false, fR1 = false, fLn = false, fRn = false;
  for (size_t i = 0; i < n; ++i) {
    bool l, c, r;
    ClassifyLineEdges(*p->lines[i], box, &l, &c, &r);
    if (HasLeaders(p->lines[i])) c = r = false;
    nL += l;
    nR += r;
    nC += c;
    nJ += l && r;
    if (i == 0) {
      fL1 = l;
      fR1 = r;
    }
    if (n >= 2 && i == n - 1) {
      fLn = l;
      fRn = r;
    }
  }
  int a = kAlignUndecided;
  if (nJ == n)
    a = kAlignJustify;
  else if (nC == n)
    a = kAlignCentre;
  else if (nR == n && nL == 0)
    a = kAlignRight;
  else if (nL == n)
    a = kAlignLeft;
  if (n >= 2 && (a == kAlignUndecided || a == kAlignLeft || a == kAlignRight)) {
    if (n == nJ + 1) {
      if ((!fL1 && fR1) || (fLn && !fRn)) a = kAlignJustify;
    } else if (n >= 3 && n == nJ + 2 && !fL1 && fR1 && fLn && !fRn) {
      a = kAlignJustify;
    } else if (n == 2 && !fL1 && fR1 && fLn) {
      a = kAlignJustifyOrLeft;
    }
  }
  if (a == kAlignUndecided && (n < 2 || (n == nL + 1 && !fL1))) a = kAlignLeft;
  if (HasListMarker(first) && a != kAlignUndecided && a != kAlignJustify) a = kAlignLeft;
  if (n == 1 && a == kAlignJustify) a = kAlignJustifyOrLeft;
  p->alignment = a;
  if (n < 2 || a == kAlignUndecided) return;
  for (size_t j = 1; j < n; ++j)
    if (FirstWordFitsBefore(*p, j, widths) || ListingLinesMeet(*p, j, widths)) {
      p->alignment = kAlignUndecided;
      return;
    }
}

}  // namespace

void FitLinesToWidth(const tParagraph& p) {
  if (p.alignment != kAlignLeft && p.alignment != kAlignJustify) return;
  for (FLOWING_LINE_DESC* line : p.lines) {
    PDFTextRun* head = line->run;
    const int available = p.right - line->left;
    int gaps = 0, negative = 0;
    const int width = head->MeasureChain(&gaps, &negative, nullptr, nullptr);
    if (width < 0) continue;
    const int measured = width + gaps;
    const int overflow = std::max(0, measured - available);
    const bool close =
        available >= measured - head->SumExtraSpacing() && overflow <= available / 50;
    if (overflow != 0 && !close) continue;
    bool nearFull = true;
    for (PDFTextRun* r = head; r; r = r->NextRun()) {
      const int s = r->GetHorizontalScale();
      if (s < 97 || s > 100) nearFull = false;
    }
    if (!nearFull) continue;
    int rest = -overflow;
    head->DistributeSpacing(&rest);
    for (PDFTextRun* r = head; r; r = r->NextRun()) r->scaleOverride = 100;
  }
}

namespace {

struct LRPair {
  int left, right;
  int score;
};

class ParagraphBuilder {
 public:
  ParagraphBuilder(PDFObjectDomain& domain, const RECT& content, bool cellMode, std::vector<int> rows)
      : domain_(domain), content_(content), cellMode_(cellMode),
        flowing_(IsFlowingLayout(domain)), rows_(std::move(rows)) {}

  void Run(std::vector<FLOWING_LINE_DESC*> lines) {
    lines_ = std::move(lines);
    for (FLOWING_LINE_DESC* d : lines_) {
      std::vector<PDFTextRun*> runs;
      for (PDFTextRun* r = d->run; r; r = r->NextRun()) runs.push_back(r);
      lineRuns_.push_back(std::move(runs));
    }
    for (const FLOWING_LINE_DESC* d : lines_)
      if (!IsBlankLine(d)) widths_.edges.emplace_back(d->left, d->textRight);
    FindBreaks();
    ResolveJustifyOrLeft();
    SnapEdges();
    // Writing the paragraphs changes their lines' spacing and chains.
    std::vector<std::pair<int, int>> edges = std::move(widths_.edges);
    widths_ = LineWidths();
    widths_.edges = std::move(edges);
    for (size_t i = 0; i < paras_.size(); ++i) WriteFormat(i);
    AdjustSpacing();
  }

 private:
  bool IsRow(size_t i) const {
    return std::find(rows_.begin(), rows_.end(), lines_[i]->run ? internal::LineBaselineOf(*lines_[i]->run).baseline : INT_MIN) != rows_.end();
  }

  void Close(size_t start, size_t count) {
    if (count == 0) return;
    tParagraph p;
    p.lines.assign(lines_.begin() + start, lines_.begin() + start + count);
    firstIndex_.push_back(start);
    DetectAlignment(&p, content_, false, &widths_);
    paras_.push_back(std::move(p));
  }

  void FindBreaks() {
    const size_t n = lines_.size();
    size_t start = 0, i = 0;
    while (i < n) {
      if (IsBlankLine(lines_[i])) {
        Close(start, i - start);
        Close(i, 1);
        start = ++i;
        continue;
      }
      // A row of a table is a paragraph of its own.
      if (i > start && ((IsRow(i - 1) && IsRow(i)) || internal::StartsRow(lines_, i))) {
        Close(start, i - start);
        start = i;
      }
      const size_t count = i - start + 1;
      tParagraph cand;
      cand.lines.assign(lines_.begin() + start, lines_.begin() + i + 1);
      DetectAlignment(&cand, content_, false, &widths_);
      const size_t split = SplitCount(cand);
      if (split) {
        Close(start, count - split);
        start = i = start + count - split;
        continue;
      }
      if (i + 1 < n && !IsBlankLine(lines_[i + 1]) && ClosesBefore(cand, lines_[i + 1])) {
        Close(start, count);
        start = i + 1;
      }
      ++i;
    }
    Close(start, n - start);
  }

  // How many lines at the candidate's end start a new paragraph.
  size_t SplitCount(const tParagraph& c) const {
    const size_t n = c.lines.size();
    if (n == 2) {
      const int h1 = std::max(1, c.lines[0]->height);
      const int h2 = std::max(1, c.lines[1]->height);
      const int hi = std::max(h1, h2);
      const int c1 = ComparableHeight(*c.lines[0], c.lines[1]->baseline - c.lines[0]->baseline);
      const int c2 = ComparableHeight(*c.lines[1], c.lines[1]->baseline - c.lines[0]->baseline);
      if (std::min(c1, c2) * 100 / std::max(c1, c2) < 90) return 1;
      if (static_cast<long long>(c.bottom - c.top) * 100 / (2 * hi) >= 120) return 1;
    } else if (n >= 3) {
      long long sum = 0;
      for (size_t k = 0; k + 1 < n; ++k) sum += c.lines[k + 1]->baseline - c.lines[k]->baseline;
      const long long avg = sum / static_cast<long long>(n - 1);
      const long long last = c.lines[n - 1]->baseline - c.lines[n - 2]->baseline;
      // Lines out of order give no pitch to compare with.
      if (avg > 0 && std::llabs(last - avg) * 100 / avg >= 5) {
        const int d0 = c.lines[1]->baseline - c.lines[0]->baseline;
        const int d1 = c.lines[2]->baseline - c.lines[1]->baseline;
        return n == 3 && d0 > d1 ? 2 : 1;
      }
    }
    if (n >= 2 && c.lines[n - 1]->textSize != c.lines[n - 2]->textSize) return 1;
    return 0;
  }

  bool ClosesBefore(const tParagraph& c, FLOWING_LINE_DESC* next) const {
    if (c.lines.size() >= 3 && c.alignment == kAlignJustify &&
        AlignmentWith(c, next, content_, &widths_) == kAlignRight)
      return true;
    if (c.alignment != kAlignUndecided &&
        AlignmentWith(c, next, content_, &widths_) == kAlignUndecided)
      return true;
    PDFTextRun* start = nullptr;
    return next->run->IsBulletItem(&start) || next->run->IsNumberedItem(&start) ||
           HasLeaders(next);
  }

  void ResolveJustifyOrLeft() {
    for (size_t i = 0; i < paras_.size(); ++i) {
      tParagraph& p = paras_[i];
      if (p.alignment == kAlignJustifyOrLeft) {
        const bool neighbourJustified =
            (i > 0 && paras_[i - 1].alignment == kAlignJustify) ||
            (i + 1 < paras_.size() && paras_[i + 1].alignment == kAlignJustify);
        p.alignment = neighbourJustified ? kAlignJustify : kAlignLeft;
      }
      if (cellMode_ && p.alignment == kAlignJustify && p.lines.size() <= 2)
        p.alignment = kAlignLeft;
    }
  }

  bool Significant(size_t i) const {
    return paras_[i].lines.size() > 1 || !IsBlankLine(paras_[i].lines[0]);
  }
  int PrevSignificant(size_t i) const {
    for (size_t k = i; k-- > 0;)
      if (Significant(k)) return static_cast<int>(k);
    return -1;
  }
  int NextSignificant(size_t i) const {
    for (size_t k = i + 1; k < paras_.size(); ++k)
      if (Significant(k)) return static_cast<int>(k);
    return -1;
  }

  std::vector<LRPair> MakePairs() const {
    std::vector<int> lefts, rights;
    if (cellMode_) {
      lefts.push_back(content_.left);
      rights.push_back(content_.right);
    }
    for (const tParagraph& p : paras_)
      if (p.lines.size() >= 2 && p.alignment >= kAlignLeft && p.alignment <= kAlignJustifyOrLeft) {
        lefts.push_back(p.left);
        rights.push_back(p.right);
      }
    for (std::vector<int>* v : {&lefts, &rights}) {
      std::stable_sort(v->begin(), v->end());
      v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    std::vector<LRPair> pairs;
    for (auto r = rights.rbegin(); r != rights.rend(); ++r)
      for (int l : lefts)
        if (l < *r) pairs.push_back({l, *r, 0});
    return pairs;
  }

  // Bonus of a left-aligned reading: other paragraphs sharing the right edge.
  long long LeftBonus(size_t i, int right) const {
    long long bonus = 0;
    for (size_t k = 0; k < paras_.size(); ++k)
      if (k != i && Significant(k) && paras_[k].right == right) bonus += 1000;
    const int pageWidth = domain_.pageWidth > 0 ? domain_.pageWidth : content_.right;
    for (int k : {PrevSignificant(i), NextSignificant(i)}) {
      if (k < 0 || paras_[k].alignment != kAlignLeft) continue;
      const int d = std::abs(paras_[k].right - right);
      if (d <= 20) bonus += pageWidth / 2 - 50 * d;
    }
    return bonus;
  }

  long long ScorePair(size_t i, const LRPair& pair) const {
    const tParagraph& p = paras_[i];
    tParagraph copy = p;
    copy.left = pair.left;
    copy.right = pair.right;
    DetectAlignment(&copy, content_, true, &widths_);
    const int a = copy.alignment;
    const long long base = (pair.right - pair.left) - (p.right - p.left);
    const bool oneLine = p.lines.size() == 1;
    const FLOWING_LINE_DESC& first = *p.lines[0];
    switch (p.alignment) {
      case kAlignLeft:
        if (a == kAlignLeft && (oneLine || pair.left == p.left) &&
            !(HasListMarker(first) && pair.left != p.left))
          return base - 1000 + LeftBonus(i, pair.right);
        if (a == kAlignRight) return base;
        if (a == kAlignCentre && oneLine) return 4 * base;
        return 0;
      case kAlignCentre:
        return a == kAlignCentre && oneLine ? base : 0;
      case kAlignRight:
        return a == kAlignRight && pair.right == p.right ? base : 0;
      case kAlignJustify:
        if (a == kAlignJustify && pair.left == p.left && p.right + 20 >= pair.right) return base;
        if (a == kAlignLeft && p.lines.size() == 2 && pair.left == p.left)
          return base - 1000 + LeftBonus(i, pair.right);
        return 0;
      default:
        return 0;
    }
  }

  void SnapEdges() {
    const std::vector<LRPair> pairs = MakePairs();
    for (size_t i = 0; i < paras_.size(); ++i) {
      tParagraph& p = paras_[i];
      if (IsBlankParagraph(p)) {
        const int before = PrevSignificant(i), after = NextSignificant(i);
        if (before < 0 && after < 0) continue;
        int l = INT_MAX, r = INT_MIN;
        for (int k : {before, after})
          if (k >= 0) {
            l = std::min(l, paras_[k].left);
            r = std::max(r, paras_[k].right);
          }
        p.left = p.lines[0]->left = l;
        p.right = p.lines[0]->right = r;
        continue;
      }
      long long best = 0;
      const LRPair* chosen = nullptr;
      for (const LRPair& pair : pairs) {
        if (pair.left > p.left || p.right > pair.right) continue;
        const long long score = ScorePair(i, pair);
        if (score > best) {
          best = score;
          chosen = &pair;
        }
      }
      if (!chosen) continue;
      p.left = chosen->left;
      p.right = chosen->right;
      DetectAlignment(&p, content_, true, &widths_);
    }
  }

  void SetPitchAndShifts(size_t i, int top, int pitch) {
    const tParagraph& p = paras_[i];
    const size_t base = firstIndex_[i];
    for (size_t k = 0; k < p.lines.size(); ++k) {
      FLOWING_LINE_DESC* line = p.lines[k];
      line->lowerPoint = top + 4 * pitch / 5 + static_cast<int>(k) * pitch;
      const int reference = flowing_ ? line->baseline2 : line->lowerPoint;
      for (PDFTextRun* r : lineRuns_[base + k]) {
        r->baselineShift = (reference - r->originY) / 10;
        r->baselineShiftSet = 1;
      }
    }
  }

  // Joins the paragraph's lines into one chain; an inserted space belongs
  // to the line before it.
  void JoinLines(size_t i) {
    const tParagraph& p = paras_[i];
    for (size_t k = 1; k < p.lines.size(); ++k) {
      PDFTextRun* z = p.lines[k - 1]->run->LastRun();
      PDFTextRun* next = p.lines[k]->run;
      if (z->ContainsBreakChar()) {
        // A hyphen at a line's end is a break opportunity, not a character,
        // once the text reflows.
        if (flowing_ && z->text == u"-") z->text = std::u16string(1, kSoftHyphen);
        z->LinkNext(next);
      } else if (IsSingleChar(z, kNoBreakSpace)) {
        z->text = u" ";
        z->LinkNext(next);
      } else if (JoinsWithoutSpace(*z, *next)) {
        z->LinkNext(next);
      } else if (PDFTextRun* space = z->InsertSpaceAfter(next)) {
        if (domain_.Add(space)) {
          lineRuns_[firstIndex_[i] + k - 1].push_back(space);
        } else {
          space->MarkDeleted();
          delete space;
          z->LinkNext(next);
        }
      } else if (!z->next) {
        z->LinkNext(next);
      }
    }
  }

  void WriteFormat(size_t i) {
    tParagraph& p = paras_[i];
    if (IsBlankParagraph(p) || p.alignment == kAlignUndecided) return;
    FLOWING_LINE_DESC& first = *p.lines[0];
    const FLOWING_LINE_DESC& last = *p.lines.back();
    const bool oneLine = p.lines.size() == 1;
    first.alignment = p.alignment - 1;
    int firstIndent = first.left - p.left;
    int leftIndent = p.left - content_.left;
    int rightIndent = content_.right - p.right - 1;
    if (p.alignment == kAlignCentre || (p.alignment == kAlignRight && firstIndent > 0))
      firstIndent = 0;
    if (cellMode_ && oneLine) {
      if (p.alignment == kAlignLeft) rightIndent = 0;
      if (p.alignment == kAlignCentre) leftIndent = rightIndent = 0;
      if (p.alignment == kAlignRight) leftIndent = 0;
    }
    const bool flushRight = p.alignment == kAlignRight;
    if (rightIndent < 0)
      rightIndent = 0;
    else if (!flushRight)
      rightIndent = rightIndent > 4 ? rightIndent - 5 : 0;
    if (leftIndent < 0)
      leftIndent = 0;
    else if (flushRight)
      leftIndent = leftIndent > 4 ? leftIndent - 5 : 0;
    first.firstIndent = firstIndent;
    first.leftIndent = leftIndent;
    first.rightIndent = rightIndent;
    if (flowing_) FitLinesToWidth(p);
    const int count = static_cast<int>(p.lines.size());
    const int pitch = (last.bottom - first.top) / count;
    if (!oneLine) {
      JoinLines(i);
      SetPitchAndShifts(i, first.top, pitch);
      first.height = pitch;
      first.gapAfter = last.gapAfter + last.bottom - first.top - pitch * count;
      first.bottom = first.top + pitch * count;
      first.lastLine = last.lastLine;
    } else {
      SetPitchAndShifts(i, first.top, pitch);
      PDFTextRun* z = first.run->LastRun();
      if (IsSingleChar(z, kNoBreakSpace)) z->text = u" ";
    }
    first.left = std::min(p.left, p.left + firstIndent);
    first.top = p.top;
    first.right = p.right;
  }

  void AdjustSpacing() {
    for (size_t i = 1; i + 1 < paras_.size(); ++i) {
      tParagraph& p = paras_[i];
      const int count = static_cast<int>(p.lines.size());
      if (count < 2) continue;
      FLOWING_LINE_DESC& first = *p.lines[0];
      const int pitch = (p.lines.back()->baseline - first.baseline) / (count - 1);
      const int top = first.baseline - 4 * pitch / 5;
      const int bottom = top + count * pitch;
      tParagraph& prev = paras_[i - 1];
      tParagraph& next = paras_[i + 1];
      if (top < prev.bottom || next.top < bottom) continue;
      first.top = top;
      first.bottom = bottom;
      first.height = pitch;
      prev.lines[0]->gapAfter = top - prev.bottom;
      first.spaceBefore = 0;
      first.gapAfter = next.top - bottom - 1;
      next.lines[0]->spaceBefore = 0;
      SetPitchAndShifts(i, top, pitch);
    }
  }

  PDFObjectDomain& domain_;
  RECT content_;
  bool cellMode_;
  bool flowing_;
  std::vector<int> rows_;  // baselines of the lines that are rows of a table
  std::vector<FLOWING_LINE_DESC*> lines_;
  std::vector<std::vector<PDFTextRun*>> lineRuns_;
  std::vector<tParagraph> paras_;
  std::vector<size_t> firstIndex_;
  // Mutable: the const tests of a candidate paragraph measure its lines.
  mutable LineWidths widths_;
};

}  // namespace

namespace {

// rows: the baselines of the domain's lines that are rows of a table.
void BuildParagraphs(PDFObjectDomain& domain, const RECT& content, bool cellMode, std::vector<int> rows) {
  const std::vector<internal::RowLines> rowBlocks =
      cellMode ? std::vector<internal::RowLines>{} : internal::RowBlocks(domain);
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (PDFTable* table = internal::AsTable(o)) {
      internal::ForEachCellWithContent(*table, [](PDFObjectDomain& cell, const RECT& r) {
        BuildParagraphs(cell, r, true, {});
      });
    } else if (PDFObjectDomain* nested = internal::AsNestedDomain(o)) {
      if (nested->deleted) continue;
      std::vector<int> nestedRows;
      for (const internal::RowLines& b : rowBlocks)
        if (b.block == nested) nestedRows = b.baselines;
      BuildParagraphs(*nested, content, false, std::move(nestedRows));
    }
  }
  if (!domain.IsSingleLine(nullptr)) return;
  if (domain.GetDocument() && domain.GetDocument()->GetOutputType() == kOutputSpreadsheet)
    return;
  const RECT area = domain.IsMainFlow() ? content : GetTextArea(domain);
  std::vector<FLOWING_LINE_DESC*> lines;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (!r || r->deleted || r->prev || r->consumed || r->IsGraphicText()) continue;
    if (!r->lineExtents) return;
    lines.push_back(r->lineExtents.get());
  }
  if (lines.empty()) return;
  ParagraphBuilder(domain, area, cellMode, std::move(rows)).Run(std::move(lines));
}

}  // namespace

void BuildParagraphs(PDFObjectDomain& domain, const RECT& content, bool cellMode) {
  BuildParagraphs(domain, content, cellMode, {});
}

}  // namespace layout
