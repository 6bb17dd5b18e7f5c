// A document run against stand-in stages, with pages made by the test and a
// private temporary folder.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_stages.h"
#include "ocr/api/document_job.h"
#include "page_files.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "support/scoped_env.h"

namespace ocr_test {

// Tests derive from this, call MakePages, then run a DocumentJob on params_, usually built with
// stages_. The callbacks are static because the record holds plain function pointers; they find
// the fixture again through callbackContext.
class DriverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    tmp_ = std::make_unique<test_support::ScopedEnv>("TMPDIR", dir_.path().c_str());
    lib_ = platform::Utf8ToUtf16(dir_.path() + "/");
    output_ = platform::Utf8ToUtf16(dir_.path() + "/out.bin");
    // The record keeps bare pointers into output_ and lib_, so neither string may be reassigned or
    // resized while params_ still points at it.
    params_.outputPath = output_.c_str();
    params_.libDir = lib_.c_str();
    params_.format = 5;
    params_.callbackContext = this;
    params_.pageImage = &PageImage;
    params_.progress = &Progress;
    params_.images = 1;
  }

  // Pages 1..n as PNG files of the given size.
  void MakePages(int n, int width = 60, int height = 40) {
    // File names count from 1 but files_ counts from 0, so index 0 is p1.png. The list is appended
    // to: a test that calls this twice must clear files_ first, or the old entries keep the low
    // indexes.
    for (int i = 1; i <= n; ++i) {
      files_.push_back(dir_.path() + "/p" + std::to_string(i) + ".png");
      ASSERT_TRUE(WritePagePng(files_.back(), width, height));
    }
    params_.firstPage = 0;
    params_.endPage = n;
  }

  static uint8_t PageImage(void* context, char16_t* buffer, int32_t length, int32_t index, uint8_t) {
    auto* self = static_cast<DriverFixture*>(context);
    ++self->pagesRequested_;
    // The wrong thread is only noted here, so the test can check it after the run.
    if (std::this_thread::get_id() != self->runThread_) self->pageAskedOnOtherThread_ = true;
    // The first page is never delayed, only those after it.
    if (self->pageDelayMs_ > 0 && index > 0) std::this_thread::sleep_for(std::chrono::milliseconds(self->pageDelayMs_));
    if (index < 0 || index >= static_cast<int32_t>(self->files_.size())) return 0;
    const std::u16string path = platform::PathToUtf16(self->files_[index]);
    if (static_cast<int32_t>(path.size()) >= length) return 0;
    std::copy(path.begin(), path.end(), buffer);
    return 1;
  }

  static uint8_t Progress(int32_t value, void* context) {
    auto* self = static_cast<DriverFixture*>(context);
    self->progress_.push_back(value);
    // A negative stopAtProgress_ never stops. With 500, every value from 500 up runs onStop_ and
    // then returns 0, the answer that asks for a stop.
    const bool stop = self->stopAtProgress_ >= 0 && value >= self->stopAtProgress_;
    if (stop && self->onStop_) self->onStop_();
    return stop ? 0 : 1;
  }

  // Folders left below the private parent of the runs.
  bool RunFoldersLeft() const {
    const std::string parent = dir_.path() + "/OCRTempDir-" + std::to_string(::geteuid());
    return HasChildren(parent);
  }
  static bool HasChildren(const std::string& folder);

  // Declared before tmp_ so that it is destroyed after it: the folder outlives the object that
  // points TMPDIR at it.
  platform::TempFolder dir_;
  std::unique_ptr<test_support::ScopedEnv> tmp_;
  std::u16string lib_;
  std::u16string output_;
  DocumentParams params_{};
  FakeStages stages_;
  std::vector<std::string> files_;
  std::vector<int32_t> progress_;
  int pagesRequested_ = 0;
  // The caller's page drawing may only work on the thread that called.
  std::thread::id runThread_ = std::this_thread::get_id();
  bool pageAskedOnOtherThread_ = false;
  int pageDelayMs_ = 0;
  int32_t stopAtProgress_ = -1;
  std::function<void()> onStop_;  // runs in the progress callback that says stop
};

// A folder that cannot be opened counts as having no children, so a parent that was never made
// reads as nothing left behind.
inline bool DriverFixture::HasChildren(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(folder.c_str()), closedir);
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") return true;
  }
  return false;
}

}  // namespace ocr_test
