// The records and entry points that cross the boundary between the converter
// and the OCR plug-in. Both deliverables include this one header, so the two
// sides cannot drift apart. The field order is the plug-in's historical one;
// the layout is the native LP64 one (pointers take 8 bytes), checked below
// field by field. Records without pointers keep their historical sizes byte
// for byte. Every string is UTF-16 and zero-terminated; the caller owns every
// record and every string, and the plug-in copies what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Document progress on a scale of 0..1000; a zero answer asks the plug-in to
// cancel the page recognition that is running.
typedef uint8_t (*DocumentProgressCallback)(int32_t value, void* context);

// Writes the path of an image file holding the page into `buffer` (`length`
// characters, zeroed by the plug-in). The plug-in judges by the path alone:
// an empty path ends the run. It loads the file and deletes it.
typedef uint8_t (*PageImageCallback)(void* context, char16_t* buffer, int32_t length, int32_t pageIndex,
                                     uint8_t renderFlag);

// Output format numbers of DocumentParams::format.
enum OcrFormatNumber : int32_t {
  kOcrFormatRtf = 0,
  kOcrFormatPdf = 1,
  kOcrFormatRtf2 = 2,
  kOcrFormatText = 3,
  kOcrFormatExcel = 4,
  kOcrFormatEpub = 5,
  kOcrFormatMobi = 6,
  // A Word 97 document through the plug-in's writers: RTF under a .doc name
  // is no Word document to the programs that read .doc files.
  kOcrFormatWord = 7,
};

// The whole-document request. The caller zero-fills it before setting fields.
struct DocumentParams {
  const char16_t* outputPath;         // in: the file the recognised document is written to
  int32_t firstPage;                  // in: index handed to the page callback for the run's first page
  int32_t endPage;                    // in: exclusive; no pages when endPage <= firstPage
  int32_t format;                     // in: OcrFormatNumber; any other value writes RTF
  void* callbackContext;              // in: passed back unchanged to both callbacks
  DocumentProgressCallback progress;  // in: may be null
  PageImageCallback pageImage;        // in: required
  const char16_t* libDir;             // in: the plug-in's data folder, ending in '/'; "" = the host's folder
  uint8_t reserved1[8];
  uint8_t timedOut;  // out: the page watchdog expired
  uint8_t poorPage;  // out: a page gave no text region or stayed poor in every orientation
  uint8_t padding1[2];
  const char16_t* sourcePath;  // in: the source PDF; not read by the plug-in
  int32_t suspicionRatio10;    // out: suspicious per recognised character, x10, rounded
  int32_t characterRecords;    // out: elements of the text lines, spaces and breaks included
  int32_t recognisedChars;     // out
  int32_t words;               // out
  int32_t averageWordLength10;  // out: x10, rounded
  uint8_t rotationAllowed;     // in: non-zero lets the driver retry pages in quarter turns
  uint8_t padding2[3];
  int32_t retryQuarterTurns;  // out: turns of the last orientation retry (1, 3 or 2), 0 when none ran
  int32_t skew10;             // out: skew correction in degrees x10, rounded
  int32_t retriesRun;         // out: orientation retries run (1..3)
  int32_t validatedChars;     // out
  int32_t textArea1000;       // out: text-region area per text and picture area, x1000
  int32_t pictureArea1000;    // out: picture-region area per text and picture area, x1000
  int32_t textRegions;        // out
  int32_t pictureRegions;     // out
  uint8_t renderFlag;         // in: handed unchanged to every page-image callback
  uint8_t images;             // in: 0 asks the RTF output to leave pictures out
  uint8_t layoutByte;         // in: not read by the plug-in
  uint8_t padding3;
  int32_t writerOptions;    // in: option bits for the e-book and spreadsheet writers
  const char16_t* author;   // in: may be null
  const char16_t* title;    // in: may be null
  uint8_t reserved2[8];
};

// One glyph bitmap to recognise. It is immediately followed in memory by its
// CharRecognitionResult (see CharRecognitionRequest); the caller zero-fills both.
struct CharRecognitionParams {
  const char16_t* libDir;  // "LibDir": used when the module is not initialised yet
  const void* image;       // rows of the glyph bitmap; must not be null
  int32_t width;
  int32_t height;
  int32_t lineSize;   // bytes per row; 0 = computed when the rows are re-packed
  int32_t alignment;  // row alignment in bytes; 0 or 4 = rows taken as they are
  int32_t bitsPerPixel;  // 1 or 8; 0 counts as 1
  int32_t rectLeft;
  int32_t rectTop;
  int32_t rectRight;   // inclusive
  int32_t rectBottom;  // inclusive
  int32_t baseLineY;
  int32_t cellStartX;
  int32_t cellEndX;
  uint8_t detailedLog;
  uint8_t padding[7];
};

// One candidate reading of a glyph. Bytes 0..87 are a copy of the plug-in's
// glyph match.
struct CharCandidate {
  double distance;        // smaller is better
  double secondDistance;
  double box[4];          // top, left, right, bottom in the virtual text line; empty: 0, 0, -1, -1
  int32_t modelRef;       // the plug-in's own reference; meaningless to the caller
  uint8_t matchMeasurements[28];
  double glyphValue;
  char16_t character;
  uint8_t padding1[2];
  int32_t zero;
  uint8_t italic;         // non-zero when the matching glyph model is italic
  uint8_t padding2[7];
  double leftBearing;     // in pixels of the request
  double rightBearing;
};

struct CharRecognitionResult {
  CharCandidate candidates[30];  // best first
  int32_t count;                 // 0..30
  uint8_t reserved[12];          // the plug-in zeroes the first 8
};

// The request as the converter lays it out: params, then the result area.
struct CharRecognitionRequest {
  CharRecognitionParams params;
  CharRecognitionResult result;
};

// One recognised character of GetRecognizedChars.
struct RecognizedCharInfo {
  char16_t character;
  uint8_t bold;
  uint8_t italic;
  uint8_t italic2;  // the same value as `italic`
  uint8_t padding[3];
  int32_t fontFamily;  // 1 Times New Roman, 2 Arial, 3 Courier New
  int32_t verticalPosition;  // 0 normal, 1 subscript, 2 superscript
  double fontSize;
  double left, top, right, bottom;  // inches
  uint8_t reserved[16];
  double baseLine;  // inches
  char16_t fontName[256];
};

// GetSupposedFontProperties' metrics block, laid out as the system's outline
// text metrics record; opaque to this header.
struct SupposedFontMetrics {
  uint8_t bytes[212];
};

// The six entry points, exported by these names and nothing else.
typedef int32_t (*RunDocumentFn)(DocumentParams* params);
typedef int32_t (*InitModuleFn)(const char16_t* libDir);
typedef int32_t (*RecognizeCharFn)(CharRecognitionParams* request);
typedef int32_t (*ClearRecognitionCacheFn)();
typedef int32_t (*GetSupposedFontPropertiesFn)(SupposedFontMetrics* metrics, char16_t* nameOut, int32_t nameCapacity,
                                               double* valueOut);
typedef int32_t (*GetRecognizedCharsFn)(RecognizedCharInfo* out);

}  // extern "C"

namespace ocr_abi {
inline constexpr const char* kRunDocument = "RunDocument";
inline constexpr const char* kInitModule = "InitModule";
inline constexpr const char* kRecognizeChar = "RecognizeChar";
inline constexpr const char* kClearRecognitionCache = "ClearRecognitionCache";
inline constexpr const char* kGetSupposedFontProperties = "GetSupposedFontProperties";
inline constexpr const char* kGetRecognizedChars = "GetRecognizedChars";
// The page-image callback's buffer, in characters.
inline constexpr int32_t kPagePathCapacity = 1024;
// What RunDocument and RecognizeChar answer when the plug-in's data cannot
// be used (its language pack missing, unreadable, cut short or changed),
// found when the plug-in starts, before it asks for any page.
inline constexpr int32_t kDataUnusable = -2;
}  // namespace ocr_abi

// The layout both builds rely on.
static_assert(sizeof(void*) == 8, "the plug-in boundary is laid out for LP64");
static_assert(offsetof(DocumentParams, firstPage) == 8);
static_assert(offsetof(DocumentParams, format) == 16);
static_assert(offsetof(DocumentParams, callbackContext) == 24);
static_assert(offsetof(DocumentParams, progress) == 32);
static_assert(offsetof(DocumentParams, pageImage) == 40);
static_assert(offsetof(DocumentParams, libDir) == 48);
static_assert(offsetof(DocumentParams, timedOut) == 64);
static_assert(offsetof(DocumentParams, poorPage) == 65);
static_assert(offsetof(DocumentParams, sourcePath) == 72);
static_assert(offsetof(DocumentParams, suspicionRatio10) == 80);
static_assert(offsetof(DocumentParams, rotationAllowed) == 100);
static_assert(offsetof(DocumentParams, retryQuarterTurns) == 104);
static_assert(offsetof(DocumentParams, pictureRegions) == 132);
static_assert(offsetof(DocumentParams, renderFlag) == 136);
static_assert(offsetof(DocumentParams, writerOptions) == 140);
static_assert(offsetof(DocumentParams, author) == 144);
static_assert(offsetof(DocumentParams, title) == 152);
static_assert(sizeof(DocumentParams) == 168);
static_assert(offsetof(CharRecognitionParams, width) == 16);
static_assert(offsetof(CharRecognitionParams, cellEndX) == 60);
static_assert(offsetof(CharRecognitionParams, detailedLog) == 64);
static_assert(sizeof(CharRecognitionParams) == 72);
static_assert(offsetof(CharCandidate, modelRef) == 48);
static_assert(offsetof(CharCandidate, glyphValue) == 80);
static_assert(offsetof(CharCandidate, character) == 88);
static_assert(offsetof(CharCandidate, zero) == 92);
static_assert(offsetof(CharCandidate, italic) == 96);
static_assert(offsetof(CharCandidate, leftBearing) == 104);
static_assert(sizeof(CharCandidate) == 120);
static_assert(offsetof(CharRecognitionResult, count) == 3600);
static_assert(sizeof(CharRecognitionResult) == 3616);
static_assert(offsetof(CharRecognitionRequest, result) == sizeof(CharRecognitionParams));
static_assert(offsetof(RecognizedCharInfo, fontFamily) == 8);
static_assert(offsetof(RecognizedCharInfo, fontSize) == 16);
static_assert(offsetof(RecognizedCharInfo, left) == 24);
static_assert(offsetof(RecognizedCharInfo, baseLine) == 72);
static_assert(offsetof(RecognizedCharInfo, fontName) == 80);
static_assert(sizeof(RecognizedCharInfo) == 592);
static_assert(sizeof(SupposedFontMetrics) == 212);
