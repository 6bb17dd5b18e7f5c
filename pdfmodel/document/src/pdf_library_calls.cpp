#include "pdfmodel/pdf_library_calls.h"

#include <vector>

#include "app/pdf_library_session.h"
#include "pdfl/atoms.h"
#include "pdfl/session.h"
#include "pdfl/text.h"
#include "platform/text_codec.h"

namespace pdfmodel {

namespace {

int StartLibrary(const std::vector<std::u16string>& folders) {
  ASFileSys files = ASGetDefaultFileSys();
  const ASAtom c_string = ASAtomFromString("Cstring");
  std::vector<ASPathName> paths;
  for (const std::u16string& folder : folders) {
    // A folder that could not be built stays an empty entry, as the library expects.
    const std::string utf8 = platform::Utf16ToUtf8(folder);
    paths.push_back(utf8.empty() ? nullptr : ASFileSysCreatePathName(files, c_string, utf8.c_str(), nullptr));
  }
  PDFLDataRec data{};
  data.size = sizeof(PDFLDataRec);
  data.dirList = paths.data();
  data.listLen = static_cast<ASInt32>(paths.size());
  const int result = PDFLInit(&data);
  // The session copies the folder names; the path names are ours to release.
  for (ASPathName path : paths)
    if (path) ASFileSysReleasePathName(files, path);
  return result;
}

}  // namespace

void InstallPdfLibraryCalls() { app::SetPdfLibraryCalls({StartLibrary, [] { PDFLTerm(); }}); }

}  // namespace pdfmodel
