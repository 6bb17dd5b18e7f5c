// A shared image record for tests that counts its holders.
#pragma once

#include "pagemodel/image.h"

namespace layoutkit {

class FixtureImageRecord : public pagemodel::PageImageRecord {
 public:
  explicit FixtureImageRecord(bool hasMask = false, bool grey = false)
      : mask_(hasMask), grey_(grey) {}
  void AddRef() override { ++refs_; }
  void Release() override { --refs_; }
  bool HasMask() const override { return mask_; }
  bool IsGreyscale() const override { return grey_; }
  int RefCount() const { return refs_; }

 private:
  bool mask_, grey_;
  int refs_ = 0;
};

}  // namespace layoutkit
