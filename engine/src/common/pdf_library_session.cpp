#include "engine/pdf_library_session.h"

#include <vector>

#include "pdfl/atoms.h"
#include "pdfl/session.h"
#include "pdfl/text.h"
#include "platform/text_codec.h"

namespace engine {

namespace {

int StartLibrarySession(const std::vector<std::string>& folders) {
  ASFileSys files = ASGetDefaultFileSys();
  const ASAtom c_string = ASAtomFromString("Cstring");
  std::vector<ASPathName> paths;
  // A folder that could not be built stays an empty entry, as the library expects.
  for (const std::string& folder : folders)
    paths.push_back(folder.empty() ? nullptr : ASFileSysCreatePathName(files, c_string, folder.c_str(), nullptr));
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

PdfLibrarySession::PdfLibrarySession(const std::vector<std::u16string>& folders) {
  std::vector<std::string> utf8;
  for (const std::u16string& folder : folders) utf8.push_back(platform::Utf16ToUtf8(folder));
  initResult_ = StartLibrarySession(utf8);
}

// The library ends even after a failed start, as it always has.
PdfLibrarySession::~PdfLibrarySession() { PDFLTerm(); }

}  // namespace engine
