// Paragraph building: the flowing lines of each stacked block become
// paragraphs with an alignment, indents, spacing and a line pitch written
// into their first line's descriptor; a paragraph's lines are joined into
// one chain of runs.
#pragma once

#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/line_desc.h"

namespace layout {

enum ParagraphAlignment : int {
  kAlignUndecided = 0,
  kAlignLeft = 1,
  kAlignCentre = 2,
  kAlignRight = 3,
  kAlignJustify = 4,
  kAlignJustifyOrLeft = 5,  // decided by the neighbours
};

struct tParagraph {
  std::vector<pagemodel::FLOWING_LINE_DESC*> lines;
  int left = 0, top = 0, right = 0, bottom = 0;
  int alignment = kAlignUndecided;
};

void ClassifyLineEdges(const pagemodel::FLOWING_LINE_DESC& line, const pagemodel::RECT& box,
                       bool* flushLeft, bool* centred, bool* flushRight);

// Sets the paragraph's alignment, and its box unless keepBox.
void DetectParagraphAlignment(tParagraph* p, const pagemodel::RECT& content, bool keepBox);

// Takes small overflows of left-aligned and justified lines out of their
// gaps when their glyphs are close to full width.
void FitLinesToWidth(const tParagraph& p);

// Recursive; cellMode for the content of a table cell.
void BuildParagraphs(pagemodel::PDFObjectDomain& domain, const pagemodel::RECT& content,
                     bool cellMode);

}  // namespace layout
