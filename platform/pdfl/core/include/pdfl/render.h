// Drawing a page region into memory.
#pragma once

#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "pdfl/types.h"

enum PDPageDrawFlags : ASUns32 {
  kPDPageDoLazyErase = 0x1,      // the caller has already painted the background
  kPDPageUseAnnotFaces = 0x40,
};
enum PDPageDrawSmoothFlags : ASUns32 {
  kPDPageDrawSmoothText = 0x1,
  kPDPageDrawSmoothLineArt = 0x2,
  kPDPageDrawSmoothImage = 0x4,
};

// Which kinds of content a drawing shows; dropping a kind stands in for
// drawing a copy of the page without those elements.
struct PDPageDrawKinds {
  ASBool text = true;
  ASBool images = true;
  ASBool pathsAndShadings = true;
  // With text off: still draw the text elements that hold a run turned away
  // from upright, without their upright runs.
  ASBool rotatedTextOnly = false;
};

// How a run of text stands under its text matrix (y up).
enum PDTextRunAngle : ASInt32 { kPDTextRunUpright, kPDTextRunTurned, kPDTextRunSkewed };
PDTextRunAngle PDClassifyTextRunMatrix(const ASFixedMatrix* matrix);

// Asked while a page is drawn (cancelProc of the drawing calls, with their
// client data): true gives the drawing up, which raises pdErrRenderCancelled.
typedef ASBool (*PDPageDrawCancelProc)(void* clientData);

// Every drawing of a page (the preview's, the raster fallback's, the OCR
// page images') ends after this many seconds of processor time: it raises
// pdErrRenderTimeOut and draws nothing. The budget is the process's; 0 or
// less lifts it.
constexpr double kPDPageDrawSeconds = 10;
void PDPrefSetPageDrawSeconds(double seconds);
double PDPrefGetPageDrawSeconds();

// Draws the page under matrix (default user space to device pixels, y down)
// into buffer: the pixels of destRect (device space, edges taken as whole
// pixels; left..right by bottom..top of the normalised rectangle), rows top
// first, each padded to 4 bytes, 3 bytes (colorSpace "DeviceRGB": red, green,
// blue) or 1 byte ("DeviceGray") a pixel, 8 bits per component. Without a
// buffer: the size needed. Returns the bytes the region takes. A buffer
// smaller than that, or a region beyond 25,000,000 pixels, raises pdErrRender
// and writes nothing.
ASSize_t PDPageDrawContentsToMemory(PDPage page, ASUns32 flags, const ASFixedMatrix* matrix,
                                    const ASFixedRect* updateRect, ASUns32 smoothFlags, ASAtom colorSpace,
                                    ASInt32 bitsPerComponent, const ASFixedRect* destRect, char* buffer,
                                    ASInt32 bufferSize, void* cancelProc, void* cancelProcClientData);
// The same with a filter by element kind.
ASSize_t PDPageDrawContentsToMemoryWithKinds(PDPage page, const ASFixedMatrix* matrix, ASUns32 smoothFlags,
                                             ASAtom colorSpace, const ASFixedRect* destRect, char* buffer,
                                             ASInt32 bufferSize, const PDPageDrawKinds* kinds,
                                             void* cancelProc = nullptr, void* cancelProcClientData = nullptr);

// Preferences the preview sets before drawing. Our renderer always
// anti-aliases as the smoothing flags say and ignores output intents, so
// these only record the values.
void PDPrefSetAntialiasLevel(ASInt32 level);
void PDPrefSetUseOutputIntents(ASBool use);
ASInt32 PDPrefGetAntialiasLevel();
ASBool PDPrefGetUseOutputIntents();
