// libFuzzer target: a mutated PDF goes through open, a walk of every page's
// element tree (every accessor the document code uses) and a drawing of
// page 1. Library errors are expected; crashes, leaks and sanitizer reports
// are the findings.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"
#include "pdfl/render.h"
#include "pdfl/session.h"

namespace {

// Limits the time spent on one input that declares a great many pages.
constexpr int kMaxPages = 20;
// Deeper than the PDF layer lets forms nest, so its limit is what stops a walk.
constexpr int kMaxDepth = 128;

// One input file for the whole run, removed when the run ends.
std::string& InputPathStorage() {
  static std::string path;
  return path;
}

// Runs at exit. The static string was constructed before this handler was registered, so it is
// destroyed after the handler and is still valid here.
void RemoveInput() { unlink(InputPathStorage().c_str()); }

// Picks the path on the first call and returns the same one afterwards. An unset or empty TMPDIR
// falls back to /tmp.
std::string InputPath() {
  std::string& path = InputPathStorage();
  if (path.empty()) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pdfl-fuzz-XXXXXX";
    // mkstemp replaces the X characters in pattern with the name it chose, so path must be copied
    // from pattern after this call. The descriptor is closed because each run reopens the file by
    // name.
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    path = pattern;
    std::atexit(RemoveInput);
  }
  return path;
}

// Called by the library when a document needs a password. It stops at the first one granted;
// returning false gives up, and opening then fails with an error.
ASBool TryPasswords(PDDoc doc, void*) {
  for (const char* password : {"user", "owner", "secret"})
    if (PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprOpen, const_cast<char*>(password)) == PDPermReqGranted)
      return true;
  return false;
}

// Declared early because Walk and Element call each other: a form or container element leads back
// into Walk one level deeper.
void Walk(PDEContent content, int depth);

// Results are mostly thrown away, since the point is to run the accessors on damaged input. An
// error raised here leaves the rest of this element unread and is caught in Walk.
void Element(PDEElement e, int depth) {
  ASFixedMatrix m;
  PDEElementGetMatrix(e, &m);
  PDEGraphicState gs{};
  if (PDEElementHasGState(e, &gs, sizeof gs)) {
    if (gs.extGState) {
      PDEExtGStateGetOpacityFill(gs.extGState);
      PDEExtGStateGetBlendMode(gs.extGState);
    }
    if (gs.fillColorSpec.space) PDEColorSpaceGetNumComps(gs.fillColorSpec.space);
  }
  if (PDEClip clip = PDEElementGetClip(e)) {
    for (ASInt32 i = 0; i < PDEClipGetNumElems(clip); ++i) PDEObjectGetType(PDEClipGetElem(clip, i));
  }
  switch (PDEObjectGetType(e)) {
    case kPDEText: {
      PDEText text = (PDEText)e;
      // Each character is queried separately, so that character indexes are exercised up to the
      // last one.
      for (ASInt32 c = 0; c < PDETextGetNumChars(text); ++c) {
        ASUns8 bytes[256];
        PDETextGetText(text, kPDETextChar, c, bytes, sizeof bytes);
        PDETextGetTextMatrix(text, kPDETextChar, c, &m);
        PDETextState state;
        PDETextGetState(text, kPDETextChar, c, &state, sizeof state);
        ASFixedQuad quad;
        PDETextGetQuad(text, kPDETextChar, c, &quad);
        PDETextGetAdvanceWidth(text, kPDETextChar, c);
        PDEFontIsMultiByte(PDETextGetFont(text, kPDETextChar, c));
      }
      break;
    }
    case kPDEPath: {
      // The first call, without a buffer, returns the size in bytes; dividing by 4 gives the
      // number of 32-bit values to allocate.
      std::vector<ASInt32> data(static_cast<std::size_t>(PDEPathGetData((PDEPath)e, nullptr, 0)) / 4);
      PDEPathGetData((PDEPath)e, data.data(), static_cast<ASUns32>(data.size() * 4));
      break;
    }
    case kPDEImage: {
      PDEImageAttrs attrs;
      PDEImageGetAttrs((PDEImage)e, &attrs, sizeof attrs);
      // Damaged samples raise here, and a length too large to allocate ends in the same handler,
      // which takes standard exceptions too.
      DURING
        std::vector<ASUns8> data(static_cast<std::size_t>(PDEImageGetDataLen((PDEImage)e)));
        PDEImageGetData((PDEImage)e, 0, data.data(), static_cast<ASInt32>(data.size()));
        if (PDEColorSpace space = PDEImageGetColorSpace((PDEImage)e)) {
          // Room for 256 entries of up to four components.
          ASUns8 table[256 * 4];
          PDEColorSpaceGetCTable(space, table, sizeof table);
        }
      HANDLER
      END_HANDLER
      break;
    }
    case kPDEForm:
      if (depth < kMaxDepth) {
        // Content obtained from a form is released here after the walk, unlike a container's
        // content below, which is used without a release.
        PDEContent inner = PDEFormGetContent((PDEForm)e);
        Walk(inner, depth + 1);
        PDERelease((PDEObject)inner);
      }
      break;
    case kPDEContainer:
      if (depth < kMaxDepth) Walk(PDEContainerGetContent((PDEContainer)e), depth + 1);
      break;
    default:
      break;
  }
}

void Walk(PDEContent content, int depth) {
  for (ASInt32 i = 0; i < PDEContentGetNumElems(content); ++i) {
    // The handler sits inside the loop, so an element that raises is skipped and its later
    // siblings are still visited.
    DURING
      Element(PDEContentGetElem(content, i), depth);
    HANDLER
    END_HANDLER
  }
}

void Draw(PDPage page) {
  ASFixedMatrix flipped, matrix;
  PDPageGetFlippedMatrix(page, &flipped);
  const ASFixedMatrix scale{fixedOne / 4, 0, 0, fixedOne / 4, 0, 0};  // 18 dpi keeps runs fast
  // The second matrix applies first: the page is flipped, then reduced to a quarter.
  ASFixedMatrixConcat(&matrix, &scale, &flipped);
  ASFixedRect crop, box;
  PDPageGetCropBox(page, &crop);
  ASFixedMatrixTransformRect(&box, &matrix, &crop);
  const ASAtom rgb = ASAtomFromString("DeviceRGB");
  // Without a buffer the call just returns the number of bytes needed.
  const ASSize_t size = PDPageDrawContentsToMemory(page, 1, &matrix, nullptr, 0, rgb, 8, &box, nullptr, 0, nullptr,
                                                   nullptr);
  // Skips pages whose bitmap would pass 4,000,000 bytes. A 612 x 792 page becomes 153 x 198
  // pixels, about 91,000 bytes of RGB before any row padding, so ordinary pages are drawn.
  if (size == 0 || size > 4000000) return;
  std::vector<char> buffer(size);
  PDPageDrawContentsToMemory(page, 65, &matrix, nullptr, 7, rgb, 8, &box, buffer.data(),
                             static_cast<ASInt32>(buffer.size()), nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static opens one session on the first input and keeps it for the whole run, so inputs
  // share it.
  static const bool session = PDFLInit(nullptr) == 0;
  (void)session;
  const std::string path = InputPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  // Closing flushes the bytes to disk, which must happen before the library opens the file by
  // name.
  std::fclose(file);
  ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  // Stays null if opening fails, and the close at the end is then called with null.
  PDDoc doc = nullptr;
  DURING
    doc = PDDocOpenEx(name, nullptr, TryPasswords, nullptr, true);
    const ASInt32 pages = PDDocGetNumPages(doc);
    for (ASInt32 i = 0; i < pages && i < kMaxPages; ++i) {
      // Outside the inner handler: if a page cannot be acquired there is nothing to release, and
      // the outer handler ends the loop.
      PDPage page = PDDocAcquirePage(doc, i);
      // Catches errors from this page alone, so the release below still runs and the next page
      // gets its turn.
      DURING
        PDPageGetRotate(page);
        for (ASInt32 a = 0; a < PDPageGetNumAnnots(page); ++a) PDAnnotGetSubtype(PDPageGetAnnot(page, a));
        PDEContent content = PDPageAcquirePDEContent(page, 0);
        Walk(content, 0);
        PDPageReleasePDEContent(page, 0);
        if (i == 0) Draw(page);
      HANDLER
      END_HANDLER
      PDPageRelease(page);
    }
  HANDLER
  END_HANDLER
  PDDocClose(doc);
  ASFileSysReleasePathName(nullptr, name);
  // Library errors were swallowed above, so a rejected PDF counts as a normal run.
  return 0;
}
