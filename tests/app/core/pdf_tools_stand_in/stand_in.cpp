// A stand-in for the PDF tools library: each entry point, exported under the
// name the binding looks for, records the record it was given.
#include <cstdint>
#include <string>

namespace {

struct Record {
  int32_t command;
  int32_t second;
  int32_t reserved[3];
  const char16_t* webAddress;
};

std::string g_calls;

void Note(const char* tool, const Record& r) {
  g_calls += std::string(tool) + " " + std::to_string(r.command) + " " + std::to_string(r.second) + " " +
             std::to_string(r.reserved[0]) + std::to_string(r.reserved[1]) + std::to_string(r.reserved[2]) + " ";
  for (const char16_t* c = r.webAddress; c && *c; ++c) g_calls += static_cast<char>(*c);
  g_calls += "\n";
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) const char* StandInCalls() { return g_calls.c_str(); }

#define ENTRY(function, name)                                                                  \
  __attribute__((visibility("default"))) void function(Record& r) __asm__(name);              \
  __attribute__((visibility("default"))) void function(Record& r) { Note(#function, r); }

ENTRY(WatermarkTool, "_Z13WatermarkToolR13PDFToolParams")
ENTRY(BookmarkTool, "_Z12BookmarkToolR13PDFToolParams")
ENTRY(StampTool, "_Z9StampToolR13PDFToolParams")
ENTRY(AttachmentTool, "_Z14AttachmentToolR13PDFToolParams")
#ifndef WITHOUT_SIGN_TOOL
ENTRY(SignTool, "_Z8SignToolR13PDFToolParams")
#endif
}
