// Recognised documents built by hand for the creators: pages with an image,
// text regions whose lines carry characters, styles and paragraphs as the
// block analysis leaves them (sizes in points), pictures and tables.
#pragma once

#include <string>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr_test {

// A recognised page of width x height pixels at `dpi`, white, with a red
// block drawn at (20..59, 10..29).
ocr::OPage* AddFixturePage(ocr::ODocument& document, int width, int height, int dpi);

struct FixtureLine {
  std::u16string text;  // '\n' ends the line with a line-break element
  int style = 0;        // style index of every character
  double baseLine = 0;  // pixels
  int paragraph = 0;
};

// A text region at `box` (inches) with `styles`, one paragraph (line pitch
// 14 pt) and the lines; characters are 10 pixels wide from the box's left.
ocr::PageRegion* AddTextRegion(ocr::OPage* page, const ocr::ORectD& box, const std::vector<FixtureLine>& lines,
                               const std::vector<ocr::TextStyle>& styles = {ocr::TextStyle()});
ocr::PageRegion* AddPictureRegion(ocr::OPage* page, const ocr::ORectD& box);
// A table of one row whose cells hold the given texts (boxes in inches).
ocr::PageRegion* AddTableRegion(ocr::OPage* page, const std::vector<std::u16string>& cells, double top, double left,
                                double cellWidth, double height);

// The whole fixture: page 1 with a title, a quoted line, a list, a picture
// and a table; page 2 with one line.
void BuildFixtureDocument(ocr::ODocument& document);

}  // namespace ocr_test
