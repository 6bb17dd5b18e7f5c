// What a conversion writes. The conversion's entry point takes it, the page
// model and the layout passes shape each page for it, and the OCR bridge
// maps it to the plug-in's format numbers, which the plug-in's records fix.
#pragma once

namespace sink {

enum OutputFormat : int {
  kOutputRtf = 0,
  kOutputWord = 1,
  kOutputText = 2,
  kOutputHtml = 3,
  kOutputPrint = 4,
  kOutputSpreadsheet = 5,
  kOutputEpub = 6,
  kOutputMobi = 7,
  kOutputNone = 8,
};

}  // namespace sink
