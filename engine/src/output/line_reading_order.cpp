#include "output/line_reading_order.h"

#include <algorithm>
#include <cstdint>

#include "platform/unicode_properties.h"
#include "sink/unicode_space.h"

namespace engine {

namespace unicode = platform::unicode;
using pagemodel::PDFTextRun;

namespace {

// Puts the characters of a line, listed as the page shows them from left to
// right, into reading order: ICU's bidirectional algorithm run inversely,
// with the line's direction taken from its letters. Combining marks (the
// vowels of Arabic and Hebrew) stay after their base letter.
void ToReadingOrder(std::vector<std::pair<PDFTextRun*, std::size_t>>* order) {
  // The space that joins the line to the next one stays at its end.
  std::size_t trailing = order->size();
  while (trailing > 0 && (*order)[trailing - 1].first->text[(*order)[trailing - 1].second] == u' ') --trailing;
  std::vector<std::pair<PDFTextRun*, std::size_t>> tail(order->begin() + static_cast<std::ptrdiff_t>(trailing),
                                                        order->end());
  order->resize(trailing);
  struct Tail {
    std::vector<std::pair<PDFTextRun*, std::size_t>>* order;
    std::vector<std::pair<PDFTextRun*, std::size_t>>* tail;
    ~Tail() { order->insert(order->end(), tail->begin(), tail->end()); }
  } keepTail{order, &tail};
  std::vector<std::pair<PDFTextRun*, std::size_t>>& chars = *order;
  const auto charAt = [&](std::size_t i) -> char32_t { return chars[i].first->text[chars[i].second]; };
  int rtl = 0, ltr = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (unicode::IsRightToLeft(charAt(i))) ++rtl;
    if (unicode::IsLeftToRight(charAt(i))) ++ltr;
  }
  const bool rtlLine = rtl >= ltr;
  // A letter and the marks listed after it are one cluster, ordered by the
  // letter alone: the marks then follow it in reading order whatever stands
  // beside it (a mark takes the direction of the character before it, which
  // a bracket or a space would give it). A mark after a blank carries no
  // letter (a pause sign standing between two words): it is ordered on its
  // own, or it would lead the next word.
  std::vector<std::size_t> first;
  std::u16string text;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i > 0 && unicode::IsNonSpacingMark(charAt(i)) && !IsUnicodeSpace(static_cast<char16_t>(charAt(i - 1)))) continue;
    first.push_back(i);
    text += static_cast<char16_t>(charAt(i));
  }
  first.push_back(chars.size());
  std::vector<std::int32_t> map;
  if (!unicode::ReadingOrderMap(text, rtlLine, &map)) return;
  std::vector<std::pair<PDFTextRun*, std::size_t>> reading;
  reading.reserve(chars.size());
  for (std::int32_t source : map) {
    if (source < 0 || static_cast<std::size_t>(source) + 1 >= first.size()) continue;
    const std::size_t from = reading.size();
    for (std::size_t i = first[source]; i < first[source + 1]; ++i) reading.push_back(chars[i]);
    // The marks in Unicode's canonical order, whichever order a shaper drew
    // them in.
    std::stable_sort(reading.begin() + static_cast<std::ptrdiff_t>(from) + 1, reading.end(),
                     [&](const auto& a, const auto& b) {
                       return unicode::CombiningClass(a.first->text[a.second]) <
                              unicode::CombiningClass(b.first->text[b.second]);
                     });
  }
  if (reading.size() == chars.size()) chars.swap(reading);
}

// Appends the characters of one run as the page shows them, left to right.
// A run is one glyph, whose text is in reading order: a right-to-left
// ligature (lam with alef) lists its letters from the right, so they are
// turned round here, each letter with the marks after it, or the line's
// reordering would turn them round once more.
void AppendShown(PDFTextRun* run, std::vector<LineChar>* shown) {
  const std::u16string& text = run->text;
  std::size_t strong = 0;
  while (strong < text.size() && !unicode::IsRightToLeft(text[strong]) && !unicode::IsLeftToRight(text[strong]))
    ++strong;
  if (strong == text.size() || !unicode::IsRightToLeft(text[strong])) {
    for (std::size_t k = 0; k < text.size(); ++k) shown->emplace_back(run, k);
    return;
  }
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && unicode::IsNonSpacingMark(text[start])) --start;
    for (std::size_t k = start; k < end; ++k) shown->emplace_back(run, k);
    end = start;
  }
}

}  // namespace

std::vector<LineChar> LineInReadingOrder(PDFTextRun* head) {
  std::vector<LineChar> order;
  if (!head) return order;
  if (head->CountRtlChars() == 0) {
    for (PDFTextRun* run = head; run; run = run->NextRun())
      for (std::size_t k = 0; k < run->text.size(); ++k) order.emplace_back(run, k);
    return order;
  }
  // A printed line ends where the runs start again further left.
  std::vector<LineChar> printed;
  const PDFTextRun* previous = nullptr;
  for (PDFTextRun* run = head; run; run = run->NextRun()) {
    if (previous && !run->text.empty() && run->originX + run->sizeTwips < previous->originX) {
      ToReadingOrder(&printed);
      order.insert(order.end(), printed.begin(), printed.end());
      printed.clear();
    }
    AppendShown(run, &printed);
    if (!run->text.empty()) previous = run;
  }
  ToReadingOrder(&printed);
  order.insert(order.end(), printed.begin(), printed.end());
  return order;
}

std::u16string LineText(PDFTextRun* head) {
  std::u16string text;
  for (const LineChar& c : LineInReadingOrder(head)) text += c.first->text[c.second];
  return text;
}

}  // namespace engine
