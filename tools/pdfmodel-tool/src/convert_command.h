// The converter's command line, which orvant-convert and
// "pdfmodel-tool convert" share.
#pragma once

#include <string>
#include <vector>

#include "convert_options.h"
#include "file_report.h"

// Runs the command line (the arguments after the program's name, or after
// "convert"); `program` names it in messages. Returns the exit status.
int ConvertMain(const std::vector<std::string>& args, const std::string& program);
// One PDF into `output` as the options say; progress and notices go to
// standard error unless the options ask for quiet.
FileReport ConvertFile(const ConvertOptions& options, const std::string& input, const std::string& output,
                       const std::string& program);
// The signal that stopped the run; 0 while none has come.
int StopSignal();
