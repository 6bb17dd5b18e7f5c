/*
 * Both run functions get a run's angle from RunAngleAt, which joins the run's own matrix to the
 * caller's and hands the product to the PDF library's classifier. AllTextRunsUpright only reads
 * and stops at the first turned run; RemoveUprightTextRuns edits the text in place.
 */
#include "content/text_run_angles.h"

#include "pdfl/errors.h"
#include "pdfl/render.h"

namespace engine {

RunAngle ClassifyRunMatrix(const ASFixedMatrix& run) {
  switch (PDClassifyTextRunMatrix(&run)) {
    case kPDTextRunUpright:
      return RunAngle::kUpright;
    case kPDTextRunTurned:
      return RunAngle::kTurned;
    default:
      return RunAngle::kSkewed;
  }
}

namespace {

// The angle of run i under m; skewed when its matrix cannot be read.
RunAngle RunAngleAt(PDEText text, ASInt32 i, const ASFixedMatrix* m) {
  // Skewed is the answer neither caller acts on, so a run that raises an error neither counts as
  // turned nor gets removed.
  RunAngle angle = RunAngle::kSkewed;
  DURING
  ASFixedMatrix runMatrix, combined;
  PDETextGetTextMatrix(text, kPDETextRun, i, &runMatrix);
  ASFixedMatrixConcat(&combined, m ? m : &ASFixedIdentityMatrix, &runMatrix);
  angle = ClassifyRunMatrix(combined);
  HANDLER
  angle = RunAngle::kSkewed;
  END_HANDLER
  return angle;
}

}  // namespace

bool AllTextRunsUpright(PDEText text, const ASFixedMatrix* m) {
  ASInt32 runs = 0;
  DURING
  runs = PDETextGetNumRuns(text);
  HANDLER
  return true;
  END_HANDLER
  for (ASInt32 i = 0; i < runs; ++i)
    if (RunAngleAt(text, i, m) == RunAngle::kTurned) return false;
  return true;
}

bool RemoveUprightTextRuns(PDEText text, const ASFixedMatrix* m) {
  bool removed = false;
  DURING
  for (ASInt32 i = 0; i < PDETextGetNumRuns(text);) {
    if (RunAngleAt(text, i, m) == RunAngle::kUpright) {
      // The index stays put after a removal, because the next run moves into place i; the count is
      // read again for the same reason.
      PDETextRemove(text, kPDETextRun, i, 1);
      removed = true;
    } else {
      ++i;
    }
  }
  HANDLER
  END_HANDLER
  return removed;
}

}  // namespace engine
