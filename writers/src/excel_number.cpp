/*
 * Turns text such as "1,234.50" into a double together with a description of how it was typed, and
 * turns that description into a number format that shows the value in the same style.
 * ParseNumberText strips the sign and the exponent, settles which character is the decimal point
 * and which groups thousands, and fills a NumberTextInfo; BuildNumberFormat works from that
 * structure alone. Where the text leaves the separators open, the caller's or those of the user's
 * locale decide. BuiltInNumberFormat maps a finished format text to its fixed index.
 */
#include "writers/excel_number.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/text_codec.h"
#include "sink/unicode_space.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparator(char16_t c) { return c == u'.' || c == u',' || c == u' '; }

// The built-in number formats a text can name, with their indexes.
struct BuiltIn {
  int index;
  const char16_t* text;
};
const BuiltIn kBuiltIns[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/?\?"},
    {14, u"m/d/yy"},
    {15, u"d-mmm-yy"},
    {16, u"d-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"m/d/yy h:mm"},
    {37, u"#,##0 ;(#,##0)"},
    {38, u"#,##0 ;[Red](#,##0)"},
    {39, u"#,##0.00;(#,##0.00)"},
    {40, u"#,##0.00;[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mmss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

// Whether the integer part (digits and separators) follows the grouping
// whose separator positions, counted from the right end, are `positions`.
bool MatchesGrouping(const std::u16string& part, char16_t thousands, int pattern) {
  // Pattern 0 allows digits only, 1 groups by threes (1,234,567), 2 by twos above the last three
  // (12,34,567), and 3 has a single separator (1234,567). The part must have at least four
  // characters, or pattern 3 would index below zero.
  const int length = static_cast<int>(part.size());
  std::vector<bool> separator(part.size(), false);
  if (pattern == 1)
    for (int p = length - 4; p >= 0; p -= 4) separator[static_cast<std::size_t>(p)] = true;
  if (pattern == 2)
    for (int p = length - 4; p >= 0; p -= 3) separator[static_cast<std::size_t>(p)] = true;
  if (pattern == 3) separator[static_cast<std::size_t>(length - 4)] = true;
  for (int i = 0; i < length; ++i) {
    const char16_t c = part[static_cast<std::size_t>(i)];
    if (separator[static_cast<std::size_t>(i)] ? c != thousands : !IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

NumberSeparators UserNumberSeparators() {
  NumberSeparators out;
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (!user) return out;
  // The strings belong to the locale object, so they are converted before freelocale. The process
  // locale is left alone.
  out.decimal = platform::Utf8ToUtf16(nl_langinfo_l(RADIXCHAR, user));
  out.thousands = platform::Utf8ToUtf16(nl_langinfo_l(THOUSEP, user));
  freelocale(user);
  return out;
}

// value and info may be null and are written only when the whole text has been accepted.
bool ParseNumberText(const char16_t* text, double* value, NumberTextInfo* info, const NumberSeparators* separators) {
  if (!text) return false;
  std::u16string s(text);
  if (s.empty() || s.size() >= 2047) return false;
  for (char16_t& c : s)
    if (IsUnicodeSpace(c)) c = u' ';
  const std::size_t first = s.find_first_not_of(u' ');
  if (first == std::u16string::npos) return false;
  s = s.substr(first, s.find_last_not_of(u' ') - first + 1);

  NumberTextInfo n;
  double multiplier = 1;
  const std::size_t len = s.size();
  // The two-character forms are tested before the bare minus, which would leave a stray space
  // behind. signStyle records the form: 0 for (5), 1 for -5, 2 for - 5, 3 for 5-, 4 for 5 -. A
  // lone minus leaves empty text, which fails at the digit count further down.
  if (len >= 2 && s.front() == u'(' && s.back() == u')') {
    s = s.substr(1, len - 2), n.signStyle = 0;
  } else if (len >= 2 && s[0] == u'-' && s[1] == u' ') {
    s = s.substr(2), n.signStyle = 2;
  } else if (s[0] == u'-') {
    s = s.substr(1), n.signStyle = 1;
  } else if (len >= 2 && s[len - 2] == u' ' && s[len - 1] == u'-') {
    s.resize(len - 2), n.signStyle = 4;
  } else if (s.back() == u'-') {
    s.pop_back(), n.signStyle = 3;
  } else if (s[0] == u'+') {
    s = s.substr(1);
  }
  if (n.signStyle >= 0) multiplier = -1;

  const std::size_t e = s.find_last_of(u"eE");
  if (e != std::u16string::npos) {
    std::size_t i = e + 1;
    if (i >= s.size()) return false;
    // The exponent needs an explicit sign: 1E+05 is accepted, 1E5 is not.
    const int sign = s[i] == u'+' ? 1 : s[i] == u'-' ? -1 : 0;
    if (sign == 0 || ++i >= s.size()) return false;
    const std::size_t digits = s.size() - i;
    if (digits > 3) return false;
    int exponent = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
      if (!IsDigit(s[k])) return false;
      exponent = exponent * 10 + (s[k] - u'0');
    }
    if (exponent > 308) return false;
    n.hasExponent = true;
    n.exponentDigits = static_cast<int>(digits);
    n.exponentLeadingZero = s[i] == u'0';
    n.exponent = sign * exponent;
    s.resize(e);
  }

  char16_t decimal = 0, thousands = 0;
  // A leading separator can only be the decimal one, so .500 stays a fraction although three
  // digits follow.
  if (!s.empty() && (s[0] == u'.' || s[0] == u',')) decimal = s[0], thousands = u' ';
  int dots = 0, commas = 0, spaces = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (IsDigit(c)) continue;
    if (!IsSeparator(c)) return false;
    if (i == 0 && c == u' ') return false;
    if (i > 0 && IsSeparator(s[i - 1])) return false;
    dots += c == u'.', commas += c == u',', spaces += c == u' ';
  }
  // Of two kinds of separator, the one that occurs twice groups thousands; one of each, as in
  // 1,234.56, is left to the test of the last separator below.
  if (dots && commas) {
    if (spaces) return false;
    if (commas >= 2)
      decimal = u'.', thousands = u',';
    else if (dots >= 2)
      decimal = u',', thousands = u'.';
  } else if (spaces) {
    decimal = u',', thousands = u' ';
  } else if (commas >= 2) {
    decimal = u'.', thousands = u',';
  } else if (dots >= 2) {
    decimal = u',', thousands = u'.';
  }
  if (dots || (commas && !decimal)) {
    const std::size_t last = s.find_last_of(u".,");
    // Three digits after the last separator could be a thousands group, so only another count
    // proves a decimal point: 12,5 is settled here, 1,234 is not.
    if (s.size() - last - 1 != 3) decimal = s[last];
  }
  if (decimal == u'.') {
    thousands = spaces ? u' ' : u',';
  } else if (decimal == u',') {
    thousands = dots ? u'.' : u' ';
  } else {
    decimal = u'.', thousands = u',';
    // Still open: 1,234 is 1234 for a user with a decimal point and 1.234 for one with a decimal
    // comma.
    const NumberSeparators user = separators ? *separators : UserNumberSeparators();
    if (user.decimal.size() == 1 && user.thousands.size() == 1) {
      decimal = user.decimal[0];
      thousands = IsUnicodeSpace(user.thousands[0]) ? u' ' : user.thousands[0];
    }
  }
  n.decimalSeparator = decimal, n.thousandsSeparator = thousands;

  const std::size_t point = s.find(decimal);
  const std::u16string integerPart = s.substr(0, point);
  const std::u16string decimalPart = point == std::u16string::npos ? u"" : s.substr(point + 1);
  for (char16_t c : integerPart)
    if (!IsDigit(c) && c != thousands) return false;
  for (char16_t c : decimalPart)
    if (!IsDigit(c)) return false;
  if (integerPart.size() > 4) {
    // The lowest matching pattern wins, so 1,234 counts as 1 although 2 and 3 fit too. Irregular
    // grouping matches none; grouping then stays negative and the text still counts as a number.
    for (int pattern = 0; pattern <= 3 && n.grouping < 0; ++pattern)
      if (MatchesGrouping(integerPart, thousands, pattern)) n.grouping = pattern;
  }
  std::string number;
  for (char16_t c : integerPart)
    if (IsDigit(c)) number.push_back(static_cast<char>(c));
  n.integerDigits = static_cast<int>(number.size());
  n.leadingZero = !number.empty() && number[0] == '0';
  n.decimals = static_cast<int>(decimalPart.size());
  n.trailingZero = !decimalPart.empty() && decimalPart.back() == u'0';
  if (n.integerDigits + n.decimals == 0) return false;
  if (n.decimals) {
    number.push_back('.');
    for (char16_t c : decimalPart) number.push_back(static_cast<char>(c));
  }
  if (n.exponent != 0) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "e%+d", n.exponent);
    number += buffer;
  }
  // The digits are read with "." as the decimal point whatever the locale.
  static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  const double v = strtod_l(number.c_str(), &end, classic);
  // Rejects values beyond the range of a double, such as 99E+308, which strtod_l returns as
  // infinity.
  if (end == number.c_str() || *end != 0 || !std::isfinite(v)) return false;
  if (value) *value = v * multiplier;
  if (info) *info = n;
  return true;
}

// As an example, 1,234.50 has grouping 1, so count rises to 4 and gives #,##0; two decimals with a
// trailing zero add .00, and #,##0.00 is built-in format 4.
bool BuildNumberFormat(const NumberTextInfo* info, std::u16string* format) {
  if (!format) return false;
  if (!info) {
    *format = u"General";
    return true;
  }
  const NumberTextInfo& n = *info;
  const bool grouped = n.grouping >= 1 && n.grouping <= 3;
  // Typed leading zeros are kept as that many 0 places, so 007 becomes 000.
  int count = n.leadingZero ? n.integerDigits : n.integerDigits > 0 ? 1 : 0;
  if (grouped && count < 4) count = 4;
  std::u16string out;
  if (count == 0) {
    out = u"#";
  } else {
    const int zeros = n.leadingZero ? n.integerDigits : 1;
    for (int i = 0; i < count; ++i) {
      if (grouped && i == count - 3) out.push_back(u',');
      out.push_back(i >= count - zeros ? u'0' : u'#');
    }
  }
  if (n.decimals > 0) {
    out.push_back(u'.');
    out.append(static_cast<std::size_t>(n.decimals), n.trailingZero ? u'0' : u'#');
  }
  if (n.hasExponent) out += n.exponentLeadingZero && n.exponentDigits <= 1 ? u"E+0" : u"E+00";

  // General is kept where it would show the number as typed: no padding zeros, no grouping and a
  // short enough text. 12.5 stays General, 12.50 gives 0.00.
  bool general = !(n.leadingZero && n.integerDigits != 1) && !n.trailingZero && (n.grouping == 0 || n.grouping == -1);
  if (general) {
    if (n.decimals > 0 && !n.hasExponent)
      general = n.integerDigits >= 1 && n.integerDigits + 1 + n.decimals <= 11;
    else if (n.decimals > 0)
      general =
          n.integerDigits == 1 && n.exponent >= 11 && n.integerDigits + 1 + n.decimals + n.exponentDigits + 2 <= 11;
    else if (!n.hasExponent)
      general = n.integerDigits <= 11;
    else
      general = n.integerDigits == 1 && n.exponent >= 11;
  }
  *format = general ? u"General" : out;
  return true;
}

int BuiltInNumberFormat(const std::u16string& format) {
  for (const BuiltIn& b : kBuiltIns)
    if (format == b.text) return b.index;
  return -1;
}
