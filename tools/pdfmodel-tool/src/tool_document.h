// An open document for the tool's commands, with its library session.
#pragma once

#include <string>

#include "pdfl/document.h"

class ToolDocument {
 public:
  // Throws PdflError when the file does not open with the password.
  ToolDocument(const std::string& path, const std::string& password);
  ~ToolDocument();
  ToolDocument(const ToolDocument&) = delete;
  ToolDocument& operator=(const ToolDocument&) = delete;
  PDDoc doc() const { return doc_; }

 private:
  PDDoc doc_ = nullptr;
};
