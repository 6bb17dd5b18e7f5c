/*
 * Passes on the owner's cancel request; without an owner, false.
 */
#include "ocr/recognize/word_reading_task.h"

#include "ocr/model/tasks.h"

namespace ocr {

bool WordReadingTask::Cancelled() const { return owner && owner->CancelRequested(); }

}  // namespace ocr
