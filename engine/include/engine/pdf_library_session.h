// The PDF library's session for one thread: made on the stack of the thread
// that reads PDFs, it starts the library with the caller's resource folders
// (font folder, then CMap folder) and ends it when it goes.
#pragma once

#include <string>
#include <vector>

namespace engine {

class PdfLibrarySession {
 public:
  // An empty text stands for a folder the caller could not build.
  explicit PdfLibrarySession(const std::vector<std::u16string>& folders);
  ~PdfLibrarySession();
  PdfLibrarySession(const PdfLibrarySession&) = delete;
  PdfLibrarySession& operator=(const PdfLibrarySession&) = delete;

  // 0 when the library started; else its error code.
  int init_result() const { return initResult_; }

 private:
  int initResult_ = 0;
};

}  // namespace engine
