// The table probe of region localisation answered by the table analysis.
#pragma once

#include "ocr/segment/table_probe.h"

namespace ocr {

// Holds no state of its own (what a run has probed lives in the task), so
// one instance serves every page and thread.
TableProbe& AnalyzerTableProbe();

}  // namespace ocr
