// Opens a test PDF as the converter's document and walks one page the way
// the page analysis places it: elements in a y-up space with the page's
// top-left corner at the origin, then the page domain in y-down twips.
#pragma once

#include <string>

#include "content/content_walk.h"
#include "document/pdf_document.h"
#include "pdf_builder.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"
#include "pdfl/render.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"

namespace walk_test {

class Session {
 public:
  Session() { PDFLInit(nullptr); }
  ~Session() { PDFLTerm(); }
};

// Walks page index of the open document into its page domain.
inline void WalkPage(engine::PDFDocument& document, int index) {
  PDPage page = PDDocAcquirePage(document.GetPDDoc(), index);
  ASFixedMatrix flipped;
  PDPageGetFlippedMatrix(page, &flipped);
  const ASFixedMatrix yFlip{fixedOne, 0, 0, -fixedOne, 0, 0};
  ASFixedMatrix full;
  ASFixedMatrixConcat(&full, &yFlip, &flipped);
  ASFixedRect crop, box;
  PDPageGetCropBox(page, &crop);
  ASFixedMatrixTransformRect(&box, &full, &crop);
  PDEContent content = PDPageAcquirePDEContent(page, 0);
  document.ResetCharacterNumber();
  engine::WalkContent(document, content, &full, fixedOne, fixedOne, nullptr, true, 1);
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
  pagemodel::ASFixedMatrix pageMatrix;
  pageMatrix.d = -fixedOne;
  pageMatrix.h = -box.left;
  pageMatrix.v = box.top;
  auto& domain = document.GetPageDomain();
  domain.SetPageBox(nullptr, (box.right - box.left) / 65536 * 20, (box.top - box.bottom) / 65536 * 20, 1.0);
  domain.TransformObjects(&pageMatrix);
}

// The renderer's time budget for one page, put back at the end of a test.
class ScopedPageDrawSeconds {
 public:
  explicit ScopedPageDrawSeconds(double seconds) : old_(PDPrefGetPageDrawSeconds()) {
    PDPrefSetPageDrawSeconds(seconds);
  }
  ~ScopedPageDrawSeconds() { PDPrefSetPageDrawSeconds(old_); }

 private:
  double old_;
};

// Content of `count` small filled squares: enough operators for the
// renderer to look at its budget while it draws them.
inline std::string ManySquares(int count) {
  std::string content = "0 0 1 rg\n";
  for (int i = 0; i < count; ++i)
    content += std::to_string(10 + 3 * (i % 60)) + " " + std::to_string(5 + i / 60) + " 1 0.5 re f\n";
  return content;
}

// A document opened from bytes written into dir.
inline bool OpenBytes(engine::PDFDocument& document, const pdfl_test::TempDir& dir, const std::string& name,
                      const std::string& bytes) {
  return document.Open(platform::Utf8ToUtf16(dir.Write(name, bytes)));
}

}  // namespace walk_test
