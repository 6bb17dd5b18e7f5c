// Table regions of the RTF output.
#include "ocr/output/rtf_creator.h"

namespace ocr {

// Table regions carry no cell structure yet, so there is nothing to write.
int32_t ORTFCreator::WriteTable(OPage&, PageRegion&) { return -1; }

}  // namespace ocr
