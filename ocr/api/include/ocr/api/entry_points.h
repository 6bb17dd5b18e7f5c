// What the exported entry points do, callable without loading the library.
// Nothing thrown inside ever leaves them: every failure is a negative result.
#pragma once

#include <cstdint>

#include "ocr_api/ocr_abi.h"

namespace ocr {

class RecognitionStages;

// -1 for a null record; 0 when the document was recognised and written;
// otherwise the run's first failure (-1 when something was thrown).
int32_t RunDocumentWith(DocumentParams* params, RecognitionStages* stages);

// The stages this build of the plug-in runs with.
RecognitionStages* PluginStages();

}  // namespace ocr
