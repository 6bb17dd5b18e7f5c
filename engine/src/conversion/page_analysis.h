// The page analysis: a PDF page read through the PDF layer into page
// objects of the document's page domain (once more, turned, when its text
// mostly runs vertically), then the document's own early steps (page box,
// crop area, page images, clipping) and the layout passes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conversion/table_handover.h"
#include "document/pdf_document.h"
#include "pagemodel/domain.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"

namespace engine {

// Left, top, right, bottom, in twips.
struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What one page analysis leaves in the document's hands.
struct PageGeometry {
  ASFixedMatrix pageMatrix{};  // the turned PDF space to y-down twips
  ASFixedMatrix fullMatrix{};  // what the content walk places elements with
  ASFixedMatrix turnMatrix{};  // identity unless the page was turned
  ASFixedRect pageBox{};       // the transformed page box
  double pageScale = 1.0;
  int width = 11520, height = 15840;
};

class PageAnalyzer {
 public:
  // pagePlaced, when set, is shown each page's objects once they are placed
  // on the page, before the page's own passes; it may throw as running out
  // of memory does (a test's seam).
  explicit PageAnalyzer(PDFDocument& document,
                        std::function<void(const pagemodel::PDFObjectDomain& page)> pagePlaced = {});

  // Rebuilds one page as an analysed page model in the document's page
  // domain. Width and height are written even on failure. Without both
  // margin pointers no margins, page fitting or paragraphs are made.
  bool AnalyzePage(int pageIndex, int* width, int* height, const Margins* defaults, Margins* margins);
  const PageGeometry& GetPageGeometry() const { return geometry_; }

  // The next AnalyzePage is of the page at place in book order: its table
  // passes take the table that closed the page before from handover, and
  // hand on its own (nothing when the page fails). Serves that call only.
  void SetTableHandover(TableHandover* handover, int place) {
    tableHandover_ = handover;
    tablePlace_ = place;
  }

  // What the page analyses since the last call left out of their pages (a
  // damaged content, text outside the page box...), for the user.
  std::vector<std::string> TakePageNotes() { return std::move(pageNotes_); }

 private:
  bool ReadPage(int pageIndex, int* width, int* height);
  void RunEarlyPasses();

  PDFDocument& document_;
  std::function<void(const pagemodel::PDFObjectDomain& page)> pagePlaced_;
  PageGeometry geometry_;
  TableHandover* tableHandover_ = nullptr;
  int tablePlace_ = -1;
  std::vector<std::string> pageNotes_;
  // What the last read of the page left out: characters placed too far
  // away, images past the pixel cap.
  int beyondRange_ = 0;
  int imagesTooLarge_ = 0;
  int imagesPastBudget_ = 0;
};

}  // namespace engine
