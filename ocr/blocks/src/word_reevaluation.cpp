#include "ocr/blocks/word_reevaluation.h"

#include <algorithm>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

// The ink check's size limit as a share of the view's line height.
constexpr double kInkLimitShare = 10.0 / 33.0;

bool EndsWithHyphen(const CharRecord& e) {
  const CharHypothesis* h = ChosenHypothesis(e);
  return h && !h->glyphMatches.empty() && h->glyphMatches.back().model && h->glyphMatches.back().model->code == '-';
}

bool Search(const WordSearch& search, CharRecord* first, CharRecord* last) {
  return first != last && search && search(first, last, true);
}

// Reads one word (f, n) .. (t, e) again; returns how far the elements after
// it on line t moved (negative: erased, +1: a space was inserted).
int32_t ReevaluateWord(PageRegion& region, const WordSearch& search, int32_t f, int32_t n, int32_t t, int32_t e) {
  auto& lines = region.lines;
  if (f == t) {
    auto& line = lines[t].characters;
    const bool ok = Search(search, line.data() + n, line.data() + e);
    if (ok || t != region.firstLineIndex || region.dropCapFlag < 1 || n > 0)
      return RevalidateElementRange(region, f, n, t, e, nullptr);
    // The word starts with the line's large initial glyph: without it the
    // rest may read, and then the glyph stands apart from it.
    if (e > 1 && Search(search, line.data() + 1, line.data() + e)) {
      const int32_t shift = RevalidateElementRange(region, t, 1, t, e, nullptr);
      line.insert(line.begin() + 1, CharRecord(kCharSpace));
      return shift + 1;
    }
    return RevalidateElementRange(region, t, 0, t, e, nullptr);
  }
  std::vector<CharRecord> whole;
  CopyElementRange(region, f, n, t, e, whole);
  if (!Search(search, whole.data(), whole.data() + whole.size())) {
    auto& last = lines[t].characters;
    std::vector<CharRecord> part(last.begin(), last.begin() + e);
    if (Search(search, part.data(), part.data() + part.size()))
      return RevalidateElementRange(region, t, 0, t, e, &part);
  }
  return RevalidateElementRange(region, f, n, t, e, &whole);
}

}  // namespace

int32_t CopyElementRange(const PageRegion& region, int32_t firstLine, int32_t firstElement, int32_t lastLine,
                         int32_t lastElement, std::vector<CharRecord>& out) {
  const auto& lines = region.lines;
  const int32_t count = static_cast<int32_t>(lines.size());
  for (int32_t l = std::max(firstLine, 0); l <= lastLine && l < count; ++l) {
    const auto& elements = lines[l].characters;
    int32_t from = 0, to = static_cast<int32_t>(elements.size());
    if (l == firstLine)
      from = std::max(firstElement, 0);
    else if (l == lastLine)
      to = std::min(std::max(lastElement, 0), to);
    for (int32_t i = from; i < to; ++i) out.push_back(elements[i]);
  }
  return 0;
}

int32_t RevalidateElementRange(PageRegion& region, int32_t firstLine, int32_t firstElement, int32_t lastLine,
                               int32_t endElement, const std::vector<CharRecord>* replacements) {
  auto& lines = region.lines;
  if (lastLine < 0 || lastLine >= static_cast<int32_t>(lines.size())) return 0;
  if (endElement == 0) {
    if (--lastLine < firstLine) return 0;
    endElement = static_cast<int32_t>(lines[lastLine].characters.size());
  }
  // The ink under a mark may reach a share of the element's own line
  // height. The region's view carries no height of its own here, and a
  // negative limit would count the ink of every hyphen as too large.
  auto limitOf = [&region](const TextLine& line) {
    const double h = line.box.bottom - line.box.top + 1;
    return (h > 1 ? h : region.view.lineHeight) * kInkLimitShare;
  };
  size_t next = 0;
  int32_t result = 0;
  for (int32_t l = std::max(firstLine, 0); l <= lastLine; ++l) {
    auto& elements = lines[l].characters;
    const double limit = limitOf(lines[l]);
    int32_t end = l == lastLine ? std::min<int32_t>(endElement, static_cast<int32_t>(elements.size()))
                                : static_cast<int32_t>(elements.size());
    for (int32_t i = l == firstLine ? firstElement : 0; i < end;) {
      CharRecord& element = elements[i];
      if (replacements && next < replacements->size()) element = (*replacements)[next++];
      CheckGlyphInk(&region.view, element, region.page, nullptr, limit);
      if (!element.hypotheses.empty() && !element.hypotheses.front().glyphMatches.empty()) {
        ++i;
        continue;
      }
      elements.erase(elements.begin() + i);
      --end;
      if (l == lastLine) --result;
    }
  }
  return result;
}

int32_t ReevaluateWords(PageRegion& region, const WordSearch& search) {
  auto& lines = region.lines;
  const int32_t lineCount = static_cast<int32_t>(lines.size());
  bool open = false;
  int32_t f = 0, n = 0;
  for (int32_t l = 0; l < lineCount; ++l) {
    for (int32_t i = 0; i < static_cast<int32_t>(lines[l].characters.size()); ++i) {
      const CharRecord& e = lines[l].characters[i];
      if (e.kind != kCharRecognised) {
        if (open) i += ReevaluateWord(region, search, f, n, l, i);
        open = false;
        continue;
      }
      if (!open) {
        open = true;
        f = l;
        n = i;
      }
      const bool lastOfLine = i + 1 == static_cast<int32_t>(lines[l].characters.size());
      if (lastOfLine && !(EndsWithHyphen(e) && l + 1 < lineCount)) {
        i += ReevaluateWord(region, search, f, n, l, i + 1);
        open = false;
      }
    }
  }
  return 0;
}

}  // namespace ocr
