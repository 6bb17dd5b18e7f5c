// The small decisions of the second recognition pass: how many expensive
// re-readings a page may afford, which recognised characters are doubtful
// enough to re-read, and how a character's readings are reordered when it
// is left as it is.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class ODocument;
class RecognitionContext;

// Expensive re-readings allowed per page: 5 % of the glyph matches the
// second pass expects, at least 4.
int32_t ReRecognitionBudget(int32_t itemsExpected);
// Another expensive re-reading may start while `itemsDone` is not above
// the budget.
bool BudgetAllows(int32_t itemsDone, int32_t itemsExpected);

// A recognised character whose first reading fits its letter worse than
// that letter is usually read (H, n, u, #, B, m, R). `previous` is the
// character before it on the line, or null.
bool IsSuspiciousCharacter(const CharRecord& record, const CharRecord* previous, const RecognitionContext& context);

// Every match of the first reading is a quote, a dot or a dash: nothing a
// re-segmentation could improve. False without any reading.
bool IsMarkOnlyReading(const CharRecord& record);

// Joins neighbouring glyph records of the line, from index `start` on,
// whose boxes share most of the narrower one's width when either is left
// unresolved. The first pass can hand such a pair over when a component
// breaks into interleaved pieces; re-read from its box, the unresolved one
// would read its neighbour's ink a second time ("PROGRRAM"). The joined
// record is unresolved, so that the second pass reads the whole ink once,
// and keeps the wider record's readings. Returns the number of joins.
int32_t JoinOverlappingRecords(TextLine& line, size_t start);

// The largest punctuation mark a line of `lineHeight` pixels holds.
double LargestMarkSize(double lineHeight);

// Whether ink the pass found no usable reading for sits on the base line as
// a comma or a period does: more than a speck, no taller than the largest
// mark of the line, its top low on the line and its bottom on the base line
// or, a comma's tail, below it. Such a blurred mark often matches its model
// a little worse than a letter does and is then given up, which loses the
// comma. `box` is the glyph's box, `baseLine` and `lineHeight` its line's,
// all in page pixels.
bool SitsOnBaseLineAsMark(const ORectD& box, double baseLine, double lineHeight);

// The base line where character `index` of the line stands: the mean bottom
// of the nearest well-read glyphs before it that sit on the base line (at
// most four); -1 without any. The letters beside a mark place it better
// than the mean of a whole line, which a leftover skew tilts and which can
// take in a piece of the line before.
double LocalBaseLine(const TextLine& line, size_t index);

// The worst whole-glyph fit at which such a glyph is still taken as a mark.
constexpr double kMarkOnBaseLineFit = 0.25;

// Gives a glyph that `SitsOnBaseLineAsMark` the comma or period readings of
// `whole`, its reading as one glyph, when that reads it as one of them first
// and fits it no worse than kMarkOnBaseLineFit: the record is then
// recognised. False, and the record unchanged, otherwise.
bool TakeBaseLineMark(CharRecord& record, const CharRecord& whole);

// Whether such ink sits high on the line as a quote does: more than a
// speck, at most one and a half of the largest mark tall (a straight quote
// is taller than a comma) and two wide (a double quote), its bottom a
// mark's height or more above the base line and its top within the line.
bool SitsHighAsQuote(const ORectD& box, double baseLine, double lineHeight);

// As TakeBaseLineMark, for a glyph that `SitsHighAsQuote` and the quote
// readings of `whole`.
bool TakeQuoteMark(CharRecord& record, const CharRecord& whole);

// A comma and a closing quote are one wedge set low or high on the line, and
// a blurred or broken wedge reads as either: `whole` with its first reading,
// when that is one glyph read as one of `shapes`, taken as `mark` in the same
// font and style. A record without readings when it is not, or when the font
// has no such mark.
CharRecord TurnedMark(const CharRecord& whole, std::initializer_list<char16_t> shapes, char16_t mark,
                      const ODocument* document);

// Moves the reading with no poor glyph and the smallest penalised fit to the
// front, the ones it passes keeping their order.
void BringSoundReadingFirst(CharRecord& record);

}  // namespace ocr
