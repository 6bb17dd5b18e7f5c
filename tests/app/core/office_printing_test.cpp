// Word and Excel printing against the recording automation server: the
// calls each step makes, the start-up ladder, the printer switch and what
// happens when a call fails.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/excel_workbook_printer.h"
#include "app/office_automation.h"
#include "app/word_document_printer.h"
#include "dispatch/recording_server.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using dispatch::InvokeKind;
using dispatch::RecordingServer;
using dispatch::Variant;

constexpr char16_t kPdfPrinter[] = u"Tarnwick PDF Printer (demo)";

// Comparing calls as text lets a failed test print readable lists.
std::vector<std::string> Describe(const std::vector<dispatch::RecordedCall>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(call.Describe());
  return out;
}

// Each copy brings its own leading comma, so the result is appended straight after an earlier
// argument: Repeat("x", 2) gives ", x, x", and n = 0 gives nothing.
std::string Repeat(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += ", " + item;
  return out;
}

// The ProgIDs the ladder tries, in order, for one office program.
std::vector<std::u16string> Ladder(const std::u16string& progId, const std::u16string& clsid) {
  std::vector<std::u16string> names{progId};
  // The numbered names go from 20 down to 1, so the list has 22 entries: the plain name, twenty
  // numbered ones and the class id last.
  for (int n = 20; n >= 1; --n) names.push_back(progId + u"." + platform::Utf8ToUtf16(std::to_string(n)));
  names.push_back(clsid);
  return names;
}

using testing::LogLines;

// A Word whose printer property keeps what is put into it, starting as `printer`.
void ScriptWord(RecordingServer& server, std::u16string printer, bool printerSticks = true) {
  server.Serve(kWordProgId, "application");
  server.ReturnObject("application", 0x06, InvokeKind::kPropertyGet, "documents");
  server.ReturnObject("documents", 0x0C, InvokeKind::kMethod, "document");
  // Both handlers below outlive this function and must see the same name, so they share ownership
  // of one string.
  auto current = std::make_shared<std::u16string>(std::move(printer));
  server.On("application", 0x42, InvokeKind::kPropertyGet, [current](auto&) { return Variant::Bstr(*current); });
  server.On("application", 0x42, InvokeKind::kPropertyPut, [current, printerSticks](auto& args) {
    // With printerSticks false the put still succeeds, but the next get answers the old name. This
    // plays a Word that ignores the switch without reporting an error.
    if (printerSticks) *current = args[0].text;
    return Variant();
  });
}

class OfficeTest : public ::testing::Test {
 protected:
  // The server has to be in place before a test creates a printer, since the WordDocumentPrinter
  // constructor already starts Word.
  void SetUp() override { server_.Install(); }
  RecordingServer server_;
};

TEST_F(OfficeTest, WordPrintsTheDocumentWithTheCallsWordExpects) {
  // Starting on another printer forces the switch to the PDF printer and the switch back, so both
  // appear in the expected calls.
  ScriptWord(server_, u"Office Laser");
  {
    // The inner block destroys the printer before the calls are read, so anything its destructor
    // sent would be in the list, and the objects can be checked for release.
    WordDocumentPrinter printer(u"/docs/a b.doc");
    printer.Print();
    printer.Close();
  }
  // Word's arguments go by reference: f and t are the 16-bit values 0 and 1, and m is the standard
  // error value that marks an optional argument as left out.
  const std::string f = "byref VT_I2 0", t = "byref VT_I2 1", m = "byref VT_ERROR 0x80020004";
  // The second get of 0x42 reads the printer back after the put, before anything is printed. The
  // old printer returns right after printing, ahead of closing the document and quitting. The
  // whole list is compared, so an extra, missing or moved call fails the test.
  const std::vector<std::string> expected{
      "application 0x17 put(VT_BOOL false)",
      "application 0x5E put(VT_I4 0)",
      "application 0x6 get()",
      "documents 0xC method(byref VT_BSTR \"/docs/a b.doc\", " + f + ", " + t + ", " + f + ", " + m + ", " + m + ", " +
          f + Repeat(m, 3) + ")",
      "document 0x13C put(VT_BOOL false)",
      "application 0x42 get()",
      "application 0x42 put(VT_BSTR \"Tarnwick PDF Printer (demo)\")",
      "application 0x42 get()",
      "document 0x6D method(" + f + Repeat(m, 13) + ")",
      "application 0x42 put(VT_BSTR \"Office Laser\")",
      "document 0x451 method(" + f + ", " + m + ", " + m + ")",
      "application 0x451 method(" + f + ", " + t + ", " + f + ")",
  };
  EXPECT_EQ(Describe(server_.calls()), expected);
  // The plain ProgID is served, so the ladder stops after one attempt.
  EXPECT_EQ(server_.creationAttempts(), std::vector<std::u16string>{kWordProgId});
  for (const char* object : {"application", "documents", "document"}) EXPECT_FALSE(server_.IsAlive(object)) << object;
}

TEST_F(OfficeTest, PrinterSwitchCases) {
  struct Case {
    const char16_t* printer;
    bool sticks;
    std::vector<std::u16string> puts;  // values put into Word's printer, in order
    bool printed;
  };
  // A port suffix after the PDF printer's name still counts as that printer, so nothing is put.
  // The lower-case name doesn't match and is switched, then restored as it was spelled. In the
  // last row the switch doesn't take: one put, an exception, no print call and nothing put back.
  const Case cases[] = {
      {u"Tarnwick PDF Printer (demo) on Ne01:", true, {}, true},
      {u"Office Laser on LPT1:", true, {kPdfPrinter, u"Office Laser on LPT1:"}, true},
      {u"tarnwick pdf printer (demo)", true, {kPdfPrinter, u"tarnwick pdf printer (demo)"}, true},
      {u"Office Laser", false, {kPdfPrinter}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.printer));
    // A new server for each row keeps the calls of earlier rows out of the counts.
    RecordingServer server;
    server.Install();
    ScriptWord(server, c.printer, c.sticks);
    WordDocumentPrinter printer(u"/d.doc");
    if (c.printed) {
      printer.Print();
    } else {
      EXPECT_THROW(printer.Print(), std::runtime_error);
    }
    // Close is called after a failed Print too, and must not throw.
    printer.Close();
    std::vector<std::u16string> puts;
    for (const auto& call : server.CallsTo("application", 0x42, InvokeKind::kPropertyPut))
      puts.push_back(call.args[0].text);
    EXPECT_EQ(puts, c.puts);
    EXPECT_EQ(server.CallsTo("document", 0x6D, InvokeKind::kMethod).size(), c.printed ? 1u : 0u);
  }
}

TEST_F(OfficeTest, StartingLaddersAndFailures) {
  // Only the numbered ProgID of a side-by-side install is registered.
  {
    // This server lives only in the block, because the second half of the test expects server_ to
    // receive the creation attempts again.
    RecordingServer side;
    side.Install();
    side.Serve(u"Word.Application.14", "application");
    side.ReturnObject("application", 0x06, InvokeKind::kPropertyGet, "documents");
    side.Fail("documents", 0x0C, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"The file is corrupt.");
    try {
      WordDocumentPrinter printer(u"/broken.doc");
      FAIL() << "a document that Word cannot open gave a printer";
    } catch (const dispatch::DispatchException& failure) {
      EXPECT_EQ(failure.description(), u"The file is corrupt.");
    }
    const auto ladder = Ladder(kWordProgId, kWordClassId);
    // Eight attempts: the plain name, then 20, 19, 18, 17, 16, 15 and 14, where the ladder stops.
    EXPECT_EQ(side.creationAttempts(), std::vector<std::u16string>(ladder.begin(), ladder.begin() + 8));
    // The constructor threw, so C++ never runs this object's destructor; the quit has to come from
    // the failed construction itself.
    EXPECT_EQ(side.CallsTo("application", 0x451, InvokeKind::kMethod).size(), 1u) << "Word must be quit";
    EXPECT_FALSE(side.IsAlive("application"));
  }

  // Nothing registered at all: every rung is tried, then the last failure comes out.
  for (auto [progId, clsid] : {std::pair{kWordProgId, kWordClassId}, std::pair{kExcelProgId, kExcelClassId}}) {
    // Without this the second pass would also see the attempts of the first.
    server_.ClearRecords();
    try {
      if (progId == kWordProgId) {
        WordDocumentPrinter printer(u"/d.doc");
      } else {
        PrintExcelWorkbook(u"/w.xls");
      }
      FAIL() << "an office program that is not there started";
    } catch (const dispatch::OleException& failure) {
      EXPECT_EQ(failure.code(), dispatch::kClassNotRegistered);
    }
    // All 22 names are expected, in order. No object was ever created, so no call can have been
    // recorded.
    EXPECT_EQ(server_.creationAttempts(), Ladder(progId, clsid));
    EXPECT_TRUE(server_.calls().empty());
  }
}

TEST_F(OfficeTest, WordPrintFailureRestoresThePrinterAndQuitsWord) {
  ScriptWord(server_, u"Office Laser");
  server_.Fail("document", 0x6D, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"Printing was stopped.");
  // Quitting fails as well, while the print failure is still on its way up. A second exception
  // leaving a destructor during unwinding would end the program, so the cleanup has to swallow
  // this one.
  server_.Fail("application", 0x451, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"Word has ended.");
  // The printer is built inside the statement, so the exception destroys it and the cleanup is
  // finished before the checks below.
  EXPECT_THROW(
      {
        WordDocumentPrinter printer(u"/d.doc");
        printer.Print();
      },
      dispatch::DispatchException);
  const auto puts = server_.CallsTo("application", 0x42, InvokeKind::kPropertyPut);
  // The first put selects the PDF printer and the second restores the old one; the fatal check
  // guards the index puts[1].
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[1].args[0].text, u"Office Laser");
  EXPECT_EQ(server_.CallsTo("document", 0x451, InvokeKind::kMethod).size(), 1u);
  EXPECT_EQ(server_.CallsTo("application", 0x451, InvokeKind::kMethod).size(), 1u);
  EXPECT_FALSE(server_.IsAlive("application"));
}

TEST_F(OfficeTest, SaveAsPdfChecksTheFileWordWrote) {
  platform::TempFolder folder;
  const std::string pdf = folder.path() + "/out.pdf";
  struct Case {
    const char* written;  // null: Word rejects the call
    bool result;
    const char16_t* logLine;
  };
  // The second row is one byte short of the four-byte signature, and the third is long enough but
  // begins differently. The last row never writes a file, so its log line carries Word's own error
  // text.
  const Case cases[] = {
      {"%PDF-1.7\n", true, nullptr},
      {"%PD", false, u"[save as pdf] the file doesn't begin with \"%PDF\""},
      {"PK\3\4....", false, u"[save as pdf] the file doesn't begin with \"%PDF\""},
      {nullptr, false,
       u"[print word document] ... falling back to print because save as pdf failed with error:\nWrong file format."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written ? c.written : "rejected");
    RecordingServer server;
    server.Install();
    ScriptWord(server, kPdfPrinter);
    // Stands in for Word: it writes the row's bytes to the path in the first argument, or throws
    // when the row has none.
    server.On("document", 0x66, InvokeKind::kMethod, [&](const std::vector<Variant>& args) -> Variant {
      EXPECT_EQ(args.size(), 11u);
      EXPECT_EQ(args[1], Variant::I4(17).ByRef());
      if (!c.written) throw dispatch::DispatchException(dispatch::kExceptionOccurred, u"Wrong file format.");
      std::ofstream(platform::Utf16ToUtf8(args[0].text), std::ios::binary) << c.written;
      return Variant();
    });
    // Removes the previous row's file, so the rejected row can't find one left from the row
    // before.
    platform::RemoveTree(pdf);
    LogLines log;
    WordDocumentPrinter printer(u"/d.doc");
    EXPECT_EQ(printer.SaveAsPdf(platform::Utf8ToUtf16(pdf)), c.result);
    printer.Close();
    ASSERT_GE(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], u"[print word document] trying to save as pdf...");
    // The line count is exact: a good save logs only the attempt, a failed one adds a single
    // reason.
    if (c.logLine) {
      ASSERT_EQ(log.lines.size(), 2u);
      EXPECT_EQ(log.lines[1], c.logLine);
    } else {
      EXPECT_EQ(log.lines.size(), 1u);
    }
  }
}

// Excel's script; `failAt` names the call that fails ("" for none).
void ScriptExcel(RecordingServer& server, const std::string& failAt) {
  server.Serve(kExcelProgId, "application");
  server.ReturnObject("application", 0x23C, InvokeKind::kPropertyGet, "workbooks");
  server.ReturnObject("workbooks", 0x2AA, InvokeKind::kMethod, "workbook");
  server.ReturnObject("application", 0x1E5, InvokeKind::kPropertyGet, "sheets");
  // This replaces the answer set above for the same member, so the failure wins over the returned
  // workbook.
  if (failAt == "open")
    server.Fail("workbooks", 0x2AA, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"cannot open");
  if (failAt == "print") server.Fail("sheets", 0x389, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"no paper");
  // The close call goes to the workbooks collection, not to the single workbook, so the failure is
  // set there.
  if (failAt == "close") server.Fail("workbooks", 0x115, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"busy");
  if (failAt == "quit") server.Fail("application", 0x12E, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"gone");
}

TEST_F(OfficeTest, ExcelPrintsWithTheCallsExcelExpects) {
  ScriptExcel(server_, "");
  PrintExcelWorkbook(u"/books/w.xlsx");
  // Excel's left-out arguments are passed by value, unlike the by-reference ones in the Word test.
  const std::string m = "VT_ERROR 0x80020004";
  // The printer is named in the print call itself, as its fifth argument, so no printer property
  // is read, switched or restored here.
  const std::vector<std::string> expected{
      "application 0x22E put(VT_BOOL false)",
      "application 0x157 put(VT_BOOL false)",
      "application 0x23C get()",
      "workbooks 0x2AA method(VT_BSTR \"/books/w.xlsx\", " + m + ", VT_I2 1" + Repeat(m, 10) + ")",
      "application 0x1E5 get()",
      "sheets 0x389 method(" + m + Repeat(m, 3) + ", VT_BSTR \"Tarnwick PDF Printer (demo)\"" + Repeat(m, 2) + ")",
      "workbooks 0x115 method()",
      "application 0x12E method()",
  };
  EXPECT_EQ(Describe(server_.calls()), expected);
  for (const char* object : {"application", "workbooks", "workbook", "sheets"}) EXPECT_FALSE(server_.IsAlive(object));
}

TEST_F(OfficeTest, ExcelFailuresStillCloseAndQuit) {
  struct Case {
    const char* failAt;
    const char16_t* error;
    // These tell whether the call was made, not whether it worked: the "print" row has printed
    // true although that call fails.
    bool printed, closed;
  };
  // When opening fails there is nothing to print or close, so only the quit remains. After a
  // failed print the workbook is still closed, and the caller gets the print error.
  const Case cases[] = {
      {"open", u"cannot open", false, false},
      {"print", u"no paper", true, true},
      {"close", u"busy", true, true},
      {"quit", u"gone", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    RecordingServer server;
    server.Install();
    ScriptExcel(server, c.failAt);
    try {
      PrintExcelWorkbook(u"/w.xls");
      FAIL() << "the failure did not reach the caller";
    } catch (const dispatch::DispatchException& failure) {
      EXPECT_EQ(failure.description(), c.error);
    }
    EXPECT_EQ(server.CallsTo("sheets", 0x389, InvokeKind::kMethod).size(), c.printed ? 1u : 0u);
    EXPECT_EQ(server.CallsTo("workbooks", 0x115, InvokeKind::kMethod).size(), c.closed ? 1u : 0u);
    // One quit in each row, even after a failed close, and no second try when the quit itself
    // fails.
    EXPECT_EQ(server.CallsTo("application", 0x12E, InvokeKind::kMethod).size(), 1u);
    EXPECT_FALSE(server.IsAlive("application"));
  }
}

}  // namespace
}  // namespace app
