/*
 * Turns the engine's failure reasons into exit statuses, with one mapping for files that would not
 * open and one for failed conversions, and turns statuses into the words of the JSON line.
 */
#include "exit_status.h"

using engine::Failure;

ExitStatus OpenFailureStatus(Failure failure) {
  return failure == Failure::kPasswordNeeded || failure == Failure::kWrongPassword ? kPasswordNeeded : kCannotOpen;
}

ExitStatus ConversionFailureStatus(Failure failure) {
  switch (failure) {
    case Failure::kFolderMissing:
    case Failure::kReadOnly:
    case Failure::kDiskFull:
    case Failure::kNameTooLong:
    case Failure::kOutputIsFolder:
    case Failure::kOutputIsInput:
    case Failure::kWriteFailed:
      return kOutputProblem;
    // A failure not listed above counts as a failed conversion, so a new reason about the output
    // must be added there.
    default:
      return kConversionFailed;
  }
}

const char* StatusName(int status) {
  switch (status) {
    case kConverted:
      return "converted";
    case kConversionFailed:
      return "failed";
    case kUsage:
      return "usage";
    case kCannotOpen:
      return "cannot-open";
    case kPasswordNeeded:
      return "password-needed";
    case kOutputProblem:
      return "output-problem";
    case kOcrUnavailable:
      return "ocr-unavailable";
    default:
      // Strictly above 128: 130 (signal 2) is "stopped", while 128 itself or an unlisted 7 is
      // "failed".
      return status > kStoppedBySignal ? "stopped" : "failed";
  }
}
