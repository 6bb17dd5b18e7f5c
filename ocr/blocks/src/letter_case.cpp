#include "ocr/blocks/letter_case.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "element_walk.h"
#include "ocr/blocks/block_font.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/language/long_word_forms.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

constexpr uint16_t kNoClass = 0xFFFF;

struct CaseContext {
  PageRegion& region;
  const GlyphModels& models;
  const FontModel& font;  // the block's
  const std::vector<uint16_t>& classMap;
};

// The block font's slot of a class in the model's style; a slot that borrows
// its model from another font has its figures there. Null when absent.
const GlyphModel* BlockSlot(const CaseContext& cx, const GlyphModel& model, int32_t glyphClass) {
  if (glyphClass < 0 || glyphClass >= kGlyphClasses) return nullptr;
  const GlyphModel& slot = cx.font.Slot(StyleOf(model.bold != 0, model.italic != 0), glyphClass);
  if (slot.present == kSlotOwnModel) return &slot;
  if (slot.present != kSlotBorrowed) return nullptr;
  const FontModel* lender = cx.models.Font(slot.lenderFont);
  if (!lender) return nullptr;
  const GlyphModel& lent = lender->Slot(StyleOf(model.bold != 0, model.italic != 0), glyphClass);
  return lent.present == kSlotOwnModel ? &lent : nullptr;
}

uint16_t ClassOf(const CaseContext& cx, uint32_t code) {
  return code < cx.classMap.size() ? cx.classMap[code] : kNoClass;
}

// A typewriter 's' on a one-bit page is drawn like an '8' or a '5' shrunk
// to the x-height; no face draws those digits that small, so the size the
// word implies tells them apart as it tells 'o' from 'O'.
bool IsSmallLetterTwin(int32_t code) { return code == '8' || code == '5'; }

bool IsCaseAmbiguous(const GlyphModel& model) {
  if (model.code == 'k' || model.code == 'K' || model.code == 'p' || model.code == 'P') return false;
  return model.shapeFlag != 0 || model.code == '0' || IsSmallLetterTwin(model.code);
}

// The class of the glyph's other case; kNoClass when it has none.
uint16_t OtherCaseClass(const CaseContext& cx, const GlyphModel& model) {
  if (model.code == '0') return ClassOf(cx, 'o');
  if (IsSmallLetterTwin(model.code)) return ClassOf(cx, 's');
  const uint16_t a = ClassOf(cx, model.otherCaseCode);
  const uint16_t other = a != model.glyphClass ? a : ClassOf(cx, model.secondCaseCode);
  return other == model.glyphClass ? kNoClass : other;
}

// Font size implied by a glyph whose reference height is `height` when it is
// read as the block font's `slot` (and `model`, the same case in the glyph's
// own font); negative when a model has no height.
double ImpliedSize(const GlyphModel& slot, const GlyphModel& model, float height) {
  if (model.auxFigure <= 0 || slot.auxFigure <= 0) return -1.0;
  return slot.sizeFactor * height *
         (model.inkHeight / static_cast<double>(model.auxFigure) +
          slot.inkHeight / static_cast<double>(slot.auxFigure)) *
         0.5;
}

std::pair<int64_t, int64_t> Corner(const ORectD& box) {
  return {static_cast<int64_t>(std::lround(box.left)), static_cast<int64_t>(std::lround(box.top))};
}

void JudgeWord(const CaseContext& cx, const std::vector<std::pair<size_t, size_t>>& word, double expected,
               const GlyphCorners* only) {
  const double lastStyleSize = cx.region.styles.empty() ? cx.region.fontSize : cx.region.styles.back().size;
  for (const auto& [lineIndex, elementIndex] : word) {
    CharRecord& record = cx.region.lines[lineIndex].characters[elementIndex];
    if (record.kind != kCharRecognised) continue;
    CharHypothesis* h = const_cast<CharHypothesis*>(ChosenHypothesis(record));
    if (!h) continue;
    bool switched = false;
    for (GlyphMatch& g : h->glyphMatches) {
      const GlyphModel* n = g.model;
      if (!n || !IsCaseAmbiguous(*n)) continue;
      if (only && only->count(Corner(g.box)) == 0) continue;
      if (g.box.bottom - g.box.top <= 6 && g.box.right - g.box.left <= 6) continue;
      const uint16_t other = OtherCaseClass(cx, *n);
      if (other == kNoClass || other >= kGlyphClasses) continue;
      const GlyphModel* s = BlockSlot(cx, *n, n->glyphClass);
      const GlyphModel* s2 = BlockSlot(cx, *n, other);
      const FontModel* own = cx.models.Font(n->fontIndex);
      if (!s || !s2 || !own) continue;
      const GlyphModel& r = own->Slot(StyleOf(n->bold != 0, n->italic != 0), other);
      if (r.present == kSlotAbsent) continue;
      const double t = ImpliedSize(*s, *n, g.auxFigure);
      const double u = ImpliedSize(*s2, r, g.auxFigure);
      if (t < 0 || u < 0) continue;
      bool change = std::fabs(t - expected) >= 1.3 * std::fabs(u - expected);
      // Both cases near the expected size: the last style's size decides.
      if (!change && 1.3 * std::fabs(t - expected) > std::fabs(u - expected))
        change = std::fabs(t - lastStyleSize) > std::fabs(u - lastStyleSize);
      if (!change) continue;
      g.model = s2;
      switched = true;
    }
    if (switched && !h->glyphMatches.empty() && h->glyphMatches.front().model)
      record.code = static_cast<char16_t>(h->glyphMatches.front().model->utf16);
  }
}

// Whether the line's last element carries its word over to the next line.
bool ContinuesWord(const TextLine& line) {
  if (line.characters.empty() || line.characters.back().kind != kCharRecognised) return false;
  const CharHypothesis* h = ChosenHypothesis(line.characters.back());
  return h && !h->glyphMatches.empty() && h->glyphMatches.back().model && h->glyphMatches.back().model->code == '-';
}

}  // namespace

GlyphLetters ChosenLetters(const PageRegion& region) {
  GlyphLetters letters;
  for (const TextLine& line : region.lines)
    for (const CharRecord& record : line.characters) {
      const CharHypothesis* h = record.kind == kCharRecognised ? ChosenHypothesis(record) : nullptr;
      if (!h) continue;
      for (const GlyphMatch& g : h->glyphMatches)
        if (g.model) letters[Corner(g.box)] = {g.model->code, g.box};
    }
  return letters;
}

GlyphCorners CaseChangedSince(const PageRegion& region, const GlyphLetters& before) {
  double widest = 0;
  for (const auto& [corner, letter] : before) widest = std::max(widest, letter.box.right - letter.box.left);
  const auto holdsCentre = [](const ORectD& box, const ORectD& other) {
    const double x = (other.left + other.right) / 2, y = (other.top + other.bottom) / 2;
    return box.left <= x && x <= box.right && box.top <= y && y <= box.bottom;
  };
  GlyphCorners changed;
  for (const auto& [corner, now] : ChosenLetters(region)) {
    const char16_t folded = FoldAsciiCase(static_cast<char16_t>(now.code));
    const double centre = (now.box.left + now.box.right) / 2;
    // Only glyphs starting at most the widest glyph's width left of the
    // centre can hold it.
    auto it = before.lower_bound({static_cast<int64_t>(std::floor(centre - widest)) - 1, INT64_MIN});
    for (; it != before.end() && it->first.first <= centre + 1; ++it) {
      const ChosenLetter& was = it->second;
      if (was.code == now.code || FoldAsciiCase(static_cast<char16_t>(was.code)) != folded) continue;
      if (!holdsCentre(was.box, now.box) || !holdsCentre(now.box, was.box)) continue;
      changed.insert(corner);
      break;
    }
  }
  return changed;
}

int32_t CorrectLetterCaseBySize(PageRegion& region, const GlyphCorners* only) {
  if (!region.fontModel || !region.page || !region.page->document) return 0;
  const ODocument& document = *region.page->document;
  const GlyphModels* models = GlyphModelsOf(document);
  if (!models) return 0;
  const CaseContext cx{region, *models, *region.fontModel, document.classMap};
  // The size the recognition would expect from the characters read so far
  // (of this block only: the shared context of the page is not touched).
  RecognitionContext reading(region.page->document);

  std::vector<std::pair<size_t, size_t>> word;
  double sum = 0, allSum = 0;
  int32_t count = 0, allCount = 0;
  for (size_t i = 0; i < region.lines.size(); ++i) {
    std::vector<CharRecord>& chars = region.lines[i].characters;
    const size_t resume = FirstMeasuredElement(region, i);
    const bool carries = i + 1 < region.lines.size() && ContinuesWord(region.lines[i]);
    for (size_t k = 0; k < chars.size(); ++k) {
      const CharRecord& record = chars[k];
      const bool recognised = record.kind == kCharRecognised;
      if (recognised) word.emplace_back(i, k);
      if (recognised && k >= resume) reading.AddCharacter(record, false, nullptr);
      const CharHypothesis* h = ChosenHypothesis(record);
      if (recognised && k >= resume && h && h->shapeFit < kGoodMatchDistance) {
        for (const GlyphMatch& g : h->glyphMatches) {
          const double height = g.box.bottom - g.box.top;
          if (!g.model || height <= 6 || !g.model->hasBody) continue;
          const GlyphModel* b = BlockSlot(cx, *g.model, g.model->glyphClass);
          if (!b) continue;
          allSum += height * b->sizeFactor;
          ++allCount;
          if (!g.model->shapeFlag && !IsSmallLetterTwin(g.model->code)) {
            sum += height * b->sizeFactor;
            ++count;
          }
        }
      }
      const bool lineEnd = k + 1 == chars.size();
      const bool ends = !recognised || (lineEnd && !carries);
      if (!ends || word.empty()) continue;
      double expected = count >= 1     ? sum / count
                        : allCount > 0 ? (2 * region.fontSize + allSum) / (allCount + 2)
                                       : region.fontSize;
      if (reading.sizeEstimate > 0) expected = (expected + reading.sizeEstimate) / 2;
      // Without a size to compare with there is nothing to decide.
      if (expected > 0) JudgeWord(cx, word, expected, only);
      word.clear();
      sum = allSum = 0;
      count = allCount = 0;
    }
  }
  return 0;
}

}  // namespace ocr
