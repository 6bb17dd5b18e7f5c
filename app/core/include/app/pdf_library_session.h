// The PDF library's session for one thread: made on the stack of the thread
// that uses the library, it starts the library with its resource folders
// (font and CMap folders beside the program) and ends it when it goes.
//
// The start and end calls are set by the PDF layer once it is linked in; until
// then the session only records its folders and succeeds.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

struct PdfLibraryCalls {
  // Starts the library with its resource folders (font folder, CMap folder;
  // an empty text for a folder that could not be built); 0 on success.
  std::function<int(const std::vector<std::u16string>& resource_folders)> init;
  std::function<void()> term;
};

// Sets the calls every later session makes (empty members: none).
void SetPdfLibraryCalls(PdfLibraryCalls calls);

class PdfLibrarySession {
 public:
  PdfLibrarySession();
  ~PdfLibrarySession();
  PdfLibrarySession(const PdfLibrarySession&) = delete;
  PdfLibrarySession& operator=(const PdfLibrarySession&) = delete;

  // 0 when the library started; else its error code (the program then ends).
  int init_result() const { return init_result_; }
  const std::u16string& font_folder() const { return font_folder_; }
  const std::u16string& cmap_folder() const { return cmap_folder_; }

 private:
  std::u16string font_folder_;
  std::u16string cmap_folder_;
  int init_result_ = 0;
  std::function<void()> term_;
};

}  // namespace app
