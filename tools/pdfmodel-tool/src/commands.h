// The tool's commands; each returns the process exit code.
#pragma once

#include <string>
#include <vector>

#include "tool_document.h"

int RunInfo(ToolDocument& doc);
// page is 1-based.
int RunTree(ToolDocument& doc, int page);
int RunImages(ToolDocument& doc, const std::string& outputFolder);
// The page objects of the content walk (opens the file again as the
// converter's document).
int RunWalk(const std::string& path, const std::string& password, int page);
int RunRender(ToolDocument& doc, int page, int dpi, const std::string& outputPng);
// Every font the pages use, as the converter loads it.
int RunFonts(ToolDocument& doc);
// The document's EPUB or Mobi conversion of the pages ("2-5,7"; empty for
// all), chosen by the output's extension; threads: pages analysed at once
// (0: as many as the machine has processors); ocrMode: 0 automatic, 1
// always, 2 never.
int RunConvert(const std::string& input, const std::string& output, const std::string& pages,
               const std::string& password, int threads, int ocrMode);
