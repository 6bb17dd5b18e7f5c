// Word and Excel documents printed end to end with the real peers: the
// office servers backed by LibreOffice, the local spooler and the PDF
// printer driver program. LibreOffice is slow, so each fixture is made in
// one conversion, and only by the tests that print it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ppt_manager.h"
#include "app/print_pdf_task.h"
#include "imagekit/image.h"
#include "office/office_suite.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using app::testing::ScopedEnv;

// Two links of different kinds: one to a web address, one to the Summary bookmark further down.
// The Word test expects a record file with a count of 2 from this text, so adding or removing a
// link changes the sizes checked there.
const char kFodt[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:p>Quarterly harbour report for Orvant readers.</text:p>
  <text:p>See <text:a xlink:type="simple" xlink:href="https://example.org/tides">the tide tables</text:a> and
   <text:a xlink:type="simple" xlink:href="#Summary">the summary</text:a>.</text:p>
  <text:p><text:bookmark text:name="Summary"/>Summary: calm seas.</text:p>
 </office:text></office:body>
</office:document>
)";

// The numbers carry no thousands separator in their displayed text, so a plain search for 4217 can
// find the cell in the PDF's text.
const char kFods[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Catch">
  <table:table-row><table:table-cell office:value-type="string"><text:p>Herring</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="4217"><text:p>4217</text:p></table:table-cell></table:table-row>
  <table:table-row><table:table-cell office:value-type="string"><text:p>Mackerel</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="389"><text:p>389</text:p></table:table-cell></table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
)";

const char kFodp[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation><draw:page draw:name="one">
  <draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box>
   <text:p>Lighthouse keepers meet on Friday.</text:p></draw:text-box></draw:frame>
 </draw:page></office:presentation></office:body>
</office:document>
)";

// The temporary folder the program started with; the tests give the task
// one of its own.
const std::string kOuterTemp = std::filesystem::temp_directory_path().string();

// gtest builds a new object for each test, so the spool, output and temporary folders start empty,
// while the converted documents sit in a static folder shared by the suite.
class OfficePrintTest : public ::testing::Test {
 protected:
  // A document LibreOffice makes from the flat text, once per test program
  // and kind: each test converts only what it prints.
  static std::string Fixture(const std::string& name, const char* flat, const std::string& format) {
    // By the time a test calls this, TMPDIR already names that test's own tmp_. The shared folder
    // is placed under kOuterTemp so that it outlives the test and doesn't show up in TempFiles.
    if (!fixtures_) fixtures_ = new platform::TempFolder("orvant-office-fixtures-", kOuterTemp);
    const std::string made = fixtures_->path() + "/" + name + "." + format;
    // The second test that asks for report.doc gets the file the first one made, without another
    // conversion.
    if (platform::PathExists(made)) return made;
    // The target format picks the source's extension: report.doc comes from report.fodt,
    // keepers.ppt from keepers.fodp, and any other format, such as xls, from a .fods file.
    const std::string source =
        fixtures_->path() + "/" + name + (format == "doc" ? ".fodt" : format == "ppt" ? ".fodp" : ".fods");
    // The stream is a temporary, so it is closed, and the text written out, before the conversion
    // reads the file.
    std::ofstream(source) << flat;
    office::OfficeSuite suite;
    std::string error;
    // ASSERT macros need a void function, so a failed conversion is only recorded here and the
    // expected path is returned anyway.
    EXPECT_EQ(suite.Convert(source, format, fixtures_->path(), &error), made) << error;
    return made;
  }
  static void TearDownTestSuite() {
    // Deleting null does nothing, so this also works when no test asked for a fixture. The reset
    // to null lets Fixture make a new folder if the suite runs again in the same process.
    delete fixtures_;
    fixtures_ = nullptr;
  }

  void SetUp() override {
    // A failed ASSERT in SetUp keeps gtest from running the test body.
    ASSERT_TRUE(office::OfficeSuite::Available()) << "soffice is needed (see tools/packages-test.txt)";
    ASSERT_TRUE(platform::CreateDirectories(folder_.path() + "/spool/queues"));
    // The queue exists only as this file in the test's own spool folder, the one ORVANT_SPOOL_DIR
    // names.
    std::ofstream(folder_.path() + "/spool/queues/Tarnwick PDF Printer (demo).ini")
        << "[Queue]\nDriver=" << PDF_PRINTER_DRIVER << "\n";
  }

  // Prints one document through the task; the PDF's text.
  std::string Print(const std::string& document) {
    // The task is given this flag's address, so the flag is declared first and outlives it.
    std::atomic<bool> stop{false};
    const std::string pdf = folder_.path() + "/out.pdf";
    PrintPdfTask task({}, platform::Utf8ToUtf16(pdf), nullptr, platform::Utf8ToUtf16(document), &stop);
    task.set_timeout_ms(120000);
    task.Run();
    EXPECT_TRUE(task.IsDone());
    // Without a finished PDF the tools below have nothing to read; the empty string makes the
    // caller's text searches fail as well.
    if (!task.IsDone()) return std::string();
    EXPECT_EQ(platform::RunProcess({"/usr/bin/qpdf", "--check", pdf}), 0);
    const std::string text = folder_.path() + "/out.txt";
    EXPECT_EQ(platform::RunProcess({"/usr/bin/pdftotext", pdf, text}), 0);
    return app::testing::ReadBytes(text);
  }

  // What the task left in the temporary folder, by name.
  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  static platform::TempFolder* fixtures_;
  // Members are initialized in declaration order, and tmpdir_ and spool_ read the paths of these
  // two folders, so the folders must stay above them. Destruction runs the other way round: the
  // environment objects go before the folders they name.
  platform::TempFolder folder_;
  platform::TempFolder tmp_;
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().c_str()};
  ScopedEnv spool_{"ORVANT_SPOOL_DIR", (folder_.path() + "/spool").c_str()};
  // The process id gives two test programs running at once different values.
  ScopedEnv pipes_{"ORVANT_PIPE_NAMESPACE", ("office-test-" + std::to_string(getpid())).c_str()};
};

platform::TempFolder* OfficePrintTest::fixtures_ = nullptr;

TEST_F(OfficePrintTest, WordDocumentBecomesAPdfWithItsTextAndLinkRecords) {
  const std::string text = Print(Fixture("report", kFodt, "doc"));
  EXPECT_NE(text.find("Quarterly harbour report for Orvant readers."), std::string::npos) << text;
  EXPECT_NE(text.find("the tide tables"), std::string::npos) << text;
  EXPECT_NE(text.find("Summary: calm seas."), std::string::npos) << text;
  // Only the record file for the driver stays; the marked copy is gone.
  const std::vector<std::string> left = TempFiles();
  // Fatal on purpose: left[0] below would be out of range for an empty list.
  ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
  // With position 0, rfind can match only at the start, so this is a prefix test.
  EXPECT_EQ(left[0].rfind("Microsoft Word - __", 0), 0u) << left[0];
  EXPECT_EQ(left[0].substr(left[0].size() - 4), ".tmp");
  const std::string records = app::testing::ReadBytes(tmp_.path() + "/" + left[0]);
  // A 4-byte count, then two records of 6108 bytes each: 12220 bytes in all.
  ASSERT_EQ(records.size(), 4u + 6108u * 2);
  // The count is 2 with its low byte first. The explicit length 4 keeps the zero bytes, which
  // would otherwise end the string.
  EXPECT_EQ(records.substr(0, 4), std::string("\2\0\0\0", 4));
  // The address sits 2000 bytes into the first record. It has 25 characters; comparing 26 includes
  // the closing zero, so a longer address with the same beginning would fail.
  EXPECT_EQ(records.compare(4 + 2000, 26, std::string("https://example.org/tides", 26)), 0);
}

TEST_F(OfficePrintTest, StopWhileMarkingPrintsNothing) {
  // Already set before Run starts, so the task meets the stop request at its first look at the
  // flag.
  std::atomic<bool> stop{true};
  const std::string pdf = folder_.path() + "/out.pdf";
  PrintPdfTask task({}, platform::Utf8ToUtf16(pdf), nullptr, platform::Utf8ToUtf16(Fixture("report", kFodt, "doc")),
                    &stop);
  task.set_timeout_ms(120000);
  task.Run();
  EXPECT_FALSE(task.IsDone());
  EXPECT_FALSE(platform::PathExists(pdf));
  // No record file and no marked copy may stay behind either. The converted fixture doesn't count,
  // since it lives outside tmp_.
  EXPECT_TRUE(TempFiles().empty()) << ::testing::PrintToString(TempFiles());
}

TEST_F(OfficePrintTest, PresentationIsPrintedThroughTheShell) {
  const std::string text = Print(Fixture("keepers", kFodp, "ppt"));
  EXPECT_NE(text.find("Lighthouse keepers meet on Friday."), std::string::npos) << text;
}

TEST_F(OfficePrintTest, ExcelWorkbookBecomesAPdfWithItsCells) {
  const std::string text = Print(Fixture("catch", kFods, "xls"));
  // Each cell is looked up by itself, because the spacing and order between cells in the extracted
  // text depend on the page layout.
  for (const char* cell : {"Herring", "4217", "Mackerel", "389"})
    EXPECT_NE(text.find(cell), std::string::npos) << cell << " in " << text;
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(OfficePrintTest, FolderOfImagesBecomesAPresentationOfThreeSlides) {
  const std::string images = folder_.path() + "/pages";
  ASSERT_TRUE(platform::CreateDirectories(images));
  // One upright, one wide and one square picture. Divided by 4 below, they become 150x270, 360x270
  // and 200x200, which keeps the proportions and makes the files small.
  const int sizes[3][2] = {{600, 1080}, {1440, 1080}, {800, 800}};
  for (int i = 0; i < 3; ++i) {
    imagekit::Image image;
    ASSERT_TRUE(image.Create(sizes[i][0] / 4, sizes[i][1] / 4, 24));
    image.Clear(60 * i);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(image.Encode(imagekit::ImageType::Jpeg, bytes));
    // The names run from image_0001.jpg to image_0003.jpg. The temporary stream closes at the end
    // of the statement, so the files are complete before the manager reads the folder.
    std::ofstream(images + "/image_000" + std::to_string(i + 1) + ".jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  const std::string output = folder_.path() + "/slides.pptx";
  CPptManager manager;
  ASSERT_TRUE(manager.ImagesToPptFromFolder(PathBuffer(platform::Utf8ToUtf16(images)),
                                            PathBuffer(platform::Utf8ToUtf16(output)), 1, 0xFFFFFF, 1, 0));
  // LibreOffice opens what was written: its PDF of it has one page per slide.
  office::OfficeSuite suite;
  std::string error;
  const std::string pdf = suite.Convert(output, "pdf", folder_.path(), &error);
  ASSERT_FALSE(pdf.empty()) << error;
  const std::string info = folder_.path() + "/info.txt";
  // The shell is needed for the redirection into info.txt; the single quotes keep spaces in the
  // paths from splitting them.
  ASSERT_EQ(platform::RunProcess({"/bin/sh", "-c", "pdfinfo '" + pdf + "' > '" + info + "'"}), 0);
  const std::string text = app::testing::ReadBytes(info);
  // pdfinfo pads its labels to a fixed column, so the run of spaces is part of the match.
  EXPECT_NE(text.find("Pages:           3"), std::string::npos) << text;
}

}  // namespace
}  // namespace app
