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
