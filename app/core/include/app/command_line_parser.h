// The converter's command line: PDF files to put into the list, directly or
// through a list file ("-l <file>", one UTF-8 path a line; one that cannot be
// read is reported with its path). "-format" and "-outputdir" take the next
// argument, which is kept and has no effect; other switches are ignored.
#pragma once

#include <string>
#include <vector>

namespace app {

class CommandLineParser {
 public:
  CommandLineParser() = default;

  // One argument, in order. `is_flag`: the argument began with the switch
  // character, which `text` no longer holds. A null or empty text is ignored.
  void ParseParam(const char16_t* text, bool is_flag, bool is_last);

  // Splits argv (UTF-8, program name first) into arguments: one that begins
  // with '-' is a switch. A '/' begins an absolute path here, never a switch.
  void ParseArguments(int argc, const char* const* argv);

  const std::vector<std::u16string>& GetFiles() const { return files_; }
  std::u16string GetFormat() const { return format_; }
  const std::u16string& GetOutputDir() const { return output_dir_; }

 private:
  enum Mode { kFile = 0, kListFile = 1, kOutputDir = 2, kFormat = 3 };

  void ReadListFile(const std::u16string& path);

  std::vector<std::u16string> files_;
  std::u16string format_;
  std::u16string output_dir_;
  Mode mode_ = kFile;
};

}  // namespace app
