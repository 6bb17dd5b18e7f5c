// Numbers written as text in table cells ("1,234.50", "(12)", "1 234,5",
// "1.5E+05"): their value and a number format that keeps their look.
#pragma once

#include <string>

struct NumberTextInfo {
  int signStyle = -1;  // -1 none, 0 (x), 1 -x, 2 "- x", 3 x-, 4 "x -"
  int grouping = -1;   // -1 untested or no pattern, 0 none, 1 threes, 2 twos then three, 3 one separator
  int integerDigits = 0;
  int decimals = 0;
  bool leadingZero = false;
  bool trailingZero = false;
  int exponentDigits = 0;
  bool exponentLeadingZero = false;
  bool hasExponent = false;
  int exponent = 0;
  char16_t decimalSeparator = u'.';
  char16_t thousandsSeparator = u',';
};

// The separators a text without other clues is read with. Empty members
// mean "not one character", which leaves "." and ",".
struct NumberSeparators {
  std::u16string decimal;
  std::u16string thousands;
};
// The user's locale (LC_NUMERIC from the environment).
NumberSeparators UserNumberSeparators();

// False for text that is not a number, or whose value is not finite.
// `separators` null: the user's locale.
bool ParseNumberText(const char16_t* text, double* value, NumberTextInfo* info,
                     const NumberSeparators* separators = nullptr);
// The format text for a parsed number, or "General".
bool BuildNumberFormat(const NumberTextInfo* info, std::u16string* format);
// The built-in format index of that text, or -1.
int BuiltInNumberFormat(const std::u16string& format);
