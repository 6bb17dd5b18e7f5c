// Recognised documents built in the test: a page image at 100 dpi with a
// text region (a heading, styled text, a bulleted list), a picture region
// and, where asked, a table region.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace rtfhtml_fixture {

// A run of text in one style.
struct Run {
  std::u16string text;
  int32_t style = 0;
};

// Appends a line of `runs` to `region`: letters become recognised
// characters, blanks spaces; a line break ends the paragraph when
// `endsParagraph`. Boxes are laid out from `top` (pixels).
ocr::TextLine& AddLine(ocr::PageRegion& region, const std::vector<Run>& runs, int32_t paragraph, double top,
                       bool endsParagraph = true);

// A text region at `box` (inches) on `page` with one paragraph record per
// paragraph index in `paragraphs`.
ocr::PageRegion* AddTextRegion(ocr::OPage& page, const ocr::ORectD& box, int32_t paragraphs);

struct Fixture {
  std::unique_ptr<ocr::ODocument> document;
  ocr::OPage* page = nullptr;
};

// One 850 x 1100 pixel page at 100 dpi: a text region with a bold heading, a
// line with "&", quotes and markup characters and an italic red word, two
// bullet items; a picture region below it.
ocr::OPage* AddFixturePage(ocr::ODocument& document);

// A table region below the picture: three rows of three columns whose first
// cell spans the first two rows, and a fourth row without text.
ocr::PageRegion* AddTableRegion(ocr::OPage& page);

// A document of `pages` fixture pages; `page` is the first.
Fixture MakeDocument(int pages = 1);

// The fixture page's regions as text.
const char16_t* const kHeading = u"Quarterly Report";
const char16_t* const kBodyText = u"Tom & Jerry \u2018quoted\u2019 <tag> a\\b{c} ";
const char16_t* const kRedWord = u"alert";
const char16_t* const kFirstItem = u"First item";
const char16_t* const kSecondItem = u"Second item";

}  // namespace rtfhtml_fixture
