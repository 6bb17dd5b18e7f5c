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
  ~LogTimedBlock();
  LogTimedBlock(const LogTimedBlock&) = delete;
  LogTimedBlock& operator=(const LogTimedBlock&) = delete;

 private:
  std::u16string name_;
  uint64_t start_;
};

}  // namespace ocr
