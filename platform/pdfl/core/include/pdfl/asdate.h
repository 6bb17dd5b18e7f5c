// Dates of the PDF library: a moment in time, set from a PDF date string and
// read back in local time.
#pragma once

#include "pdfl/types.h"

struct ASDateRec;
using ASDate = ASDateRec*;

struct ASTimeRec {
  ASInt16 year = 0;
  ASInt16 month = 0;  // 1..12
  ASInt16 date = 0;   // 1..31
  ASInt16 hour = 0;
  ASInt16 minute = 0;
  ASInt16 second = 0;
  ASInt16 millisecond = 0;
  ASInt16 day = 0;        // day of the week, 0 = Sunday
  ASInt32 gmtOffset = 0;  // minutes east of UTC
};

enum ASDateTimeFormat : ASInt32 { kASTimePDF = 1 };

// A date at the start of 1970, UTC.
ASDate ASDateNew();
void ASDateDestroy(ASDate date);
// "D:YYYYMMDDHHmmSSOHH'mm'" (the prefix and every part after the year may be
// missing; O is +, - or Z; without a zone the fields are local time). Raises
// genErrBadParm for any other text or a field out of range.
void ASDateSetTimeFromString(ASDate date, const char* text, ASDateTimeFormat format);
// The moment in the system's local time, daylight saving included.
void ASDateGetLocalTime(ASDate date, ASTimeRec* out);
// Seconds since 1970 (UTC).
long long ASDateGetSeconds(ASDate date);
