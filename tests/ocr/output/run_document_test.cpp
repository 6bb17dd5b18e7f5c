// Whole runs through the plug-in's document entry point with stand-in page
// steps: the text and PDF outputs are the real creators' files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "driver_fixture.h"
#include "ocr/api/entry_points.h"
#include "ocr/model/output_settings.h"
#include "ocr/model/page.h"
#include "ocr/output/export_dispatch.h"
#include "pdf_checks.h"
#include "support/book_checks.h"

namespace ocr_test {
namespace {

// The stand-in recognition reads the characters; this stands in for the end
// of the real recognition (the page's status) and for the block analysis
// that turns the characters into styled, placed text before export.
class ExportingStages : public FakeStages {
 public:
  int32_t ExportDocumentTo(const std::u16string& path, ocr::ExportHolder& holder, ocr::OFormatSettingsBase* settings,
                           int32_t formatId) override {
    if (!holder.document) return -1;
    Analyse(*holder.document);
    ++exports;
    lastFormatId = formatId;
    return ocr::ExportDocumentTo(path, holder, settings, formatId);
  }
  int32_t ExportThroughWriters(const std::u16string& path, const ocr::OEXCELCreatorSettings& settings,
                               ocr::ODocument& document) override {
    Analyse(document);
    ++exports;
    writerKind = settings.writerKind;
    return ocr::ExportThroughWriters(path, settings, document);
  }

 private:
  static void Analyse(ocr::ODocument& document) {
    for (ocr::OPage* page : document.pages) {
      page->status = ocr::kPageRecognized;
      for (ocr::PageRegion* region : page->regions) {
        if (region->kind != ocr::kRegionText) continue;
        region->styles = {ocr::TextStyle()};
        ocr::TextParagraph paragraph;
        paragraph.linePitch = 14;
        region->paragraphs = {paragraph};
        double baseLine = 100;
        for (ocr::TextLine& line : region->lines) {
          line.baseLine = baseLine;
          baseLine += 60;
          double x = 10;
          for (ocr::CharRecord& c : line.characters) {
            c.box = ocr::ORectD{line.baseLine - 40, x, x + 24, line.baseLine};
            x += 25;  // an 11-point letter at 300 dpi
          }
        }
      }
    }
  }
};

class RunDocument : public DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    stages_.plan = [](int, int) {
      FakePagePlan plan;
      plan.recognised = 12;
      plan.validated = 12;
      return plan;
    };
    MakePages(2, 1500, 200);
  }
  ExportingStages stages_;
};

TEST_F(RunDocument, TextFormatWritesTheRecognisedText) {
  params_.format = kOcrFormatText;
  ASSERT_EQ(ocr::RunDocumentWith(&params_, &stages_), 0);
  EXPECT_EQ(stages_.lastFormatId.load(), 1);
  EXPECT_EQ(ReadFile(platform::Utf16ToUtf8(output_)), "aaaaa aaaaa aa\r\n\r\n\n\naaaaa aaaaa aa\r\n\r\n");
}

TEST_F(RunDocument, PdfFormatWritesACheckedPdf) {
  params_.format = kOcrFormatPdf;
  ASSERT_EQ(ocr::RunDocumentWith(&params_, &stages_), 0);
  EXPECT_EQ(stages_.lastFormatId.load(), 4);
  const std::string path = platform::Utf16ToUtf8(output_);
  const ProgramResult check = QpdfCheck(path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  EXPECT_EQ(PdfToText(path), "aaaaa aaaaa aa\n\faaaaa aaaaa aa\n\f");
}

TEST_F(RunDocument, ABookThatCannotBeWrittenIsAFailedRun) {
  // The output's folder does not exist: the writer cannot write the book.
  params_.format = kOcrFormatEpub;
  output_ = platform::Utf8ToUtf16(dir_.path() + "/missing/out.epub");
  params_.outputPath = output_.c_str();
  EXPECT_LT(ocr::RunDocumentWith(&params_, &stages_), 0);
  EXPECT_NE(access(platform::Utf16ToUtf8(output_).c_str(), F_OK), 0);
}

TEST_F(RunDocument, EpubFormatWritesACheckedBook) {
  params_.format = kOcrFormatEpub;
  output_ = platform::Utf8ToUtf16(dir_.path() + "/out.epub");
  params_.outputPath = output_.c_str();
  ASSERT_EQ(ocr::RunDocumentWith(&params_, &stages_), 0);
  EXPECT_EQ(stages_.writerKind.load(), ocr::kWriterEpub);
  const std::string path = platform::Utf16ToUtf8(output_);
  int status = -1;
  const std::string report = book_checks::Epubcheck(path, &status);
  EXPECT_EQ(status, 0) << report;
  const std::string xhtml = book_checks::Capture("unzip -p " + book_checks::Quote(path) + " '*.xhtml'");
  EXPECT_NE(xhtml.find("aaaaa aaaaa aa"), std::string::npos) << xhtml;
}

// A Word document, not RTF under a .doc name: programs that read .doc files
// refuse RTF.
TEST_F(RunDocument, WordFormatWritesADocumentAntiwordReads) {
  params_.format = kOcrFormatWord;
  output_ = platform::Utf8ToUtf16(dir_.path() + "/out.doc");
  params_.outputPath = output_.c_str();
  ASSERT_EQ(ocr::RunDocumentWith(&params_, &stages_), 0);
  EXPECT_EQ(stages_.writerKind.load(), ocr::kWriterWord);
  const std::string path = platform::Utf16ToUtf8(output_);
  EXPECT_NE(ReadFile(path).rfind("{\\rtf", 0), 0u) << "RTF under the .doc name";
  int status = -1;
  const std::string text = book_checks::Capture("antiword " + book_checks::Quote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("aaaaa aaaaa aa"), std::string::npos) << text;
}

TEST_F(RunDocument, StopDuringARunLeavesNoBook) {
  params_.format = kOcrFormatEpub;
  stopAtProgress_ = 400;  // the second page's first progress
  EXPECT_LT(ocr::RunDocumentWith(&params_, &stages_), 0);
  EXPECT_EQ(stages_.exports.load(), 0);
  EXPECT_NE(access(platform::Utf16ToUtf8(output_).c_str(), F_OK), 0);
}

// File names are bytes: with the pages, the temporary folder and the output
// all in a folder whose name is not UTF-8, every format is written under the
// very name given and nothing is left under a name with U+FFFD in it.
TEST_F(RunDocument, NamesThatAreNotUtf8AreKeptByteForByte) {
  const std::string folder = dir_.path() + "/\xff\xfe-\xc3";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  test_support::ScopedEnv tmp("TMPDIR", folder.c_str());
  for (std::string& file : files_) {
    ASSERT_EQ(remove(file.c_str()), 0);
    file = folder + file.substr(file.rfind('/'));
  }
  const struct {
    int32_t format;
    const char* extension;
  } cases[] = {{kOcrFormatText, ".txt"},  {kOcrFormatPdf, ".pdf"},   {kOcrFormatRtf, ".rtf"},
               {kOcrFormatExcel, ".xls"}, {kOcrFormatEpub, ".epub"}, {kOcrFormatMobi, ".mobi"},
               {kOcrFormatWord, ".doc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    for (const std::string& file : files_) ASSERT_TRUE(WritePagePng(file, 1500, 200));  // a run removes its pages
    const std::string name = folder + "/out-\x80\xe9" + c.extension;
    output_ = platform::PathToUtf16(name);
    params_.outputPath = output_.c_str();
    params_.format = c.format;
    ASSERT_EQ(ocr::RunDocumentWith(&params_, &stages_), 0);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 0);
  }
  std::vector<std::string> left;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) left.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_EQ(left.size(), 2 + std::size(cases)) << "pages, run folders or stray files left";
  for (const std::string& entry : left) EXPECT_EQ(entry.find("\xef\xbf\xbd"), std::string::npos) << entry;
}

}  // namespace
}  // namespace ocr_test
