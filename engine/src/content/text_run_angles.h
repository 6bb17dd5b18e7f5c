// Which text runs stand upright on the page: the rendering keeps turned text
// apart from upright text when only turned text may show in a picture.
#pragma once

#include "pdfl/fixed.h"
#include "pdfl/pde.h"

namespace engine {

enum class RunAngle { kUpright, kTurned, kSkewed };

// The run's text matrix (already combined with the element's placement):
// skewed when its axes are not perpendicular, else upright when it turns by
// less than about one degree.
RunAngle ClassifyRunMatrix(const ASFixedMatrix& run);

// False at the first run of text that is a plain turn away from upright
// under m; skewed runs do not count. True for no runs, and when the runs
// cannot be read.
bool AllTextRunsUpright(PDEText text, const ASFixedMatrix* m);

// Removes the runs that stand upright under m, leaving turned and skewed
// ones; true when any was removed. A run whose matrix cannot be read stays.
// The renderer applies the same choice when a picture keeps turned text only.
bool RemoveUprightTextRuns(PDEText text, const ASFixedMatrix* m);

}  // namespace engine
