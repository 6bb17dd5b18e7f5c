// The binding to the PDF tools library "libOstrotools.so" beside the program
// (watermark, bookmark, stamp, attachment and signing tools). The library is
// a separate product; the binding loads it, finds its five entry points and
// calls them with a parameter record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/module.h"

namespace app {

// The record every entry point takes by reference.
struct PDFToolParams {
  int32_t command;
  int32_t second;  // always 76
  int32_t reserved[3];
  const char16_t* webAddress;
};

inline constexpr char16_t kPdfToolsLibraryName[] = u"libOstrotools.so";
// The web address every call hands the library.
inline constexpr char16_t kPdfToolsWebAddress[] = u"https://www.orvant.com/";

class PdfToolsLibrary {
 public:
  // Each entry point's C++ symbol: `void Name(PDFToolParams&)` as this
  // platform's compilers name it.
  static constexpr const char* kEntryNames[5] = {
      "_Z13WatermarkToolR13PDFToolParams", "_Z12BookmarkToolR13PDFToolParams", "_Z9StampToolR13PDFToolParams",
      "_Z14AttachmentToolR13PDFToolParams", "_Z8SignToolR13PDFToolParams"};
  // The command numbers in the same order.
  static constexpr int32_t kCommands[5] = {317, 318, 327, 333, 334};

  // Loads the library from the program folder, or from `folder`; throws
  // std::runtime_error "Could not load libOstrotools.so" when it does not
  // load or lacks an entry point.
  void Load();
  void Load(const std::u16string& folder);
  // Throws std::runtime_error "Could not free libOstrotools.so" when nothing
  // is loaded.
  void Free();
  bool IsLoaded() const { return module_.ok(); }

  // Each makes the library's folder the current folder and calls its entry
  // point; nothing happens when the library is not loaded.
  void RunWatermarkTool() { Run(0); }
  void RunBookmarkTool() { Run(1); }
  void RunStampTool() { Run(2); }
  void RunAttachmentTool() { Run(3); }
  void RunSignTool() { Run(4); }

 private:
  using Entry = void (*)(PDFToolParams&);
  void Run(int tool);

  platform::Module module_;
  std::string folder_;
  Entry entries_[5] = {};
};

}  // namespace app
