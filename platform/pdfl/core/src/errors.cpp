/*
 * Gives each library error code a sentence, throws codes as PdflError, and translates whatever
 * exception is in flight. Raising goes through ASRaise or ASRaiseWithDetail, which take their text
 * from ASErrorText. The functions in namespace pdfl rethrow the current exception to learn its
 * type, so they must be called from inside a catch block; with no exception in flight, the bare
 * throw ends the program.
 */
#include "pdfl/errors.h"

#include <algorithm>
#include <cstring>
#include <new>

PdflError::PdflError(ASInt32 code, std::string message) : code_(code), message_(std::move(message)) {}

// Returns string literals, which the caller must not free; an unlisted code gets the general
// sentence.
const char* ASErrorText(ASInt32 code) {
  switch (code) {
    case genErrNoError: return "No error.";
    case genErrNoMemory: return "Out of memory.";
    case genErrBadParm: return "Bad parameter.";
    case genErrNoInit: return "The PDF library has not been initialised on this thread.";
    case genErrBadUnlock: return "The PDF library session was ended more often than it was started.";
    case fileErrFNF: return "The file could not be found.";
    case fileErrRead: return "The file could not be read.";
    case fileErrIO: return "A file input/output error occurred.";
    case pdErrBadFile: return "The file is damaged and could not be repaired.";
    case pdErrNeedPassword: return "This document requires a password.";
    case pdErrPassword: return "The password is incorrect.";
    case pdErrBadPageTree: return "The document's page tree is damaged.";
    case pdErrBadPage: return "The page does not exist or is damaged.";
    case pdErrBadContent: return "The page content could not be read.";
    case pdErrBadImage: return "The image data could not be read.";
    case pdErrImageTooLarge: return "The image is too large.";
    case pdErrBadFont: return "The font could not be read.";
    case pdErrBadColorSpace: return "The colour space could not be read.";
    case pdErrRender: return "The page could not be rendered.";
    case pdErrRenderTimeOut: return "The page took too long to draw.";
    case pdErrRenderCancelled: return "The drawing of the page was stopped.";
    case cosErrExpectedType: return "An object of a different type was expected.";
    case cosErrInvalidObj: return "The object is invalid.";
    default: return "An error occurred.";
  }
}

void ASRaise(ASInt32 code) { throw PdflError(code, ASErrorText(code)); }

// Code genErrBadParm with the detail "no security data" reads "Bad parameter. no security data".
void ASRaiseWithDetail(ASInt32 code, const std::string& detail) {
  throw PdflError(code, std::string(ASErrorText(code)) + " " + detail);
}

char* ASGetErrorString(ASInt32 code, char* buffer, ASInt32 size) {
  if (!buffer || size <= 0) return buffer;
  const char* text = ASErrorText(code);
  // One byte is kept for the terminator: with size 4, "Bad parameter." is cut to "Bad".
  const std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return buffer;
}

namespace pdfl {

ASInt32 CurrentErrorCode() noexcept {
  try {
    throw;
  } catch (const PdflError& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return genErrNoMemory;
  } catch (...) {
    return genErrGeneral;
  }
}

std::string CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return ASErrorText(genErrGeneral);
  }
}

// A PdflError passes through with its own code, so nested handlers do not replace the first one.
// bad_alloc must be caught before std::exception, its base class, or running out of memory would
// be reported under fallbackCode.
void RethrowAsPdflError(ASInt32 fallbackCode) {
  try {
    throw;
  } catch (const PdflError&) {
    throw;
  } catch (const std::bad_alloc&) {
    ASRaise(genErrNoMemory);
  } catch (const std::exception& e) {
    ASRaiseWithDetail(fallbackCode, e.what());
  } catch (...) {
    ASRaise(fallbackCode);
  }
}

}  // namespace pdfl
