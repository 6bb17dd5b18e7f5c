// The test build of the plug-in: the whole document road with stand-in page
// steps and exports.
#include "fake_stages.h"
#include "ocr/api/entry_points.h"

namespace ocr {

RecognitionStages* PluginStages() {
  static ocr_test::FakeStages stages;
  return &stages;
}

}  // namespace ocr
