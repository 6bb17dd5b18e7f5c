#include "app/pdf_tools_library.h"

#include <unistd.h>

#include <stdexcept>

#include "app/path_buffer.h"
#include "platform/text_codec.h"

namespace app {
namespace {

std::string Narrow(const char16_t* text) { return platform::Utf16ToUtf8(text); }

}  // namespace

void PdfToolsLibrary::Load() { Load(PathBuffer().SetModuleFileName().RemoveFileSpec().Text()); }

void PdfToolsLibrary::Load(const std::u16string& folder) {
  PathBuffer path(folder);
  path.Append(kPdfToolsLibraryName);
  platform::Module module(path.ToUtf8());
  Entry entries[5] = {};
  for (int i = 0; i < 5; ++i) {
    entries[i] = module.ok() ? module.Function<Entry>(kEntryNames[i]) : nullptr;
    if (!entries[i]) throw std::runtime_error("Could not load " + Narrow(kPdfToolsLibraryName));
  }
  module_ = std::move(module);
  folder_ = platform::Utf16ToUtf8(folder);
  for (int i = 0; i < 5; ++i) entries_[i] = entries[i];
}

void PdfToolsLibrary::Free() {
  if (!module_.ok()) throw std::runtime_error("Could not free " + Narrow(kPdfToolsLibraryName));
  module_ = platform::Module();
  for (Entry& entry : entries_) entry = nullptr;
}

void PdfToolsLibrary::Run(int tool) {
  if (!entries_[tool]) return;  // nothing loaded: there is nothing to call
  // The library finds its own files relative to the current folder; when
  // that cannot be changed it still runs and reports what it misses itself.
  [[maybe_unused]] const int changed = chdir(folder_.c_str());
  PDFToolParams params{kCommands[tool], 76, {0, 0, 0}, kPdfToolsWebAddress};
  entries_[tool](params);
}

}  // namespace app
