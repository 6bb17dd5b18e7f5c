#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdfl/render/page_geometry.h"

class QPDF;

namespace pdfl::render::internal {

// The document as qpdf reads it (decrypted, repaired where needed): the page
// facts the renderer must agree with, and a clean copy on request.
// A page as qpdf reads it; no crop box where the page has no usable media box.
struct QpdfPage {
  std::optional<PageBox> crop_box;  // limited to the media box
  int rotate = 0;                   // 0, 90, 180 or 270
};

class QpdfDocument {
 public:
  // Throws RenderError (kOpenFailed, kBadPassword).
  QpdfDocument(const std::string& path, const std::string& password);
  ~QpdfDocument();

  const std::vector<QpdfPage>& pages() const { return pages_; }
  // The password in the bytes that opened the file.
  const std::string& password() const { return password_; }

  // Writes the document decrypted, with a rebuilt cross-reference table.
  // Throws RenderError (kOpenFailed).
  void WriteCleanCopy(const std::string& destination);

 private:
  std::string path_;
  std::string password_;
  std::unique_ptr<QPDF> qpdf_;
  std::vector<QpdfPage> pages_;
};

}  // namespace pdfl::render::internal
