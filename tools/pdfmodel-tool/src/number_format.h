#pragma once

#include <string>

#include "pdfl/fixed.h"

// Up to four decimals, trailing zeros dropped, always with a '.' whatever the locale.
std::string FormatNumber(double value);
std::string FormatFixed(ASFixed value);
// FormatFixed appended to out, without a temporary string.
void AppendFixed(std::string& out, ASFixed value);
std::string FormatMatrix(const ASFixedMatrix& m);
std::string Hex(const std::string& bytes);
