#include "content/text_run_angles.h"

#include <cmath>

#include "pdfl/errors.h"

namespace engine {

RunAngle ClassifyRunMatrix(const ASFixedMatrix& run) {
  const double a = run.a, b = run.b, c = run.c, d = run.d;
  // Both axes' angles; they differ for a skew (italic-like) placement. A
  // degenerate matrix gives NaN and counts as skewed.
  const double first = std::atan(b / a);
  const double second = std::atan(-c / d);
  if (!(std::fabs(first - second) < 0.015)) return RunAngle::kSkewed;
  double angle = first;
  if (a < 0)
    angle += M_PI;
  else if (angle < 0)
    angle += 2 * M_PI;
  return std::fabs(angle) < 0.02 || std::fabs(angle - 2 * M_PI) < 0.02 ? RunAngle::kUpright : RunAngle::kTurned;
}

bool AllTextRunsUpright(PDEText text, const ASFixedMatrix* m) {
  bool upright = true;
  DURING
  const ASInt32 runs = PDETextGetNumRuns(text);
  for (ASInt32 i = 0; i < runs && upright; ++i) {
    ASFixedMatrix runMatrix, combined;
    PDETextGetTextMatrix(text, kPDETextRun, i, &runMatrix);
    ASFixedMatrixConcat(&combined, m ? m : &ASFixedIdentityMatrix, &runMatrix);
    upright = ClassifyRunMatrix(combined) != RunAngle::kTurned;
  }
  HANDLER
  upright = true;
  END_HANDLER
  return upright;
}

}  // namespace engine
