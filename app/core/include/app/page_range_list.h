// Page-range texts such as "1-5, 8": parsed into sorted, non-overlapping
// ranges that the document's conversion entry points take as an array.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion.h"

namespace app {

// The engine's page range: a last page of 0 means up to the end of the
// document (only the whole-document range uses it).
using engine::PageRange;

class PageRangeList {
 public:
  PageRangeList() = default;

  // Replaces the set by the ranges of the text. False, and an empty set, when
  // the text is not valid: an empty item, a '-' without a number on each
  // side, a first page after the last, a character other than digits, '-',
  // ',' and blanks, or a number above INT_MAX. Blanks are ignored, even
  // between digits. Overlapping items are merged; touching ones stay apart.
  bool Parse(std::u16string_view text);

  bool Contains(int page) const;

  int Count() const { return static_cast<int>(ranges_.size()); }
  // The first range of the array; null when the set is empty.
  const PageRange* Data() const { return ranges_.empty() ? nullptr : ranges_.data(); }
  const std::vector<PageRange>& Ranges() const { return ranges_; }

  // "1-5, 7": ranges in order, one page as its number.
  std::u16string ToString() const;
  // Adds the page by parsing the set's text with ",<page>" appended.
  void AddPage(int page);
  // Takes the page out of every range that holds it, splitting a range when
  // the page lies inside.
  void RemovePage(int page);
  // The set becomes the single range {first, last}.
  void SetRange(int first, int last);

 private:
  std::vector<PageRange> ranges_;
};

}  // namespace app
