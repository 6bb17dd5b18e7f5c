#include "app/command_line_parser.h"

#include <fstream>
#include <string>

#include "app/text_helpers.h"

namespace app {

void CommandLineParser::ParseParam(const char16_t* text, bool is_flag, bool /*is_last*/) {
  if (text == nullptr || *text == 0) return;
  const std::u16string arg(text);
  if (is_flag) {
    // Exact and case-sensitive: "-L" is no list switch.
    if (arg == u"l") mode_ = kListFile;
    else if (arg == u"format") mode_ = kFormat;
    else if (arg == u"outputdir") mode_ = kOutputDir;
    return;
  }
  switch (mode_) {
    case kFile: files_.push_back(arg); break;
    case kListFile: ReadListFile(arg); break;
    case kOutputDir: output_dir_ = arg; break;
    case kFormat: format_ = arg; break;
  }
  mode_ = kFile;
}

void CommandLineParser::ParseArguments(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool is_flag = arg[0] == '-';
    const std::u16string text = Utf8ToUtf16(std::string_view(is_flag ? arg + 1 : arg));
    ParseParam(text.c_str(), is_flag, i == argc - 1);
  }
}

void CommandLineParser::ReadListFile(const std::u16string& path) {
  // A list that cannot be read is named with the reason: its files would
  // otherwise be missing from the window without a word.
  if (!CheckFileReadable(path)) return;
  std::ifstream in(Utf16ToUtf8(std::u16string_view(path)), std::ios::binary);
  if (!in) return;
  std::string line;
  bool first = true;
  // Whole lines of any length: a long path is never split into pieces.
  while (std::getline(in, line)) {
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    const size_t cr = line.rfind('\r');
    if (cr != std::string::npos) line.erase(cr);
    files_.push_back(Utf8ToUtf16(std::string_view(line)));
  }
}

}  // namespace app
