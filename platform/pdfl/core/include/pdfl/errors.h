// The PDF library's one error type and the exception frames around its calls.
//
//   DURING
//     ... library calls ...
//   HANDLER
//     ... ERRORCODE holds the failure's code ...
//   END_HANDLER
//
// Every failure inside the library, whatever its source (a broken file, a
// qpdf exception, memory), leaves it as a PdflError.
#pragma once

#include <exception>
#include <string>

#include "pdfl/types.h"

enum PdflErrorCode : ASInt32 {
  genErrNoError = 0,
  genErrGeneral = 1,
  genErrNoMemory = 2,
  genErrBadParm = 3,
  genErrNoInit = 4,
  genErrBadUnlock = 5,
  fileErrFNF = 20,
  fileErrRead = 21,
  fileErrIO = 22,
  pdErrBadFile = 40,
  pdErrNeedPassword = 41,
  pdErrPassword = 42,
  pdErrBadPageTree = 43,
  pdErrBadPage = 44,
  pdErrBadContent = 45,
  pdErrBadImage = 46,
  pdErrImageTooLarge = 47,
  pdErrBadFont = 48,
  pdErrBadColorSpace = 49,
  pdErrRender = 50,
  pdErrRenderTimeOut = 51,
  pdErrRenderCancelled = 52,
  cosErrExpectedType = 60,
  cosErrInvalidObj = 61,
};

class PdflError : public std::exception {
 public:
  PdflError(ASInt32 code, std::string message);
  ASInt32 code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ASInt32 code_;
  std::string message_;
};

// Throws the library error with the standard text of the code.
[[noreturn]] void ASRaise(ASInt32 code);
// Throws the library error with the standard text followed by a detail.
[[noreturn]] void ASRaiseWithDetail(ASInt32 code, const std::string& detail);

// The standard text of a code, copied into buffer (always NUL-terminated
// when size > 0); returns buffer.
char* ASGetErrorString(ASInt32 code, char* buffer, ASInt32 size);
const char* ASErrorText(ASInt32 code);

namespace pdfl {
// Code of the exception being handled: a PdflError's own, otherwise the code
// that stands for its kind (memory, anything else).
ASInt32 CurrentErrorCode() noexcept;
// Message of the exception being handled.
std::string CurrentErrorMessage();
// Runs inside a catch block: throws a PdflError for the exception being
// handled (used at the library's boundary to translate qpdf's errors).
[[noreturn]] void RethrowAsPdflError(ASInt32 fallbackCode);
}  // namespace pdfl

#define DURING try {
#define HANDLER                                          \
  }                                                      \
  catch (...) {                                          \
    const ASInt32 pdflErrorCode_ = pdfl::CurrentErrorCode(); \
    (void)pdflErrorCode_;
#define END_HANDLER }
#define ERRORCODE (pdflErrorCode_)
