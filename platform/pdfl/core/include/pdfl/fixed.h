// 16.16 fixed-point numbers, points, rectangles and matrices.
#pragma once

#include "pdfl/types.h"

constexpr ASFixed fixedZero = 0;
constexpr ASFixed fixedOne = 0x10000;
constexpr ASFixed fixedHalf = 0x8000;
constexpr ASFixed fixedPositiveInfinity = 0x7FFFFFFF;
constexpr ASFixed fixedNegativeInfinity = -0x7FFFFFFF - 1;

struct ASFixedPoint {
  ASFixed h;
  ASFixed v;
};

// Normalised rectangles keep top as the larger y value.
struct ASFixedRect {
  ASFixed left;
  ASFixed top;
  ASFixed right;
  ASFixed bottom;
};

struct ASFixedQuad {
  ASFixedPoint tl;
  ASFixedPoint tr;
  ASFixedPoint bl;
  ASFixedPoint br;
};

// x' = a x + c y + h, y' = b x + d y + v.
struct ASFixedMatrix {
  ASFixed a;
  ASFixed b;
  ASFixed c;
  ASFixed d;
  ASFixed h;
  ASFixed v;
};

constexpr ASFixedMatrix ASFixedIdentityMatrix{fixedOne, 0, 0, fixedOne, 0, 0};

inline ASFixed Int32ToFixed(ASInt32 i) { return static_cast<ASFixed>(static_cast<std::uint32_t>(i) << 16); }

// Out-of-range values saturate; NaN becomes 0.
ASFixed FloatToASFixed(double value);
double ASFixedToFloat(ASFixed value);

// Products and quotients are rounded to the nearest unit and saturate.
ASFixed ASFixedMul(ASFixed a, ASFixed b);
ASFixed ASFixedDiv(ASFixed a, ASFixed b);

// result := m2 followed by m1: a point is transformed by m2 first.
void ASFixedMatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2);
void ASFixedMatrixTransform(ASFixedPoint* result, const ASFixedMatrix* m, const ASFixedPoint* p);
// A singular matrix raises an error.
void ASFixedMatrixInvert(ASFixedMatrix* result, const ASFixedMatrix* m);
// The bounding box of the transformed rectangle, normalised.
void ASFixedMatrixTransformRect(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* rect);

// Reads a decimal number ("12.5", "-3", ".25"); text that is not a number gives 0.
ASFixed ASCStringToFixed(const char* text);
