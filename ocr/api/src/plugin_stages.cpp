#include <memory>

#include "ocr/api/entry_points.h"
#include "ocr/blocks/page_label_ones.h"
#include "ocr/blocks/region_joins.h"
#include "ocr/blocks/text_block_analysis.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/language/language.h"
#include "ocr/model/document.h"
#include "ocr/model/stages.h"
#include "ocr/output/export_dispatch.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/segment/autorotation.h"
#include "ocr/segment/localization.h"
#include "ocr/segment/table_probe_analyzer.h"

namespace ocr {
namespace {

// The steps the plug-in has so far; the rest are still missing.
class PluginStageSet : public RecognitionStages {
 public:
  // A loaded pack brings the language its words are checked against, and the
  // analysed text regions the reading order may join.
  int32_t LoadLanguagePack(ODocument& d) override {
    const int32_t fonts = ::ocr::LoadLanguagePack(d);
    if (fonts > 0) {
      AddEnglishLanguage(d);
      d.regionJoins = BlockRegionJoiner();
    }
    return fonts;
  }
  OSingleThreadedTask* NewAutorotationTask(OPage& page) override { return NewAutorotePageTask(page); }
  OSingleThreadedTask* NewLocalizationTask(OPage& page) override {
    return NewLocalizePageTask(page, AnalyzerTableProbe());
  }
  // A page's regions are read in two passes; each text region then goes
  // through the block analysis when it reads well enough. The analysis
  // weighs runs as words of the page's language and tells periods from
  // commas by the roundness of their ink in the region's image.
  OMultiThreadedTask* NewRecognitionTask(OPage& page, OProgressHandler* listener) override {
    ORecognitionTask* task = NewPageRecognitionTask(page, listener);
    task->wellRecognized = [](const PageRegion& region) { return IsWellRecognizedBlock(region); };
    task->readableLines = [](const PageRegion& region) { return ReadableLines(region); };
    auto judge = std::make_shared<LanguageJudge>(page.document);
    task->analyzeBlock = [judge](ORecognitionTask* owner, PageRegion& region) {
      BlockReadingServices services;
      services.search = [judge](CharRecord* first, CharRecord* last, bool applyPartial) {
        return ChooseBestHypotheses(*judge, applyPartial, first, last);
      };
      services.roundness = [&region](const CharRecord&, const ORectD& box) {
        return InkRoundnessInBox(region.view, box, region.page);
      };
      AnalyzeTextBlock(owner, region, services);
    };
    task->analyzePage = [](OPage& analysed) { ResolvePageLabelOnes(analysed); };
    return task;
  }
  int32_t ExportDocumentTo(const std::u16string& path, ExportHolder& holder, OFormatSettingsBase* settings,
                           int32_t formatId) override {
    return ocr::ExportDocumentTo(path, holder, settings, formatId);
  }
  int32_t ExportThroughWriters(const std::u16string& path, const OEXCELCreatorSettings& settings,
                               ODocument& document) override {
    return ocr::ExportThroughWriters(path, settings, document);
  }
};

}  // namespace

RecognitionStages* PluginStages() {
  static PluginStageSet stages;
  return &stages;
}

}  // namespace ocr
