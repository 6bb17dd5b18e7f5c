#include "ocr/blocks/text_block_analysis.h"

#include <algorithm>

#include "analysis_constants.h"
#include "ocr/blocks/alignment.h"
#include "ocr/blocks/baselines.h"
#include "ocr/blocks/block_font.h"
#include "ocr/blocks/block_steps.h"
#include "ocr/blocks/element_expansion.h"
#include "ocr/blocks/indentation.h"
#include "ocr/blocks/letter_case.h"
#include "ocr/blocks/list_markers.h"
#include "ocr/blocks/monospace.h"
#include "ocr/blocks/numeral_one.h"
#include "ocr/blocks/paragraphs.h"
#include "ocr/blocks/text_box.h"
#include "ocr/blocks/word_corrections.h"
#include "ocr/blocks/word_gaps.h"
#include "ocr/blocks/word_reevaluation.h"
#include "ocr/blocks/word_styles.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "platform/diagnostic_log.h"

namespace ocr {
namespace {

// The share of good readings that accepts any block.
constexpr double kGoodShareLimit = 0.85;
constexpr double kMonospaceSpaceFactor = 0.6;

// The gate's fit limit of a line: from halfway between the good and the fair
// limit for lines of 30 px or more up to the fair limit at 10 px or less.
double LineLimit(const TextLine& line) {
  const double mid = (kGoodMatchDistance + kFairMatchDistance) / 2;
  const double half = kFairMatchDistance - mid;
  const double h = line.box.bottom - line.box.top;
  const double w = h < 30 ? std::min((30 - h) / 20, 1.0) : 0.0;
  return mid + w * half;
}

const FontModel* CourierModel(const PageRegion& region) {
  const GlyphModels* models = region.page && region.page->document ? GlyphModelsOf(*region.page->document) : nullptr;
  return models ? models->FindFontModel(FontClassName(kFontMono)) : nullptr;
}

// Class, scale, model and size in that order, then the word gaps.
void MeasureFontAndWords(PageRegion& region, const WordSearch& search) {
  ComputeBlockGlyphScale(region);
  SelectBlockFontModel(region);
  EstimateBlockFontSize(region);
  StripNonCharacterElements(region);
  SegmentWords(region, search);
}

void AnalyzeSteps(PageRegion& region, const BlockReadingServices& services) {
  ComputeTextBox(region);
  RescoreFirstLineStart(region);
  EstimateLineBaselines(region);

  double confidence = 0;
  const FontModel* courier = CourierModel(region);
  if (courier && region.fontModel == courier) {
    region.fontClass = kFontMono;
    region.spaceWidthFactor = kMonospaceSpaceFactor;
  } else {
    region.fontModel = nullptr;
    DetectBlockFontClass(region, region.fontClass, confidence);
  }
  ComputeBlockGlyphScale(region);
  SelectBlockFontModel(region);
  EstimateBlockFontSize(region);
  SegmentWords(region, services.search);

  // A block whose glyphs keep one pitch is measured again against the
  // monospace font; when it then loses the pitch, the font is detected anew.
  const bool mono = IsMonospacedBlock(region) != 0;
  bool fallback = false;
  if (mono && region.fontClass != kFontMono) {
    region.spaceWidthFactor = kMonospaceSpaceFactor;
    region.fontClass = kFontMono;
    SelectBlockFontModel(region);
    ComputeBlockGlyphScale(region);
    EstimateBlockFontSize(region);
    StripNonCharacterElements(region);
    SegmentWords(region, services.search);
    fallback = IsMonospacedBlock(region) == 0;
  } else if (!mono && region.fontClass == kFontMono) {
    fallback = true;
  }
  if (fallback) {
    DetectBlockFontClass(region, region.fontClass, confidence);
    region.glyphScale = 0;
    region.fontModel = nullptr;
    MeasureFontAndWords(region, services.search);
  }

  ResolveDigitsAndLetters(region);
  ResolveNumeralOnes(region);
  CorrectLetterCaseBySize(region);
  AssignWordStyles(region);
  ResolvePunctuation(region, services.roundness);
  ResolveIAndL(region);
  const GlyphLetters beforeWords = ChosenLetters(region);
  ReevaluateWords(region, services.search);
  // The dictionary knows no size: where its choice changed the case of a
  // letter both cases draw alike ("Sanctus" for "sanctus"), the glyph's
  // size decides again.
  const GlyphCorners caseChanged = CaseChangedSince(region, beforeWords);
  if (!caseChanged.empty()) CorrectLetterCaseBySize(region, &caseChanged);
  DetectListMarkers(region);
  DetectIndentationGrid(region);
  EstimateLineSpacing(region, -1, -1, nullptr);
  DetectAlignment(region, region.alignment);
  BuildParagraphs(region);
  MeasureParagraphs(region);
  CopyNumberingStyle(region);
  ExpandSpaces(region);
  FitRegionBoxToText(region);
  ConvertBlockToPoints(region);
  ExpandElements(region);
  AssignElementCodes(region);
  TrimHypotheses(region);

  // The scale goes into the size: the output knows one size per block.
  if (region.glyphScale != 0) {
    region.fontSize *= region.glyphScale;
    region.lineSpacing /= region.glyphScale;
  }
  region.glyphScale = 1.0;
}

}  // namespace

namespace {

struct GateCounts {
  int32_t good = 0, fair = 0, total = 0, unread = 0;
  bool spaceSeen = false;
};

void CountLine(const TextLine& line, GateCounts& n) {
  const double limit = LineLimit(line);
  for (const CharRecord& e : line.characters) {
    if (e.kind == kCharSpace) {
      if (e.flagA) n.spaceSeen = true;  // an underlined space
      continue;
    }
    ++n.total;
    if (e.kind == kCharUnrecognised) ++n.unread;
    if (e.kind != kCharRecognised) continue;
    const double fit = e.hypotheses.empty() ? kUnusableScore : e.hypotheses.front().shapeFit;
    if (e.validated || fit < limit) ++n.good;
    if (e.validated || fit < kFairMatchDistance) ++n.fair;
  }
}

// A box no model matched at all (a sign outside the language pack: a
// relation or infinity in a formula, a dot leader's run) tells nothing of
// whether the ink is text; the boxes that were read do. So the share is
// taken over those, as long as they are at least half of the block: a
// picture read as text leaves most of its ink unmatched.
bool FairEnough(const GateCounts& n) {
  const int32_t read = n.total - n.unread;
  if (n.total <= 0 || read <= 0 || 2 * n.unread > n.total) return false;
  return static_cast<double>(n.fair) / read >= kGoodShareLimit;
}

}  // namespace

// Most characters of a readable block match at least fairly, though not
// well where its face is not one the language pack was made from (Computer
// Modern, small capitals, italics); a picture read as text rarely does. A
// block is not given up as a picture while that share reaches the limit.
bool IsWellRecognizedBlock(const PageRegion& region) {
  GateCounts n;
  for (const TextLine& line : region.lines) CountLine(line, n);
  const int32_t good = n.good, total = n.total;
  const bool cell = region.tableCellFlag != 0;
  const double share = total > 0 ? static_cast<double>(good) / total : 0.0;
  if (FairEnough(n)) return true;
  if (total > 0 && share > 0.65 && cell) return true;
  if (total >= 4 && total <= 6 && good >= total - 1) return true;
  if (total == 0) return n.spaceSeen;
  if (total > 6) return false;
  return cell && share >= 0.5;
}

std::vector<bool> ReadableLines(const PageRegion& region) {
  std::vector<bool> readable;
  for (const TextLine& line : region.lines) {
    GateCounts n;
    CountLine(line, n);
    readable.push_back(!region.tableCellFlag && FairEnough(n));
  }
  return readable;
}

int32_t AnalyzeTextBlock(ORecognitionTask* task, PageRegion& region, const BlockReadingServices& services) {
  region.task = task;
  DropMarkOnlyLines(region);
  if (region.lines.empty()) {
    region.kind = kRegionPicture;
    return 0;
  }
  try {
    AnalyzeSteps(region, services);
  } catch (const CorruptedFontDatabase&) {
    // A language pack without the block's model font cannot measure the
    // text; the region still reaches the output as its picture.
    platform::DiagnosticLog::Write(u"Text block kept as a picture: Corrupted Font Database");
    region.kind = kRegionPicture;
  }
  return 0;
}

}  // namespace ocr
