// The second pass over one region (the first reads the region's lines in
// region_first_pass.cpp): the first pass's doubtful readings are revised
// with the page's own glyphs, then the block is judged and analysed.
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/second_pass.h"

namespace ocr {

int32_t RecognizeRegionSecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* region) {
  return RunSecondPass(subTask, task, region, DefaultSecondPassServices(task));
}

}  // namespace ocr
