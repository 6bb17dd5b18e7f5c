// Word's colour index (ico) of a colour, shared by the Word writer's
// character and table properties.
#pragma once

#include "sink/msword_records.h"

// 1..16 for the first table colour equal to `color` (*exact true), else the
// first whose channels each differ by less than 64, else 0.
int LookupWordColorIndex(COLORREF color, bool* exact);
