#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdfl/render/page_geometry.h"
#include "pdfl/render/render_error.h"
#include "pdfl/render/render_request.h"

namespace pdfl::render {

// Renders regions of the pages of one PDF file into memory with poppler's
// Splash rasteriser. The document stays open until the renderer is destroyed.
//
// Page count and crop boxes are those qpdf reads; when poppler does not
// agree, or cannot open the file at all, qpdf writes a decrypted, repaired
// copy once into a private folder (mode 0700) and poppler renders that copy;
// the folder is removed with the renderer.
//
// One renderer serves one thread at a time (calls are serialised); separate
// renderers may run on separate threads at once.
class PageRenderer {
 public:
  // `path` is UTF-8; `password` is tried as user and owner password in the
  // bytes given (an empty one opens files without a user password).
  // `temp_root` is where the private folder for a repaired copy goes; empty
  // means $TMPDIR, else /tmp. Throws RenderError.
  static std::unique_ptr<PageRenderer> Open(const std::string& path,
                                            const std::string& password = {},
                                            const std::string& temp_root = {});
  ~PageRenderer();

  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  int PageCount() const;

  // Throws RenderError (kPageOutOfRange).
  PageGeometry Geometry(int page_index) const;

  // The buffer size the request needs, after checking it the way Render
  // does. Throws RenderError.
  std::uint64_t RequiredBufferSize(const RenderRequest& request) const;

  // Throws RenderError (kRenderFailed) when the renderer cannot read the
  // page at all: no resolution or buffer would draw it.
  void CheckPageReadable(int page_index);

  // Draws the region into `buffer` (RowStride x height bytes, rows top
  // first); every pixel byte is written, row padding is left as it was.
  // Nothing is written when the request is refused. Throws RenderError.
  void Render(const RenderRequest& request, std::uint8_t* buffer, std::uint64_t buffer_size);

 private:
  struct Impl;
  explicit PageRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pdfl::render
