// Small passes that tidy the text runs of a domain between the larger layout
// steps: stored gaps, lone and edge blanks, trailing gaps, and runs whose
// characters have no Unicode mapping.
#pragma once

#include <string>

#include "pagemodel/domain.h"
#include "pagemodel/text_run_font.h"

namespace layout {

// What the mapping retry asks of a run's font. The document's font class
// offers it; fonts that do not leave their runs unmapped.
class UnicodeMappingFont {
 public:
  virtual ~UnicodeMappingFont() = default;
  // The text of a character code; false when the font has none. stillUnmapped
  // tells that the text is a stand-in.
  virtual bool GetUnicodeForCode(int code, std::u16string* text, bool* stillUnmapped) const = 0;
  // The text normalised; smallCapsReplaced tells that small-capital letters
  // became ordinary ones.
  virtual std::u16string NormalizeUnicodeText(const std::u16string& text,
                                              bool* smallCapsReplaced) const = 0;
};

// Stored gaps from the positions of linked runs; runs too far apart are
// unlinked.
void ComputeRunGaps(pagemodel::PDFObjectDomain& domain);
// Deletes lone spaces followed by a gap wider than three spaces; returns
// Compact's result.
int RemoveNarrowSpaces(pagemodel::PDFObjectDomain& domain);
// The last run of each horizontal chain loses its trailing gap (recursive).
int TrimTrailingGaps(pagemodel::PDFObjectDomain& domain);
// Blank runs at the start, or at the end, of each chain go (recursive,
// table cells too); both return Compact's result.
int RemoveLeadingSpaces(pagemodel::PDFObjectDomain& domain);
int RemoveTrailingSpaces(pagemodel::PDFObjectDomain& domain);
// Text runs with the unmapped flag, here and in nested domains.
int CountUnmappedRuns(const pagemodel::PDFObjectDomain& domain);
// Asks the fonts again for the text of unmapped runs (recursive).
void RetryUnicodeMapping(pagemodel::PDFObjectDomain& domain);
// A diagnostic hook over chains holding unmapped runs; changes nothing.
void MarkUnmappedChains(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
