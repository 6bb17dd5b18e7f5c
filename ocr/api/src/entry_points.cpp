/*
 * Runs one job for the caller's record and turns an exception thrown by it into a log line and -1.
 * The job is local to the try block, so its destructor has removed the temporary folder before a
 * handler logs.
 */
#include "ocr/api/entry_points.h"

#include <cstdlib>
#include <exception>

#include "ocr/api/document_job.h"
#include "platform/diagnostic_log.h"
#include "platform/text_codec.h"

namespace ocr {

int32_t RunDocumentWith(DocumentParams* params, RecognitionStages* stages) {
  if (!params) return -1;
  try {
    DocumentJob job(stages);
    job.consoleOutput = 0;
    job.progressFileOutput = 0;
    job.logEnabled = 255;
    // Asked for by the OCR benchmark; a run without it logs as always.
    const char* times = std::getenv("ORVANT_OCR_STAGE_TIMES");
    // Unset, empty or starting with 0 means off.
    job.stageTimes = times && *times && *times != '0' ? 255 : 0;
    return job.Run(params);
  } catch (const std::exception& e) {
    platform::DiagnosticLog::Write(u"!! Exception: %s", platform::Utf8ToUtf16(e.what()));
  } catch (...) {
    platform::DiagnosticLog::Write(u"!! Unknown exception");
  }
  return -1;
}

}  // namespace ocr
