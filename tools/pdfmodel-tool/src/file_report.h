// What the converter tells about one file, for the terminal and as one JSON
// line for scripts.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct FileReport {
  std::string input;
  std::string output;
  int status = 0;  // an ExitStatus, or 128 + a signal
  // Why the file did not convert ("cannot open: the file needs a password").
  std::string error;
  int pages = 0;     // pages the output holds
  int ocrPages = 0;  // of them, pages read by OCR
  // What a page lost, and why: the 1-based page and the reason.
  std::vector<std::pair<int, std::string>> notices;
  double seconds = 0;
};

// {"file":…,"output":…,"status":…,"code":…,"pages":…,"ocr_pages":…,
//  "notices":[{"page":…,"text":…}],"seconds":…,"error":…} and a line end.
// In names that are no valid UTF-8, each run of bad bytes becomes U+FFFD.
std::string JsonLine(const FileReport& report);
