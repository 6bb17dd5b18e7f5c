// A number at the start of a line is often ordinary text that begins with
// digits. A numbered line counts as a list item only when another numbered
// line of the page continues or nests with it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "ocr/model/page.h"
#include "ocr/recognize/page_results.h"
#include "ocr/recognize/recognition_task.h"

namespace ocr {
namespace {

constexpr double kRegularSpacing = 0.15;

struct NumberedLine {
  PageRegion* region;
  size_t line;
  const ListNumbering& numbering() const { return region->lines[line].numbering; }
};

bool Continues(const ListNumbering& p, const ListNumbering& q) {
  return ListNumbering::IsNextSibling(p, q) || ListNumbering::IsNextSibling(q, p) ||
         ListNumbering::IsFirstChild(p, q) || ListNumbering::IsFirstChild(q, p) ||
         ListNumbering::IsNextAfterChild(p, q) || ListNumbering::IsNextAfterChild(q, p);
}

bool RegularSpacing(double a, double b) {
  const double sum = a + b;
  // Lines out of order or on one base line give no spacing to compare.
  if (!(sum > 0)) return false;
  return std::fabs(a - b) / sum < kRegularSpacing;
}

// The lone numbered line `w` may continue the paragraph of the line above:
// the break that ends that line goes when the spacing is regular.
void MaybeJoinAbove(std::vector<TextLine>& lines, size_t w) {
  if (w < 1) return;
  TextLine& above = lines[w - 1];
  if (above.characters.empty() || above.characters.back().kind != kCharLineBreak) return;
  if (above.numbering.kind != 0) return;
  bool join = false;
  if (w >= 2 && lines[w - 2].numbering.kind == 0) {
    join = RegularSpacing(above.baseLine - lines[w - 2].baseLine, lines[w].baseLine - above.baseLine);
  } else if (w + 1 < lines.size() && lines[w + 1].numbering.kind == 0) {
    join = RegularSpacing(lines[w + 1].baseLine - lines[w].baseLine, lines[w].baseLine - above.baseLine);
  }
  if (join) above.characters.pop_back();
}

}  // namespace

int32_t ValidateNumberedItems(OPage* page) {
  if (!page) return 0;
  std::vector<NumberedLine> numbered;
  for (PageRegion* region : page->regions) {
    if (!region || region->kind != kRegionText) continue;
    for (size_t i = 0; i < region->lines.size(); ++i) {
      if (region->lines[i].numbering.kind != 0) numbered.push_back({region, i});
    }
  }
  std::vector<uint8_t> linked(numbered.size(), 0);
  std::vector<size_t> lone;
  for (size_t p = 0; p < numbered.size(); ++p) {
    // Bullets are never examined and never link a numbered line.
    if (numbered[p].numbering().kind == 1) continue;
    bool isLinked = linked[p] != 0;
    for (size_t q = p + 1; q < numbered.size(); ++q) {
      if (numbered[q].numbering().kind == 1) continue;
      if (Continues(numbered[p].numbering(), numbered[q].numbering())) {
        linked[q] = 255;
        isLinked = true;
      }
    }
    if (!isLinked) lone.push_back(p);
  }
  // Stripped only after every pair was compared: a later line's relations
  // are judged on the numbering it was recognised with.
  for (size_t p : lone) {
    TextLine& line = numbered[p].region->lines[numbered[p].line];
    line.numbering = ListNumbering();
    line.numberingValue = 0;
    MaybeJoinAbove(numbered[p].region->lines, numbered[p].line);
  }
  return 0;
}

int32_t ValidateNumberedItems(ORecognitionTask* task) { return ValidateNumberedItems(task ? task->page : nullptr); }

}  // namespace ocr
