// Logs its name when made and "End <name> - <elapsed>" when it goes, also
// when an exception leaves the scope.
#pragma once

#include <cstdint>
#include <string>

namespace ocr {

class LogTimedBlock {
 public:
  static constexpr size_t kMaxNameUnits = 1040;
  explicit LogTimedBlock(std::u16string name);
  // Goes on with a block whose name line is already written and that has
  // run for `elapsed` ticks elsewhere.
  LogTimedBlock(std::u16string name, uint64_t elapsed);
  ~LogTimedBlock();
  LogTimedBlock(const LogTimedBlock&) = delete;
  LogTimedBlock& operator=(const LogTimedBlock&) = delete;

 private:
  std::u16string name_;
  uint64_t start_;
};

}  // namespace ocr
