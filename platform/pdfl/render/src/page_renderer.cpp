/*
 * Opens a PDF with qpdf and poppler, settles one list of page boxes and rotations, and then checks
 * and draws regions through poppler. Open uses the original file when both readers agree on its
 * pages and falls back to a copy written by qpdf when they don't. CheckPageReadable and Render
 * hold one mutex while they use poppler; PageCount, Geometry and RequiredBufferSize read data
 * fixed at open and take no lock. Render repeats the checks of RequiredBufferSize, which a caller
 * can use beforehand to size its buffer.
 */
#include "pdfl/render/page_renderer.h"

#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "pdfl/filters/jbig2_decode.h"
#include "pdfl/poppler/poppler_module.h"
#include "private_temp_folder.h"
#include "qpdf_document.h"

namespace pdfl::render {

namespace {

// Splash turns device coordinates into ints; keeping the page's corners this
// close to the region keeps every such conversion in range.
constexpr double kCoordinateLimit = 16'777'216.0;

// Boxes read from the same numbers by two parsers match far closer than this.
constexpr double kBoxTolerance = 1e-3;

// Compares edge by edge: 612 and 612.0004 match, 612 and 612.002 don't.
bool SameBox(const PageBox& a, const PageBox& b) {
  return std::fabs(a.left - b.left) < kBoxTolerance && std::fabs(a.bottom - b.bottom) < kBoxTolerance &&
         std::fabs(a.right - b.right) < kBoxTolerance && std::fabs(a.top - b.top) < kBoxTolerance;
}

bool Agrees(const poppler::Document& poppler, const std::vector<internal::QpdfPage>& pages) {
  // Comes first because the loop indexes `pages` by poppler's page numbers.
  if (poppler.PageCount() != static_cast<int>(pages.size())) return false;
  for (int i = 0; i < poppler.PageCount(); ++i) {
    // A page without a qpdf box has nothing to compare; Open takes poppler's box for it.
    if (pages[i].crop_box && !SameBox(*pages[i].crop_box, poppler.CropBox(i))) return false;
  }
  return true;
}

// A JBIG2 image is drawn only when the PDF layer's decoder, which runs
// poppler's in a child process it gives up after a few seconds, can read it.
// A decoder that fails or does not finish raises; nothing may cross
// poppler's frames, and the image is left out either way.
bool Jbig2Decodes(const std::uint8_t* data, std::size_t size, const filters::Jbig2Params& params) {
  try {
    // Empty output counts as a failure too.
    return !filters::DecodeJbig2(data, size, params).empty();
  } catch (...) {
    return false;
  }
}

// Null means poppler could not open the file, which Open handles. A failure to obtain poppler's
// entry points is different: another copy of the file would not help, so it leaves as
// kRenderFailed.
std::unique_ptr<poppler::Document> OpenWithPoppler(const std::string& path, const std::string& password) {
  const poppler::Entries* entries = nullptr;
  try {
    entries = &poppler::Poppler();
  } catch (const std::runtime_error& e) {
    throw RenderError(RenderErrorCode::kRenderFailed, e.what());
  }
  return entries->openDocument(path, password, &Jbig2Decodes);
}

bool IsFinite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace

struct PageRenderer::Impl {
  std::string path;
  // Declared before the document so the copy it reads outlives it.
  std::unique_ptr<internal::PrivateTempFolder> repaired_copy_folder;
  std::unique_ptr<pdfl::poppler::Document> poppler;
  // One entry for each page in qpdf's order; Open makes sure poppler counts the same number, so an
  // index fits both.
  std::vector<PageGeometry> pages;
  // Not recursive, so a method that holds it must not call another that locks it.
  std::mutex mutex;
};

PageRenderer::PageRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PageRenderer::~PageRenderer() = default;

std::unique_ptr<PageRenderer> PageRenderer::Open(const std::string& path, const std::string& password,
                                                 const std::string& temp_root) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  // qpdf goes first because it finds the password bytes that work and the page list poppler is
  // measured against. A wrong password throws here, before poppler is tried.
  internal::QpdfDocument qpdf(path, password);
  const std::vector<internal::QpdfPage>& qpdf_pages = qpdf.pages();

  // Takes the bytes qpdf succeeded with, which may be a re-encoding of the caller's password.
  impl->poppler = OpenWithPoppler(path, qpdf.password());
  if (!impl->poppler || !Agrees(*impl->poppler, qpdf_pages)) {
    // Some encrypted and damaged files read differently (or not at all) in
    // poppler; a copy written by qpdf reads the same in both.
    impl->poppler.reset();
    impl->repaired_copy_folder = std::make_unique<internal::PrivateTempFolder>(temp_root);
    const std::string copy = impl->repaired_copy_folder->path() + "/document.pdf";
    qpdf.WriteCleanCopy(copy);
    // The copy is written without encryption, so it needs no password.
    impl->poppler = OpenWithPoppler(copy, {});
    if (!impl->poppler) {
      throw RenderError(RenderErrorCode::kOpenFailed, "Cannot render " + path + ": it is damaged beyond repair");
    }
    // Only the count is compared this time. The boxes stored below come from qpdf where it has
    // them, and Draw is handed those for clipping.
    if (impl->poppler->PageCount() != static_cast<int>(qpdf_pages.size())) {
      throw RenderError(RenderErrorCode::kOpenFailed,
                        "Cannot render " + path + ": its pages cannot be told apart reliably");
    }
  }

  for (int i = 0; i < static_cast<int>(qpdf_pages.size()); ++i) {
    const internal::QpdfPage& page = qpdf_pages[i];
    impl->pages.push_back({page.crop_box ? *page.crop_box : impl->poppler->CropBox(i), page.rotate});
  }
  return std::unique_ptr<PageRenderer>(new PageRenderer(std::move(impl)));
}

int PageRenderer::PageCount() const { return static_cast<int>(impl_->pages.size()); }

PageGeometry PageRenderer::Geometry(int page_index) const {
  if (page_index < 0 || page_index >= PageCount()) {
    // Page numbers in messages start at 1: index 5 of a five-page file reports "no page 6".
    throw RenderError(RenderErrorCode::kPageOutOfRange,
                      impl_->path + " has no page " + std::to_string(page_index + 1));
  }
  return impl_->pages[page_index];
}

// Checks the whole request, not just its size, and throws on the first rule it breaks. It must
// stay free of locking because Render calls it with the mutex held.
std::uint64_t PageRenderer::RequiredBufferSize(const RenderRequest& request) const {
  const PageBox box = Geometry(request.page_index).crop_box;
  if (request.width <= 0 || request.height <= 0) {
    throw RenderError(RenderErrorCode::kBadRequest, "Empty region of " + std::to_string(request.width) + " x " +
                                                        std::to_string(request.height) + " pixels");
  }
  // Widened before multiplying: 100000 x 100000 is 10,000,000,000, too large for a 32-bit int.
  const std::uint64_t pixels = static_cast<std::uint64_t>(request.width) * static_cast<std::uint64_t>(request.height);
  if (pixels > kMaxPixelsPerRender) {
    throw RenderError(RenderErrorCode::kTooLarge,
                      "A region of " + std::to_string(request.width) + " x " + std::to_string(request.height) +
                          " pixels is larger than the " + std::to_string(kMaxPixelsPerRender) +
                          " pixels one rendering may hold");
  }
  const Matrix& m = request.matrix;
  // Finiteness is tested separately because a NaN determinant does not equal 0 and would pass the
  // second test.
  if (!IsFinite(m) || m.a * m.d - m.b * m.c == 0) {
    throw RenderError(RenderErrorCode::kBadRequest, "The page matrix is not invertible");
  }
  // The matrix is affine, so if the four corners are within the limit, so is every point of the
  // page.
  const double corners[4][2] = {{box.left, box.bottom}, {box.right, box.bottom}, {box.left, box.top}, {box.right, box.top}};
  for (const auto& corner : corners) {
    const double x = m.a * corner[0] + m.c * corner[1] + m.e - request.left;
    const double y = m.b * corner[0] + m.d * corner[1] + m.f - request.top;
    // With the box and region both starting at 0, a 612-point width passes at scale 27413
    // (16,776,756) and fails at 27414 (16,777,368). Written as a negated test so that NaN, which
    // overflowing products can give, is refused too.
    if (!(std::fabs(x) <= kCoordinateLimit && std::fabs(y) <= kCoordinateLimit)) {
      throw RenderError(RenderErrorCode::kBadRequest,
                        "The page lies too far from the region to render it at this scale");
    }
  }
  return BufferSize(request.width, request.height, request.format);
}

void PageRenderer::CheckPageReadable(int page_index) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Called for its range check alone; a bad index throws before it reaches poppler.
  Geometry(page_index);
  impl_->poppler->CheckPageReadable(page_index);
}

void PageRenderer::Render(const RenderRequest& request, std::uint8_t* buffer, std::uint64_t buffer_size) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Also proves the page index valid, which the unchecked indexing in the Draw call relies on.
  const std::uint64_t needed = RequiredBufferSize(request);
  // A null buffer is reported as holding 0 bytes, whatever size came with it.
  if (!buffer || buffer_size < needed) {
    throw RenderError(RenderErrorCode::kBadRequest, "The buffer holds " + std::to_string(buffer ? buffer_size : 0) +
                                                        " bytes; the region needs " + std::to_string(needed));
  }
  try {
    impl_->poppler->Draw(request, impl_->pages[request.page_index].crop_box, buffer);
  } catch (const RenderError&) {
    // Keeps the error's own code and message instead of wrapping it again.
    throw;
  } catch (const std::bad_alloc&) {
    throw RenderError(RenderErrorCode::kRenderFailed, "Not enough memory to render a page of " + impl_->path);
  } catch (const std::exception& e) {
    throw RenderError(RenderErrorCode::kRenderFailed, "Cannot render a page of " + impl_->path + ": " + e.what());
  }
}

}  // namespace pdfl::render
