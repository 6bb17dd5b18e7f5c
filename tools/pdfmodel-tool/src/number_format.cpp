#include "number_format.h"

#include <cmath>
#include <cstdio>

std::string FormatNumber(double value) {
  if (std::fabs(value) < 0.00005) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  for (char& c : s)
    if (c == ',') c = '.';
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string FormatFixed(ASFixed value) { return FormatNumber(ASFixedToFloat(value)); }

std::string FormatMatrix(const ASFixedMatrix& m) {
  return "[" + FormatFixed(m.a) + " " + FormatFixed(m.b) + " " + FormatFixed(m.c) + " " + FormatFixed(m.d) + " " +
         FormatFixed(m.h) + " " + FormatFixed(m.v) + "]";
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "<";
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + ">";
}
