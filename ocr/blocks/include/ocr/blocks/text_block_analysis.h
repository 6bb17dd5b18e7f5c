// A recognised text region turned into typeset text: font, size, style,
// base lines, words and spaces, letter case, lists, paragraphs, indents and
// alignment, in one fixed order of steps over the region's records.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/blocks/punctuation.h"
#include "ocr/blocks/word_search.h"

namespace ocr {

class ORecognitionTask;
class PageRegion;

// What the analysis asks of the recognition job that runs it.
struct BlockReadingServices {
  WordSearch search;       // does a run read as a word (empty: never)
  InkRoundness roundness;  // how round an element's ink is (empty: no '.'/',' rules)
};

// Whether a region is read well enough to be analysed as text rather than
// kept as a picture.
bool IsWellRecognizedBlock(const PageRegion& region);

// For a region the gate refuses, which of its lines still read as text by
// the gate's own measure (each line judged alone). All false for a table
// cell: a cell stays one picture.
std::vector<bool> ReadableLines(const PageRegion& region);

// Runs every step of the block analysis over the region. A region without
// lines, or one whose font the language pack cannot supply, is kept as a
// picture (logged). Always 0.
int32_t AnalyzeTextBlock(ORecognitionTask* task, PageRegion& region, const BlockReadingServices& services = {});

}  // namespace ocr
