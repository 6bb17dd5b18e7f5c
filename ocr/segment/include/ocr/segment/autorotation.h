// Straightens a page image before its regions are located: the skew of the
// text lines and rules is measured and, when it lies between the two
// limits, the image is rotated by it. Sideways and upside-down pages are the
// orientation retry's business, not this task's.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/tasks.h"

namespace ocr {

class OPage;

class OAutorotePageTask : public OSingleThreadedTask {
 public:
  OAutorotePageTask() = default;
  ~OAutorotePageTask() override = default;

  static int32_t ThreadEntry(OSingleThreadedTask* task);
  // 0, or -5 when cancelled (the page keeps its status and image).
  int32_t Run();

  double minimumAngle = 0.2;  // degrees
  double maximumAngle = 16.0;
  OPage* page = nullptr;
  uint8_t rotated = 0;
  double appliedAngle = 0;
  // Every line or edge angle the estimate accepted, in degrees.
  std::vector<double> angles;
};

// A task for `page`, ready for OPage::StartAutorotation to start.
OAutorotePageTask* NewAutorotePageTask(OPage& page);

// 0 with the skew in degrees, or -5 when the task was cancelled (`angle`
// untouched).
int32_t EstimateSkewAngle(OAutorotePageTask& task, double& angle);

// The mean of the angles near the mean magnitude; 0 for none.
double RobustMeanAngle(const std::vector<double>& angles);

}  // namespace ocr
