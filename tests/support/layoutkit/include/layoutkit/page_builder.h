// Builds a page model directly in twips, as the document code would leave it
// after the page transform: text runs measured with a fixture font,
// rectangles, rules, paths, images, links and nested domains. Objects get
// z-orders in the order they are added.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layoutkit/fixture_font.h"
#include "layoutkit/fixture_image.h"
#include "pagemodel/domain.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/table.h"
#include "pagemodel/text_run.h"

namespace layoutkit {

class PageBuilder {
 public:
  // A US Letter page by default.
  explicit PageBuilder(int widthTwips = 12240, int heightTwips = 15840,
                       pagemodel::PageModelDocument* document = nullptr);

  pagemodel::PDFObjectDomain& Page() { return *page_; }
  // Hands the page root over; the builder must not be used afterwards.
  std::unique_ptr<pagemodel::PDFObjectDomain> Release() { return std::move(page_); }
  FixtureFont& Font() { return font_; }
  // The tables on the page's top level, in page order.
  std::vector<pagemodel::PDFTable*> Tables();
  // The last of them, or null when the page has none.
  pagemodel::PDFTable* LastTable();

  // One run holding the whole text, its baseline starting at (x, baseline).
  pagemodel::PDFTextRun* AddRun(const std::u16string& text, int x, int baseline,
                                int sizeTwips = 240, pagemodel::PDFObjectDomain* into = nullptr,
                                pagemodel::TextRunFont* font = nullptr);
  // One run per character, chained left to right, as text extraction makes
  // them.
  std::vector<pagemodel::PDFTextRun*> AddLine(const std::u16string& text, int x, int baseline,
                                              int sizeTwips = 240,
                                              pagemodel::PDFObjectDomain* into = nullptr);
  pagemodel::PDFShape* AddRect(const pagemodel::RECT& r, pagemodel::COLORREF fill,
                               pagemodel::COLORREF stroke = pagemodel::kNoColour,
                               pagemodel::PDFObjectDomain* into = nullptr);
  // A stroked straight line of the given width in twips.
  pagemodel::PDFShape* AddRule(int x1, int y1, int x2, int y2, int widthTwips,
                               pagemodel::COLORREF colour = 0,
                               pagemodel::PDFObjectDomain* into = nullptr);
  pagemodel::PDFShape* AddPath(const std::vector<pagemodel::PathSegment>& segments,
                               std::uint8_t paintOp,
                               pagemodel::PDFObjectDomain* into = nullptr);
  pagemodel::PDFImage* AddImage(const pagemodel::RECT& r, bool hasMask = false,
                                pagemodel::PDFObjectDomain* into = nullptr);
  void AddLink(const pagemodel::RECT& r, const std::string& target);
  pagemodel::PDFObjectDomain* AddDomain(const pagemodel::RECT& box,
                                        pagemodel::PDFObjectDomain* into = nullptr);

  // Segments in twips only (no page coordinates).
  static pagemodel::PathSegment MoveTo(int x, int y);
  static pagemodel::PathSegment LineTo(int x, int y);
  static pagemodel::PathSegment RectTo(const pagemodel::RECT& r);
  static pagemodel::PathSegment Close();

 private:
  pagemodel::PDFObjectDomain* Target(pagemodel::PDFObjectDomain* into) {
    return into ? into : page_.get();
  }
  void Place(pagemodel::PDFObject* o, pagemodel::PDFObjectDomain* into);

  FixtureFont font_;
  std::vector<std::unique_ptr<FixtureImageRecord>> records_;
  std::unique_ptr<pagemodel::PDFObjectDomain> page_;
  int nextZ_ = 0;
};

}  // namespace layoutkit
