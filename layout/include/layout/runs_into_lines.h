// Chaining the text runs of a domain into lines: runs that continue one
// another are linked directly, runs a word gap apart through a one-space run
// made in the gap, and sub- and superscripts join the line they belong to.
// The first run of a chain stands for its line in every later pass.
#pragma once

#include "pagemodel/domain.h"
#include "pagemodel/text_run.h"

namespace layout {

class PageRuleCache;

// Links runs that follow one another in the content stream and continue on
// the same baseline; with skipBlank blank runs are never linked.
void LinkRunsIntoLines(pagemodel::PDFObjectDomain& domain, bool skipBlank);

// Joins runs of each direction that touch or lie a word gap apart, and
// moves raised or lowered smaller runs onto the line as scripts.
void MergeTextRuns(pagemodel::PDFObjectDomain& domain);

// Joins horizontal chains that continue one another on one baseline; for
// spreadsheet output only when forced. A column gutter is never bridged.
void JoinChainsOnBaseline(pagemodel::PDFObjectDomain& domain, bool force);

// Splices into its line a chain of a few smaller letters that starts inside
// the line's span, raised or lowered within a script's distance of its
// baseline: a raised letter kerned back over its neighbour (the "A" of a
// typeset logo), which the sweeps pass over because it starts before the
// end of the run it follows. A raised one that ends just before a line
// starts (a footnote's mark before its text) heads that line. Left alone,
// either would become a line of its own.
void AttachRunsInsideLines(pagemodel::PDFObjectDomain& domain);

// Whether a line of a and a line of b on one baseline lie apart by a column
// gutter, judged by the text of both: the blocks are two columns, not one
// block of lines that continue one another. A gutter is a gap wider than a
// few spaces and an em that a neighbouring row leaves empty too, with text
// as wide as a column on both its sides; a tab stop or a label and its value
// is none.
bool BlocksMeetAtGutter(const pagemodel::PDFObjectDomain& a, const pagemodel::PDFObjectDomain& b);

// Whether the whole line holding r is set in a fixed-pitch font (code, a
// listing, text typed out): every run's font says so, or its letters are all
// equally wide. A line of prose with a word of code in it is none.
bool IsListingLine(const pagemodel::PDFTextRun& r);

// The text-merge sequence of one domain: rules to underlines, linking,
// combining marks onto their letters, merging, joining, and the rules again
// over whole lines. The page's rules come from the cache when one is given.
void BuildTextLines(pagemodel::PDFObjectDomain& domain, bool final,
                    PageRuleCache* rules = nullptr);

// The text-merge sequence on the domain and every nested domain (tables are
// not entered); returns the last Compact's result. The nested domains of a
// page ask for the page's rules one after another: without a cache given,
// one serves the whole walk.
int ProcessTextRecursive(pagemodel::PDFObjectDomain& domain, bool final,
                         PageRuleCache* rules = nullptr);

// Long thin filled rectangles become stroked lines along their middle.
void ConvertBarsToLines(pagemodel::PDFObjectDomain& domain);

// Folds each series of blank runs of a chain into its first run, in this
// domain and the nested ones; returns Compact's result.
int CollapseSpaceRunsRecursive(pagemodel::PDFObjectDomain& domain);

// Deletes chains made only of white space, here, in nested domains and in
// table cells; true when anything went.
bool RemoveWhiteSpaceChains(pagemodel::PDFObjectDomain& domain, bool evenIfUnmapped);

}  // namespace layout
