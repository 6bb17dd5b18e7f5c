/*
 * Owns a page's image reference and regions, and starts the page's processing steps. Each step
 * asks the document's stages for a task, so a page without a document gets none. Autorotation and
 * localization go through StartStep, while recognition first checks the page status and then
 * starts a task made of sub-tasks.
 */
#include "ocr/model/page.h"

#include "ocr/model/document.h"
#include "ocr/model/page_result_cache.h"
#include "ocr/model/tasks.h"

namespace ocr {

OPage::OPage(ODocument* owner) : document(owner) {
  image = new OWinImage(owner);
  OImage::AddRef(image);
}

OPage::~OPage() {
  // The cache is told while this page still holds its reference, so the image pointer is valid
  // during the call.
  if (document && document->pageResultCache) document->pageResultCache->ForgetImage(image);
  OImage::Release(image);
  ClearRegions();
}

void OPage::ClearRegions() {
  for (PageRegion* region : regions) delete region;
  regions.clear();
}

// The page takes ownership and deletes the region later; null adds a new empty one.
PageRegion* OPage::AddRegion(PageRegion* region) {
  if (!region) region = new PageRegion(this);
  regions.push_back(region);
  return region;
}

// Numbers count from 1, and later regions move down by one after a removal.
bool OPage::RemoveRegionAt(int32_t number) {
  if (number < 1 || number > static_cast<int32_t>(regions.size())) return false;
  delete regions[number - 1];
  regions.erase(regions.begin() + (number - 1));
  return true;
}

namespace {

int32_t StartStep(OSingleThreadedTask* task, ODocument* document, OProgressHandler* listener, OTask** out) {
  // Filled in before Start, since a threadless service may run the whole task inside that call.
  if (out) *out = task;
  if (!task) return -1;
  task->index = -1;
  task->listener = listener;
  task->document = document;
  task->threading = document ? document->threading : nullptr;
  if (task->threading) task->state = kTaskReady;
  task->Start();
  return 0;
}

}  // namespace

// Returns 1 even if no task was made; a null in *out shows that.
int32_t OPage::StartAutorotation(OProgressHandler* listener, OTask** out) {
  OSingleThreadedTask* task = document ? document->Stages().NewAutorotationTask(*this) : nullptr;
  StartStep(task, document, listener, out);
  return 1;
}

int32_t OPage::StartLocalization(OProgressHandler* listener, OTask** out) {
  OSingleThreadedTask* task = document ? document->Stages().NewLocalizationTask(*this) : nullptr;
  StartStep(task, document, listener, out);
  return 0;
}

int32_t OPage::StartRecognition(OProgressHandler* listener, OTask** out, bool ahead) {
  if (out) *out = nullptr;
  if (status == kPageNew && image && image->width > 0) status = kPageImagePresent;
  if (status == kPageNew) return -6;
  // Even statuses from 2 up are refused: 2 or 4 gives -5, while 3 goes on.
  if (status >= 2 && status % 2 == 0) return -5;
  analysisFlag = 0;
  OMultiThreadedTask* task = document ? document->Stages().NewRecognitionTask(*this, listener) : nullptr;
  if (!task) return -6;
  if (out) *out = task;
  // Start launches sub-tasks in list order and reads yielding as it does so, hence both are
  // settled first.
  task->SortSubTasksByWeight();
  task->yielding = ahead;
  task->Start();
  return 0;
}

}  // namespace ocr
