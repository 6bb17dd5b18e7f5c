// The converter's command line: options, help, version, the files in turn,
// and the exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/product.h"
#include "convert_command.h"
#include "exit_status.h"
#include "password_source.h"

namespace {

// help2man makes the manual page from this text: keep its headings.
constexpr char kHelp[] =
    "Usage: %1$s [OPTION]... PDF OUTPUT\n"
    "  or:  %1$s [OPTION]... --to FORMAT PDF...\n"
    "Convert PDF documents to EPUB or Mobi e-books, or to RTF, HTML, plain text,\n"
    "Word 97 or Excel 97 files, without a window. Pages without text are read by\n"
    "OCR.\n"
    "\n"
    "The first form writes OUTPUT, whose extension (.epub, .mobi, .rtf, .html,\n"
    ".txt, .doc or .xls) chooses the format. The second writes each PDF's output\n"
    "beside it, or into the folder of --output-dir, under the PDF's name with the\n"
    "format's extension. An output is replaced only by a finished one.\n"
    "\n"
    "Options:\n"
    "      --to FORMAT           epub, mobi, rtf, html, txt, doc or xls\n"
    "      --output-dir DIR      the folder of the second form's outputs\n"
    "      --pages RANGES        pages to convert, counted from 1, as in 2-5,7\n"
    "                            (default: all)\n"
    "      --ocr MODE            auto (read pages without text, the default),\n"
    "                            always or never\n"
    "      --threads N           pages analysed at once (default: as many as there\n"
    "                            are processors)\n"
    "      --password-file FILE  the password of encrypted PDFs is the first line\n"
    "                            of FILE\n"
    "      --password PASSWORD   the password itself; discouraged, since other users\n"
    "                            see it in the list of processes\n"
    "  -q, --quiet               print no progress and no page notices, only errors\n"
    "      --json                print one JSON line per file on standard output:\n"
    "                            file, output, status, code, pages, ocr_pages,\n"
    "                            notices (page and text), seconds and error\n"
    "  -h, --help                display this help and exit\n"
    "  -V, --version             output version information and exit\n"
    "\n"
    "Without --password-file, an encrypted PDF asks for its password on the\n"
    "terminal when standard input is one.\n"
    "\n"
    "Exit status:\n"
    "  0      every file was converted\n"
    "  1      a conversion failed\n"
    "  2      the command line is wrong\n"
    "  3      a PDF cannot be opened: missing, unreadable, not a PDF or damaged\n"
    "  4      a PDF needs a password, or the password is wrong\n"
    "  5      an output cannot be written: its folder is missing or read-only, the\n"
    "         disk is full, the name is too long, or it is the PDF itself\n"
    "  6      the output was written without the text of its scanned pages: the OCR\n"
    "         plug-in or its data cannot be used, the OCR failed, or the format has\n"
    "         no OCR (plain text, HTML); a notice says why\n"
    "  128+N  stopped by signal N (130: Ctrl+C, 143: SIGTERM); no unfinished output\n"
    "         is left, and an older one is kept\n"
    "With several PDFs every one is tried, and the status is that of the first\n"
    "that did not convert; a signal ends the run.\n";

// The message goes to standard error, so standard output stays empty for a script that reads it.
int Usage(const std::string& program, const std::string& error) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), error.c_str(),
               program.c_str());
  return kUsage;
}

// Standard output is the result for scripts: a failed write is an error.
int Flushed(int status) { return std::fflush(stdout) == 0 ? status : kConversionFailed; }

// Standard output carries the JSON lines and nothing else. The OCR plug-in
// prints its progress lines there (it does in every program that loads
// it), so while files convert, the process's standard output is standard
// error, or nothing with --quiet; the results go to the original one.
std::FILE* KeepStandardOutputForResults(bool quiet) {
  // Text still buffered must leave before descriptor 1 is redirected, or it would come out on
  // standard error or vanish.
  std::fflush(stdout);
  // The duplicate keeps the original standard output reachable after descriptor 1 is pointed
  // elsewhere. If it or its stream cannot be made, nothing is redirected and results go through
  // stdout itself.
  const int results = dup(STDOUT_FILENO);
  if (results < 0) return stdout;
  std::FILE* stream = fdopen(results, "w");
  if (!stream) {
    close(results);
    return stdout;
  }
  // If /dev/null cannot be opened, descriptor 1 stays as it was. O_CLOEXEC does not carry over to
  // descriptor 1, since dup2 clears that flag on the copy.
  const int chatter = quiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : STDERR_FILENO;
  if (chatter >= 0) dup2(chatter, STDOUT_FILENO);
  // Descriptor 1 now holds its own reference, so the extra one can go. Without quiet, chatter is
  // standard error itself and must stay open.
  if (quiet && chatter >= 0) close(chatter);
  return stream;
}

}  // namespace

// Parses the options, answers help or version, reads the password file, and then converts the
// inputs one after another. A file that fails does not end the loop, but a signal does.
int ConvertMain(const std::vector<std::string>& args, const std::string& program) {
  ConvertOptions options;
  std::string error;
  if (!ParseConvertOptions(args, &options, &error)) return Usage(program, error);
  // Help and version are answered before the password file is read and before standard output is
  // redirected, so they can print through stdout.
  if (options.help) {
    std::printf(kHelp, program.c_str());
    return Flushed(kConverted);
  }
  if (options.version) {
    std::fputs(app::VersionText(program.c_str()).c_str(), stdout);
    return Flushed(kConverted);
  }
  if (!options.passwordFile.empty()) {
    std::string password;
    if (!ReadPasswordFile(options.passwordFile, &password, &error))
      return Usage(program, options.passwordFile + ": " + error);
    // From here on a password from a file is handled like one from --password: ConvertFile gets it
    // with every input and offers it once per document.
    options.password = std::move(password);
  }
  // This has to come before the first ConvertFile call, which may load the plug-in that prints to
  // standard output.
  std::FILE* results = KeepStandardOutputForResults(options.quiet);
  // Buffered results may fail to be written only now, for example on a full disk, so both the
  // flush and the close are checked, and a failure replaces whatever status was reached. The
  // stdout fallback is flushed but not closed here.
  const auto end = [results](int status) {
    const bool written = std::fflush(results) == 0 && (results == stdout || std::fclose(results) == 0);
    return written ? status : kConversionFailed;
  };
  int status = kConverted;
  for (const std::string& input : options.inputs) {
    // The parser sets options.output only in the form with a single PDF, so several inputs never
    // share that one path.
    const std::string output =
        options.output.empty() ? OutputPathFor(input, options.format, options.outputDir) : options.output;
    const FileReport report = ConvertFile(options, input, output, program);
    // Errors are printed with --quiet too; that option silences only progress and notices.
    if (!report.error.empty())
      std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), input.c_str(), report.error.c_str());
    if (options.json) {
      std::fputs(JsonLine(report).c_str(), results);
      // Flushing after every file lets a reading script see the line while the next PDF is still
      // converting, and keeps it if the run ends early.
      std::fflush(results);
    }
    // Only the first status other than kConverted is kept: files ending with 0, 3 and 1 give 3.
    if (status == kConverted) status = report.status;
    // The check comes after the report, so the interrupted file still gets its message and JSON
    // line. The signal's status overrides an earlier failure; SIGTERM, signal 15, gives 143.
    if (StopSignal() != 0) return end(kStoppedBySignal + StopSignal());
  }
  return end(status);
}
