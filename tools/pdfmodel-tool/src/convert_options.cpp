/*
 * Turns the command line into a ConvertOptions and works out formats and output paths.
 * ParseConvertOptions walks the arguments once through ArgumentReader, collecting operands and
 * checking single values as they come, and checks combinations only after the last argument. It
 * fills a local copy, so the caller's options change only on success. OutputFormats is the one
 * list behind both the --to check and the lookup by extension.
 */
#include "convert_options.h"

#include <cstdlib>

namespace {

// The string must be longer than the ending, so an output named just ".epub" has no format. Case
// counts: "a.EPUB" does not match ".epub".
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Takes an option's value, given as "--name VALUE" or "--name=VALUE".
class ArgumentReader {
 public:
  // Only a reference is kept, so the argument list must outlive the reader.
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}
  bool Done() const { return next_ >= args_.size(); }
  // The next argument; an option's inline value is split off.
  std::string Next() {
    // Callers check Done() first. Dropping the old inline value keeps it from being taken for this
    // argument's.
    value_.reset();
    std::string arg = args_[next_++];
    const std::size_t equals = arg.find('=');
    // Only arguments starting with "--" are split, so a file named "a=b.pdf" stays whole. The
    // first "=" divides: "--password=x=y" gives the value "x=y".
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value_ = arg.substr(equals + 1);
      arg.erase(equals);
    }
    return arg;
  }
  // An inline value wins, even an empty one. Otherwise the next argument is taken whatever it
  // looks like, so "--to --json" reads "--json" as the format. Taking the value clears it, which
  // lets HasInlineValue reveal one that no option used.
  bool Value(std::string* out) {
    if (value_) {
      *out = *value_;
    } else if (!Done()) {
      *out = args_[next_++];
    } else {
      return false;
    }
    value_.reset();
    return true;
  }
  bool HasInlineValue() const { return value_.has_value(); }
  // The next argument as it stands, after "--".
  std::string Raw() { return args_[next_++]; }

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  std::optional<std::string> value_;
};

}  // namespace

bool ParsePositive(const std::string& text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The end check refuses trailing text such as "4x". A number too large for long comes back from
  // strtol as its limit and fails the range check, so the cast to int cannot overflow.
  if (text.empty() || *end != '\0' || v < 1 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

const std::vector<std::string>& OutputFormats() {
  static const std::vector<std::string> formats{"epub", "mobi", "rtf", "html", "txt", "doc", "xls"};
  return formats;
}

std::string FormatOfOutput(const std::string& output) {
  for (const std::string& format : OutputFormats())
    if (EndsWith(output, "." + format)) return format;
  return std::string();
}

// With format "epub", "in/a.b.pdf" becomes "in/a.b.epub", or "out/a.b.epub" when outputDir is
// "out". Only the last extension goes. A bare file name without outputDir stays relative to the
// current folder.
std::string OutputPathFor(const std::string& input, const std::string& format, const std::string& outputDir) {
  const std::size_t slash = input.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  // "report.pdf" and "report.PDF" become "report"; a name that is all
  // extension (".pdf") keeps it.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  std::string dir = outputDir.empty() ? folder : outputDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name + "." + format;
}

// "2-5,7" yields the ranges 2 to 5 and 7 to 7. After a failure, out may hold the ranges read
// before the bad item.
bool ParsePageRanges(const std::string& text, std::vector<engine::PageRange>* out) {
  out->clear();
  std::size_t start = 0;
  // Using <= gives empty text, and the empty item after a trailing comma as in "2,", one more
  // pass, where number refuses it.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t dash = item.find('-');
    auto number = [](const std::string& s, int* v) {
      // Seven digits at most keep atoi within int. Signs and blanks are refused too, so "1-2-3"
      // fails on its second part, "2-3".
      if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
      *v = std::atoi(s.c_str());
      return *v >= 1;
    };
    engine::PageRange range;
    if (dash == std::string::npos) {
      if (!number(item, &range.first)) return false;
      range.last = range.first;
    } else if (!number(item.substr(0, dash), &range.first) || !number(item.substr(dash + 1), &range.last)) {
      return false;
    }
    out->push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !out->empty();
}

bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions* options, std::string* error) {
  ConvertOptions o;
  std::vector<std::string> operands;
  ArgumentReader reader(args);
  bool optionsEnded = false;
  while (!reader.Done()) {
    // After "--" arguments are neither split nor matched, so a PDF whose name starts with a dash
    // can be given.
    if (optionsEnded) {
      operands.push_back(reader.Raw());
      continue;
    }
    const std::string arg = reader.Next();
    std::string value;
    auto needValue = [&](const char* name) {
      if (reader.Value(&value)) return true;
      *error = std::string("option ") + name + " needs a value";
      return false;
    };
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "-V" || arg == "--version") {
      o.version = true;
    } else if (arg == "-q" || arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--to") {
      if (!needValue("--to")) return false;
      o.format = value;
      bool known = false;
      for (const std::string& format : OutputFormats()) known = known || format == value;
      if (!known) {
        *error = "unknown format \"" + value + "\"";
        return false;
      }
    } else if (arg == "--output-dir") {
      if (!needValue("--output-dir")) return false;
      o.outputDir = value;
    } else if (arg == "--pages") {
      if (!needValue("--pages")) return false;
      if (!ParsePageRanges(value, &o.ranges)) {
        *error = "bad page ranges \"" + value + "\"";
        return false;
      }
    } else if (arg == "--threads") {
      if (!needValue("--threads")) return false;
      if (!ParsePositive(value, &o.threads)) {
        *error = "bad number of threads \"" + value + "\"";
        return false;
      }
    } else if (arg == "--ocr") {
      if (!needValue("--ocr")) return false;
      static const char* const kModes[] = {"auto", "always", "never"};
      // Resetting first makes a bad mode fail even when an earlier --ocr set a good one. The index
      // in kModes becomes the mode: auto 0, always 1, never 2.
      o.ocrMode = -1;
      for (int mode = 0; mode < 3; ++mode)
        if (value == kModes[mode]) o.ocrMode = mode;
      if (o.ocrMode < 0) {
        *error = "unknown OCR mode \"" + value + "\"";
        return false;
      }
    } else if (arg == "--password") {
      if (!needValue("--password")) return false;
      o.password = value;
    } else if (arg == "--password-file") {
      if (!needValue("--password-file")) return false;
      o.passwordFile = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else {
      // A lone "-" also lands here, as the option test above wants more than one character.
      operands.push_back(arg);
    }
    // Options that take a value have consumed it by now, so one still present belongs to a flag,
    // as in "--quiet=1".
    if (reader.HasInlineValue()) {
      *error = "option " + arg + " takes no value";
      return false;
    }
  }
  // Returning before the combination checks lets "--help" work without any PDF; a malformed option
  // anywhere on the line has already failed.
  if (o.help || o.version) {
    *options = std::move(o);
    return true;
  }
  if (o.password && !o.passwordFile.empty()) {
    *error = "--password and --password-file exclude each other";
    return false;
  }
  // Without --to there must be exactly one PDF and one output. The format field stays empty, and
  // ConvertFile derives it from the output's extension.
  if (o.format.empty()) {
    if (!o.outputDir.empty()) {
      *error = "--output-dir goes with --to";
      return false;
    }
    if (operands.size() != 2) {
      *error = operands.size() < 2 ? "a PDF and an output are needed" : "too many arguments (several PDFs need --to)";
      return false;
    }
    o.inputs = {operands[0]};
    o.output = operands[1];
    if (FormatOfOutput(o.output).empty()) {
      *error = o.output + ": the output must end in .epub, .mobi, .rtf, .html, .txt, .doc or .xls";
      return false;
    }
  } else {
    if (operands.empty()) {
      *error = "no PDF named";
      return false;
    }
    // The output field stays empty here, which tells ConvertMain to build a path for each input.
    o.inputs = std::move(operands);
  }
  *options = std::move(o);
  return true;
}
