// The tool's commands; each returns the process exit code.
#pragma once

#include <string>
#include <vector>

#include "tool_document.h"

int RunInfo(ToolDocument& doc);
// page is 1-based.
int RunTree(ToolDocument& doc, int page);
int RunImages(ToolDocument& doc, const std::string& outputFolder);
int RunRender(ToolDocument& doc, int page, int dpi, const std::string& outputPng);
