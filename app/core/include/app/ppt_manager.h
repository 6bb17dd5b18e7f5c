// Builds a PowerPoint presentation from page images through PowerPoint
// automation: one slide per image, the picture fitted to the slide and
// centred along the axis it does not fill. PowerPoint is started with every
// machine-wide add-in switched off for the time of its start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/path_buffer.h"
#include "dispatch/dispatch.h"

namespace app {

// Supplies image number n (from 1) into the buffer; false when none comes.
using SlideImageCallback = bool (*)(void* userData, int n, PathBuffer* path);

struct ImagesToPptParams {
  SlideImageCallback getSlideImage = nullptr;
  PathBuffer outputPath;
  std::int32_t imageCount = 0;
  void* userData = nullptr;
  std::int32_t orientation = 1;
  std::int32_t slideColor = 0;
  std::int32_t advanceMode = 0;  // 1 click, 2 time, 3 neither, 4 both; others leave PowerPoint's
  std::int32_t advanceTime = 0;
};

class CPptManager {
 public:
  CPptManager();
  void SetWorkingFolder(const std::u16string& folder) { workingFolder_ = folder; }
  const PathBuffer& workingFolder() const { return workingFolder_; }
  // Receives the progress in percent of ImagesToPptFromFolder.
  void SetNotifyWindow(std::function<void(int percent)> window) { notify_ = std::move(window); }

  // Throws std::runtime_error when PowerPoint cannot be started; failures
  // of a step are logged and give false.
  bool ImagesToPpt(const ImagesToPptParams* params);
  // image_0001.jpg, image_0002.jpg ... of the folder; automation failures
  // pass to the caller.
  bool ImagesToPptFromFolder(const PathBuffer& folder, const PathBuffer& output, std::int32_t orientation,
                             std::int32_t slideColor, std::int32_t advanceMode, std::int32_t advanceTime);
  bool ImagesToPptFromFolder(const PathBuffer& output, std::int32_t orientation, std::int32_t slideColor,
                             std::int32_t advanceMode, std::int32_t advanceTime) {
    return ImagesToPptFromFolder(workingFolder_, output, orientation, slideColor, advanceMode, advanceTime);
  }
  bool QuitPowerpoint();
  static bool CreatePowerPointWithoutAddins(dispatch::DispatchDriver& application);
  static std::int32_t CountFilesByExtension(const std::u16string& folder, const std::u16string& extension,
                                            bool recurse);
  void NotifyProgress(int percent);

 private:
  struct Slides;
  void PlaceImage(Slides& slides, const PathBuffer& image, int n);

  PathBuffer workingFolder_;
  std::function<void(int)> notify_;
  std::int32_t slideColor_ = 0;
  std::int32_t advanceMode_ = 0;
  std::int32_t advanceTime_ = 0;
};

}  // namespace app
