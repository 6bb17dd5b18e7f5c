#pragma once

#include <cstdint>
#include <functional>

namespace pdfl::filters {
class Jbig2Budget;
}

namespace pdfl::render {

// An affine map in the PDF convention: x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Pixel layout of a rendered region. Rows run from the top of the region
// down, each padded to a multiple of 4 bytes (the layout of a
// device-independent bitmap's rows, before any bottom-up flip).
enum class PixelFormat {
  kRgb24,  // three bytes a pixel: red, green, blue
  kGrey8,  // one byte a pixel, 0 black to 255 white
};

// Which kinds of page content are drawn. Dropping a kind at draw time stands
// in for rendering a page copy from which those elements were removed:
// clipping set up by dropped elements still applies to what is drawn.
struct ContentKinds {
  bool text = true;
  bool images = true;
  bool paths_and_shadings = true;
  // With text off: still draw glyphs whose run is a plain rotation that is
  // not upright (vertical or turned text), so a picture can carry the text
  // that a reflowed page cannot.
  bool rotated_text_only = false;
};

// One region of one page. `matrix` maps the page's default user space onto
// device pixels with y growing downwards; the buffer's first pixel is the
// device pixel (left, top) and the region is width x height pixels, exactly.
// Content outside the page's crop box is not drawn; the background is white.
struct RenderRequest {
  int page_index = 0;  // 0-based
  Matrix matrix;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kRgb24;
  bool smoothing = true;  // anti-aliased text, line art and images
  ContentKinds kinds;
  // The budgets of the page and the document for JBIG2 images that cannot
  // be decoded (null: none).
  filters::Jbig2Budget* jbig2PageBudget = nullptr;
  filters::Jbig2Budget* jbig2DocumentBudget = nullptr;
  // Asked every few operators and image rows while the page is drawn: true
  // gives the drawing up (RenderErrorCode::kStopped).
  std::function<bool()> should_stop;
  // The most seconds of processor time one drawing may take (its thread's,
  // whatever the machine's load); past them it is given up
  // (RenderErrorCode::kTimedOut). 0 or less: no limit.
  double seconds = 0;
};

// The most pixels one request may hold; callers tile or scale down beyond it.
constexpr std::uint64_t kMaxPixelsPerRender = 25'000'000;

// Bytes in one row of `width` pixels, padding included.
std::uint64_t RowStride(int width, PixelFormat format);

// Bytes the whole region needs (RowStride x height); 64-bit, so it cannot wrap.
std::uint64_t BufferSize(int width, int height, PixelFormat format);

}  // namespace pdfl::render
