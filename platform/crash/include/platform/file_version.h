// What the crash report says of the program and the system: the version
// record of a file (company, product, description and the four-part file
// and product versions), the system's name and version, and the debugger
// output, which is standard error here.
//
// Shared objects carry no version record of their own: the program states
// its own once at start-up, and only its file has one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform::crash {

struct FileVersionInfo {
  std::string path;
  std::array<std::uint16_t, 4> fileVersion{};
  std::array<std::uint16_t, 4> productVersion{};
  std::uint32_t fileFlagsMask = 0;
  std::uint32_t fileFlags = 0;
  std::uint32_t fileOs = 0;
  std::uint32_t fileType = 0;
  std::string company;
  std::string product;
  std::string description;

  // Clears the record and keeps the path; true, with the fields filled,
  // when the file has a version record.
  bool Load(const std::string& file);
};

// The program's own record: `version` is "major.minor.build.revision" (parts
// that are missing or not numbers count 0) and stands for both versions.
void SetProgramVersion(const std::string& company, const std::string& product, const std::string& description,
                       const std::string& version);

// The system's name ("PRETTY_NAME" of os-release, else "NAME"), the
// kernel's version as "major.minor.patch" and its build text. False, with
// "unknown system version" and empty texts, when os-release cannot be read;
// false without touching anything when an output is missing.
bool GetSystemVersionName(std::string* name, std::string* number, std::string* servicePack,
                          const std::string& osRelease = "/etc/os-release");

// Writes the text to the debugger's output, standard error here.
// Async-signal-safe.
void OutputDebugString(const char* text);

}  // namespace platform::crash
