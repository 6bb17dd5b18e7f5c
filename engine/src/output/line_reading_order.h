// The characters of a text line in reading order. A right-to-left line
// reaches the page model as the page shows it, left to right; every output
// (the writers' paragraphs, the plain text) reads it through here.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "pagemodel/text_run.h"

namespace engine {

// One character of a line: its run and its place in the run's text.
using LineChar = std::pair<pagemodel::PDFTextRun*, std::size_t>;

// The characters of the chain that starts at head, in reading order: as
// chained for a left-to-right line; for a line holding right-to-left
// letters, each printed line of it (a paragraph's lines are joined into one
// chain) put in reading order on its own.
std::vector<LineChar> LineInReadingOrder(pagemodel::PDFTextRun* head);

// The chain's text in reading order.
std::u16string LineText(pagemodel::PDFTextRun* head);

}  // namespace engine
