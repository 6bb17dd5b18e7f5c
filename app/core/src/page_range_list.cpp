/*
 * Turns text such as "7, 1-3" into page ranges, tests pages against them and writes them back as
 * text. Parse leaves ranges_ sorted by first page and without overlaps; a text it rejects leaves
 * the list empty, because the old ranges are dropped before reading starts.
 */
#include "app/page_range_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace app {

bool PageRangeList::Parse(std::u16string_view text) {
  ranges_.clear();
  std::vector<PageRange> items;
  int64_t numbers[2] = {0, 0};
  int current = 0;  // index of the number being read: 0 first, 1 second
  bool digit_seen = false;

  // Closes one item at a comma or at the end of the text. A lone 5 becomes 5-5; a missing number,
  // as in "1,,2" or "3-", and a reversed range such as 5-3 are refused.
  auto end_item = [&]() {
    if (!digit_seen) return false;
    PageRange item;
    item.first = static_cast<int>(numbers[0]);
    item.last = static_cast<int>(current == 0 ? numbers[0] : numbers[1]);
    if (item.first > item.last) return false;
    items.push_back(item);
    numbers[0] = numbers[1] = 0;
    current = 0;
    digit_seen = false;
    return true;
  };

  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      numbers[current] = numbers[current] * 10 + (c - u'0');
      // A page number the document could never have; also keeps the sum
      // from overflowing.
      if (numbers[current] > INT_MAX) return false;
      digit_seen = true;
    } else if (c == u'-') {
      if (!digit_seen || current != 0) return false;
      current = 1;
      digit_seen = false;
    } else if (c == u',') {
      if (!end_item()) return false;
    } else if (c != u' ') {
      return false;
    }
  }
  // The last item has no comma after it. Empty text fails here too, so items.front() below has an
  // element.
  if (!end_item()) return false;

  std::stable_sort(items.begin(), items.end(),
                   [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
  PageRange open = items.front();
  for (size_t i = 1; i < items.size(); ++i) {
    // 1-3, 2-5, 6 becomes 1-5 and 6: 2 is not past 3, so the range grows to 5, while 6 is past 5
    // and starts a new one.
    if (items[i].first > open.last) {
      ranges_.push_back(open);
      open = items[i];
    } else {
      // The maximum matters for a nested range: 2-3 after 1-10 must not shorten it.
      open.last = std::max(open.last, items[i].last);
    }
  }
  ranges_.push_back(open);
  return true;
}

bool PageRangeList::Contains(int page) const {
  return std::any_of(ranges_.begin(), ranges_.end(),
                     [page](const PageRange& r) { return r.first <= page && page <= r.last; });
}

namespace {

std::u16string Decimal(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string PageRangeList::ToString() const {
  std::u16string text;
  for (const PageRange& r : ranges_) {
    if (!text.empty()) text += u", ";
    text += Decimal(r.first);
    if (r.last != r.first) text += u"-" + Decimal(r.last);
  }
  return text;
}

void PageRangeList::AddPage(int page) { Parse(ToString() + u"," + Decimal(page)); }

void PageRangeList::RemovePage(int page) {
  std::vector<PageRange> result;
  for (PageRange r : ranges_) {
    if (r.first <= page && page <= r.last) {
      if (page == r.first) {
        ++r.first;
      } else if (page == r.last) {
        --r.last;
      } else {
        // Taking 5 out of 3-8 stores 3-4 here and lets r go on as 6-8.
        result.push_back({r.first, page - 1});
        r.first = page + 1;
      }
    }
    result.push_back(r);
  }
  ranges_ = std::move(result);
}

void PageRangeList::SetRange(int first, int last) { ranges_.assign(1, PageRange{first, last}); }

}  // namespace app
