/*
 * Derives a text block's font class, width scale, font model, type size, boldness and slant from
 * the glyph models its characters matched. Votes on serif style pick the class, the class names a
 * font, and the matched glyphs' proportions are compared with a font's to get glyphScale. Model
 * choice and size estimate both compute the scale first when it is not positive, and the scale
 * step detects a class still undecided. The steps share their results through PageRegion.
 */
#include "ocr/blocks/block_font.h"

#include <algorithm>
#include <vector>

#include "element_walk.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

const GlyphModels* ModelsOf(const PageRegion& region) {
  return region.page && region.page->document ? GlyphModelsOf(*region.page->document) : nullptr;
}

const FontModel* FindClassFont(const PageRegion& region, int32_t fontClass) {
  const std::u16string name = FontClassName(fontClass);
  const GlyphModels* models = ModelsOf(region);
  return name.empty() || !models ? nullptr : models->FindFontModel(name);
}

// The font the block is measured against: the region's, else its class's.
const FontModel& MeasuringFont(const PageRegion& region) {
  const FontModel* font = region.fontModel ? region.fontModel : FindClassFont(region, region.fontClass);
  if (!font) throw CorruptedFontDatabase();
  return *font;
}

// The font's slot for a model; a slot that borrows its model from another
// font has its figures there.
const GlyphModel& SlotFor(const PageRegion& region, const FontModel& font, const GlyphModel& model) {
  const GlyphModel& slot = FontModel::GetGlyphModel(font, model);
  if (slot.present != kSlotBorrowed) return slot;
  const GlyphModels* models = ModelsOf(region);
  const FontModel* lender = models ? models->Font(slot.lenderFont) : nullptr;
  return lender ? FontModel::GetGlyphModel(*lender, model) : slot;
}

}  // namespace

// An undecided class shares the serif name, so a block with a tied vote can still be measured.
// Unknown classes get an empty name, which FindClassFont turns into null.
std::u16string FontClassName(int32_t fontClass) {
  switch (fontClass) {
    case kFontUndecided:
    case kFontSerif:
      return u"Times New Roman";
    case kFontSans:
      return u"Arial";
    case kFontMono:
      return u"Courier New";
    default:
      return std::u16string();
  }
}

// Each letter or digit match in a chosen reading casts one vote if its font has metrics. A tie,
// including no votes at all, leaves the class undecided and confidence unwritten, so a caller that
// reads confidence must initialise it.
int32_t DetectBlockFontClass(PageRegion& region, int32_t& fontClass, double& confidence) {
  const GlyphModels* models = ModelsOf(region);
  int32_t serif = 0;
  int32_t sans = 0;
  for (const TextLine& line : region.lines) {
    for (const CharRecord& record : line.characters) {
      if (record.kind == kCharSpace || record.kind == kCharLineBreak) continue;
      const CharHypothesis* h = ChosenHypothesis(record);
      if (!h || !models) continue;
      for (const GlyphMatch& g : h->glyphMatches) {
        if (!g.model || !(g.model->isLetter || g.model->isDigit)) continue;
        const FontModel* font = models->Font(g.model->fontIndex);
        const OutlineTextMetricsA* metrics = font ? font->Metrics() : nullptr;
        if (!metrics) continue;
        // Styles 2 to 10, 14 and 15 count as serif, 11 to 13 as sans; other values, such as 0 and
        // 1, cast no vote.
        const int32_t s = metrics->otmPanoseNumber.bSerifStyle;
        if ((s >= 2 && s <= 10) || s == 14 || s == 15) ++serif;
        if (s >= 11 && s <= 13) ++sans;
      }
    }
  }
  const double votes = serif + sans;
  if (serif > sans) {
    fontClass = kFontSerif;
    // The first factor lowers confidence when votes are few: 8 serif to 2 sans gives (1 - 1/11) *
    // 8/10, about 0.73, while 1 to 0 gives 0.5.
    confidence = (1.0 - 1.0 / (votes + 1.0)) * serif / votes;
    region.spaceWidthFactor = 0.25;
  } else if (sans > serif) {
    fontClass = kFontSans;
    confidence = (1.0 - 1.0 / (votes + 1.0)) * sans / votes;
    region.spaceWidthFactor = 0.28;
  } else {
    fontClass = kFontUndecided;
    region.spaceWidthFactor = 0.265;
  }
  return 0;
}

// Averages within each glyph class, then over the classes, so a frequent letter weighs no more
// than a rare one: ten ratios of 1.0 in one class and a single 1.2 in another give 1.1, not 1.02.
// Returns -8 when no glyph qualifies.
int32_t ComputeBlockGlyphScale(PageRegion& region) {
  double unused = 0;
  if (region.fontClass == kFontUndecided) DetectBlockFontClass(region, region.fontClass, unused);
  const FontModel& font = MeasuringFont(region);
  const ODocument* document = region.page ? region.page->document : nullptr;
  const size_t classCount = document && document->classCount > 0 ? document->classCount : kGlyphClasses;
  std::vector<double> sums(classCount, 0.0);
  std::vector<int32_t> counts(classCount, 0);

  for (size_t li = 0; li < region.lines.size(); ++li) {
    const TextLine& line = region.lines[li];
    for (size_t e = FirstMeasuredElement(region, li); e < line.characters.size(); ++e) {
      const CharRecord& record = line.characters[e];
      const CharHypothesis* h = record.kind == kCharRecognised ? ChosenHypothesis(record) : nullptr;
      if (!h || !(h->shapeFit < kGoodMatchDistance)) continue;
      for (const GlyphMatch& g : h->glyphMatches) {
        if (!g.model || g.model->glyphClass < 0 || static_cast<size_t>(g.model->glyphClass) >= classCount) continue;
        const GlyphModel& s = SlotFor(region, font, *g.model);
        // A penalty more than 15 % over the shape distance says the height
        // is off; such a glyph would skew the width ratio.
        if (s.present == kSlotAbsent || s.code == '_' || s.isQuoteMark ||
            g.penalizedDistance > 1.15 * g.shapeDistance || !(g.auxFigure > 0) || !(s.extentFigure > 0) ||
            !(s.auxFigure > 0))
          continue;
        // Glyph proportion over font proportion: 12/20 against 10/20 gives 1.2. The checks above
        // keep the divisors positive.
        sums[g.model->glyphClass] += (g.modelExtent / g.auxFigure) / (s.extentFigure / s.auxFigure);
        ++counts[g.model->glyphClass];
      }
    }
    region.lineGlyphScales.push_back(-1.0);
  }

  double total = 0;
  int32_t classes = 0;
  for (size_t c = 0; c < classCount; ++c) {
    if (counts[c] == 0) continue;
    total += sums[c] / counts[c];
    ++classes;
  }
  if (classes == 0) {
    // Being positive, this fallback also stops later steps from measuring again, since they test
    // for glyphScale <= 0.
    region.glyphScale = 1.0;
    return -8;
  }
  region.glyphScale = total / classes;
  for (double& scale : region.lineGlyphScales) scale = region.glyphScale;
  return 0;
}

int32_t SelectBlockFontModel(PageRegion& region) {
  double unused = 0;
  if (region.fontClass == kFontUndecided) DetectBlockFontClass(region, region.fontClass, unused);
  // The scale must come before the model is replaced below, because MeasuringFont prefers a
  // fontModel the region already holds.
  if (region.glyphScale <= 0) ComputeBlockGlyphScale(region);
  // A class outside this range keeps the present model; inside it, a failed lookup stores null and
  // leads to the exception.
  if (region.fontClass >= kFontUndecided && region.fontClass <= kFontMono)
    region.fontModel = FindClassFont(region, region.fontClass);
  if (!region.fontModel) throw CorruptedFontDatabase();
  return 0;
}

// Keeps two averages: a strict one over well-fitting, large enough glyphs with a body, and a loose
// one over all matches with a model, used when the strict one is empty. With neither, it returns
// -13 and fontSize stays unchanged.
int32_t EstimateBlockFontSize(PageRegion& region) {
  if (region.glyphScale <= 0) ComputeBlockGlyphScale(region);
  double sum = 0, allSum = 0;
  int32_t count = 0, allCount = 0;
  int32_t boldVotes = 0, regularVotes = 0, italicVotes = 0, uprightVotes = 0;
  for (size_t li = 0; li < region.lines.size(); ++li) {
    const TextLine& line = region.lines[li];
    for (size_t e = FirstMeasuredElement(region, li); e < line.characters.size(); ++e) {
      const CharRecord& record = line.characters[e];
      const CharHypothesis* h = record.kind == kCharRecognised ? ChosenHypothesis(record) : nullptr;
      if (!h) continue;
      for (const GlyphMatch& g : h->glyphMatches) {
        if (!g.model) continue;
        const GlyphModel& model = *g.model;
        // Without a font of its own the block is sized by the glyphs' models.
        const GlyphModel& s = region.fontModel && model.glyphClass >= 0 && model.glyphClass < kGlyphClasses
                                  ? SlotFor(region, *region.fontModel, model)
                                  : model;
        const double width = g.box.right - g.box.left;
        const double height = g.box.bottom - g.box.top;
        const double big = std::max(width / region.glyphScale, height);
        // A flat glyph needs a large factor to get from height to type size, which would magnify a
        // small height error, so its width is used. For example, factors of 3.0 for height and 1.0
        // for width select the width.
        const double estimate =
            model.sizeFactor < 2.5 * model.widthSizeFactor ? height * s.sizeFactor : width * s.widthSizeFactor;
        allSum += estimate;
        ++allCount;
        if (h->shapeFit < kGoodMatchDistance && big > 6 && model.shapeFlag == 0 && model.hasBody) {
          sum += estimate;
          ++count;
          ++(model.bold ? boldVotes : regularVotes);
          ++(model.italic ? italicVotes : uprightVotes);
        }
      }
    }
  }
  // Bold needs a clear lead: against 10 regular votes, 13 are too few and 14 suffice. Italic needs
  // a bare majority.
  region.bold = boldVotes > 1.35 * regularVotes ? 255 : 0;
  region.italic = italicVotes > uprightVotes ? 255 : 0;
  if (count > 0) {
    region.fontSize = sum / count;
  } else if (allCount > 0) {
    region.fontSize = allSum / allCount;
  } else {
    return -13;
  }
  return 0;
}

}  // namespace ocr
