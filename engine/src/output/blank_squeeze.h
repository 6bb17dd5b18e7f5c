#pragma once

#include "sink/msword_records.h"

namespace engine {

// A blank set narrower than its font's space (a justified line that the
// typesetter squeezed) keeps that width in a word processor's document by
// the blank's horizontal scale rather than by a negative gap after it:
// LibreOffice lays out no negative gap after the last character of a run of
// equal formatting, and a gap after a single blank is always one, so the
// line came out wider than the page's and wrapped a word early (in a table
// cell, onto a line the row's height then cut off). A scale holds in every
// reader. What the scale cannot take (a blank squeezed to nothing) stays a
// gap.
void SqueezeBlankByScale(char16_t c, MSWordCharFormat* format);

}  // namespace engine
