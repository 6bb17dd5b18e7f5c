// The converter's command line:
//   PROGRAM [OPTION]... PDF OUTPUT              OUTPUT's extension names the format
//   PROGRAM [OPTION]... --to FORMAT PDF...      each PDF's output named after it
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/conversion.h"

struct ConvertOptions {
  std::vector<std::string> inputs;
  // The first form's output; empty in the second form.
  std::string output;
  // The second form's format ("epub", ...) and folder (empty: beside each PDF).
  std::string format;
  std::string outputDir;
  // All pages unless --pages names some.
  std::vector<engine::PageRange> ranges{{1, 0}};
  int threads = 0;  // 0: as many as the machine has processors
  int ocrMode = 0;  // engine::ConversionOptions::ocrMode
  std::optional<std::string> password;
  std::string passwordFile;
  bool quiet = false;
  bool json = false;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program's name. False with the reason in
// *error when they do not make a command.
bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions* options, std::string* error);

// The extensions the converter writes, without the dot, in the order the
// help lists them.
const std::vector<std::string>& OutputFormats();
// The format an output's name asks for ("epub"); empty when none.
std::string FormatOfOutput(const std::string& output);
// The second form's output for a PDF: its name with the format's extension,
// in outputDir or beside the PDF.
std::string OutputPathFor(const std::string& input, const std::string& format, const std::string& outputDir);
// A whole number from 1 to a million; false for anything else.
bool ParsePositive(const std::string& text, int* out);
// "2-5,7" as page ranges; false when malformed.
bool ParsePageRanges(const std::string& text, std::vector<engine::PageRange>* out);
