// Single glyph bitmaps recognised for the converter: the module's one-time
// set-up (log, private temporary folder, recognition document), requests
// checked and re-packed, each glyph placed on one virtual text line, read
// with retries for double quotes and the fi and fl ligatures, and answered
// with up to 30 candidates. Requests must not overlap (the converter holds
// one lock around them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ocr_api/ocr_abi.h"

namespace ocr {

class RecognitionStages;

namespace glyph_service {

// Bytes per row rounded up to the alignment, -1 for a depth other than 1,
// 4, 8, 24 or 32 or an alignment below 1.
int32_t ComputeRowStride(int32_t width, int32_t bitsPerPixel, int32_t alignment);

// One log line per field of a request, for the detailed log.
void DumpRecognitionParams(const CharRecognitionParams* request);
// One log line per pixel row of a 4-byte-aligned buffer: '*' for black, a
// space for anything lighter, so a misread glyph can be seen in the log.
void DumpImageBuffer(const uint8_t* buffer, size_t bytes, int32_t width, int32_t height, int32_t bitsPerPixel);

// 0; -11 already initialised; else the document's failure (the document is
// not kept, so the next request tries again).
int32_t InitModuleImpl(const char16_t* libraryFolder, RecognitionStages* stages);
// 0 with the candidates in the result area that follows the record; -1 a
// malformed request; -12 no document; -13 nothing readable (the result area
// untouched); or the initialisation's failure.
int32_t RecognizeCharImpl(CharRecognitionParams* request, RecognitionStages* stages);
// Forgets the votes and starts a new virtual line: 0, -12 without document.
int32_t ResetRecognitionContext();
// The first-ranked font's metrics and face name, and the size estimate:
// 0, -1 no font voted yet, -12 without document.
int32_t GetSupposedFontPropertiesImpl(SupposedFontMetrics* metrics, char16_t* name, int32_t nameCapacity,
                                      double* value);
// Drops the document and the temporary folder.
int32_t ReleaseModule();
// Release when initialised, then close the log.
int32_t ShutdownModule();

}  // namespace glyph_service
}  // namespace ocr
