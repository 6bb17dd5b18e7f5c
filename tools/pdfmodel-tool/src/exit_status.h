// The converter's exit statuses, one per way a file can end; the help text
// and the README list them for users and scripts.
#pragma once

#include "engine/conversion.h"

enum ExitStatus : int {
  kConverted = 0,
  kConversionFailed = 1,
  kUsage = 2,
  kCannotOpen = 3,
  kPasswordNeeded = 4,
  kOutputProblem = 5,
  // The book was written, but without the text of its scanned pages: OCR
  // was needed and could not read them (the plug-in or its data is missing
  // or failed). Scripts can tell such a book from a complete one.
  kOcrUnavailable = 6,
};
// Ended by signal N: kStoppedBySignal + N, as a shell reports a program the
// signal killed.
inline constexpr int kStoppedBySignal = 128;

// The status of a file that Open refused, and of one whose conversion failed.
ExitStatus OpenFailureStatus(engine::Failure failure);
ExitStatus ConversionFailureStatus(engine::Failure failure);
// The status as one word for the JSON line: "converted", "cannot-open", ...
const char* StatusName(int status);
