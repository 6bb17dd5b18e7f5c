// The plug-in's six entry points, the only symbols it exports. None lets an
// exception through; each answers with an integer, negative on failure.
#include "ocr/api/entry_points.h"
#include "ocr/recognize/glyph_service.h"
#include "ocr_api/ocr_abi.h"
#include "platform/diagnostic_log.h"

#define ORVANT_OCR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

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

ORVANT_OCR_EXPORT int32_t InitModule(const char16_t* libDir) {
  try {
    KeepModuleLifetime();
    return ocr::glyph_service::InitModuleImpl(libDir, ocr::PluginStages());
  } catch (...) {
    return -1;
  }
}

ORVANT_OCR_EXPORT int32_t RecognizeChar(CharRecognitionParams* request) {
  try {
    KeepModuleLifetime();
    return ocr::glyph_service::RecognizeCharImpl(request, ocr::PluginStages());
  } catch (...) {
    return -1;
  }
}

ORVANT_OCR_EXPORT int32_t ClearRecognitionCache() {
  try {
    KeepModuleLifetime();
    platform::DiagnosticLog::Write(u"Clearing the recognition cache");
    return ocr::glyph_service::ResetRecognitionContext();
  } catch (...) {
    return -1;
  }
}

ORVANT_OCR_EXPORT int32_t GetSupposedFontProperties(SupposedFontMetrics* metrics, char16_t* name, int32_t capacity,
                                                    double* value) {
  try {
    return ocr::glyph_service::GetSupposedFontPropertiesImpl(metrics, name, capacity, value);
  } catch (...) {
    return -1;
  }
}

// No run is retained for this query.
ORVANT_OCR_EXPORT int32_t GetRecognizedChars(RecognizedCharInfo*) { return -1; }
