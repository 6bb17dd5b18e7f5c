/*
 * Supplies a RecognitionStages object that does no work: its task factories return null, its
 * exports return -1 and its language pack load returns 0.
 */
#include "ocr/model/stages.h"

namespace ocr {
namespace {

class Missing : public RecognitionStages {
 public:
  int32_t LoadLanguagePack(ODocument&) override { return 0; }
  OSingleThreadedTask* NewAutorotationTask(OPage&) override { return nullptr; }
  OSingleThreadedTask* NewLocalizationTask(OPage&) override { return nullptr; }
  OMultiThreadedTask* NewRecognitionTask(OPage&, OProgressHandler*) override { return nullptr; }
  int32_t ExportDocumentTo(const std::u16string&, ExportHolder&, OFormatSettingsBase*, int32_t) override { return -1; }
  int32_t ExportThroughWriters(const std::u16string&, const OEXCELCreatorSettings&, ODocument&) override { return -1; }
};

}  // namespace

// Every caller shares one object, built on the first call; it holds no state of its own.
RecognitionStages& MissingStages() {
  static Missing missing;
  return missing;
}

}  // namespace ocr
