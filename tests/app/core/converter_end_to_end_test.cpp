// Real PDFs through the application's task list and the real document:
// replace questions answered by a script, an encrypted file opened with a
// scripted password, the books checked by epubcheck and read back by
// calibre, and their text against pdftotext's.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "app/console_receiver.h"
#include "app/conversion_document.h"
#include "app/conversion_prompter.h"
#include "app/conversion_settings.h"
#include "app/convert_task.h"
#include "app/message_box.h"
#include "app/user_cancel.h"
#include "engine/conversion.h"
#include "engine/pdf_library_session.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"

namespace {

using book_checks::Capture;
using book_checks::HasProgram;

// Answers password requests from a queue and accepts both option dialogs with their values
// untouched. The lock covers the queue and the counter during a run; the tests fill and read them
// outside it.
class Prompter : public app::ConversionPrompter {
 public:
  std::optional<std::u16string> AskPassword(const std::u16string&) override {
    std::lock_guard<std::mutex> hold(lock_);
    ++asked;
    // A used-up script gives no password, so a run that asks too often gets an answer instead of
    // waiting. The request has been counted by then.
    if (passwords.empty()) return std::nullopt;
    auto answer = passwords.front();
    passwords.pop_front();
    return answer;
  }
  bool EditBookDetails(app::BookDetails&) override { return true; }
  bool EditFormatOptions(int, app::FormatOptions&) override { return true; }

  std::deque<std::u16string> passwords;
  int asked = 0;

 private:
  std::mutex lock_;
};

// Answers message boxes from a script: the next answer, or OK.
class ScriptedAnswers {
 public:
  // The handler captures `this`, so the object must stay where it was built for as long as it is
  // installed. The destructor uninstalls it.
  explicit ScriptedAnswers(std::deque<int> answers) : answers_(std::move(answers)) {
    app::SetMessageBoxHandler([this](const std::u16string& text, unsigned) {
      std::lock_guard<std::mutex> hold(lock_);
      shown.push_back(platform::Utf16ToUtf8(text));
      // The cast gives both return statements the type int, which a lambda with a deduced return
      // type requires.
      if (answers_.empty()) return int(app::kIdOk);
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  ~ScriptedAnswers() { app::SetMessageBoxHandler(nullptr); }
  std::vector<std::string> shown;

 private:
  std::mutex lock_;
  std::deque<int> answers_;
};

// The tests search the converted books for phrases from the second and third paragraphs, so a
// change of wording here has to be made there too. The texts go into PDF strings unescaped and
// must stay free of parentheses and backslashes.
const char* const kParagraphs[] = {
    "Paper books were made by hand for a long time and every page was written by scribes who worked in quiet "
    "rooms with good light, and the books they made were kept in libraries for many years.",
    "Printing changed all of that within one lifetime. Presses spread from town to town and the price of a "
    "book fell until ordinary readers could own a few of their own.",
    "Today the same words travel as files, and a reader expects them to flow on any screen, in reading order, "
    "with paragraphs that hold together.",
};

double TextWidth(const std::string& text, double size) { return book_checks::HelveticaWidth(text, size); }

// A book of `pages` pages of justified Helvetica paragraphs, 11 points on a
// 14-point pitch, set 432 points wide.
std::string BookPdf(int pages) {
  // The size is repeated as a literal in the page content below. The two must agree, or the
  // computed word spacing would no longer fill the measure.
  constexpr double kSize = 11, kMeasure = 432;
  pdfl_test::PdfBuilder b;
  // Catalog and page tree get their object numbers first, because each page names the tree as its
  // parent while the tree can be written only once its pages are known.
  const int catalog = b.Reserve();
  const int root = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string kids;
  for (int p = 1; p <= pages; ++p) {
    // Starts 72 points from the left and 720 from the bottom. The leading of 14 is what each T*
    // moves down, so two of them after the chapter line leave one blank line.
    std::string content = "BT /F1 11 Tf 72 720 Td 14 TL\n";
    content += "(Chapter " + std::to_string(p) + ") Tj T* T*\n";
    for (const char* paragraph : kParagraphs) {
      std::istringstream words(paragraph);
      std::vector<std::string> line;
      std::string word;
      auto join = [](const std::vector<std::string>& ws) {
        std::string out;
        for (const std::string& w : ws) out += (out.empty() ? "" : " ") + w;
        return out;
      };
      // Writes one line and justifies it by spreading the leftover width over the gaps. Ten words
      // that measure 405 points leave 27 for nine gaps, so "3.000 Tw" is written. The last line of
      // a paragraph gets 0 and stays ragged, and a single word gets 0 because there is no gap to
      // divide by.
      auto emit = [&](bool last) {
        const std::string text = join(line);
        double spacing = 0;
        if (!last && line.size() > 1) spacing = (kMeasure - TextWidth(text, kSize)) / (line.size() - 1);
        char tw[32];
        std::snprintf(tw, sizeof tw, "%.3f", spacing);
        content += std::string(tw) + " Tw (" + text + ") Tj T*\n";
      };
      while (words >> word) {
        std::vector<std::string> longer = line;
        longer.push_back(word);
        // Greedy filling: the line is written when one more word would pass the measure. The check
        // for an empty line lets a word wider than the measure stand alone instead of writing an
        // empty line before it.
        if (!line.empty() && TextWidth(join(longer), kSize) > kMeasure) {
          emit(false);
          line.clear();
        }
        line.push_back(word);
      }
      // The loop leaves the final words of the paragraph in `line`, so they are written here,
      // unstretched. The T* after it adds the blank line that separates paragraphs.
      emit(true);
      content += "T*\n";
    }
    content += "ET";
    const int stream = b.AddStream("<< >>", content);
    // The page is added after its content stream because it refers to the stream by number. Its
    // own number is collected as "n 0 R " for the page tree.
    kids += std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(root) +
                                 " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                                 " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>")) +
            " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  b.Set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  return b.Build(catalog);
}

// Converts a generated three-page book and an encrypted copy of it through real documents. SetUp
// needs qpdf and fails the test when it is absent.
class ConverterEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::SetConversionDocumentFactory([] { return engine::CreateRealConversionDocument(); });
    prompter_ = std::make_shared<Prompter>();
    app::SetConversionPrompter(prompter_);
    app::IsStopRequested() = false;
    app::EpubBookDetailsFlag() = 0;
    app::MobiBookDetailsFlag() = 0;
    in_ = dir_.path() + "/in";
    out_ = dir_.path() + "/out";
    ASSERT_EQ(pdfl_test::Run("mkdir -p '" + in_ + "' '" + out_ + "'"), 0);
    book_ = in_ + "/book.pdf";
    ASSERT_FALSE(dir_.Write("in/book.pdf", BookPdf(3)).empty());
    locked_ = in_ + "/locked.pdf";
    ASSERT_TRUE(HasProgram("qpdf"));
    // The first password is the one needed to open the file and the second belongs to the owner;
    // 256 is the key length in bits. Both inputs therefore hold the same text.
    ASSERT_EQ(pdfl_test::Run("qpdf --encrypt secret owner 256 -- '" + book_ + "' '" + locked_ + "'"), 0);
  }
  void TearDown() override {
    app::SetConversionDocumentFactory(nullptr);
    app::SetConversionPrompter(nullptr);
    app::EpubBookDetailsFlag() = 1;
    app::MobiBookDetailsFlag() = 1;
  }
  // A private home for calibre's settings.
  std::string Home() const {
    const std::string home = dir_.path() + "/home";
    // Called once per book, so `mkdir -p` is needed to accept a folder that is already there.
    EXPECT_EQ(pdfl_test::Run("mkdir -p '" + home + "'"), 0);
    return home;
  }
  // Converts both books to one format and returns what the console receiver wrote. The script has
  // to be in place before the list runs, and its messages are copied out before it goes away at
  // the end. Unique naming is off, so an existing output leads to a question.
  std::string Run(int format, std::deque<int> answers, std::vector<std::string>* shown = nullptr) {
    app::ConversionSettings settings;
    settings.output_format = format;
    std::ostringstream console;
    app::ConsoleReceiver receiver(console);
    ScriptedAnswers script(std::move(answers));
    app::ConvertPdfTaskList list({platform::Utf8ToUtf16(book_), platform::Utf8ToUtf16(locked_)}, {},
                                 platform::Utf8ToUtf16(out_), false, settings, &receiver);
    list.Run();
    if (shown) *shown = script.shown;
    return console.str();
  }

  // Declared first, so it is built before the other members and destroyed after them, and the
  // library session spans everything a test converts.
  engine::PdfLibrarySession session_{{}};
  pdfl_test::TempDir dir_;
  std::shared_ptr<Prompter> prompter_;
  std::string in_, out_, book_, locked_;
};

TEST_F(ConverterEndToEndTest, EpubBooksPassEpubcheckAndHoldTheText) {
  // A missing tool fails the test instead of skipping it, so a pass means that the checks really
  // ran.
  ASSERT_TRUE(HasProgram("java")) << "epubcheck runs on java";
  ASSERT_TRUE(HasProgram("ebook-convert"));
  ASSERT_TRUE(HasProgram("pdftotext"));
  // The first book exists already: the script agrees to replace it.
  ASSERT_FALSE(dir_.Write("out/book.epub", "an old book").empty());
  // The first password is refused and the second opens the file, which accounts for the two
  // requests expected below.
  prompter_->passwords = {u"wrong", u"secret"};
  std::vector<std::string> shown;
  const std::string console = Run(app::kOutputEpub, {app::kIdYes}, &shown);
  EXPECT_NE(console.find("converted: " + out_ + "/book.epub\n"), std::string::npos) << console;
  EXPECT_NE(console.find("converted: " + out_ + "/locked.epub\n"), std::string::npos) << console;
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0].find("already exists"), std::string::npos);
  EXPECT_EQ(prompter_->asked, 2);

  // The open book serves as reference for both outputs, since the encrypted one is made from it.
  // The size check keeps an empty extraction from turning the comparison into one of nothing with
  // nothing.
  const std::u32string reference = book_checks::Letters(Capture("pdftotext -q '" + book_ + "' -"));
  ASSERT_GT(reference.size(), 500u);
  for (const char* name : {"book", "locked"}) {
    const std::string epub = out_ + "/" + name + ".epub";
    // Starts as a failure, so a checker that doesn't set it can't count as a pass.
    int status = 1;
    const std::string report = book_checks::Epubcheck(epub, &status);
    EXPECT_EQ(status, 0) << report;
    const std::string txt = dir_.path() + "/" + name + ".txt";
    std::string log;
    ASSERT_TRUE(book_checks::CalibreConvert(epub, txt, Home(), &log)) << log;
    const std::string text = pdfl_test::ReadFile(txt);
    EXPECT_GE(book_checks::SharedInOrder(reference, book_checks::Letters(text)), 0.98) << text;
    // Paragraphs hold together: one of them is found whole on one line.
    EXPECT_NE(text.find("Printing changed all of that within one lifetime. Presses spread from town to town"),
              std::string::npos)
        << text;
  }
}

TEST_F(ConverterEndToEndTest, MobiBooksAreReadByCalibre) {
  ASSERT_TRUE(HasProgram("ebook-convert"));
  prompter_->passwords = {u"secret"};
  // No answers are needed because neither output exists yet, and the password is right at the
  // first request.
  const std::string console = Run(app::kOutputMobi, {});
  for (const char* name : {"book", "locked"}) {
    const std::string mobi = out_ + "/" + name + ".mobi";
    EXPECT_NE(console.find("converted: " + mobi + "\n"), std::string::npos) << console;
    const std::string txt = dir_.path() + "/" + name + "-mobi.txt";
    std::string log;
    ASSERT_TRUE(book_checks::CalibreConvert(mobi, txt, Home(), &log)) << log;
    // The phrase opens the last paragraph of a chapter, so finding it shows that conversion got
    // past the earlier ones and kept these words on one line.
    EXPECT_NE(pdfl_test::ReadFile(txt).find("Today the same words travel as files"), std::string::npos);
  }
}

}  // namespace
