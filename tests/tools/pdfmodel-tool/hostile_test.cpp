// pdfmodel-tool convert against hostile and unlucky input: failures that
// name their reason, pages that lose content and say so, long and clashing
// output names, and conversions stopped by a signal or killed outright,
// which leave no child, no unfinished copy and no work folder behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

const std::string kTool = PDFMODEL_TOOL;
const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

std::string Deflate(const std::string& data) {
  Pl_Buffer out("deflated");
  Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  flate.finish();
  std::unique_ptr<Buffer> buffer(out.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Pages of 200 x 100 with the font /F1; each page's content dictionary and
// data, and its own /MediaBox.
struct Page {
  std::string contentDict = "<< >>";
  std::string content;
  std::string mediaBox = "[0 0 200 100]";
  std::string resources;  // extra resource entries
};
std::string PagesOf(const std::vector<Page>& pages, const std::vector<pdfl_test::PdfObject>& extra = {}) {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve(), tree = b.Reserve(), font = b.Reserve();
  std::vector<int> extras;
  for (const pdfl_test::PdfObject& o : extra) extras.push_back(o.stream ? b.AddStream(o.body, o.data) : b.Add(o.body));
  std::string kids;
  for (const Page& p : pages) {
    const int content = b.AddStream(p.contentDict, p.content);
    kids += std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox " + p.mediaBox +
                                 " /Contents " + std::to_string(content) + " 0 R /Resources << /Font << /F1 " +
                                 std::to_string(font) + " 0 R >> " + p.resources + " >> >>")) +
            " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  b.Set(font, kFont);
  return b.Build(catalog);
}

Page TextPage(const std::string& text) {
  return {"<< >>", "BT /F1 12 Tf 10 50 Td (" + text + ") Tj ET", "[0 0 200 100]", ""};
}

// A JBIG2 image of 24 x 16 whose MMR data sends poppler's decoder round a
// loop that never ends (the PDF layer's decoder gives it up after seconds).
std::string LoopingJbig2() {
  const unsigned char bytes[] = {
      0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x18, 0x00,
      0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x01, 0x27, 0x00, 0x01, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
      0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x72, 0x65, 0x61, 0x6d, 0x0a,
  };
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
std::string LoopingJbig2Pdf() {
  // The image object is number 4 (after the catalogue, the tree and the font).
  return PagesOf({{"<< >>", "BT /F1 12 Tf 10 80 Td (Scanned) Tj ET q 24 0 0 16 0 0 cm /Im Do Q", "[0 0 200 100]",
                   "/XObject << /Im 4 0 R >>"}},
                 {pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 1 /Filter /JBIG2Decode >>",
                                    LoopingJbig2())});
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = dir_.path() + "/tmp";
    ASSERT_EQ(mkdir(tmp_.c_str(), 0700), 0);
  }

  // Starts the tool with its standard error going to a file.
  pid_t Start(const std::vector<std::string>& args) {
    const std::string err = dir_.path() + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      // No terminal to ask a password on.
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      setenv("TMPDIR", tmp_.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kTool.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }
  // The exit status, or 128 + the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int Convert(const std::string& in, const std::string& out, const std::string& option = "",
              const std::string& value = "") {
    std::vector<std::string> args{"convert", in, out};
    if (!option.empty()) args.insert(args.end(), {option, value});
    return Wait(Start(args));
  }
  std::string Errors() const { return pdfl_test::ReadFile(dir_.path() + "/stderr.txt"); }
  // Entries of a folder, hidden ones too.
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // Waits until the process has a child (the JBIG2 decoder); false after 10 s.
  static bool WaitForChild(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
      if (!d) return false;
      bool found = false;
      while (dirent* e = readdir(d)) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + e->d_name + "/children");
        pid_t child = 0;
        if (children >> child) found = true;
      }
      closedir(d);
      if (found) return true;
      usleep(10000);
    }
    return false;
  }

  pdfl_test::TempDir dir_;
  std::string tmp_;
};

TEST_F(HostileTest, FailuresNameTheirReason) {
  const std::string pdf = dir_.Write("good.pdf", PagesOf({TextPage("Hello")}));
  const std::string locked = dir_.path() + "/locked.pdf";
  ASSERT_EQ(pdfl_test::Run("qpdf --encrypt secret owner 256 -- " + Quote(pdf) + " " + Quote(locked)), 0);
  const std::string out = dir_.path() + "/out";
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((out + "/folder.epub").c_str(), 0700), 0);
  // A PDF under a book's name, converted onto itself.
  const std::string disguised = dir_.Write("out/doc.epub", pdfl_test::ReadFile(pdf));
  // A pipe under a PDF's name: refused, never waited on.
  const std::string pipe = dir_.path() + "/pipe.pdf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The exit statuses: 3 cannot open, 4 needs a password, 5 output problem.
  struct Case {
    std::string input, output, password, reason;
    int status;
  } cases[] = {
      {dir_.path() + "/missing.pdf", "a.epub", "", "cannot open: the file does not exist", 3},
      {dir_.Write("junk.pdf", "not a PDF at all"), "a.epub", "", "cannot open: the file is not a PDF", 3},
      {dir_.Write("broken.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R\n%%EOF"), "a.epub", "",
       "cannot open: the file is damaged beyond repair", 3},
      {locked, "a.epub", "", "cannot open: the file needs a password", 4},
      {locked, "a.mobi", "wrong", "cannot open: the password is wrong", 4},
      {out, "a.epub", "", "cannot open: the file cannot be read", 3},
      {pipe, "a.epub", "", "cannot open: the file cannot be read", 3},
      {pdf, "missing/a.epub", "", "conversion failed: the output folder does not exist", 5},
      {pdf, "folder.epub", "", "conversion failed: the output is a folder", 5},
      {pdf, std::string(252, 'n') + ".epub", "", "conversion failed: the output name is too long", 5},
      {disguised, "doc.epub", "", "conversion failed: the output is the input file itself", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(Convert(c.input, out + "/" + c.output, c.password.empty() ? "" : "--password", c.password), c.status);
    EXPECT_NE(Errors().find(c.reason), std::string::npos) << Errors();
  }
  // The input that was to be overwritten is as it was, and nothing else was
  // left in the folder.
  EXPECT_EQ(pdfl_test::ReadFile(disguised), pdfl_test::ReadFile(pdf));
  std::vector<std::string> left = Entries(out);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"doc.epub", "folder.epub"}));
  EXPECT_TRUE(Entries(tmp_).empty());
}

TEST_F(HostileTest, PagesThatLoseContentSaySo) {
  // Page 2's stream breaks off after its first words; page 3 has a
  // page box of no size; page 4's second line lies far outside its box;
  // page 5 is a million points wide, its second line past what a page's
  // place can hold; page 6 holds a 1-bit image of 121 million pixels.
  // Comments of pseudo-random digits between the two lines keep the
  // compressed stream long enough for the first line to come out whole.
  std::string filler;
  for (unsigned v = 1; filler.size() < 20000; v = v * 1103515245u + 12345u) filler += "% " + std::to_string(v) + "\n";
  std::string damaged = Deflate("BT /F1 12 Tf 10 50 Td (Before the damage) Tj ET\n" + filler +
                                "BT /F1 12 Tf 10 20 Td (After the damage) Tj ET\n");
  damaged = damaged.substr(0, damaged.size() / 2);
  // Page 7 draws five images of 25 million pixels each, one past what a
  // page may read.
  std::vector<pdfl_test::PdfObject> objects = {
      pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width 11000 /Height 11000 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 1 /Filter /FlateDecode >>",
                        Deflate(std::string(11000 * 1375, '\x55')))};
  std::string fiveNames, fiveDraws;
  for (int i = 0; i < 5; ++i) {
    objects.push_back(pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width 5000 /Height 5000 /ColorSpace "
                                        "/DeviceGray /BitsPerComponent 1 /Filter /FlateDecode >>",
                                        Deflate(std::string(5000 * 625, '\0'))));
    fiveNames += "/I" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
    fiveDraws += "q 20 0 0 20 " + std::to_string(30 * i) + " 10 cm /I" + std::to_string(i) + " Do Q ";
  }
  const std::string pdf = dir_.Write(
      "lossy.pdf", PagesOf({TextPage("Sound page"),
                            {"<< /Filter /FlateDecode >>", damaged, "[0 0 200 100]", ""},
                            {"<< >>", "BT /F1 12 Tf 0 0 Td (Nowhere) Tj ET", "[0 0 0 0]", ""},
                            {"<< >>", "BT /F1 12 Tf 10 50 Td (Inside) Tj ET BT /F1 12 Tf 9000 9000 Td (Outside) Tj ET",
                             "[0 0 200 100]", ""},
                            {"<< >>", "BT /F1 12 Tf 10 500 Td (Near) Tj ET BT /F1 12 Tf 500000 500 Td (Far) Tj ET",
                             "[0 0 1000000 1000]", ""},
                            {"<< >>", "BT /F1 12 Tf 10 50 Td (Beside) Tj ET q 100 0 0 50 0 0 cm /Im Do Q",
                             "[0 0 200 100]", "/XObject << /Im 4 0 R >>"},
                            {"<< >>", "BT /F1 12 Tf 10 50 Td (Within) Tj ET " + fiveDraws, "[0 0 200 100]",
                             "/XObject << " + fiveNames + " >>"}},
                           objects));
  const std::string book = dir_.path() + "/lossy.epub";
  ASSERT_EQ(Convert(pdf, book), 0) << Errors();
  const std::string errors = Errors();
  for (const char* line : {"lossy.pdf: page 2: the page's content is damaged; what came before the damage was kept",
                           "lossy.pdf: page 3: the page box has no size; the page was left out",
                           "lossy.pdf: page 4: ", "characters outside the page box were left out",
                           "lossy.pdf: page 5: 3 characters placed farther than 32767 points from the page's origin "
                           "were left out",
                           "lossy.pdf: page 6: an image larger than 100 million pixels was left out",
                           "lossy.pdf: page 7: an image past the page's 100 million pixels of images was left out"})
    EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
  EXPECT_EQ(errors.find("page 1:"), std::string::npos) << errors;
  const std::string text = Capture("unzip -p " + Quote(book) + " 'OEBPS/Text/*.xhtml'");
  for (const char* kept : {"Sound page", "Before the damage", "Inside", "Near", "Beside", "Within"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
}

// A letter page scanned at 600 dpi is one image of 34 million pixels: it is
// read, not left out as too large, so the book keeps the scan.
TEST_F(HostileTest, ScanAt600DpiIsKept) {
  const int w = 5100, h = 6600;
  const std::string pdf = dir_.Write(
      "scan.pdf",
      PagesOf({{"<< >>", "q 612 0 0 792 0 0 cm /Im Do Q", "[0 0 612 792]", "/XObject << /Im 4 0 R >>"}},
              {pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                     std::to_string(h) +
                                     " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode >>",
                                 Deflate(std::string(std::size_t(w / 8) * h, '\x0F')))}));
  const std::string book = dir_.path() + "/scan.epub";
  ASSERT_EQ(Convert(pdf, book, "--ocr", "never"), 0) << Errors();
  EXPECT_EQ(Errors().find("left out"), std::string::npos) << Errors();
  EXPECT_NE(Capture("unzip -l " + Quote(book)).find("Images/image0."), std::string::npos);
}

TEST_F(HostileTest, LongestNamesConvert) {
  const std::string pdf = dir_.Write("good.pdf", PagesOf({TextPage("Hello")}));
  for (const std::size_t length : {232u, 240u, 255u}) {
    for (const char* extension : {".epub", ".mobi"}) {
      const std::string name = std::string(length - 5, 'x') + extension;
      SCOPED_TRACE(name.size());
      EXPECT_EQ(Convert(pdf, dir_.path() + "/" + name), 0) << Errors();
      struct stat st;
      EXPECT_EQ(stat((dir_.path() + "/" + name).c_str(), &st), 0);
      unlink((dir_.path() + "/" + name).c_str());
    }
  }
}

// File names are bytes: an input whose name is not UTF-8 opens, and each
// output is written under the very name given, never under the name with
// U+FFFD in it that an unrelated file may bear.
TEST_F(HostileTest, NamesThatAreNotUtf8AreKeptByteForByte) {
  const std::string pdf = dir_.Write("caf\xE9.pdf", PagesOf({TextPage("Hello")}));
  for (const char* extension : {".epub", ".mobi", ".rtf", ".txt", ".html", ".doc", ".xls"}) {
    SCOPED_TRACE(extension);
    const std::string unrelated = dir_.Write("out\xEF\xBF\xBD" + std::string(extension), "an unrelated file");
    const std::string output = dir_.path() + "/out\xE9" + extension;
    EXPECT_EQ(Convert(pdf, output), 0) << Errors();
    EXPECT_EQ(pdfl_test::ReadFile(unrelated), "an unrelated file");
    EXPECT_GT(pdfl_test::ReadFile(output).size(), 10u);
  }
  std::vector<std::string> left = Entries(dir_.path());
  // The input, the error log, the temporary folder, the outputs and the
  // unrelated files: no staging left.
  EXPECT_EQ(left.size(), 3u + 7u * 2u);
  EXPECT_TRUE(Entries(tmp_).empty());
}

// A full disk is told with the same words in every format, whether the
// writer streams its file (Mobi, RTF, text) or builds it at its end and
// removes what it could not finish (EPUB, .doc, .xls), and the older file
// stays. The disk: a small memory file system in a namespace of the test's
// own, which needs no privilege.
TEST_F(HostileTest, FullDiskHasTheSameWordsInEveryFormat) {
  if (pdfl_test::Run("unshare -rm true") != 0) GTEST_SKIP() << "no user namespace to mount a small disk in";
  // 150 kB of words that hardly compress, on 15 pages.
  std::vector<Page> pages;
  unsigned v = 7;
  for (int p = 0; p < 15; ++p) {
    std::string content = "BT /F1 5 Tf 10 790 Td 6 TL";
    for (int line = 0; line < 100; ++line) {
      std::string words;
      while (words.size() < 100) {
        v = v * 1103515245u + 12345u;
        words += static_cast<char>('a' + (v >> 16) % 26);
        if ((v >> 8) % 7 == 0) words += ' ';
      }
      content += " T* (" + words + ") Tj";
    }
    pages.push_back({"<< >>", content + " ET", "[0 0 600 800]", ""});
  }
  const std::string pdf = dir_.Write("big.pdf", PagesOf(pages));
  const std::string disk = dir_.path() + "/disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  for (const char* extension : {".epub", ".mobi", ".rtf", ".txt", ".html", ".doc", ".xls"}) {
    SCOPED_TRACE(extension);
    const std::string out = disk + "/out" + extension;
    const std::string script = "mount -t tmpfs -o size=80k none " + Quote(disk) + " && printf 'an older file' > " +
                               Quote(out) + " && TMPDIR=" + Quote(tmp_) + " " + Quote(kTool) + " convert " +
                               Quote(pdf) + " " + Quote(out) + " 2>" + Quote(dir_.path() + "/stderr.txt") +
                               "; echo \"status $?\"; cat " + Quote(out) + "; echo; ls -A " + Quote(disk);
    const std::string seen = Capture("unshare -rm sh -c " + Quote(script));
    EXPECT_EQ(seen, "status 5\nan older file\nout" + std::string(extension) + "\n") << Errors();
    EXPECT_NE(Errors().find("conversion failed: the disk is full"), std::string::npos) << Errors();
  }
  EXPECT_TRUE(Entries(tmp_).empty());
}

TEST_F(HostileTest, StopSignalEndsTheConversionAsStopDoes) {
  const std::string pdf = dir_.Write("scan.pdf", LoopingJbig2Pdf());
  const std::string book = dir_.Write("scan.epub", "the older book");
  ASSERT_EQ(chmod(book.c_str(), 0600), 0);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t tool = Start({"convert", pdf, book});
    ASSERT_TRUE(WaitForChild(tool));  // decoding the JBIG2 image
    kill(tool, signal);
    EXPECT_EQ(Wait(tool), 128 + signal);
    EXPECT_NE(Errors().find("conversion failed: stopped"), std::string::npos) << Errors();
    EXPECT_EQ(pdfl_test::ReadFile(book), "the older book");
    EXPECT_EQ(Entries(dir_.path()).size(), 4u);  // scan.pdf, scan.epub, tmp, stderr.txt
    EXPECT_TRUE(Entries(tmp_).empty());
  }
  // Finished, the book replaces the older one and keeps its permissions.
  ASSERT_EQ(Convert(pdf, book), 0) << Errors();
  struct stat st;
  ASSERT_EQ(stat(book.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(pdfl_test::ReadFile(book), "the older book");
}

TEST_F(HostileTest, KilledConversionLeavesNoChildAndTheNextRunClearsUp) {
  // This process adopts the orphans of its children: a decoder left behind
  // by the killed tool would come to it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string pdf = dir_.Write("scan.pdf", LoopingJbig2Pdf());
  const std::string book = dir_.path() + "/scan.epub";
  const pid_t tool = Start({"convert", pdf, book});
  ASSERT_TRUE(WaitForChild(tool));
  kill(tool, SIGKILL);
  EXPECT_EQ(Wait(tool), 128 + SIGKILL);
  bool childLeft = true;
  for (int i = 0; i < 300 && childLeft; ++i) {
    int status = 0;
    const pid_t reaped = waitpid(-1, &status, WNOHANG);
    childLeft = reaped >= 0;  // -1 (no child at all) once every orphan has gone
    if (reaped == 0) usleep(10000);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_FALSE(childLeft) << "the JBIG2 decoder outlived the killed tool";
  // The killed run left its unfinished copy and its work folder; the next
  // run removes them.
  EXPECT_EQ(Entries(dir_.path()).size(), 4u);  // scan.pdf, tmp, stderr.txt and the hidden copy
  EXPECT_EQ(Entries(tmp_).size(), 1u);
  const std::string other = dir_.Write("text.pdf", PagesOf({TextPage("Hello")}));
  // Any conversion removes the work folder, one to the same name the copy.
  ASSERT_EQ(Convert(other, dir_.path() + "/text.txt"), 0) << Errors();
  EXPECT_TRUE(Entries(tmp_).empty());
  ASSERT_EQ(Convert(other, book), 0) << Errors();
  EXPECT_EQ(Entries(dir_.path()).size(), 6u);  // scan.pdf, text.pdf, text.txt, scan.epub, tmp, stderr.txt
}

}  // namespace
