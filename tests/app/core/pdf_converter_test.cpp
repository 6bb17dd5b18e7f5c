/*
 * Drives the converter against a fake document library, so that each test sees which ranges,
 * options, details and passwords reached the document without a real conversion. The fixture
 * installs the fake factory and a scripted prompter. A conversion then runs on the calling thread,
 * asks the prompter through the receiver and reports progress back to it. Stop flag, book details
 * flags, factory and prompter are shared by the whole process, so they are set before each test
 * and put back after it. The password cache is shared too, and the password tests rely on it
 * keeping its entries between conversions.
 */
#include "app/pdf_converter.h"

#include <gtest/gtest.h>

#include "app/password_cache.h"
#include "app/user_cancel.h"
#include "conversion_fakes.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using testing::FakeBook;

// Answers on the calling thread what the user interface would answer on its own.
class DirectReceiver : public Receiver {
 public:
  int Notify(int, Sender* sender) override {
    // Only password requests are acted on. Running the request here means that its answer is ready
    // when Notify returns, so no second thread or message loop is needed.
    if (auto* request = dynamic_cast<PasswordCallbackClass*>(sender)) request->Execute();
    return 0;
  }
  void PageProgress(int page, int total, bool is_ocr) override {
    progress.push_back({page, total, is_ocr ? 1 : 0});
    // Raises the shared stop flag in the middle of a conversion, as a user would. The default of 0
    // matches no page, since pages count from 1.
    if (stop_at_page == page) IsStopRequested() = true;
  }
  void StatusText(const std::u16string& text) override { status.push_back(text); }

  std::vector<std::vector<int>> progress;
  std::vector<std::u16string> status;
  int stop_at_page = 0;
};

class PdfConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be in place before a converter runs, as the conversion gets its document from this
    // factory.
    SetConversionDocumentFactory(library_.Factory());
    SetConversionPrompter(prompter_);
    IsStopRequested() = false;
    // With the flags at 0 no book details are asked for, so only the tests that raise a flag have
    // to script an answer.
    EpubBookDetailsFlag() = 0;
    MobiBookDetailsFlag() = 0;
  }
  void TearDown() override {
    // The fakes belong to the fixture, so the global hooks must let go of them before its members
    // are destroyed.
    SetConversionDocumentFactory(nullptr);
    SetConversionPrompter(nullptr);
    IsStopRequested() = false;
    EpubBookDetailsFlag() = 1;
    MobiBookDetailsFlag() = 1;
  }
  std::u16string Path(const char* name) { return platform::Utf8ToUtf16(folder_.path() + "/" + name); }
  std::u16string AddBook(const char* name, FakeBook book = FakeBook()) {
    const std::u16string path = Path(name);
    library_.Add(path, std::move(book));
    return path;
  }
  // Converts and gives what the document saw.
  testing::FakeConversion Convert(const std::u16string& input, const std::u16string& output,
                                  const std::u16string& ranges = u"") {
    DatalogicsPdfConverter converter(input, output, settings_, &receiver_, &ranges);
    converter.Convert();
    // The newest record belongs to the call just made. If Convert throws, this line is not reached
    // and the test sees the exception instead.
    return library_.Conversions().back();
  }
  static std::string Message(const std::exception& e) { return e.what(); }

  platform::TempFolder folder_;
  testing::FakeLibrary library_;
  std::shared_ptr<testing::ScriptedPrompter> prompter_ = std::make_shared<testing::ScriptedPrompter>();
  testing::ScriptedMessages messages_;
  DirectReceiver receiver_;
  ConversionSettings settings_;
};

TEST_F(PdfConverterTest, PageRangesAndEntryPoint) {
  struct Case {
    const char16_t* ranges;
    int format;
    const char* entry;
    std::vector<PageRange> expected;
  };
  // Empty text yields the single range {1, 0}, not an empty list. The list is empty for "3-1",
  // which does not parse, and the entry point is called all the same.
  const Case cases[] = {
      {u"", kOutputEpub, "epub", {{1, 0}}},
      {u"2-4, 7", kOutputMobi, "mobi", {{2, 4}, {7, 7}}},
      {u"3-1", kOutputEpub, "epub", {}},
  };
  const std::u16string input = AddBook("book.pdf");
  for (const Case& c : cases) {
    settings_.output_format = c.format;
    const testing::FakeConversion seen = Convert(input, Path("book.out"), c.ranges);
    EXPECT_STREQ(seen.entry, c.entry);
    EXPECT_EQ(seen.ranges, c.expected) << platform::Utf16ToUtf8(c.ranges);
  }
  settings_.output_format = 5;  // no such format: nothing is converted
  EXPECT_STREQ(Convert(input, Path("none.out")).entry, "");
}

TEST_F(PdfConverterTest, OptionValuesFromTheFormatOptions) {
  struct Case {
    int color;
    int keep_hyperlinks;
    int keep_formatting;
    int ocr;
    int bits;
  };
  // Each feature that is switched off adds a bit: grey images with formatting off give the
  // formatting and greyscale bits together, while a record that keeps everything in colour gives
  // 0. The OCR mode travels in its own field.
  const Case cases[] = {
      {kColorImages, 1, 1, kOcrAutomatic, 0},
      {kGreyImages, 1, 0, kOcrNever, kOptionNoFormatting | kOptionGreyscale},
      {kNoImages, 1, 1, kOcrAlways, kOptionNoPictures},
      {kColorImages, 0, 0, kOcrAutomatic, kOptionNoHyperlinks | kOptionNoFormatting},
  };
  // Everything but the OCR mode and the bits is the converter's fixed choice.
  auto expect_fixed_values = [](const engine::ConversionOptions& o) {
    EXPECT_EQ(o.layoutMode, 0);
    EXPECT_TRUE(o.images && o.shapes && o.text && o.shadings && o.mergeImages && o.chainShapes &&
                o.hiddenObjects && o.orientationVote && o.clipping);
    EXPECT_FALSE(o.mediaBox);
  };
  const std::u16string input = AddBook("book.pdf");
  settings_.output_format = kOutputMobi;
  settings_.epub.color_mode = kNoImages;  // the EPUB record plays no part in a Mobi conversion
  for (const Case& c : cases) {
    settings_.mobi.color_mode = c.color;
    settings_.mobi.keep_hyperlinks = c.keep_hyperlinks;
    settings_.mobi.keep_formatting = c.keep_formatting;
    settings_.mobi.ocr_mode = c.ocr;
    const engine::ConversionOptions seen = Convert(input, Path("book.mobi")).options;
    EXPECT_EQ(seen.optionBits, c.bits);
    EXPECT_EQ(seen.ocrMode, c.ocr);
    expect_fixed_values(seen);
  }
  // A caller that converts without the app and leaves the options alone gets
  // the default conversion's book.
  const engine::ConversionOptions defaults;
  expect_fixed_values(defaults);
  // Ties two separate sets of defaults together: changing one in the format options without the
  // engine's options, or the reverse, fails here.
  EXPECT_EQ(defaults.ocrMode, FormatOptions().ocr_mode);
  EXPECT_EQ(defaults.optionBits, ConversionOptionBits(FormatOptions()));
}

TEST_F(PdfConverterTest, BookDetailsCancelledLeaveTheDocumentAlone) {
  // The flag decides whether the prompter is asked. No answer is scripted, which stands for
  // Cancel.
  EpubBookDetailsFlag() = 1;
  settings_.epub.author = u"Last Author";
  settings_.epub.title = u"Last Title";
  const std::u16string input = AddBook("plain.pdf");  // no title, no author
  const testing::FakeConversion seen = Convert(input, Path("plain.epub"));
  ASSERT_EQ(prompter_->shown_details.size(), 1u);
  // The file has no title or author of its own, so the box is filled with the last ones from the
  // settings.
  EXPECT_EQ(prompter_->shown_details[0].author, u"Last Author");
  EXPECT_EQ(prompter_->shown_details[0].title, u"Last Title");
  EXPECT_EQ(prompter_->shown_details[0].file_path, input);
  EXPECT_FALSE(seen.set_title || seen.set_author || seen.crop);
  EXPECT_STREQ(seen.entry, "epub");  // Cancel still converts
  // A cancelled box does not change whether it is shown next time.
  EXPECT_EQ(EpubBookDetailsFlag().load(), 1);
}

TEST_F(PdfConverterTest, BookDetailsConfirmedReachTheDocument) {
  MobiBookDetailsFlag() = 1;
  settings_.output_format = kOutputMobi;
  FakeBook book;
  book.title = u"Own Title";
  book.author = u"Own Author";
  const std::u16string input = AddBook("titled.pdf", book);
  // Returning true confirms the box. The author is left as shown, so the document must still
  // receive "Own Author" next to the typed title.
  prompter_->book_details = [](BookDetails& d) {
    d.title = u"Typed Title";
    d.show_again = 0;
    d.has_crop = true;
    // The coordinates carry whole numbers above 16 lower bits. 400 << 16 is 26214400 and must
    // reach the document without being scaled again.
    d.crop_first = {10 << 16, 20 << 16};
    d.crop_second = {300 << 16, 400 << 16};
    return true;
  };
  const testing::FakeConversion seen = Convert(input, Path("titled.mobi"));
  EXPECT_EQ(prompter_->shown_details.at(0).title, u"Own Title");
  EXPECT_EQ(prompter_->shown_details.at(0).author, u"Own Author");
  EXPECT_EQ(seen.set_title, u"Typed Title");
  EXPECT_EQ(seen.set_author, u"Own Author");
  EXPECT_TRUE(seen.crop);
  EXPECT_EQ(seen.crop_second.y, 400 << 16);
  // The check box holds for every later Mobi conversion; the caller's texts stay.
  EXPECT_EQ(MobiBookDetailsFlag().load(), 0);
  // The converter fills in its own copy of the settings, so the typed title does not appear in the
  // caller's record.
  EXPECT_EQ(settings_.mobi.title, u"");
  // With the flag now at 0 the second conversion asks nothing, and the count of boxes stays at 1.
  Convert(input, Path("titled.mobi"));
  EXPECT_EQ(prompter_->shown_details.size(), 1u);
}

TEST_F(PdfConverterTest, ProgressReachesTheReceiverWithStatusTexts) {
  FakeBook book;
  book.pages = 2;
  Convert(AddBook("two.pdf", book), Path("two.epub"));
  // Each entry holds the page, the total and 1 for OCR or 0 for conversion.
  EXPECT_EQ(receiver_.progress, (std::vector<std::vector<int>>{{1, 2, 0}, {2, 2, 0}}));
  EXPECT_EQ(receiver_.status, (std::vector<std::u16string>{u"Converting page 1/2 of file two.pdf...",
                                                           u"Converting page 2/2 of file two.pdf..."}));

  PageProgressCallbackClass context(&receiver_, u"/in/scan.pdf");
  // 505 of 1000 is 50.5 percent and is shown as 50, as the fraction is dropped. The last argument
  // selects the OCR text, and only the file name of the path appears in it.
  PageProgressCallback(&context, 505, 1000, 1);
  EXPECT_EQ(receiver_.status.back(), u"Performing OCR. Recognized 50% of scan.pdf...");
}

// Each conversion stops on its own flag only: the Stop button's flag stops
// those that were given none.
TEST_F(PdfConverterTest, AStopReachesOnlyTheConversionsOfItsFlag) {
  const std::u16string input = AddBook("book.pdf");
  std::atomic<bool> raised{true};
  std::atomic<bool> lowered{false};
  // The flag is already raised when Convert starts, so the stop does not depend on reaching a
  // certain page.
  DatalogicsPdfConverter stopped(input, Path("stopped.epub"), settings_, &receiver_, nullptr, &raised);
  EXPECT_THROW(stopped.Convert(), user_cancel_error);
  DatalogicsPdfConverter running(input, Path("running.epub"), settings_, &receiver_, nullptr, &lowered);
  EXPECT_NO_THROW(running.Convert());

  // The shared flag is up from here on. A conversion with its own lowered flag must ignore it,
  // while one built without a flag falls back to it and stops.
  IsStopRequested() = true;
  DatalogicsPdfConverter other(input, Path("other.epub"), settings_, &receiver_, nullptr, &lowered);
  EXPECT_NO_THROW(other.Convert());
  DatalogicsPdfConverter button(input, Path("button.epub"), settings_, &receiver_);
  EXPECT_THROW(button.Convert(), user_cancel_error);
}

TEST_F(PdfConverterTest, FailuresAndWhatBecomesOfTheOutput) {
  struct Case {
    const char* name;
    FakeBook::Failure failure;
    bool damaged;
    int stop_at_page;
    // Decides what may be left behind: a failed or stopped conversion leaves no new output file,
    // but a book that was there before must survive unchanged.
    bool output_existed;
    const char* message_start;  // null: user_cancel_error
    bool output_left;
    const char* reason;  // the message's second line; empty: none
    // Has a default so that rows without a cause can leave it out. Such a failure gives a message
    // without a second line.
    engine::Failure told = engine::Failure::kNone;
  };
  const Case cases[] = {
      {"damaged.pdf", FakeBook::Failure::kNone, true, 0, true, "Could not open file ", true,
       "The file is damaged beyond repair."},
      {"fails.pdf", FakeBook::Failure::kFalse, false, 0, false, "Could not convert file ", false,
       "The disk is full.", engine::Failure::kDiskFull},
      {"kept.pdf", FakeBook::Failure::kFalse, false, 0, true, "Could not convert file ", true, ""},
      {"untouched.pdf", FakeBook::Failure::kFalseAtOnce, false, 0, true, "Could not convert file ", true,
       "There are no pages to convert.", engine::Failure::kNoPages},
      {"stopped.pdf", FakeBook::Failure::kNone, false, 2, false, nullptr, false, ""},
      {"stopped-kept.pdf", FakeBook::Failure::kNone, false, 2, true, nullptr, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stopped case leaves the shared flag raised, which would end the next case before it began.
    IsStopRequested() = false;
    receiver_.stop_at_page = c.stop_at_page;
    FakeBook book;
    book.failure = c.failure;
    book.damaged = c.damaged;
    book.reason = c.told;
    const std::u16string input = AddBook(c.name, book);
    const std::string output = folder_.path() + "/" + c.name + ".epub";
    if (c.output_existed) {
      ASSERT_TRUE(platform::WriteFileAtomic(output, "older book"));
    }
    try {
      Convert(input, platform::Utf8ToUtf16(output));
      // Reached only if Convert returned normally, which is wrong for every row.
      ADD_FAILURE() << "no exception";
    } catch (const user_cancel_error& e) {
      // The rows without a message are the ones that expect a stop. Its handler stands before the
      // general one, so that a stop is not taken for a failure.
      EXPECT_EQ(c.message_start, nullptr);
      EXPECT_STREQ(e.what(), "Stop");
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.message_start, nullptr);
      // The line break belongs to the reason, so an empty reason must not leave one at the end of
      // the message.
      const std::string reason = *c.reason ? std::string("\n") + c.reason : std::string();
      EXPECT_EQ(Message(e), c.message_start + platform::Utf16ToUtf8(input) + reason);
    }
    EXPECT_EQ(platform::PathExists(output), c.output_left);
    if (c.output_left && c.output_existed) {
      // Existence alone would not show that the old book had been overwritten.
      EXPECT_EQ(testing::ReadBytes(output), "older book");
    }
  }
  EXPECT_TRUE(messages_.shown().empty());  // the caller shows the failures
}

TEST_F(PdfConverterTest, PasswordIsRememberedOnlyOnceItOpenedTheFile) {
  FakeBook book;
  book.password = u"secret";
  const std::u16string input = AddBook("locked.pdf", book);
  // The answers are handed out in this order, one for each question.
  prompter_->passwords = {u"wrong", u"secret"};
  EXPECT_EQ(Convert(input, Path("locked.epub")).passwords_tried, (std::vector<std::u16string>{u"wrong", u"secret"}));
  // The second question says that the first answer was wrong.
  EXPECT_EQ(prompter_->password_prompts,
            (std::vector<std::u16string>{u"File \"locked.pdf\" is password protected.",
                                         u"The password is not correct.\nFile \"locked.pdf\" is password protected."}));
  // Converted again in the same run: no question, the right password at once.
  EXPECT_EQ(Convert(input, Path("locked.epub")).passwords_tried, (std::vector<std::u16string>{u"secret"}));
  // Still the two questions of the first conversion: the accepted password came from the cache,
  // and the refused one was not tried again.
  EXPECT_EQ(prompter_->password_prompts.size(), 2u);
}

TEST_F(PdfConverterTest, RefusedOrCancelledPasswordsAreNotRemembered) {
  FakeBook book;
  book.password = u"secret";
  const std::u16string input = AddBook("guarded.pdf", book);
  // Three wrong answers use up the attempts, so the conversion gives up with an exception after
  // the third.
  prompter_->passwords = {u"a", u"b", u"c"};
  EXPECT_THROW(Convert(input, Path("guarded.epub")), std::runtime_error);
  // The box after the third refusal says why the file did not open.
  EXPECT_EQ(messages_.texts(), std::vector<std::u16string>{u"Could not open file guarded.pdf\nThe password is wrong."});
  // Three refusals: the preview, which opens the file again as it comes
  // back into the list, does not ask at once; added again, it asks.
  std::u16string buffer;
  const size_t asked = prompter_->password_prompts.size();
  // Fails without a question because the file is marked as refused. ClearRefused below lifts that
  // mark, and the next call asks again.
  EXPECT_FALSE(PreviewPasswordCallback(&buffer, input.c_str(), nullptr));
  EXPECT_EQ(prompter_->password_prompts.size(), asked);
  PasswordCache::Instance().ClearRefused(input);
  // An empty optional stands for Cancel in the password box.
  prompter_->passwords = {std::nullopt};
  EXPECT_FALSE(PreviewPasswordCallback(&buffer, input.c_str(), nullptr));
  ASSERT_EQ(prompter_->password_prompts.size(), asked + 1);
  // A new open starts afresh: the refusals of the last one are not held
  // against its first question.
  EXPECT_EQ(prompter_->password_prompts.back(), u"File \"guarded.pdf\" is password protected.");

  prompter_->passwords = {std::nullopt};  // Cancel: no "ERROR" message
  try {
    Convert(input, Path("guarded.epub"));
    ADD_FAILURE() << "opened without a password";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(Message(e), "Could not open file " + platform::Utf16ToUtf8(input) + "\nThe file needs a password.");
  }
  // Still the one message from the three refusals: a cancelled question ends in an exception but
  // shows no box.
  EXPECT_EQ(messages_.texts().size(), 1u);

  prompter_->passwords = {u"c", u"secret"};  // "c" was typed before and refused: asked again
  EXPECT_EQ(Convert(input, Path("guarded.epub")).passwords_tried, (std::vector<std::u16string>{u"c", u"secret"}));
  // Three refused answers, one cancelled preview, one cancelled conversion and the last two
  // answers make 7. The preview of the refused file added none.
  EXPECT_EQ(prompter_->password_prompts.size(), 7u);
}

TEST_F(PdfConverterTest, PasswordCallbacksOfPreviewAndChange) {
  std::u16string buffer;
  prompter_->passwords = {u"p1", u"p2", std::nullopt};
  // The three callbacks share a contract: true with the answer in the buffer, or false with the
  // buffer as it was. They differ in the wording of the question and in whether a receiver is
  // needed.
  EXPECT_TRUE(PreviewPasswordCallback(&buffer, u"/docs/a.pdf", nullptr));  // no receiver needed
  EXPECT_EQ(buffer, u"p1");
  EXPECT_TRUE(ChangePasswordCallback(&buffer, u"/docs/b.pdf", &receiver_));
  EXPECT_EQ(buffer, u"p2");
  EXPECT_EQ(prompter_->password_prompts.back(),
            u"/docs/b.pdf already has a password set. To change the password, please enter the old Document Open "
            u"Password.");
  buffer = u"untouched";
  EXPECT_FALSE(ConversionPasswordCallback(&buffer, u"/docs/c.pdf", &receiver_));
  EXPECT_EQ(buffer, u"untouched");
  EXPECT_FALSE(ConversionPasswordCallback(&buffer, u"/docs/d.pdf", nullptr));  // nobody to ask
}

}  // namespace
}  // namespace app
