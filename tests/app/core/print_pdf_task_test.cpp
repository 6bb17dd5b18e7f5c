#include "app/print_pdf_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/image_printer.h"
#include "app/message_box.h"
#include "imagekit/image.h"
#include "imagekit/multipage_tiff.h"
#include "ipc/named_event.h"
#include "ipc/named_pipe.h"
#include "ipc/printer_pipes.h"
#include "office/shell_execute.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using app::testing::ScopedEnv;

// Keeps the reports in the order they arrive, so comparing a whole vector also catches an extra,
// missing or repeated one.
class RecordingReceiver : public Receiver {
 public:
  int Notify(int code, Sender* sender) override {
    notices.push_back(code);
    EXPECT_NE(dynamic_cast<ConvertTask*>(sender), nullptr);
    return 0;
  }
  void PageProgress(int page, int total, bool is_ocr) override {
    EXPECT_FALSE(is_ocr);
    progress.push_back({page, total});
  }
  std::vector<int> notices;
  std::vector<std::pair<int, int>> progress;
};

// A spool folder with the PDF printer queue defined (with the given driver,
// or none: the spooler then keeps the jobs and a stand-in plays the driver),
// and pipe names of this test process's own.
class PrintTaskTest : public ::testing::Test {
 protected:
  void DefineQueue(const std::string& driver) {
    ASSERT_TRUE(platform::CreateDirectories(folder_.path() + "/spool/queues"));
    std::ofstream(folder_.path() + "/spool/queues/Tarnwick PDF Printer (demo).ini")
        << "[Queue]\nDriver=" << driver << "\n";
  }
  std::string WriteImage(const std::string& name, int width, int height, imagekit::ImageType type) {
    imagekit::Image image;
    EXPECT_TRUE(image.Create(width, height, 24));
    image.Clear(90);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(image.Encode(type, bytes));
    const std::string path = folder_.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::u16string Path(const std::string& name) { return platform::Utf8ToUtf16(folder_.path() + "/" + name); }

  platform::TempFolder folder_;
  ScopedEnv spool_{"ORVANT_SPOOL_DIR", (folder_.path() + "/spool").c_str()};
  ScopedEnv pipes_{"ORVANT_PIPE_NAMESPACE", ("print-test-" + std::to_string(getpid())).c_str()};
};

// Plays the driver's side in a thread and records what it received.
struct StandInDriver {
  enum class Script { kNormal, kFinishedFirst, kSignalStop, kSilent };
  std::vector<std::uint8_t> p1;
  std::u16string p2;
  std::thread thread;

  // The thread uses this object, so the object must stay in place until Join; a std::thread
  // destroyed while joinable ends the program. p1 and p2 are written without a lock and may be
  // read only after Join. The kSignalStop script needs a non-null stop.
  void Start(Script script, std::atomic<bool>* stop = nullptr) {
    thread = std::thread([this, script, stop] {
      ipc::NamedPipeEndpoint pre = ipc::NamedPipeEndpoint::OpenClient(ipc::kPreprocessPipe, 5000);
      if (script == Script::kSilent) return;
      // A start value that is neither 0 nor 1: if the read fails, the script ends with p1 empty,
      // which differs from a 0 that really arrived.
      std::uint8_t byte = 0xEE;
      if (pre.Read(&byte, 1) == 1) p1.push_back(byte);
      if (byte != 1) return;
      p2 = pre.ReadString();
      ipc::NamedPipeEndpoint progress = ipc::NamedPipeEndpoint::OpenClient(ipc::kProgressPipe, 5000);
      // With the filler 0xFF an unfinished record begins with the bytes 00 FF FF FF, so a task
      // that tested all four as one number would take it for finished.
      auto send = [&](ipc::PrinterProgressRecord record, std::uint8_t filler) {
        auto bytes = record.Encode();
        bytes[1] = bytes[2] = bytes[3] = filler;  // only byte 0 decides
        progress.Write(bytes.data(), bytes.size());
      };
      if (script == Script::kSignalStop) {
        // Set before the first record goes out, so the task meets the stop at once; the matching
        // case expects a single progress report of {1, 2}. The loop below is bounded at 300 rounds
        // of 10 ms, about 3 seconds, which is under the 4 seconds the test allows.
        stop->store(true);  // the user stops while the driver works
        // Like the driver: go on until the task drops the connection, then
        // acknowledge the stop.
        for (int i = 0; i < 300; ++i) {
          auto bytes = ipc::PrinterProgressRecord{false, 1, 2}.Encode();
          if (progress.Write(bytes.data(), bytes.size()) < 0) {
            ipc::NamedEvent(ipc::kHelperStopEvent).Set();
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return;
      }
      if (script != Script::kFinishedFirst) {
        send({false, 1, 2}, 0xFF);
        send({false, 2, 2}, 0);
      }
      // The finished record carries 9 of 9, numbers that no case expects, so a task that reported
      // them as progress would fail.
      send({true, 9, 9}, 0);
      ipc::NamedPipeEndpoint client = ipc::NamedPipeEndpoint::OpenClient(ipc::kPrinterClientPipe, 5000);
    });
  }
  void Join() { thread.join(); }
};

// Paths are judged by the last extension alone, whatever its case: archive.doc.zip belongs to no
// table, nor does a name whose only dot is in its folder. A ppt goes to the shell, but a pptx to
// none of the four.
TEST(PrintRoutesTest, ExtensionTablesAndPageFit) {
  struct Case {
    const char16_t* path;
    bool word, excel, image, shell;
  } cases[] = {
      {u"/a/Report.DOCX", true, false, false, false},
      {u"/a/b.JPG", false, false, true, false},
      {u"/a/b.xls", false, true, false, false},
      {u"/a/slides.ppt", false, false, false, true},
      {u"/a/archive.doc.zip", false, false, false, false},
      {u"/a.doc/noextension", false, false, false, false},
      {u"/a/b.pptx", false, false, false, false},
      {u"/a/b.tiff", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.path));
    EXPECT_EQ(IsWordDocumentFile(c.path), c.word);
    EXPECT_EQ(IsExcelWorkbookFile(c.path), c.excel);
    EXPECT_EQ(IsImageFile(c.path), c.image);
    EXPECT_EQ(IsShellPrintableFile(c.path), c.shell);
  }
  // One pixel is 254 / 96 tenths of a millimetre, cut to a whole number: 100 gives 264.58, so 264.
  // 12384 is the largest count whose result fits a signed 16-bit number; 12385 would give 32768.
  EXPECT_EQ(PaperTenthsOfMm(100), 264u);
  EXPECT_EQ(PaperTenthsOfMm(960), 2540u);
  EXPECT_EQ(PaperTenthsOfMm(12384), 32766u);

  // The page area is 200 x 287. 1000 x 500 fits by width, giving 200 x 100 with (287 - 100) / 2 =
  // 93.5 above it. 500 x 1000 would be 400 high that way, so it fits by height: 143.5 wide, with
  // 28.25 to its left.
  struct Fit {
    float w, h, x, y, width, height;
  } fits[] = {
      {1000, 500, 0, 93.5f, 200, 100},
      {500, 1000, 28.25f, 0, 143.5f, 287},
      {200, 287, 0, 0, 200, 287},  // equality fits the width
  };
  for (const Fit& f : fits) {
    const PageFit fit = FitFrame(f.w, f.h, 200, 287);
    EXPECT_FLOAT_EQ(fit.x, f.x);
    EXPECT_FLOAT_EQ(fit.y, f.y);
    EXPECT_FLOAT_EQ(fit.width, f.width);
    EXPECT_FLOAT_EQ(fit.height, f.height);
  }
}

TEST_F(PrintTaskTest, ExchangeWithTheDriver) {
  DefineQueue("");
  const std::string image = WriteImage("a.png", 20, 10, imagekit::ImageType::Png);
  // A stop set before the run makes the task send 0 and return quietly, neither done nor
  // cancelled. A stop during the work ends in user_cancel_error. The finished record alone is
  // enough for done, even when no page was reported.
  struct Case {
    StandInDriver::Script script;
    bool stopFirst;
    std::vector<std::uint8_t> p1;
    std::vector<std::pair<int, int>> progress;
    bool done;
    bool cancelled;
  } cases[] = {
      {StandInDriver::Script::kNormal, false, {1}, {{1, 2}, {2, 2}}, true, false},
      {StandInDriver::Script::kFinishedFirst, false, {1}, {}, true, false},
      {StandInDriver::Script::kNormal, true, {0}, {}, false, false},
      {StandInDriver::Script::kSignalStop, false, {1}, {{1, 2}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    std::atomic<bool> stop{c.stopFirst};
    RecordingReceiver receiver;
    PrintPdfTask task({platform::Utf8ToUtf16(image)}, Path("out.pdf"), &receiver, std::u16string(), &stop);
    task.set_timeout_ms(5000);
    StandInDriver driver;
    driver.Start(c.script, &stop);
    bool cancelled = false;
    const auto start = std::chrono::steady_clock::now();
    try {
      task.Run();
    } catch (const user_cancel_error&) {
      cancelled = true;
    }
    driver.Join();
    // The task's timeout is 5 seconds, so a run that only got through by waiting it out would
    // exceed this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));  // no wait ran out
    EXPECT_EQ(receiver.notices, std::vector<int>{0});
    EXPECT_EQ(driver.p1, c.p1);
    EXPECT_EQ(driver.p2, c.p1 == std::vector<std::uint8_t>{1} ? Path("out.pdf") : u"");
    EXPECT_EQ(receiver.progress, c.progress);
    EXPECT_EQ(task.IsDone(), c.done);
    EXPECT_EQ(cancelled, c.cancelled);
  }
  ipc::NamedEvent::Remove(ipc::kHelperStopEvent);
}

TEST_F(PrintTaskTest, FailuresAreClearAndBounded) {
  const std::string image = WriteImage("a.png", 20, 10, imagekit::ImageType::Png);
  RecordingReceiver receiver;
  {
    // No queue is defined yet, so opening the printer must fail; DefineQueue therefore has to come
    // after this block. The inner catch checks the message and rethrows, so that EXPECT_THROW
    // still sees the exception.
    PrintPdfTask task({platform::Utf8ToUtf16(image)}, Path("out.pdf"), &receiver);
    EXPECT_THROW(
        try { task.Run(); } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "opening printer failed");
          throw;
        },
        std::runtime_error);
  }
  DefineQueue("");
  {
    // A driver that connects and never answers: the task gives up in time.
    PrintPdfTask task({platform::Utf8ToUtf16(image)}, Path("out.pdf"), &receiver);
    task.set_timeout_ms(300);
    StandInDriver silent;
    silent.Start(StandInDriver::Script::kSilent);
    EXPECT_THROW(task.Run(), std::runtime_error);  // nothing sends progress
    silent.Join();
    EXPECT_FALSE(task.IsDone());
  }
  const std::string text = folder_.path() + "/notes.png";
  std::ofstream(text) << "not an image";
  std::ofstream(folder_.path() + "/letter.odt") << "a letter";
  std::ofstream(folder_.path() + "/slides.ppt") << "slides";
  // Neither a desktop opener nor LibreOffice can be found.
  ScopedEnv path("PATH", (folder_.path() + "/nothing").c_str());
  // Each file must fail with its own message; notes.png has the name of an image but not the
  // content. The path bound here hides the ScopedEnv of the same name, which stays in force during
  // the loop.
  for (const auto& [path, message] :
       {std::pair<std::string, const char*>{text, "invalid image"},
        {folder_.path() + "/letter.odt", "Not a supported file type"},
        {folder_.path() + "/slides.ppt", "Unexpected error: could not print file"}}) {
    PrintPdfTask task({}, Path("out.pdf"), &receiver, platform::Utf8ToUtf16(path));
    try {
      task.Run();
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

// A desktop opener of our own in $PATH that records what it was given and
// answers with the exit code `code`.
std::string InstallOpener(const std::string& folder, int code) {
  const std::string bin = folder + "/bin";
  EXPECT_TRUE(platform::CreateDirectories(bin));
  // Each argument is printed on a line of its own, so a path with a blank shows up whole only if
  // it was passed as one argument. The script appends, so the file lists every opening. The shell
  // is named by its full path because the tests put nothing but this folder in PATH.
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << folder << "/opened'\nexit " << code
                                   << "\n";
  EXPECT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  return bin;
}

TEST_F(PrintTaskTest, ShellVerbs) {
  const std::string document = folder_.path() + "/two words.pdf";
  std::ofstream(document) << "%PDF-1.4";
  const std::string bin = InstallOpener(folder_.path(), 0);
  ScopedEnv path("PATH", bin.c_str());
  const struct {
    const char* verb;
    std::string file;
    int result;
  } cases[] = {
      {"open", "\"" + document + "\"", office::kShellDone},  // the shell's quotes are dropped
      {"open", folder_.path() + "/missing.pdf", office::kShellFileNotFound},
      {"edit", document, office::kShellNoAssociation},
      {"printto", document, office::kShellNoAssociation},  // no LibreOffice in $PATH
  };
  for (const auto& c : cases) EXPECT_EQ(office::ShellExecute(c.verb, c.file, "", 5), c.result) << c.verb << c.file;
  // One line only: the missing file and the edit and printto verbs must not have reached the
  // opener.
  EXPECT_EQ(app::testing::ReadBytes(folder_.path() + "/opened"), document + "\n");

  InstallOpener(folder_.path(), 3);  // xdg-open: no program takes the file
  EXPECT_EQ(office::ShellExecute("open", document, "", 5), office::kShellNoAssociation);
}

// A file of no printable kind opens in its default program after the user
// was told to print it to the queue; the task then follows the driver.
TEST_F(PrintTaskTest, OtherFilesOpenInTheirEditorAndFollowTheDriver) {
  DefineQueue("");
  const std::string bin = InstallOpener(folder_.path(), 0);
  ScopedEnv path("PATH", bin.c_str());
  std::vector<std::u16string> shown;
  // The handler refers to locals of this test, so it is taken out again before they end.
  SetMessageBoxHandler([&](const std::u16string& text, unsigned style) {
    EXPECT_EQ(style, kMbOk);
    EXPECT_FALSE(platform::PathExists(folder_.path() + "/opened"));  // the message comes first
    shown.push_back(text);
    return kIdOk;
  });
  // None of the three matches an extension table: pptx is not ppt, the last extension of the
  // second is zip, and README has none.
  const std::string names[] = {"deck.PPTX", "archive.doc.zip", "README"};
  for (const std::string& name : names) {
    std::ofstream(folder_.path() + "/" + name) << "content";
    RecordingReceiver receiver;
    std::atomic<bool> stop{false};
    PrintPdfTask task({}, Path("out.pdf"), &receiver, Path(name), &stop);
    task.set_timeout_ms(5000);
    StandInDriver driver;
    driver.Start(StandInDriver::Script::kNormal, &stop);
    task.Run();
    driver.Join();
    EXPECT_TRUE(task.IsDone()) << name;
    EXPECT_EQ(app::testing::ReadBytes(folder_.path() + "/opened"), folder_.path() + "/" + name + "\n");
    // Has to go before the next round: the handler expects no such file while the message is
    // shown, and the script would append to it.
    platform::RemoveTree(folder_.path() + "/opened");
  }
  SetMessageBoxHandler(nullptr);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0],
            u"Orvant PDF To EPUB Converter will open this document in its default editor. Please print the document "
            u"to Tarnwick PDF Printer (demo)");
}

TEST_F(PrintTaskTest, EveryFrameIsAPageOnItsOwnPaper) {
  DefineQueue("");  // the spooler keeps the job for us to look at
  imagekit::Image first, second;
  ASSERT_TRUE(first.Create(192, 96, 24));
  ASSERT_TRUE(second.Create(96, 192, 24));
  std::vector<std::uint8_t> tiff;
  ASSERT_TRUE(imagekit::EncodeMultiPageTiff({&first, &second}, tiff));
  const std::string a = folder_.path() + "/A.tif";
  std::ofstream(a, std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()), tiff.size());
  const std::string b = WriteImage("B.png", 100, 100, imagekit::ImageType::Png);

  ImagePrinter printer;
  printer.PrintImages({platform::Utf8ToUtf16(a), platform::Utf8ToUtf16(b)}, u"/out/Book.pdf");
  const std::string listing = folder_.path() + "/listing.txt";
  ASSERT_EQ(platform::RunProcess({"/bin/sh", "-c",
                                  "cd '" + folder_.path() +
                                      "/spool/jobs' && for f in *.pdf; do pdfinfo -f 1 -l 3 \"$f\"; done > '" +
                                      listing + "' && cat *.ini >> '" + listing + "'"}),
            0);
  const std::string text = app::testing::ReadBytes(listing);
  EXPECT_NE(text.find("Pages:           3"), std::string::npos) << text;
  // 192 x 96 px: 508 x 254 tenths of a millimetre; 100 px sides: 264 (truncated).
  EXPECT_NE(text.find("Page    1 size:  144 x 72 pts"), std::string::npos) << text;
  EXPECT_NE(text.find("Page    2 size:  72 x 144 pts"), std::string::npos) << text;
  // 264 tenths of a millimetre are 26.4 / 25.4 * 72 = 74.835 points; without the cut to whole
  // tenths, 100 pixels would give 75.
  EXPECT_NE(text.find("Page    3 size:  74.835 x 74.835 pts"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=Book"), std::string::npos) << text;
}

// Runs the whole chain with the driver that the PDF_PRINTER_DRIVER macro names, so no thread plays
// its part here.
TEST_F(PrintTaskTest, TwoImagesBecomeATwoPagePdfThroughTheDriver) {
  DefineQueue(PDF_PRINTER_DRIVER);
  const std::string wide = WriteImage("wide.jpg", 960, 480, imagekit::ImageType::Jpeg);
  const std::string tall = WriteImage("tall.png", 300, 600, imagekit::ImageType::Png);
  RecordingReceiver receiver;
  std::atomic<bool> stop{false};
  PrintPdfTask task({platform::Utf8ToUtf16(wide), platform::Utf8ToUtf16(tall)}, Path("Book.pdf"), &receiver,
                    std::u16string(), &stop);
  task.set_timeout_ms(20000);
  task.Run();
  EXPECT_TRUE(task.IsDone());
  EXPECT_EQ(receiver.notices, std::vector<int>{0});
  EXPECT_EQ(receiver.progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));

  const std::string pdf = folder_.path() + "/Book.pdf";
  const std::string info = folder_.path() + "/info.txt";
  ASSERT_EQ(platform::RunProcess({"/bin/sh", "-c", "pdfinfo '" + pdf + "' > '" + info + "'"}), 0);
  const std::string text = app::testing::ReadBytes(info);
  EXPECT_NE(text.find("Pages:           2"), std::string::npos) << text;
  // 960 x 480 px at 96 dpi is 254 x 127 mm: 720 x 360 points.
  EXPECT_NE(text.find("Page size:       720 x 360 pts"), std::string::npos) << text;
  // qpdf answers 0 only if it finds neither errors nor warnings.
  EXPECT_EQ(platform::RunProcess({"/usr/bin/qpdf", "--check", pdf}), 0);
  // The spooler's job files are gone once the driver is through.
  std::vector<std::string> left;
  // The clean-up may still be going on when the task returns, so this looks again every 0.1
  // seconds, up to 50 times or about 5 seconds; the check after the loop gives the verdict.
  for (int i = 0;
       i < 50 && platform::RunProcess({"/bin/sh", "-c", "test -z \"$(ls '" + folder_.path() + "/spool/jobs')\""}) != 0;
       ++i)
    usleep(100000);
  EXPECT_EQ(platform::RunProcess({"/bin/sh", "-c", "test -z \"$(ls '" + folder_.path() + "/spool/jobs')\""}), 0);
}

}  // namespace
}  // namespace app
