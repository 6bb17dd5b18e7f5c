#include "ocr/api/entry_points.h"
#include "ocr/api/stages.h"

namespace ocr {

RecognitionStages* PluginStages() { return &MissingStages(); }

}  // namespace ocr
