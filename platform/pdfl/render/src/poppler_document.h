#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdfl/render/page_geometry.h"
#include "pdfl/render/render_request.h"

namespace pdfl::render::internal {

// The document as poppler reads it, and the Splash rasteriser that draws its
// pages. Everything that touches poppler's private API lives behind this
// class, in one source file pinned to Debian 12's poppler 22.12.
class PopplerDocument {
 public:
  // Null when poppler cannot open the file (damaged, or it cannot decrypt it
  // with this password).
  static std::unique_ptr<PopplerDocument> Open(const std::string& path, const std::string& password);
  ~PopplerDocument();

  PopplerDocument(const PopplerDocument&) = delete;
  PopplerDocument& operator=(const PopplerDocument&) = delete;

  int PageCount() const;
  // Poppler's crop box of the page (already limited to its media box).
  PageBox CropBox(int page_index) const;
  // Throws RenderError (kRenderFailed) when poppler cannot read the page.
  void CheckPageReadable(int page_index) const;

  // Draws the checked request, clipped to `clip_box` (user space), into
  // `buffer` laid out as RowStride x height. Throws RenderError.
  void Draw(const RenderRequest& request, const PageBox& clip_box, std::uint8_t* buffer);

 private:
  struct Impl;
  explicit PopplerDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pdfl::render::internal
