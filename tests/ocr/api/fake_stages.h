// Stand-ins for the stages that later parts of the plug-in supply: the
// language pack, the three page steps and the exports. Each page follows a
// plan that a test may vary by page and by attempt (0 upright, then one per
// orientation retry).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ocr/model/stages.h"

namespace ocr_test {

struct FakePagePlan {
  double skewDegrees = 0;
  int textRegions = 1;
  int pictureRegions = 0;
  int recognised = 40;  // recognised characters per text region
  int validated = 40;
  int suspicious = 0;
  int wordLength = 5;
  int progressSteps = 4;
  int sleepMs = 0;  // the recognition sleeps this long, watching for a cancel
  bool failRecognition = false;
  bool throwInWorker = false;
  bool throwOnCreate = false;
  bool throwInAutorotation = false;  // when the autorotation task is made
  bool refuseRecognition = false;
};

class FakeStages : public ocr::RecognitionStages {
 public:
  std::function<FakePagePlan(int page, int attempt)> plan = [](int, int) { return FakePagePlan(); };
  int languagePackResult = 1;
  bool throwInLanguagePack = false;
  int exportResult = 0;

  // What the stand-ins saw.
  std::atomic<int> exports{0};
  std::atomic<int> lastFormatId{-1};
  std::atomic<int> writerKind{-1};
  std::atomic<bool> cancelSeen{false};
  std::vector<int> recognitionAttempts;  // per page

  // The page numbers of the recognitions that ended done, in the order they ended.
  std::vector<int> FinishOrder();
  void PageFinished(int page);

  int32_t LoadLanguagePack(ocr::ODocument& document) override;
  ocr::OSingleThreadedTask* NewAutorotationTask(ocr::OPage& page) override;
  ocr::OSingleThreadedTask* NewLocalizationTask(ocr::OPage& page) override;
  ocr::OMultiThreadedTask* NewRecognitionTask(ocr::OPage& page, ocr::OProgressHandler* listener) override;
  int32_t ExportDocumentTo(const std::u16string& path, ocr::ExportHolder& holder, ocr::OFormatSettingsBase* settings,
                           int32_t formatId) override;
  int32_t ExportThroughWriters(const std::u16string& path, const ocr::OEXCELCreatorSettings& settings,
                               ocr::ODocument& document) override;

  FakePagePlan PlanFor(ocr::OPage& page, bool nextAttempt);

 private:
  std::mutex lock_;
  std::vector<int> finished_;
};

}  // namespace ocr_test
