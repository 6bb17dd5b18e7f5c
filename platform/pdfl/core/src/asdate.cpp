/*
 * Turns PDF date strings into seconds since 1970 UTC and turns those seconds back into local
 * calendar fields. Parsing walks one pointer over the digits from left to right, then either lets
 * mktime read the fields as local time or subtracts the zone offset written in the string. The
 * seconds are stored last, so a string that raises leaves the earlier value in place. The caller
 * owns the record from ASDateNew until ASDateDestroy.
 */
#include "pdfl/asdate.h"

#include <cstring>
#include <ctime>

#include "pdfl/errors.h"

struct ASDateRec {
  long long seconds = 0;  // since 1970, UTC
};

namespace {

// Reads exactly `digits` digits; false when they are not there.
bool Digits(const char*& p, int digits, int& value) {
  // The pointer moves only on success, while value may already hold a partial number on failure. A
  // NUL fails the digit test, so the scan stays inside the string.
  value = 0;
  for (int i = 0; i < digits; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  p += digits;
  return true;
}

bool HasDigits(const char* p, int digits) {
  for (int i = 0; i < digits; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Rounds down for negative years too: January of year 0 counts as year -1 here and belongs to
  // era -1.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Years start in March, which puts the leap day last. 1 January 1970 becomes year 1969 with era
  // 4, yoe 369 and doy 306, so doe is 135080 and 4 * 146097 + 135080 - 719468 gives 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

ASDate ASDateNew() { return new ASDateRec; }

void ASDateDestroy(ASDate date) { delete date; }

void ASDateSetTimeFromString(ASDate date, const char* text, ASDateTimeFormat format) {
  if (!date || !text || format != kASTimePDF) ASRaise(genErrBadParm);
  const char* p = text;
  if (std::strncmp(p, "D:", 2) == 0) p += 2;
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  if (!Digits(p, 4, year)) ASRaise(genErrBadParm);
  int* fields[] = {&month, &day, &hour, &minute, &second};
  for (int* field : fields) {
    // Fields after the year are optional and the first missing pair ends them: "D:202403" means
    // midnight on 1 March 2024. A lone leftover digit is then taken as the zone sign and raises.
    if (!HasDigits(p, 2)) break;
    Digits(p, 2, *field);
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    ASRaise(genErrBadParm);
  const long long local = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                          hour * 3600 + minute * 60 + second;
  if (*p == '\0') {
    // No zone: the fields are the system's local time.
    std::tm fields_tm{};
    fields_tm.tm_year = year - 1900;
    fields_tm.tm_mon = month - 1;
    fields_tm.tm_mday = day;
    fields_tm.tm_hour = hour;
    fields_tm.tm_min = minute;
    fields_tm.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies on that date.
    fields_tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&fields_tm);
    // mktime returns -1 on failure, but -1 is also the last second of 1969 in UTC, so that evening
    // is exempt from the error check.
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 && month == 12 && day == 31)) ASRaise(genErrBadParm);
    date->seconds = static_cast<long long>(t);
    return;
  }
  const char sign = *p++;
  int offset_hours = 0, offset_minutes = 0;
  if (sign == 'Z') {
    // "Z" may still be followed by "00'00'" in files that wrote it so.
  } else if (sign == '+' || sign == '-') {
    if (!Digits(p, 2, offset_hours)) ASRaise(genErrBadParm);
    if (*p == '\'') ++p;
    // The offset's minutes may be absent and then count as 0; whatever follows them is not read.
    if (HasDigits(p, 2)) Digits(p, 2, offset_minutes);
    if (offset_hours > 23 || offset_minutes > 59) ASRaise(genErrBadParm);
  } else {
    ASRaise(genErrBadParm);
  }
  const long long offset = (offset_hours * 60LL + offset_minutes) * 60 * (sign == '-' ? -1 : 1);
  // Local time runs ahead of UTC by the offset: 12:00 with "+02'00'" has an offset of 7200 and is
  // stored as 10:00 UTC.
  date->seconds = local - offset;
}

void ASDateGetLocalTime(ASDate date, ASTimeRec* out) {
  if (!date || !out) ASRaise(genErrBadParm);
  const std::time_t t = static_cast<std::time_t>(date->seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) ASRaise(genErrBadParm);
  out->year = static_cast<ASInt16>(local.tm_year + 1900);
  out->month = static_cast<ASInt16>(local.tm_mon + 1);
  out->date = static_cast<ASInt16>(local.tm_mday);
  out->hour = static_cast<ASInt16>(local.tm_hour);
  out->minute = static_cast<ASInt16>(local.tm_min);
  out->second = static_cast<ASInt16>(local.tm_sec);
  out->millisecond = 0;
  out->day = static_cast<ASInt16>(local.tm_wday);
  // tm_gmtoff is in seconds east of UTC, so a zone of +05:30 gives 19800 / 60 = 330 minutes.
  out->gmtOffset = static_cast<ASInt32>(local.tm_gmtoff / 60);
}

long long ASDateGetSeconds(ASDate date) {
  if (!date) ASRaise(genErrBadParm);
  return date->seconds;
}
