// Test pages of known layout for the page analysis: text from a Debian
// licence set with FreeType in Liberation faces, headings, pictures,
// frames, rules and footnotes, optionally tilted, with the ink box of every
// text block and picture as truth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocr_render {

// Boxes in pixels, inclusive, {top, left, right, bottom}.
struct Box {
  int top = 0, left = 0, right = -1, bottom = -1;
};

enum class Kind { kText, kPicture, kTable };

struct TruthRegion {
  Kind kind = Kind::kText;
  Box box;
  int order = 0;  // reading order of the text blocks, from 0
};

// One cell of a ruled table: the space between the centres of its rulings.
struct TruthCell {
  Box box;
  int columnSpan = 1, rowSpan = 1;
};

struct Page {
  int width = 0, height = 0, dpi = 300;
  std::vector<uint8_t> grey;  // 0 black .. 255 white, row after row
  std::vector<TruthRegion> regions;
  std::vector<Box> lines;       // ink box of every text line, in setting order
  std::vector<Box> characters;  // ink box of every character drawn
  std::vector<char> characterCodes;
  std::vector<TruthCell> cells;  // of the page's table, row by row
};

// "one-column", "two-column", "picture", "framed", "rules", "footnotes".
const std::vector<std::string>& LayoutNames();
// Pages with a paragraph above a ruled table of 3 x 3 cells holding words:
// "table-grid", "table-header" (the header spans the first 2 of 3 columns),
// "table-open" (one rule on top plus four column rules), "table-thin"
// (1-pixel rules), "table-skewed" (turned 1 degree); and two that are no
// table: "box" (a plain frame around a paragraph) and "specks".
const std::vector<std::string>& TableLayoutNames();

// Renders a US-letter page; false with `error` for an unknown layout or a
// missing font or text. `tilt` turns the page content by that many degrees
// (counter-clockwise), the truth boxes with it.
bool RenderLayout(const std::string& layout, int dpi, double tilt, Page& page, std::string& error);

// "grey", "colour" or "mono": writes an 8-bit grey, 24-bit colour (the
// pictures tinted, the text dark blue) or 1-bit PNG with the resolution set.
bool WritePng(const Page& page, const std::string& mode, const std::string& path, std::string& error);

// One line per region ("text" or "picture"; the last column is a text
// block's place in reading order), per text line ("line", its number) and
// per character ("char", its code): kind, top, left, right, bottom, then
// that number; a table is a region "table", and each of its cells a line
// "cell" with its column span and row span. Reading keeps the regions.
bool WriteTruth(const Page& page, const std::string& path, std::string& error);
bool ReadTruth(const std::string& path, std::vector<TruthRegion>& regions, std::string& error);

}  // namespace ocr_render
