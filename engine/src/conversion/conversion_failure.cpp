// The reasons a conversion fails, and the checks of its output that can be
// made before the first page is read.
#include "conversion/conversion_failure.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>

#include "platform/special_folders.h"

namespace engine {

// No failure and a value outside the enumerators both give an empty string, so a caller can print
// the result without a null test. The switch has no default, which lets a compiler that checks
// enum switches point at a reason added without words.
const char* FailureText(Failure failure) {
  switch (failure) {
    case Failure::kNone:
      return "";
    case Failure::kMissing:
      return "the file does not exist";
    case Failure::kUnreadable:
      return "the file cannot be read";
    case Failure::kNotPdf:
      return "the file is not a PDF";
    case Failure::kDamaged:
      return "the file is damaged beyond repair";
    case Failure::kPasswordNeeded:
      return "the file needs a password";
    case Failure::kWrongPassword:
      return "the password is wrong";
    case Failure::kFolderMissing:
      return "the output folder does not exist";
    case Failure::kReadOnly:
      return "the output folder is read-only";
    case Failure::kDiskFull:
      return "the disk is full";
    case Failure::kNameTooLong:
      return "the output name is too long";
    case Failure::kOutputIsFolder:
      return "the output is a folder";
    case Failure::kOutputIsInput:
      return "the output is the input file itself";
    case Failure::kWriteFailed:
      return "the book could not be written";
    case Failure::kOutOfMemory:
      return "there is not enough memory";
    case Failure::kNoPages:
      return "there are no pages to convert";
    case Failure::kTooManyPages:
      return "the output format holds at most 65535 pages";
    case Failure::kTooManySheets:
      return "a workbook holds at most 10000 worksheets, one for each page";
    case Failure::kTooManyRows:
      return "a worksheet holds at most 65536 rows";
    case Failure::kTextLost:
      return "the text of the pages could not be written";
    case Failure::kStopped:
      return "stopped";
    case Failure::kInputChanged:
      return "the input file changed while it was read";
    case Failure::kOcrFailed:
      return "the OCR could not read the pages";
  }
  return "";
}

// Built like FailureText, and kDiskFull repeats that function's words, so a full disk reads the
// same whichever enum reports it.
const char* OcrProblemText(OcrProblem problem) {
  switch (problem) {
    case OcrProblem::kNone:
      return "";
    case OcrProblem::kPluginMissing:
      return "the OCR plug-in is not installed";
    case OcrProblem::kPluginUnreadable:
      return "the OCR plug-in cannot be read";
    case OcrProblem::kPluginDamaged:
      return "the OCR plug-in is damaged and does not load";
    case OcrProblem::kPluginWrongVersion:
      return "the OCR plug-in is of another version";
    case OcrProblem::kDataMissing:
      return "the OCR's language data is not installed";
    case OcrProblem::kDataUnreadable:
      return "the OCR's language data cannot be read";
    case OcrProblem::kDataDamaged:
      return "the OCR's language data is damaged";
    case OcrProblem::kPageImage:
      return "a page could not be drawn for the OCR";
    case OcrProblem::kRecognition:
      return "the OCR could not recognise the pages";
    case OcrProblem::kExport:
      return "the OCR could not write its output";
    case OcrProblem::kDiskFull:
      return "the disk is full";
    case OcrProblem::kNoOcrForFormat:
      return "this output format has no OCR";
  }
  return "";
}

// Reads the number as the result of creating a file: ENOENT names the folder and not the file,
// since the output itself need not exist yet.
Failure FailureOfError(int error) {
  switch (error) {
    // The write failed but left no errno. Answering kNone here would turn a failure into a
    // success.
    case 0:
      return Failure::kWriteFailed;
    case ENOENT:
    case ENOTDIR:
      return Failure::kFolderMissing;
    case EACCES:
    case EPERM:
    case EROFS:
      return Failure::kReadOnly;
    case ENOSPC:
    case EDQUOT:
      return Failure::kDiskFull;
    case ENAMETOOLONG:
      return Failure::kNameTooLong;
    case EISDIR:
      return Failure::kOutputIsFolder;
    case ENOMEM:
      return Failure::kOutOfMemory;
    default:
      return Failure::kWriteFailed;
  }
}

namespace {

// Less room than this counts as a full disk: not even a small book fits.
constexpr unsigned long long kLeastRoom = 64 * 1024;

// An empty folder means the current directory, since statvfs needs a path. A folder that cannot be
// queried counts as not full.
bool Full(const std::string& folder) {
  struct statvfs fs {};
  if (statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0) return false;  // the writing will tell
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. With units of 4096
  // bytes, 15 free blocks make 61440 bytes, which is full; 16 make 65536, which is not.
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kLeastRoom;
}

}  // namespace

// The first test that holds gives the answer, so a folder on a full disk is reported as a folder.
// A missing output folder is not reported here: stat and statvfs both fail on it, and neither
// failure counts as a reason.
Failure CheckOutput(const std::string& output, const std::string& input) {
  // NAME_MAX limits the last part of the path, counted in bytes. In "out/book.rtf" the slash is at
  // 3, so the name starts at 4 and is 8 bytes long.
  const std::size_t nameStart = output.rfind('/') == std::string::npos ? 0 : output.rfind('/') + 1;
  if (output.size() - nameStart > NAME_MAX) return Failure::kNameTooLong;
  struct stat out {};
  if (stat(output.c_str(), &out) == 0) {
    if (S_ISDIR(out.st_mode)) return Failure::kOutputIsFolder;
    struct stat in {};
    // Device and inode together identify a file, so a link to the input is caught where comparing
    // the two paths would miss it.
    if (!input.empty() && stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      return Failure::kOutputIsInput;
  }
  const std::size_t slash = output.rfind('/');
  // The slash is kept: "/book.rtf" gives "/", while cutting it off would leave an empty string,
  // which Full takes for the current directory.
  const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
  if (Full(folder) || Full(platform::SpecialFolderPath(platform::SpecialFolder::kTemp))) return Failure::kDiskFull;
  return Failure::kNone;
}

Failure WriterFailure(int error, const std::string& output) {
  if (error == ENOSPC || error == EDQUOT) return Failure::kDiskFull;
  // The empty input skips the comparison with the input file. A full disk is the one answer passed
  // on; a name too long, for instance, still becomes kWriteFailed.
  return CheckOutput(output, std::string()) == Failure::kDiskFull ? Failure::kDiskFull : Failure::kWriteFailed;
}

}  // namespace engine
