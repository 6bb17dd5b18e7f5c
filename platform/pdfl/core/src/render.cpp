/*
 * Draws a region of a page into the caller's memory through a renderer that is opened once and
 * kept with the document. Both public drawing calls meet in one routine, which turns fixed-point
 * arguments into a render request. A caller first passes no buffer to learn the size, then passes
 * one at least that large. Before any pixels are made, the page's content is measured against the
 * interpreter's limit, and the answer is remembered per page. Renderer errors leave as library
 * error codes.
 */
#include "pdfl/render.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "page_internal.h"
#include "pde_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

#include "pdfl/render/page_renderer.h"
#include "pdfl/render/text_run_angle.h"

namespace {

thread_local ASInt32 antialiasLevel = 0;
thread_local ASBool useOutputIntents = false;
// Shared by all threads, unlike the two preferences above: a new value applies to the next drawing
// on whichever thread makes it.
std::atomic<double> pageDrawSeconds{kPDPageDrawSeconds};

namespace r = pdfl::render;

// Opens the renderer on first use. DocCore owns it, so the reference is good only while the core
// keeps it. A failed open stores nothing, and the next call tries again.
r::PageRenderer& RendererFor(DocCore& core) {
  if (!core.renderer) {
    try {
      core.renderer = std::shared_ptr<r::PageRenderer>(r::PageRenderer::Open(core.source ? core.source->readPath : core.path, core.password));
    } catch (const r::RenderError& e) {
      ASRaiseWithDetail(pdErrRender, e.what());
    }
  }
  return *std::static_pointer_cast<r::PageRenderer>(core.renderer);
}

// The page's content streams and the forms its resources name, each within
// the size limit; the answer is kept per page for the document.
bool PageContentWithinLimit(PDPage page) {
  DocCore& core = *page->core;
  {
    // The lock covers the lookup and, further down, the store, but not the decoding between them,
    // so a slow page does not hold up others. Two threads may measure the same page and store its
    // result twice.
    std::lock_guard<std::mutex> guard(core.contentSizeLock);
    const auto known = core.contentWithinLimit.find(page->index);
    if (known != core.contentWithinLimit.end()) return known->second;
  }
  bool within = pdfl::internal::ContentWithinLimit(page->pageObj.getKey("/Contents"));
  QPDFObjectHandle resources = pdfl::internal::InheritedAttribute(page->pageObj, "/Resources");
  QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
  if (within && xobjects.isDictionary()) {
    // Forms are measured one by one and their sizes are not added up. Images are passed over,
    // since their streams hold samples rather than operators. The first form past the limit
    // settles the answer.
    for (auto [name, xobject] : xobjects.ditems()) {
      if (!xobject.isStream()) continue;
      QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
      if (subtype.isName() && subtype.getName() == "/Form" && !pdfl::internal::ContentWithinLimit(xobject)) {
        within = false;
        break;
      }
    }
  }
  std::lock_guard<std::mutex> guard(core.contentSizeLock);
  core.contentWithinLimit[page->index] = within;
  return within;
}

// Returns the bytes the region needs, with or without a buffer; without one nothing is drawn.
ASSize_t Draw(PDPage page, const ASFixedMatrix* matrix, ASUns32 smoothFlags, ASAtom colorSpace,
              const ASFixedRect* destRect, char* buffer, ASInt32 bufferSize, const PDPageDrawKinds& kinds,
              void* cancelProc, void* cancelData) {
  if (!page || !matrix || !destRect) ASRaise(genErrBadParm);
  r::RenderRequest request;
  request.page_index = page->index;
  request.matrix = {ASFixedToFloat(matrix->a), ASFixedToFloat(matrix->b), ASFixedToFloat(matrix->c),
                    ASFixedToFloat(matrix->d), ASFixedToFloat(matrix->h), ASFixedToFloat(matrix->v)};
  // Whole pixels: the 16.16 edges cut toward zero.
  const ASInt32 left = destRect->left / fixedOne, right = destRect->right / fixedOne;
  // Top and bottom may come in either order: 700 and 100.5 give low 100, high 700 and a height of
  // 600.
  const ASInt32 low = std::min(destRect->top, destRect->bottom) / fixedOne;
  const ASInt32 high = std::max(destRect->top, destRect->bottom) / fixedOne;
  request.left = left;
  request.top = low;
  request.width = right - left;
  request.height = high - low;
  const std::string space = ASAtomGetString(colorSpace);
  if (space == "DeviceRGB") {
    request.format = r::PixelFormat::kRgb24;
  } else if (space == "DeviceGray") {
    request.format = r::PixelFormat::kGrey8;
  } else {
    ASRaiseWithDetail(genErrBadParm, "Unsupported colour space " + space + ".");
  }
  // Any flag turns smoothing on; the bits are not told apart.
  request.smoothing = smoothFlags != 0;
  request.kinds.text = kinds.text;
  request.kinds.images = kinds.images;
  request.kinds.paths_and_shadings = kinds.pathsAndShadings;
  request.kinds.rotated_text_only = kinds.rotatedTextOnly;
  if (page->core) {
    // The request points at budgets held in DocCore, so they outlast this one drawing.
    request.jbig2PageBudget = &page->core->jbig2Page;
    request.jbig2DocumentBudget = &page->core->jbig2Document;
  }
  request.seconds = pageDrawSeconds.load();
  // The callback arrives as a bare pointer and must really have the type PDPageDrawCancelProc. A
  // nonzero result asks for a stop, and cancelData must stay valid until the drawing ends.
  if (cancelProc) {
    const auto proc = reinterpret_cast<PDPageDrawCancelProc>(cancelProc);
    request.should_stop = [proc, cancelData] { return proc(cancelData) != 0; };
  }
  try {
    r::PageRenderer& renderer = RendererFor(*page->core);
    const std::uint64_t needed = renderer.RequiredBufferSize(request);
    if (!buffer) {
      // A page the renderer cannot read fails here, before the caller
      // makes (and fills) a buffer of the page's size for every resolution
      // it would try.
      renderer.CheckPageReadable(request.page_index);
      return static_cast<ASSize_t>(needed);
    }
    // The renderer would read a content bomb whole, for every drawing of
    // the page; a page past the interpreter's limit is not drawn.
    if (!PageContentWithinLimit(page))
      ASRaiseWithDetail(pdErrRender, "The page's content is larger than the limit.");
    // The sign is tested first because -1 cast to unsigned would pass as an enormous buffer.
    if (bufferSize < 0 || static_cast<std::uint64_t>(bufferSize) < needed)
      ASRaiseWithDetail(pdErrRender, "The buffer is smaller than the region.");
    renderer.Render(request, reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::uint64_t>(bufferSize));
    return static_cast<ASSize_t>(needed);
  } catch (const r::RenderError& e) {
    // Timeouts and cancellations keep codes of their own, so a caller can tell them from a page
    // that failed.
    const ASInt32 code = e.code() == r::RenderErrorCode::kTimedOut ? pdErrRenderTimeOut
                         : e.code() == r::RenderErrorCode::kStopped ? pdErrRenderCancelled
                                                                    : pdErrRender;
    ASRaiseWithDetail(code, e.what());
  }
}

}  // namespace

ASSize_t PDPageDrawContentsToMemory(PDPage page, ASUns32, const ASFixedMatrix* matrix, const ASFixedRect*,
                                    ASUns32 smoothFlags, ASAtom colorSpace, ASInt32 bitsPerComponent,
                                    const ASFixedRect* destRect, char* buffer, ASInt32 bufferSize, void* cancelProc,
                                    void* cancelProcClientData) {
  // Both pixel formats on offer, RGB and grey, use 8 bits a component.
  if (bitsPerComponent != 8) ASRaise(genErrBadParm);
  return Draw(page, matrix, smoothFlags, colorSpace, destRect, buffer, bufferSize, PDPageDrawKinds{}, cancelProc,
              cancelProcClientData);
}

ASSize_t PDPageDrawContentsToMemoryWithKinds(PDPage page, const ASFixedMatrix* matrix, ASUns32 smoothFlags,
                                             ASAtom colorSpace, const ASFixedRect* destRect, char* buffer,
                                             ASInt32 bufferSize, const PDPageDrawKinds* kinds, void* cancelProc,
                                             void* cancelProcClientData) {
  // Null kinds mean the defaults, the same as the call above.
  return Draw(page, matrix, smoothFlags, colorSpace, destRect, buffer, bufferSize, kinds ? *kinds : PDPageDrawKinds{},
              cancelProc, cancelProcClientData);
}

void PDPrefSetPageDrawSeconds(double seconds) { pageDrawSeconds.store(seconds); }
double PDPrefGetPageDrawSeconds() { return pageDrawSeconds.load(); }

void PDPrefSetAntialiasLevel(ASInt32 level) { antialiasLevel = level; }
void PDPrefSetUseOutputIntents(ASBool use) { useOutputIntents = use; }
ASInt32 PDPrefGetAntialiasLevel() { return antialiasLevel; }
ASBool PDPrefGetUseOutputIntents() { return useOutputIntents; }

PDTextRunAngle PDClassifyTextRunMatrix(const ASFixedMatrix* matrix) {
  if (!matrix) ASRaise(genErrBadParm);
  // The raw 16.16 values serve as they are, since a common scale does not change an angle. The
  // offsets h and v play no part in it.
  switch (pdfl::render::ClassifyTextRunAngle(matrix->a, matrix->b, matrix->c, matrix->d)) {
    case pdfl::render::TextRunAngle::kUpright:
      return kPDTextRunUpright;
    case pdfl::render::TextRunAngle::kTurned:
      return kPDTextRunTurned;
    default:
      return kPDTextRunSkewed;
  }
}
