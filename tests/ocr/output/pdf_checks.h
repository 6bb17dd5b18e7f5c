// Reading back the PDF files under test: programs nobody here wrote (qpdf,
// pdftotext) and a small reader of our own for the xref offsets and the
// deflated content streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocr_test {

struct ProgramResult {
  int status = -1;     // exit status; -1 when the program could not run
  std::string output;  // stdout and stderr
};

// Runs `command` through the shell; a missing program gives status 127.
ProgramResult RunProgram(const std::string& command);
// Writes the bytes to `path`; false when that fails.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const std::string& path);
// qpdf --check on the file: status 0 and no warning.
ProgramResult QpdfCheck(const std::string& path);
// The text pdftotext finds (raw order).
std::string PdfToText(const std::string& path);
// Inflates a zlib stream; empty when it is not one.
std::string Inflate(const std::string& compressed);
// Every "stream" of the file in order, inflated when it is deflated.
std::vector<std::string> ContentStreams(const std::string& pdf);
// Every cross-reference entry points at "N 0 obj" of its own number.
bool XrefOffsetsMatch(const std::string& pdf, std::string* why);

}  // namespace ocr_test
