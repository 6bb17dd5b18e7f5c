// Fonts of a document as the document code asks for them: names, widths,
// metrics, font matrix, encoding arrays and code-to-Unicode translation.
// A PDFont belongs to its document and lives as long as it.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/document.h"
#include "pdfl/fixed.h"
#include "pdfl/types.h"

struct PDFontRec;
using PDFont = PDFontRec*;

// The font of a font dictionary of an open document (the same PDFont for the
// same dictionary); raises pdErrBadFont for anything else.
PDFont PDFontFromCosObj(CosObj fontDict);
CosObj PDFontGetCosObj(PDFont font);

// The /BaseFont name (without a slash), cut to the buffer and always
// NUL-terminated; returns its full length.
ASInt32 PDFontGetName(PDFont font, char* buffer, ASInt32 bufferSize);

// Advance widths of the 256 codes of a simple font in thousandths of the text
// size (Type 3 widths scaled by the font matrix); zeros for a Type0 font.
void PDFontGetWidths(PDFont font, ASInt16* widths);

struct PDFontStyles {
  ASUns8 sFamilyClass;
  ASUns8 panose[10];
};

struct PDFontMetrics {
  ASUns32 flags;              // descriptor /Flags
  ASFixedRect fontBBox;       // thousandths, as 16.16 values
  ASInt16 missingWidth;
  ASInt16 stemV;
  ASInt16 stemH;
  ASInt16 capHeight;
  ASInt16 xHeight;
  ASInt16 ascent;
  ASInt16 descent;
  ASInt16 leading;
  ASInt16 maxWidth;
  ASInt16 avgWidth;
  ASFixed italicAngle;
  PDFontStyles style;
};
// Copies at most size bytes of the metrics (descriptor, else the published
// metrics of a standard font).
void PDFontGetMetrics(PDFont font, PDFontMetrics* metrics, ASUns32 size);

// Glyph space to text space: a Type 3 font's /FontMatrix, else 1/1000.
void PDFontGetFontMatrix(PDFont font, ASFixedMatrix* matrix);

// The glyph names of a simple font's 256 codes (null where none); release
// with PDFontEncodingArrayRelease. Null for a Type0 font.
const char** PDFontAcquireEncodingArray(PDFont font);
void PDFontEncodingArrayRelease(PDFont font, const char** names);

// The Unicode text of one character code (its bytes as shown), as UTF-16
// big-endian without a byte-order mark. Without room (ucs null or size too
// small) nothing is written; returns the bytes the text takes (0 when the
// code has no text).
ASInt32 PDFontXlateToUCS(PDFont font, const ASUns8* text, ASInt32 textLength, ASUns8* ucs, ASInt32 ucsSize);

// Every distinct font of pages firstPage..lastPage (0-based, inclusive),
// those of form XObjects too when inForms is set; proc returning false stops.
struct PDFontFlags {
  ASUns32 embedded;  // 1 when the font program is in the file
};
using PDFontEnumProc = ASBool (*)(PDFont font, PDFontFlags* flags, void* clientData);
void PDDocEnumFonts(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, PDFontEnumProc proc, void* clientData,
                    ASBool inForms);

// Evaluates a function dictionary or stream: inputs as many as its /Domain
// pairs, outputs as many as it gives. Raises genErrBadParm for a broken one.
void PDApplyFunction(CosObj function, const float* inputs, float* outputs);
