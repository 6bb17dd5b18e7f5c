// The plug-in's six entry points, the only symbols it exports. None lets an
// exception through; each answers with an integer, negative on failure.
#include "ocr/api/entry_points.h"
#include "ocr_api/ocr_abi.h"
#include "platform/diagnostic_log.h"

#define ORVANT_OCR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Until the glyph service exists the module has no recognition document.
constexpr int32_t kNoRecognitionDocument = -12;
// What initialising the glyph service's document answers without a language pack.
constexpr int32_t kNoLanguagePack = -2;

// The log is the module's own; it is closed when the library goes. Made on
// the first call, after the library's own statics (the clock among them), so
// it goes before them.
struct ModuleLifetime {
  ~ModuleLifetime() { platform::DiagnosticLog::Close(); }
};

void KeepModuleLifetime() { static ModuleLifetime lifetime; }

}  // namespace

ORVANT_OCR_EXPORT int32_t RunDocument(DocumentParams* params) {
  try {
    KeepModuleLifetime();
    return ocr::RunDocumentWith(params, ocr::PluginStages());
  } catch (...) {
    return -1;
  }
}

ORVANT_OCR_EXPORT int32_t InitModule(const char16_t*) { return kNoLanguagePack; }

ORVANT_OCR_EXPORT int32_t RecognizeChar(CharRecognitionParams* request) {
  if (!request || !request->image) return -1;
  return kNoLanguagePack;
}

ORVANT_OCR_EXPORT int32_t ClearRecognitionCache() {
  try {
    KeepModuleLifetime();
    platform::DiagnosticLog::Write(u"Clearing the recognition cache");
  } catch (...) {
  }
  return kNoRecognitionDocument;
}

ORVANT_OCR_EXPORT int32_t GetSupposedFontProperties(SupposedFontMetrics*, char16_t*, int32_t, double*) {
  return kNoRecognitionDocument;
}

// No run is retained for this query.
ORVANT_OCR_EXPORT int32_t GetRecognizedChars(RecognizedCharInfo*) { return -1; }
