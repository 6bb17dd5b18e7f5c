#pragma once
// The job ticket: a small INI file that describes one print job through the
// PDF printer driver (the printed document's name, whether the main program
// preprocesses the job, the file handed over for that and its result, and the
// PDF of the job). Every operation reads or writes one key at once; nothing
// is cached. Writes answer false when the file cannot be written.

#include <string>
#include <string_view>

namespace print {

class JobTicketIni {
 public:
  explicit JobTicketIni(std::string path) : path_(std::move(path)) {}

  std::u16string GetDocumentName() const;
  bool SetDocumentName(std::u16string_view name);
  // False only for the exact text "Cancel"; a missing or empty value is success.
  bool GetPreprocessingResult() const;
  bool SetPreprocessingResult(bool success);
  bool IsPreprocessedByMainApp() const;
  bool SetPreprocessedByMainApp(bool byMainApp);
  // Written in double quotation marks when the path holds a space; read back
  // without them.
  std::u16string GetPreprocessFile() const;
  bool SetPreprocessFile(std::u16string_view path);
  std::u16string GetPdfFile() const;
  bool SetPdfFile(std::u16string_view path);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace print
