// orvant-convert's command line as scripts and users meet it: an exit
// status for each way a file can end, one JSON line per file on an
// otherwise quiet standard output, passwords from a file or typed on a
// terminal without echo, and --help and --version of both programs without
// a display.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"
#include "scanned_pdf.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

const std::string kTool = ORVANT_CONVERT;

std::string TextPdf(const std::string& text) {
  return pdfl_test::PagesPdf({"BT /F1 12 Tf 20 60 Td (" + text + ") Tj ET"},
                             "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

// Page 1 shows a line; page 2 has a box of no size, which the converter
// leaves out and says so.
std::string PdfWithALostPage() {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string kids;
  for (const char* box : {"[0 0 200 100]", "[0 0 0 0]"}) {
    const int content = b.AddStream("<< >>", "BT /F1 12 Tf 20 60 Td (Kept) Tj ET");
    kids += std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox " + box +
                                 " /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " +
                                 std::to_string(content) + " 0 R >>")) +
            " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
  return b.Build(catalog);
}

class OrvantConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = dir_.Write("text.pdf", TextPdf("Converted on the command line"));
    scanned_ = dir_.Write("scanned.pdf", ScannedPdf(2));
    locked_ = dir_.path() + "/locked.pdf";
    ASSERT_EQ(pdfl_test::Run("qpdf --encrypt secret owner 256 -- " + Quote(text_) + " " + Quote(locked_)), 0);
  }

  // Runs the tool in the test's folder with standard input from /dev/null;
  // its exit status (128 + N when signal N ended it), standard output in
  // *out and standard error in *err.
  int Run(const std::string& args, std::string* out = nullptr, std::string* err = nullptr,
          const std::string& env = "") {
    const std::string errFile = dir_.path() + "/stderr.txt";
    int status = 0;
    const std::string stdoutText = Capture("cd " + Quote(dir_.path()) + " && env " + env + " " + Quote(kTool) + " " +
                                               args + " </dev/null 2>" + Quote(errFile),
                                           &status);
    if (out) *out = stdoutText;
    if (err) *err = pdfl_test::ReadFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.path() + "/" + name); }

  pdfl_test::TempDir dir_;
  std::string text_, scanned_, locked_;
};

TEST_F(OrvantConvertTest, EachWayAFileEndsHasItsExitStatus) {
  const std::string missingPlugin = "ORVANT_OCR_PLUGIN=" + Quote(dir_.path() + "/missing.so");
  const std::string fakePlugin = "ORVANT_OCR_PLUGIN=" + Quote(FAKE_OCR_PLUGIN);
  ASSERT_EQ(pdfl_test::Run("printf 'wrong\\n' > " + Quote(dir_.path() + "/wrong.txt")), 0);
  dir_.Write("junk.pdf", "not a PDF at all");
  struct Case {
    const char* what;
    std::string args;
    std::string env;
    int status;
    const char* error;   // in standard error; for status 0, no error at all
    const char* output;  // a file the run leaves; "" for none
  } cases[] = {
      {"converted", "text.pdf book.epub", "", 0, "", "book.epub"},
      {"beside the PDF, by --to", "--to txt text.pdf", "", 0, "", "text.txt"},
      {"no pages in the range", "--pages 5 text.pdf book.epub", "", 1, "conversion failed: there are no pages", ""},
      {"OCR always, no plug-in", "--ocr always scanned.pdf book.epub", missingPlugin, 1,
       "conversion failed: the OCR plug-in is not installed", ""},
      {"nothing named", "", "", 2, "a PDF and an output are needed", ""},
      {"unknown option", "--colour text.pdf book.epub", "", 2, "unknown option --colour", ""},
      {"unknown output", "text.pdf book.pdf", "", 2, "the output must end in .epub", ""},
      {"unknown format", "--to odt text.pdf", "", 2, "unknown format \"odt\"", ""},
      {"bad pages", "--pages 3-x text.pdf book.epub", "", 2, "bad page ranges", ""},
      {"several PDFs, one output", "text.pdf scanned.pdf book.epub", "", 2, "several PDFs need --to", ""},
      {"output folder without --to", "--output-dir . text.pdf book.epub", "", 2, "--output-dir goes with --to", ""},
      {"two passwords", "--password a --password-file wrong.txt locked.pdf book.epub", "", 2, "exclude each other", ""},
      {"password file missing", "--password-file nowhere.txt locked.pdf book.epub", "", 2, "nowhere.txt: No such file",
       ""},
      {"missing PDF", "missing.pdf book.epub", "", 3, "cannot open: the file does not exist", ""},
      {"not a PDF", "junk.pdf book.epub", "", 3, "cannot open: the file is not a PDF", ""},
      {"no password, no terminal", "locked.pdf book.epub", "", 4, "cannot open: the file needs a password", ""},
      {"wrong password", "--password-file wrong.txt locked.pdf book.epub", "", 4, "the password is wrong", ""},
      {"output folder missing", "text.pdf missing/book.epub", "", 5, "the output folder does not exist", ""},
      {"output is the input", "--to epub --output-dir . disguised.epub", "", 5, "the output is the input file", ""},
      {"text output is the input", "--to txt disguised.txt", "", 5, "the output is the input file", ""},
      {"HTML output folder missing", "text.pdf missing/book.html", "", 5, "the output folder does not exist", ""},
      {"scan without OCR", "scanned.pdf book.epub", missingPlugin, 6, "lacks the text of its scanned pages",
       "book.epub"},
      {"stopped by SIGTERM", "--ocr always scanned.pdf book.epub", fakePlugin + " FAKE_OCR_SIGNAL_AT=0", 128 + SIGTERM,
       "conversion failed: stopped", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.path() + "/book.epub");
    // PDFs under the names of their outputs.
    for (const char* disguised : {"/disguised.epub", "/disguised.txt"})
      std::filesystem::copy_file(text_, dir_.path() + disguised, std::filesystem::copy_options::overwrite_existing);
    std::string err;
    EXPECT_EQ(Run(c.args, nullptr, &err, c.env), c.status) << err;
    if (c.status == 0) {
      EXPECT_EQ(err.find("orvant-convert:"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    if (*c.output) {
      EXPECT_TRUE(Exists(c.output));
    } else {
      EXPECT_FALSE(Exists("book.epub"));
    }
    // A PDF that was to be overwritten is as it was.
    for (const char* disguised : {"/disguised.epub", "/disguised.txt"})
      EXPECT_EQ(pdfl_test::ReadFile(dir_.path() + disguised), pdfl_test::ReadFile(text_)) << disguised;
  }
}

// Straight from a build, with nothing installed and no variable set, the
// plug-in beside the program reads with its whole data folder: the build's
// language pack and the dictionary, without which the word checks quietly
// pass over every word ("wiH" for "will").
TEST_F(OrvantConvertTest, BuildTreePluginReadsWithItsDictionary) {
  const std::string home = dir_.path() + "/home";
  const std::string env = "-u ORVANT_OCR_PLUGIN -u XDG_DATA_HOME -u XDG_DATA_DIRS -u XDG_STATE_HOME HOME=" + Quote(home);
  dir_.Write("words.pdf", TextPdf("We will tell you all"));
  ASSERT_EQ(pdfl_test::Run("cd " + Quote(dir_.path()) +
                           " && pdftoppm -r 300 -gray -singlefile -png words.pdf words && img2pdf -o scan.pdf words.png"),
            0)
      << "pdftoppm (poppler-utils) and img2pdf make the scan";
  std::string err;
  ASSERT_EQ(Run("scan.pdf book.epub", nullptr, &err, env), 0) << err;
  std::string log;  // UTF-16; its ASCII letters are enough here
  for (char c : pdfl_test::ReadFile(home + "/.local/state/TarnwickOCRHelper/OrvantOCRLog.txt"))
    if (c != '\0') log += c;
  EXPECT_NE(log.find("Document processing started"), std::string::npos);
  EXPECT_EQ(log.find("dictionary not loaded"), std::string::npos) << log;
}

// Each file's line parses as JSON whatever its name holds, standard output
// carries nothing else (the plug-in's console lines included), and the
// run's status is that of the first file that failed.
TEST_F(OrvantConvertTest, JsonLinesDescribeEveryFile) {
  const std::string oddName = "odd \"name\"\\ with\nline and \xc3\xa9.pdf";
  // Not UTF-8: the platform cannot open such a name, and its line says so.
  const std::string badName = "missing \xff.pdf";
  dir_.Write(oddName, PdfWithALostPage());
  std::filesystem::create_directory(dir_.path() + "/books");
  std::string out, err;
  const int status =
      Run("--json --quiet --to epub --output-dir books " + Quote(oddName) + " " + Quote(badName) + " scanned.pdf", &out,
          &err, "FAKE_OCR_CONSOLE=1 ORVANT_OCR_PLUGIN=" + Quote(FAKE_OCR_PLUGIN));
  EXPECT_EQ(status, 3) << err;
  const std::string lines = dir_.Write("lines.json", out);
  // Python's json reads each line; what it found is compared below.
  const std::string seen = Capture(
      "python3 -c 'import json, sys\n"
      "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
      "    r = json.loads(line)\n"
      "    notices = \";\".join(\"%d:%s\" % (n[\"page\"], n[\"text\"]) for n in r[\"notices\"])\n"
      "    print(ascii(r[\"file\"]), ascii(r[\"output\"]), r[\"status\"], r[\"code\"], r[\"pages\"], "
      "r[\"ocr_pages\"],\n"
      "          notices, r[\"error\"], r[\"seconds\"] >= 0)\n' " +
      Quote(lines) + " 2>&1");
  EXPECT_EQ(
      seen,
      "'odd \"name\"\\\\ with\\nline and \\xe9.pdf' 'books/odd \"name\"\\\\ with\\nline and \\xe9.epub' "
      "converted 0 2 0 2:4 characters outside the page box were left out;2:the page box has no size; the page was "
      "left out  True\n"
      "'missing \\ufffd.pdf' 'books/missing \\ufffd.epub' cannot-open 3 0 0  cannot open: the file does not exist "
      "True\n"
      "'scanned.pdf' 'books/scanned.epub' converted 0 2 2   True\n")
      << out;
  EXPECT_TRUE(Exists("books/" + oddName.substr(0, oddName.size() - 4) + ".epub"));
  EXPECT_EQ(pdfl_test::ReadFile(dir_.path() + "/books/scanned.epub"), "fake ocr output format 5 pages 2");
  // --quiet leaves only the error of the file that failed.
  EXPECT_EQ(err, "orvant-convert: " + badName + ": cannot open: the file does not exist\n");
}

TEST_F(OrvantConvertTest, PasswordFileOpensAnEncryptedPdf) {
  for (const char* line : {"secret\n", "secret\r\n", "secret"}) {
    SCOPED_TRACE(line);
    dir_.Write("password.txt", line);
    std::filesystem::remove(dir_.path() + "/book.epub");
    std::string err;
    EXPECT_EQ(Run("--password-file password.txt locked.pdf book.epub", nullptr, &err), 0) << err;
    EXPECT_TRUE(Exists("book.epub"));
  }
}

// Appends what the terminal shows next to *screen; false after 30 seconds
// of silence or when the terminal closes.
bool ReadTerminal(int terminal, std::string* screen) {
  pollfd ready{terminal, POLLIN, 0};
  if (poll(&ready, 1, 30000) != 1) return false;
  char buffer[256];
  const ssize_t n = read(terminal, buffer, sizeof buffer);
  if (n <= 0) return false;
  screen->append(buffer, static_cast<std::size_t>(n));
  return true;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// On a terminal the tool asks again after a wrong password, and neither
// password appears on the screen.
TEST_F(OrvantConvertTest, TerminalPromptAsksWithoutEcho) {
  const std::string book = dir_.path() + "/book.epub";
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(kTool.c_str(), kTool.c_str(), "--quiet", locked_.c_str(), book.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  int prompts = 0;
  for (const std::string answer : {"wrong\n", "secret\n"}) {
    while (Count(screen, "Password for ") == prompts) {
      if (!ReadTerminal(terminal, &screen)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "no prompt: " << screen;
      }
    }
    ++prompts;
    ASSERT_EQ(write(terminal, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  while (ReadTerminal(terminal, &screen)) {
  }
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  EXPECT_EQ(Count(screen, "Password for " + locked_ + ": "), 2) << screen;
  EXPECT_EQ(screen.find("wrong"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("secret"), std::string::npos) << screen;
  EXPECT_TRUE(std::filesystem::exists(book));
}

// --help and --version answer on standard output with status 0; the window
// program answers them without a display, never starting its window.
TEST_F(OrvantConvertTest, HelpAndVersionOfBothPrograms) {
  const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ";
  struct Case {
    std::string command;
    std::string expected;  // in standard output
  } cases[] = {
      {Quote(kTool) + " --version", "orvant-convert (Orvant PDF To EPUB Converter) " PRODUCT_VERSION "\n"},
      {Quote(kTool) + " --help", "  6      the output was written without the text of its scanned pages"},
      {Quote(PDFMODEL_TOOL) + " convert --help", "Usage: pdfmodel-tool convert [OPTION]... PDF OUTPUT\n"},
      {bare + Quote(WINDOW_PROGRAM) + " --version",
       "OrvantPdfConverter (Orvant PDF To EPUB Converter) " PRODUCT_VERSION},
      {bare + Quote(WINDOW_PROGRAM) + " --help", "Usage: OrvantPdfConverter [PDF]... [-l LIST-FILE]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    int status = 0;
    const std::string out = Capture(c.command + " 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  }
}

}  // namespace
