// The conversion driver over small PDFs made here: page lists from ranges,
// the writer's calls in order, progress and stop, a writer that fails, and
// the staged output that only a finished book replaces.
#include <gtest/gtest.h>

#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/scoped_env.h"
#include "conversion/conversion_driver.h"
#include "layoutkit/recording_writer.h"
#include "page_walk_helper.h"
#include "pagemodel/text_run.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"
#include "writers/doc_writer.h"
#include "writers/excel_writer.h"

namespace {

using engine::PageRange;

struct RangeCase {
  std::vector<PageRange> ranges;
  std::vector<int> pages;
};

TEST(PageListTest, RangesSelectPagesInPageOrder) {
  const std::vector<RangeCase> cases = {
      {{{3, 1}}, {}},
      {{{0, 0}}, {0, 1, 2, 3, 4}},
      {{{2, 999}}, {1, 2, 3, 4}},
      {{{4, 5}, {1, 2}, {2, 2}}, {0, 1, 3, 4}},
      {{{6, 9}}, {}},
      {{{-3, 1}}, {0}},
  };
  for (const RangeCase& c : cases)
    EXPECT_EQ(engine::BuildPageList(5, static_cast<int>(c.ranges.size()), c.ranges.data()), c.pages);
  const PageRange all{1, 0};
  EXPECT_TRUE(engine::BuildPageList(0, 1, &all).empty());
}

TEST(DefaultMarginsTest, EBooksGetTheWideLeftMargin) {
  EXPECT_EQ(engine::DefaultMargins(pagemodel::kOutputEpub, 0).left, 2834);
  EXPECT_EQ(engine::DefaultMargins(pagemodel::kOutputMobi, 0).left, 2834);
  EXPECT_EQ(engine::DefaultMargins(pagemodel::kOutputWord, 0).left, 1417);
  EXPECT_EQ(engine::DefaultMargins(pagemodel::kOutputWord, 1).right, 1417);
  EXPECT_EQ(engine::DefaultMargins(pagemodel::kOutputEpub, 0).right, 720);
}

// Each page shows one line of text in Helvetica.
std::string TextPages(int count) {
  std::vector<std::string> contents;
  for (int i = 1; i <= count; ++i)
    contents.push_back("BT /F1 12 Tf 20 60 Td (Page number " + std::to_string(i) + " of the book) Tj ET");
  return pdfl_test::PagesPdf(contents, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

struct Stopper {
  int stopAt = -1;  // the done value whose report answers false
  std::vector<std::string> reports;
};

bool Report(void* user, int done, int total, int kind) {
  auto* s = static_cast<Stopper*>(user);
  s->reports.push_back(std::to_string(done) + "/" + std::to_string(total) + ":" + std::to_string(kind));
  return done != s->stopAt;
}

class ConversionDriverTest : public ::testing::Test {
 protected:
  void Open(int pages) {
    ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "book.pdf", TextPages(pages)));
    document_.SetProgressCallback(Report, &stopper_);
    document_.SetOutputType(pagemodel::kOutputEpub);
  }
  std::vector<std::string> Calls(const char* name) const {
    std::vector<std::string> out;
    for (const std::string& line : writer_.Lines())
      if (line.rfind(name, 0) == 0) out.push_back(line);
    return out;
  }
  std::string Output() const { return dir_.path() + "/out.epub"; }
  bool Convert(std::vector<PageRange> ranges) {
    engine::DocumentConverter converter(document_);
    converter.SetAnalysisThreads(threads_);
    converter.SetContext(&context_);
    return converter.ConvertDocument(&writer_, platform::Utf8ToUtf16(Output()), static_cast<int>(ranges.size()),
                                     ranges.data());
  }

  // The names in a folder, sorted.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  // The temporary folder of the writers, to see that nothing stays there.
  pdfl_test::TempDir tmp_;
  test_support::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().c_str()};
  engine::PDFDocument document_;
  layoutkit::RecordingWriter writer_;
  Stopper stopper_;
  engine::ConversionContext context_{nullptr, {}, {}, nullptr, {}, u"Test Converter 1.0", {}};
  int threads_ = 1;  // pages analysed at once
};

TEST_F(ConversionDriverTest, OnePageDocumentFromBeginToEnd) {
  Open(1);
  EXPECT_TRUE(Convert({{1, 0}}));
  EXPECT_EQ(stopper_.reports, (std::vector<std::string>{"0/1:0", "0/1:0", "1/1:0"}));
  const std::vector<std::string> lines = writer_.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("BeginDocument", 0), 0u);
  EXPECT_EQ(lines.back(), "EndDocument");
  EXPECT_EQ(Calls("EndPage"), (std::vector<std::string>{"EndPage 1"}));
  EXPECT_EQ(Calls("IsWithinLimits").size(), 1u);
  EXPECT_EQ(Calls("SetCreator"), (std::vector<std::string>{"SetCreator \"Test Converter 1.0\""}));
  ASSERT_EQ(Calls("BeginPage").size(), 1u);
  EXPECT_EQ(Calls("BeginPage")[0].rfind("BeginPage 4000 2000 ", 0), 0u);
  std::string text;
  for (const std::string& line : Calls("WriteText")) text += line.substr(11, line.size() - 12);
  EXPECT_NE(text.find("Page number 1 of the book"), std::string::npos) << text;
}

class FailingWriter : public layoutkit::RecordingWriter {
 public:
  bool EndDocument() override {
    RecordingWriter::EndDocument();
    return false;
  }
};

TEST_F(ConversionDriverTest, WriterFailureFailsAndKeepsTheOldOutput) {
  Open(2);
  dir_.Write("out.epub", "the old book");
  FailingWriter failing;
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  EXPECT_FALSE(converter.ConvertDocument(&failing, platform::Utf8ToUtf16(Output()), 1, &all));
  EXPECT_EQ(pdfl_test::ReadFile(Output()), "the old book");
  // The name the writer was given is gone too.
  std::string staged;
  for (const std::string& line : failing.Lines())
    if (line.rfind("BeginDocument", 0) == 0) staged = line.substr(15, line.rfind('"') - 15);
  ASSERT_FALSE(staged.empty());
  struct stat st;
  EXPECT_NE(stat(staged.c_str(), &st), 0) << staged;
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"book.pdf", "out.epub"}));
}

// A writer that refuses every paragraph: the pages hold text and the book
// would hold none of it.
class ParagraphRefusingWriter : public layoutkit::RecordingWriter {
 public:
  bool BeginParagraph(const MSWordParagraphFormat*) override { return false; }
};

TEST_F(ConversionDriverTest, BookWithoutThePagesTextIsAFailure) {
  Open(2);
  dir_.Write("out.epub", "the old book");
  std::vector<std::string> notices;
  context_.notice = [&](int page, const std::string& what) { notices.push_back(std::to_string(page) + ": " + what); };
  ParagraphRefusingWriter refusing;
  engine::DocumentConverter converter(document_);
  converter.SetContext(&context_);
  const PageRange all{1, 0};
  EXPECT_FALSE(converter.ConvertDocument(&refusing, platform::Utf8ToUtf16(Output()), 1, &all));
  EXPECT_EQ(converter.GetLastFailure(), engine::Failure::kTextLost);
  EXPECT_EQ(pdfl_test::ReadFile(Output()), "the old book");
  EXPECT_EQ(notices, (std::vector<std::string>{"1: the page's text could not be written into the output",
                                               "2: the page's text could not be written into the output"}));
}

// A document longer than the format holds is refused before its first page
// is read, not after its last, and the older output stays.
class ThreePageWriter : public layoutkit::RecordingWriter {
 public:
  int GetMostPages() const override { return 3; }
};

TEST_F(ConversionDriverTest, MorePagesThanTheFormatHoldsFailAtOnce) {
  Open(4);
  dir_.Write("out.epub", "the old book");
  ThreePageWriter writer;
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0}, three{2, 4};
  EXPECT_FALSE(converter.ConvertDocument(&writer, platform::Utf8ToUtf16(Output()), 1, &all));
  EXPECT_EQ(converter.GetLastFailure(), engine::Failure::kTooManyPages);
  EXPECT_TRUE(writer.Lines().empty());
  EXPECT_TRUE(stopper_.reports.empty());
  EXPECT_EQ(pdfl_test::ReadFile(Output()), "the old book");
  EXPECT_TRUE(converter.ConvertDocument(&writer, platform::Utf8ToUtf16(Output()), 1, &three));
  EXPECT_EQ(DocWriter().GetMostPages(), 0xFFFF);
}

// A workbook takes a worksheet a page and readers stop at 10,000 of them:
// more pages are refused before the first is read, with the limit named.
TEST_F(ConversionDriverTest, AWorkbookRefusesMorePagesThanItsWorksheetsAtOnce) {
  Open(ExcelWriter::kMostWorksheets + 1);
  const std::string book = dir_.path() + "/out.xls";
  dir_.Write("out.xls", "the old workbook");
  engine::DocumentConverter converter(document_);
  converter.SetContext(&context_);
  const PageRange all{1, 0};
  EXPECT_FALSE(converter.ConvertToXls(platform::Utf8ToUtf16(book), 1, &all));
  EXPECT_EQ(converter.GetLastFailure(), engine::Failure::kTooManySheets);
  EXPECT_STREQ(engine::FailureText(converter.GetLastFailure()),
               "a workbook holds at most 10000 worksheets, one for each page");
  EXPECT_TRUE(stopper_.reports.empty());
  EXPECT_EQ(pdfl_test::ReadFile(book), "the old workbook");
}

// A writer that leaves something out of each page it is given, and of the
// document as a whole when it is written.
class LeavingOutWriter : public layoutkit::RecordingWriter {
 public:
  void BeginPage(int width, int height, int left, int top, int right, int bottom) override {
    RecordingWriter::BeginPage(width, height, left, top, right, bottom);
    ++pages_;
  }
  bool EndDocument() override {
    ended_ = true;
    return RecordingWriter::EndDocument();
  }
  std::vector<Notice> TakeNotices() override {
    std::vector<Notice> notices;
    if (pages_ > told_) notices.push_back({++told_, "a cell"});
    if (ended_ && !toldEnd_) toldEnd_ = true, notices.push_back({0, "a sheet"});
    return notices;
  }

 private:
  int pages_ = 0, told_ = 0;
  bool ended_ = false, toldEnd_ = false;
};

// The writer counts the pages it was given; the user hears of the PDF's.
TEST_F(ConversionDriverTest, WriterNoticesNameThePdfPage) {
  Open(3);
  std::vector<std::string> notices;
  context_.notice = [&](int page, const std::string& what) { notices.push_back(std::to_string(page) + ": " + what); };
  LeavingOutWriter writer;
  engine::DocumentConverter converter(document_);
  converter.SetContext(&context_);
  const PageRange lastTwo{2, 3};
  ASSERT_TRUE(converter.ConvertDocument(&writer, platform::Utf8ToUtf16(Output()), 1, &lastTwo));
  EXPECT_EQ(notices, (std::vector<std::string>{"2: a cell", "3: a cell", "0: a sheet"}));
}

TEST_F(ConversionDriverTest, NothingSelectedOpensNoWriter) {
  Open(3);
  EXPECT_FALSE(Convert({{3, 1}}));
  EXPECT_TRUE(writer_.Lines().empty());
  struct stat st;
  EXPECT_NE(stat(Output().c_str(), &st), 0);
}

TEST_F(ConversionDriverTest, StopEndsTheWriterOnceAndFails) {
  struct Case {
    int pages, stopAt;
    int endPages;
  };
  for (const int threads : {1, 3}) {
    for (const Case c : {Case{10, 3, 3}, Case{2, 2, 2}, Case{4, 0, 0}}) {
      SCOPED_TRACE(threads);
      threads_ = threads;
      writer_.Clear();
      stopper_ = Stopper{c.stopAt, {}};
      document_.Close();
      Open(c.pages);
      EXPECT_FALSE(Convert({{1, 0}})) << c.stopAt;
      EXPECT_EQ(Calls("EndDocument").size(), c.stopAt == 0 && stopper_.reports.size() == 1 ? 0u : 1u) << c.stopAt;
      EXPECT_EQ(Calls("EndPage").size(), static_cast<std::size_t>(c.endPages)) << c.stopAt;
    }
  }
}

TEST_F(ConversionDriverTest, PagesAnalysedAtOnceMakeTheSameBook) {
  // Helper threads read their pages from copies of the document, an
  // encrypted one with the password the caller gave once; where no copy can
  // be opened (the file was moved after opening) the caller analyses the
  // pages itself. The writer always gets every page in book order, with the
  // same calls.
  ASSERT_FALSE(dir_.Write("book.pdf", TextPages(9)).empty());
  ASSERT_EQ(pdfl_test::Run("cd '" + dir_.path() + "' && qpdf --encrypt secret owner 256 -- book.pdf locked.pdf"), 0)
      << "qpdf is needed to encrypt the fixture";
  int asked = 0;
  auto give = [](std::u16string* out, const char16_t*, void* user) {
    ++*static_cast<int*>(user);
    *out = u"secret";
    return true;
  };
  struct Case {
    std::string name;
    bool moved;
  };
  for (const Case& c : {Case{"book.pdf", false}, Case{"locked.pdf", false}, Case{"book.pdf", true}}) {
    SCOPED_TRACE(c.name + (c.moved ? " moved" : ""));
    std::vector<std::vector<std::string>> books;
    for (const int threads : {1, 4}) {
      asked = 0;
      document_.SetPasswordCallback(give, &asked);
      const std::string path = dir_.path() + "/" + c.name;
      ASSERT_TRUE(document_.Open(platform::Utf8ToUtf16(path)));
      if (c.moved) {
        ASSERT_EQ(std::rename(path.c_str(), (path + ".moved").c_str()), 0);
      }
      document_.SetOutputType(pagemodel::kOutputEpub);
      writer_.Clear();
      threads_ = threads;
      ASSERT_TRUE(Convert({{2, 0}}));
      EXPECT_EQ(asked, c.name == "locked.pdf" ? 1 : 0);
      books.push_back(writer_.Lines());
      books.back().erase(books.back().begin());  // BeginDocument, with the staging name
      document_.Close();
      if (c.moved) {
        ASSERT_EQ(std::rename((path + ".moved").c_str(), path.c_str()), 0);
      }
    }
    EXPECT_EQ(books[0], books[1]);
    EXPECT_EQ(std::count_if(books[1].begin(), books[1].end(),
                            [](const std::string& l) { return l.rfind("BeginPage", 0) == 0; }),
              8);
  }
}

TEST_F(ConversionDriverTest, PageRangePicksThePages) {
  Open(5);
  Convert({{4, 4}, {2, 2}});
  std::string text;
  for (const std::string& line : Calls("WriteText")) text += line.substr(11, line.size() - 12);
  const std::size_t two = text.find("number 2"), four = text.find("number 4");
  EXPECT_NE(two, std::string::npos);
  EXPECT_NE(four, std::string::npos);
  EXPECT_LT(two, four);
  EXPECT_EQ(text.find("number 1"), std::string::npos);
  EXPECT_EQ(text.find("number 3"), std::string::npos);
  EXPECT_EQ(Calls("EndPage"), (std::vector<std::string>{"EndPage 0", "EndPage 1"}));
}

TEST_F(ConversionDriverTest, AnalysisOfAMissingPageKeepsTheDefaultSize) {
  Open(2);
  engine::PageAnalyzer analyzer(document_);
  int width = 0, height = 0;
  EXPECT_FALSE(analyzer.AnalyzePage(2, &width, &height, nullptr, nullptr));
  EXPECT_EQ(width, 11520);
  EXPECT_EQ(height, 15840);
  EXPECT_TRUE(analyzer.AnalyzePage(1, &width, &height, nullptr, nullptr));
  EXPECT_EQ(width, 4000);
  EXPECT_EQ(height, 2000);
}

TEST_F(ConversionDriverTest, StopDuringAPageLeavesNoBook) {
  // Stopped at the report after page 3 of 10, or after the last page when
  // the writer has finished its book: nothing at the output path, and an
  // older book there stays as it was.
  struct Case {
    int stopAt;
    bool older;
    bool mobi;
  };
  for (const Case c : {Case{3, false, false}, Case{3, true, false}, Case{10, false, false}, Case{3, true, true},
                       Case{10, true, true}}) {
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(c.stopAt);
      SCOPED_TRACE(c.mobi ? "mobi" : "epub");
      SCOPED_TRACE(threads);
      const std::string output = dir_.path() + (c.mobi ? "/out.mobi" : "/out.epub");
      std::remove(output.c_str());
      document_.Close();
      stopper_ = Stopper{c.stopAt, {}};
      Open(10);
      if (c.older) dir_.Write(c.mobi ? "out.mobi" : "out.epub", "an older book");
      engine::DocumentConverter converter(document_);
      converter.SetAnalysisThreads(threads);
      const PageRange all{1, 0};
      const std::u16string path = platform::Utf8ToUtf16(output);
      EXPECT_FALSE(c.mobi ? converter.ConvertToMobi(path, 1, &all) : converter.ConvertToEpub(path, 1, &all));
      struct stat st;
      if (c.older)
        EXPECT_EQ(pdfl_test::ReadFile(output), "an older book");
      else
        EXPECT_NE(stat(output.c_str(), &st), 0);
      // Nothing else is left in the folder or in the temporary folder.
      std::vector<std::string> expected{"book.pdf"};
      if (c.older) expected.push_back(c.mobi ? "out.mobi" : "out.epub");
      EXPECT_EQ(Names(dir_.path()), expected);
      EXPECT_EQ(Names(tmp_.path()), std::vector<std::string>{});
    }
  }
}

TEST_F(ConversionDriverTest, FinishedBookReplacesTheOlderOne) {
  Open(2);
  for (const char* name : {"out.epub", "out.mobi"}) {
    SCOPED_TRACE(name);
    const std::string output = dir_.Write(name, "an older book");
    engine::DocumentConverter converter(document_);
    const PageRange all{1, 0};
    const std::u16string path = platform::Utf8ToUtf16(output);
    EXPECT_TRUE(std::string(name) == "out.epub" ? converter.ConvertToEpub(path, 1, &all)
                                                : converter.ConvertToMobi(path, 1, &all));
    const std::string book = pdfl_test::ReadFile(output);
    EXPECT_NE(book, "an older book");
    EXPECT_GT(book.size(), 100u);
    // A Mobi book carries the name of its file, not of the file it was
    // built in.
    if (std::string(name) == "out.mobi") {
      EXPECT_EQ(std::string(book.c_str()), "out");
    }
    EXPECT_EQ(Names(tmp_.path()), std::vector<std::string>{});
  }
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"book.pdf", "out.epub", "out.mobi"}));
}

// The input rewritten in place while it is read (a sync client, a download
// still going on) fails every format with that reason and keeps the old
// output; a book of pages from two versions of a file is not the user's.
TEST_F(ConversionDriverTest, InputChangedWhileReadFailsAndKeepsTheOldOutput) {
  const std::pair<sink::OutputFormat, const char*> cases[] = {
      {sink::kOutputEpub, "out.epub"}, {sink::kOutputMobi, "out.mobi"}, {sink::kOutputRtf, "out.rtf"},
      {sink::kOutputText, "out.txt"},  {sink::kOutputHtml, "out.html"}, {sink::kOutputWord, "out.doc"},
      {sink::kOutputSpreadsheet, "out.xls"}};
  const PageRange all{1, 0};
  for (const auto& [format, name] : cases) {
    SCOPED_TRACE(name);
    Open(3);
    const std::string input = dir_.path() + "/book.pdf";
    const std::string output = dir_.Write(name, "the old output");
    bool cut = false;
    engine::ConversionSeams seams;
    seams.pagePlaced = [&](const pagemodel::PDFObjectDomain&) {
      if (cut) return;
      cut = true;
      struct stat st {};
      ASSERT_EQ(stat(input.c_str(), &st), 0);
      ASSERT_EQ(truncate(input.c_str(), st.st_size / 2), 0);
    };
    engine::DocumentConverter converter(document_, seams);
    EXPECT_FALSE(converter.Convert(format, platform::Utf8ToUtf16(output), 1, &all));
    EXPECT_TRUE(cut);
    EXPECT_EQ(converter.GetLastFailure(), engine::Failure::kInputChanged);
    EXPECT_STREQ(engine::FailureText(converter.GetLastFailure()), "the input file changed while it was read");
    EXPECT_EQ(pdfl_test::ReadFile(output), "the old output");
    document_.Close();
  }
}

// Another file put in the input's place (renamed over it) is never read:
// the pages analysed beside the caller come from the file it opened.
TEST_F(ConversionDriverTest, FileRenamedOverTheInputIsNotRead) {
  Open(3);
  const std::string other = dir_.Write("other.pdf", TextPages(1));
  ASSERT_EQ(std::rename(other.c_str(), (dir_.path() + "/book.pdf").c_str()), 0);
  threads_ = 3;
  EXPECT_TRUE(Convert({{1, 0}}));
  std::string text;
  for (const std::string& line : Calls("WriteText")) text += line.substr(11, line.size() - 12);
  for (const char* page : {"Page number 1 of", "Page number 2 of", "Page number 3 of"})
    EXPECT_NE(text.find(page), std::string::npos) << page;
  EXPECT_EQ(Calls("EndPage").size(), 3u);
}

TEST_F(ConversionDriverTest, OutputFolderThatCannotHoldTheBookFailsAtOnce) {
  // The output's folder is missing, or a file: the conversion fails before
  // the writer starts, and nothing is made anywhere.
  Open(2);
  dir_.Write("file", "not a folder");
  for (const char* folder : {"/missing", "/file"}) {
    SCOPED_TRACE(folder);
    writer_.Clear();
    stopper_ = Stopper{};
    const PageRange all{1, 0};
    engine::DocumentConverter converter(document_);
    EXPECT_FALSE(
        converter.ConvertDocument(&writer_, platform::Utf8ToUtf16(dir_.path() + folder + "/out.epub"), 1, &all));
    EXPECT_TRUE(writer_.Lines().empty());
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"book.pdf", "file"}));
    EXPECT_EQ(pdfl_test::ReadFile(dir_.path() + "/file"), "not a folder");
    EXPECT_EQ(Names(tmp_.path()), std::vector<std::string>{});
  }
}

TEST_F(ConversionDriverTest, AllocationFailureEndsThePageNotTheBook) {
  // Memory runs out while page 2 is read: that page is left out and said
  // so, the others make the book.
  Open(3);
  engine::ConversionSeams seams;
  seams.pagePlaced = [](const pagemodel::PDFObjectDomain& page) {
    for (int i = 0; i < page.GetCount(); ++i) {
      const auto* run = dynamic_cast<const pagemodel::PDFTextRun*>(page.GetAt(i));
      if (run && run->text.find(u'2') != std::u16string::npos) throw std::bad_alloc();
    }
  };
  std::vector<std::string> notices;
  context_.notice = [&notices](int page, const std::string& what) {
    notices.push_back(std::to_string(page) + ": " + what);
  };
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    writer_.Clear();
    notices.clear();
    engine::DocumentConverter converter(document_, seams);
    converter.SetAnalysisThreads(threads);
    converter.SetContext(&context_);
    const PageRange all{1, 0};
    EXPECT_TRUE(converter.ConvertDocument(&writer_, platform::Utf8ToUtf16(Output()), 1, &all));
    EXPECT_EQ(converter.GetLastFailure(), engine::Failure::kNone);
    EXPECT_EQ(notices, (std::vector<std::string>{"2: there was not enough memory to read the page; it was left out"}));
    std::string text;
    for (const std::string& line : Calls("WriteText")) text += line.substr(11, line.size() - 12);
    EXPECT_NE(text.find("Page number 3"), std::string::npos) << text;
    EXPECT_EQ(text.find("Page number 2"), std::string::npos) << text;
  }
}

// Pages of 200 x 200 with a line of text and a picture of 240 x 120 pixels
// on 60 x 30 points, too fine for a book (so resampled and encoded again),
// upright on the odd pages and turned on the even ones.
std::string PicturePages(int count) {
  pdfl_test::PdfBuilder pdf;
  const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  const int catalog = pdf.Reserve(), tree = pdf.Reserve();
  const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string kids;
  for (int i = 0; i < count; ++i) {
    std::string pixels;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 240; ++x) {
        pixels += static_cast<char>((x * 3 + i * 40) & 0xFF);
        pixels += static_cast<char>((y * 5 + x) & 0xFF);
        pixels += static_cast<char>((x * y + i) & 0xFF);
      }
    const int image = pdf.AddStream(
        "<< /Type /XObject /Subtype /Image /Width 240 /Height 120 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
        pixels);
    const std::string place = i % 2 ? "0 60 -30 0 100 40" : "60 0 0 30 20 40";
    const int content = pdf.AddStream(
        "<< >>", "BT /F1 12 Tf 20 180 Td (Picture page " + std::to_string(i + 1) + ") Tj ET q " + place + " cm /Im Do Q");
    kids += ref(pdf.Add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 200 200] /Resources << /Font << /F1 " +
                        ref(font) + " >> /XObject << /Im " + ref(image) + " >> >> /Contents " + ref(content) + " >>")) +
            " ";
  }
  pdf.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
  return pdf.Build(catalog);
}

// The helpers that analyse the pages also make their pictures for the book:
// the writer gets the pictures the caller makes when it works alone.
TEST_F(ConversionDriverTest, HelpersMakeThePicturesTheCallerWouldMake) {
  ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "book.pdf", PicturePages(5)));
  document_.SetOutputType(pagemodel::kOutputEpub);
  engine::ConversionOptions options;
  options.ocrMode = 2;
  document_.SetConversionOptions(options);
  std::vector<std::string> alone;
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    writer_.Clear();
    threads_ = threads;
    ASSERT_TRUE(Convert({{1, 0}}));
    const std::vector<std::string> pictures = Calls("InsertPicture");
    ASSERT_EQ(pictures.size(), 5u);
    if (threads == 1) {
      alone = pictures;
      // Made smaller for the book, and encoded again (JPEG).
      for (const std::string& picture : pictures) {
        EXPECT_EQ(picture.find("pixelWidth=240 "), std::string::npos) << picture.substr(0, 200);
        EXPECT_NE(picture.find(" format=" + std::to_string(kPictureJpeg) + " "), std::string::npos)
            << picture.substr(0, 200);
      }
    } else {
      EXPECT_EQ(pictures, alone);
    }
  }
}

TEST_F(ConversionDriverTest, OcrFallbackReplacesTheBookOnlyWhenItSucceeds) {
  struct Case {
    int ocrMode;
    bool scanned, ocrWorks;
    bool result;
    std::string output;  // "" when none
    bool writerUsed;
  };
  const Case cases[] = {
      {0, true, true, true, "ocr book", true},   {0, true, false, true, "", true},  // the writer's (empty) book stands
      {0, false, true, true, "", true},                                             // text pages: no OCR
      {2, true, true, true, "", true},                                              // never
      {1, false, true, true, "ocr book", false}, {1, false, false, false, "-", false},
  };
  for (const Case& c : cases) {
    document_.Close();
    std::remove(Output().c_str());
    writer_.Clear();
    Open(2);
    engine::ConversionOptions options;
    options.ocrMode = c.ocrMode;
    document_.SetConversionOptions(options);
    std::string ocrPath;
    engine::ConversionSeams seams;
    seams.isScannedDocument = [&] { return c.scanned; };
    seams.runOcr = [&](const std::u16string& path, const std::vector<int>& pages, bool) {
      ocrPath = platform::Utf16ToUtf8(path);
      EXPECT_EQ(pages, (std::vector<int>{0, 1}));
      if (!c.ocrWorks) return false;
      FILE* f = std::fopen(ocrPath.c_str(), "wb");
      std::fputs("ocr book", f);
      std::fclose(f);
      return true;
    };
    engine::DocumentConverter converter(document_, seams);
    const PageRange all{1, 0};
    EXPECT_EQ(converter.ConvertDocument(&writer_, platform::Utf8ToUtf16(Output()), 1, &all), c.result);
    struct stat st;
    if (c.output == "-")
      EXPECT_NE(stat(Output().c_str(), &st), 0);
    else
      EXPECT_EQ(pdfl_test::ReadFile(Output()), c.output) << c.ocrMode << c.scanned << c.ocrWorks;
    EXPECT_EQ(!writer_.Lines().empty(), c.writerUsed);
    // The plug-in writes under a temporary name beside the output, which
    // never outlives the conversion.
    if (c.ocrMode != 2 && (c.scanned || c.ocrMode == 1)) {
      EXPECT_EQ(ocrPath.rfind(dir_.path() + "/.out.epub.", 0), 0u) << ocrPath;
      EXPECT_NE(stat(ocrPath.c_str(), &st), 0) << ocrPath;
    }
    std::vector<std::string> expected{"book.pdf"};
    if (c.output != "-") expected.push_back("out.epub");
    EXPECT_EQ(Names(dir_.path()), expected);
  }
}

struct PageBoxCase {
  const char* name;
  std::string pageExtra;
  bool mediaBox;
  int width, height;
};

TEST(PageAnalysisTest, PageSizeFollowsBoxRotationAndTheLargestSide) {
  walk_test::Session session;
  pdfl_test::TempDir dir;
  const PageBoxCase cases[] = {
      {"plain", "", false, 4000, 2000},
      {"turned by /Rotate", "/Rotate 90", false, 2000, 4000},
      {"crop box", "/CropBox [0 0 100 50]", false, 2000, 1000},
      {"media box wins when asked", "/CropBox [0 0 100 50]", true, 4000, 2000},
      // 40 by 30 inches: scaled so that the longer side is 23820 twips.
      {"oversized", "/MediaBox [0 0 2880 2160]", false, 23820, 17865},
  };
  for (const PageBoxCase& c : cases) {
    engine::PDFDocument document;
    ASSERT_TRUE(
        walk_test::OpenBytes(document, dir, "box.pdf", pdfl_test::PagesPdf({"0 0 m 10 10 l S"}, "<< >>", c.pageExtra)));
    engine::ConversionOptions options;
    options.mediaBox = c.mediaBox;
    document.SetConversionOptions(options);
    engine::PageAnalyzer analyzer(document);
    int width = 0, height = 0;
    EXPECT_TRUE(analyzer.AnalyzePage(0, &width, &height, nullptr, nullptr)) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
}

TEST(PageAnalysisTest, MostlyVerticalTextTurnsThePage) {
  walk_test::Session session;
  pdfl_test::TempDir dir;
  // Text set downwards; with the vote on the page is read again turned by
  // 90 degrees.
  const std::string content = "BT /F1 10 Tf 0 -1 1 0 100 90 Tm (VERTICAL) Tj ET";
  const std::string pdf =
      pdfl_test::PagesPdf({content}, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  struct Case {
    bool vote;
    bool turned;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    engine::PDFDocument document;
    ASSERT_TRUE(walk_test::OpenBytes(document, dir, "vertical.pdf", pdf));
    engine::ConversionOptions options;
    options.orientationVote = c.vote;
    document.SetConversionOptions(options);
    engine::PageAnalyzer analyzer(document);
    int width = 0, height = 0;
    ASSERT_TRUE(analyzer.AnalyzePage(0, &width, &height, nullptr, nullptr));
    EXPECT_EQ(analyzer.GetPageGeometry().turnMatrix.a == 0, c.turned) << c.vote;
    EXPECT_EQ(width, c.turned ? 2000 : 4000) << c.vote;
  }
}

}  // namespace
