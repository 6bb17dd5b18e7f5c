#include "app/ui/main_dialog.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <thread>

#include "../core/conversion_fakes.h"
#include "app/ui/balloon_tip.h"
#include "app/ui/page_preview.h"
#include "app/ui/page_range_list_box.h"
#include "app/ui/progress_bar.h"
#include "app/ui/success_dialog.h"
#include "app/password_cache.h"
#include "app/resource_strings.h"
#include "app/user_cancel.h"
#include "platform/files.h"
#include "platform/shell_path.h"
#include "platform/text_codec.h"
#include "main_dialog_fixture.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST_F(MainDialogTest, ConvertWritesEveryBookAndListsThemInTheSuccessDialog) {
  ShowWith({Book("a.pdf"), Book("b.pdf")});
  EXPECT_EQ(Rows(), QStringList({"a.pdf", "b.pdf"}));
  dialog_->OnConvert();
  EXPECT_TRUE(dialog_->busy());
  ASSERT_TRUE(WaitForRuns(1));

  ASSERT_EQ(successes_.size(), 1u);
  EXPECT_EQ(successes_[0].message, "2 files converted");
  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.epub"), Documents("b.epub")}));
  EXPECT_TRUE(successes_[0].transfer_hint);
  EXPECT_EQ(testing::ReadBytes(Documents("b.epub").toStdString()), "page 1\npage 2\npage 3\n");
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_FALSE(dialog_->busy());
  EXPECT_EQ(dialog_->status_text(), "Ready.");
  EXPECT_FALSE(dialog_->Control(kIdRemoveFile)->isEnabled());
}

// A document that, after each page it reports, lets the GUI thread catch up
// and records what the window then shows.
class WatchedDocument : public engine::ConversionDocument {
 public:
  struct Seen {
    QString status;
    int split;
  };
  WatchedDocument(std::unique_ptr<engine::ConversionDocument> inner, COrvantPdfConverterDlg* dialog, std::vector<Seen>* seen)
      : inner_(std::move(inner)), dialog_(dialog), seen_(seen) {}

  void SetContext(const engine::ConversionContext& context) override {
    engine::ConversionContext watched = context;
    watched.progress = [this, callback = context.progress](int done, int total, int kind) {
      const bool go_on = !callback || callback(done, total, kind);
      // Queued behind what the callback posted, so it sees its effect.
      QMetaObject::invokeMethod(
          dialog_, [this] { seen_->push_back({dialog_->status_text(), dialog_->progress_bar()->split()}); },
          Qt::BlockingQueuedConnection);
      return go_on;
    };
    inner_->SetContext(watched);
  }
  bool Open(const std::u16string& path) override { return inner_->Open(path); }
  int GetPageCount() const override { return inner_->GetPageCount(); }
  std::optional<std::u16string> GetTitle() const override { return inner_->GetTitle(); }
  std::optional<std::u16string> GetAuthor() const override { return inner_->GetAuthor(); }
  void SetTitle(const std::u16string& title) override { inner_->SetTitle(title); }
  void SetAuthor(const std::u16string& author) override { inner_->SetAuthor(author); }
  void SetCropArea(bool enable, const CropPoint& a, const CropPoint& b) override { inner_->SetCropArea(enable, a, b); }
  void SetConversionOptions(const engine::ConversionOptions& options) override { inner_->SetConversionOptions(options); }
  bool Convert(sink::OutputFormat format, const std::u16string& out, int count, const PageRange* ranges) override {
    return inner_->Convert(format, out, count, ranges);
  }
  bool IsScannedDocument() override { return inner_->IsScannedDocument(); }

 private:
  std::unique_ptr<engine::ConversionDocument> inner_;
  COrvantPdfConverterDlg* dialog_;
  std::vector<Seen>* seen_;
};

TEST_F(MainDialogTest, ProgressBarAndStatusFollowThePages) {
  FakeBook two_pages;
  two_pages.pages = 2;
  ShowWith({Book("a.pdf", two_pages)});
  std::vector<WatchedDocument::Seen> seen;
  SetConversionDocumentFactory([&] {
    return std::make_unique<WatchedDocument>(library_.Factory()(), dialog_.get(), &seen);
  });
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].status, "Converting page 1/2 of file a.pdf...");
  EXPECT_EQ(seen[0].split, 150);  // half of the 301-pixel bar
  EXPECT_EQ(seen[1].status, "Converting page 2/2 of file a.pdf...");
  EXPECT_EQ(seen[1].split, 301);
  EXPECT_EQ(dialog_->progress_bar()->split(), 0);  // emptied when the run ended
}

TEST_F(MainDialogTest, MobiRunOfOneBookHasNoTransferHint) {
  ShowWith({Book("a.pdf")});
  dialog_->settings().output_format = kOutputMobi;
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));
  EXPECT_EQ(successes_[0].message, "1 file converted");
  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.mobi")}));
  EXPECT_FALSE(successes_[0].transfer_hint);
}

// A failed book comes back as the user left it, page range included; the run
// goes on without a box and its end tells the failure with its reason
// beside the books written. Only a changed range is handed to the
// conversion.
TEST_F(MainDialogTest, FailedBookComesBackAsTheUserLeftItAndTheEndTellsWhy) {
  FakeBook failing;
  failing.failure = FakeBook::Failure::kFalseAtOnce;
  failing.reason = engine::Failure::kNoPages;
  FakeBook damaged_pages;
  damaged_pages.notices = {{2, "the page's content is damaged; what came before the damage was kept"}};
  ShowWith({Book("a.pdf", damaged_pages), Book("b.pdf", failing), Book("c.pdf")});
  for (int row : {1, 2}) dialog_->file_list()->item(row)->setData(CNiceListBoxWithPageRanges::kRangeRole, "2-3");
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));

  EXPECT_EQ(Rows(), QStringList({"b.pdf"}));
  EXPECT_EQ(dialog_->file_list()->ItemAt(0).range_text, "2-3");
  EXPECT_EQ(dialog_->file_list()->ItemAt(0).full_range_text, "1-3");
  EXPECT_EQ(successes_[0].message, "2 files converted");
  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.epub"), Documents("c.epub")}));
  EXPECT_EQ(successes_[0].failures,
            QStringList({"Could not convert file " + Q(home_.Path("b.pdf")) + "\nThere are no pages to convert."}));
  EXPECT_TRUE(successes_[0].details.contains(
      "a.epub\n    Page 2: the page's content is damaged; what came before the damage was kept"));
  const auto conversions = library_.Conversions();
  std::map<QString, std::vector<PageRange>> ranges;
  for (const auto& c : conversions) {
    if (!c.output.empty()) ranges[Q(c.output)] = c.ranges;
  }
  EXPECT_EQ(ranges[Documents("a.epub")], (std::vector<PageRange>{{1, 0}}));
  EXPECT_EQ(ranges[Documents("c.epub")], (std::vector<PageRange>{{2, 3}}));
  EXPECT_TRUE(messages_.texts().empty());  // nothing held the run up
}

// The OCR plug-in's question in a batch of scans, offline: asked once for
// the batch, the failed download told with what failed and why in the end
// dialog beside each book without the scan's text. A No is not asked again
// in the next runs, until the OCR is set to always.
TEST_F(MainDialogTest, TheOcrQuestionComesOnceAndAFailedDownloadIsToldAtTheEnd) {
  // Port 9 of this machine has no server.
  test_support::ScopedEnv offline("ORVANT_OCR_SERVER", "https://127.0.0.1:9");
  FakeBook scan;
  scan.scanned = true;
  ShowWith({Book("a.pdf", scan), Book("b.pdf", scan)});
  messages_.Answer(kIdYes);
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));
  const auto shown = messages_.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, LoadResourceString(335));
  const QString failure = Q(shown[1].text);
  EXPECT_TRUE(failure.startsWith("Could not download the OCR plugin: HTTP connection failed (")) << failure.toStdString();
  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.epub"), Documents("b.epub")}));
  const QString missing = "the scanned pages' text is not in the output: the OCR plug-in is not installed";
  EXPECT_TRUE(successes_[0].details.contains("a.epub\n    " + failure + "\n    " + missing))
      << successes_[0].details.toStdString();
  EXPECT_TRUE(successes_[0].details.contains("b.epub\n    " + missing)) << successes_[0].details.toStdString();

  const struct {
    const char* run;
    int ocr_mode;
    size_t questions;  // shown so far
  } runs[] = {{"answered No", kOcrAutomatic, 3}, {"No kept", kOcrAutomatic, 3}, {"OCR always", kOcrAlways, 4}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.run);
    dialog_->settings().epub.ocr_mode = r.ocr_mode;
    // Books of new names: no question about replacing a book.
    const std::string name = "scan" + std::to_string(successes_.size());
    dialog_->AddFiles({Book(name + "a.pdf", scan), Book(name + "b.pdf", scan)});
    const size_t done = successes_.size();
    dialog_->OnConvert();  // unanswered questions get No
    ASSERT_TRUE(WaitForRuns(done + 1));
    EXPECT_EQ(messages_.shown().size(), r.questions);
    EXPECT_EQ(messages_.shown().back().text, LoadResourceString(335));
    EXPECT_TRUE(successes_.back().details.contains(QString::fromStdString(name) + "b.epub\n    " + missing));
  }
}

// A run that wrote nothing: when every book failed, the end says so, book by
// book; when Stop came before the first book was done, there is nothing to
// tell and no dialog.
TEST_F(MainDialogTest, ARunThatConvertedNothingTellsOnlyItsFailures) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "every book failed");
    TearDown();
    SetUp();
    FakeBook failing;
    failing.failure = FakeBook::Failure::kFalseAtOnce;
    ShowWith({Book("a.pdf", stop ? FakeBook{} : failing), Book("b.pdf", stop ? FakeBook{} : failing)});
    COrvantPdfConverterDlg* dialog = dialog_.get();
    prompter_->book_details = [dialog, stop](BookDetails&) {
      if (stop) {
        QMetaObject::invokeMethod(
            dialog, [dialog] { dialog->Button(kIdStop)->click(); }, Qt::BlockingQueuedConnection);
      }
      return false;
    };
    const size_t runs = successes_.size();
    dialog_->OnConvert();
    ASSERT_TRUE(RunUntil([&] { return !dialog_->busy(); }));
    dialog_->JoinConversion();
    if (stop) {
      EXPECT_EQ(successes_.size(), runs);
    } else {
      ASSERT_EQ(successes_.size(), runs + 1);
      EXPECT_EQ(successes_.back().message, "0 files converted");
      EXPECT_TRUE(successes_.back().files.isEmpty());
      EXPECT_EQ(successes_.back().failures.size(), 2);
    }
    EXPECT_EQ(Rows(), QStringList({"a.pdf", "b.pdf"}));
    EXPECT_EQ(dialog_->Control(kIdStatus)->property("text").toString(), "Ready.");
  }
}

// Stop pressed while the second of three books converts: the first is
// converted, the other two come back into the list.
TEST_F(MainDialogTest, StopDuringTheSecondBookEndsTheRun) {
  const std::u16string b = Book("b.pdf");
  ShowWith({Book("a.pdf"), b, Book("c.pdf")});
  COrvantPdfConverterDlg* dialog = dialog_.get();
  prompter_->book_details = [dialog, b](BookDetails& details) {
    if (details.file_path == b) {
      QMetaObject::invokeMethod(
          dialog, [dialog] { dialog->Button(kIdStop)->click(); }, Qt::BlockingQueuedConnection);
    }
    return false;
  };
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));

  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.epub")}));
  EXPECT_EQ(Rows(), QStringList({"b.pdf", "c.pdf"}));
  EXPECT_FALSE(platform::PathFileExists(home_.Path("documents/b.epub")));
  EXPECT_FALSE(IsStopRequested().load());
  EXPECT_TRUE(Visible(kIdConvert));
}

// Files handed over before the window exists start a run at the third idle
// step, not before; without files nothing starts and the picker stays shut.
TEST_F(MainDialogTest, CommandLineFilesStartTheRunAtTheSecondIdleStep) {
  for (const bool with_files : {true, false}) {
    SCOPED_TRACE(with_files);
    TearDown();
    SetUp();
    if (with_files) dialog_->AddFiles({Book("a.pdf")});
    EXPECT_TRUE(Rows().isEmpty());  // waiting for the window
    dialog_->show();
    EXPECT_EQ(Rows().size(), with_files ? 1 : 0);
    EXPECT_TRUE(dialog_->OnKickIdle(0));
    EXPECT_TRUE(dialog_->OnKickIdle(1));
    EXPECT_FALSE(dialog_->busy());
    EXPECT_TRUE(dialog_->OnKickIdle(2));
    EXPECT_EQ(dialog_->busy(), with_files);
    EXPECT_FALSE(dialog_->OnKickIdle(3));
    if (with_files) {
      ASSERT_TRUE(WaitForRuns(1));
    }
    EXPECT_EQ(picker_calls_, 0);
  }
}

TEST_F(MainDialogTest, RemovingARowSelectsTheOneThatTookItsPlace) {
  struct Case {
    int rows;
    int removed;
    QStringList left;
    int selected;
  };
  const Case cases[] = {
      {3, 1, {"0.pdf", "2.pdf"}, 1},  // a middle row: the next one moves up
      {3, 2, {"0.pdf", "1.pdf"}, 1},  // the last row: the new last one
      {1, 0, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    TearDown();
    SetUp();
    std::vector<std::u16string> files;
    for (int i = 0; i < c.rows; ++i) files.push_back(Book(std::to_string(i) + ".pdf"));
    ShowWith(files);
    dialog_->file_list()->setCurrentRow(c.removed);
    dialog_->OnRemoveFile();
    EXPECT_EQ(Rows(), c.left);
    EXPECT_EQ(dialog_->files().size(), static_cast<size_t>(c.left.size()));
    EXPECT_EQ(dialog_->file_list()->currentRow(), c.selected);
    EXPECT_EQ(dialog_->Control(kIdRemoveFile)->isEnabled(), !c.left.isEmpty());
  }
}

TEST_F(MainDialogTest, DroppedFilesAddOnlyThePdfs) {
  ShowWith({});
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Q(Book("a.pdf"))), QUrl::fromLocalFile(Q(home_.File("notes.txt"))),
                QUrl::fromLocalFile(Q(Book("B.PDF")))});
  // Delivered as the window system delivers it to the window under the
  // mouse (the application hands drops only to a drag's current target).
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject*>(dialog_.get())->event(&drop);
  EXPECT_EQ(Rows(), QStringList({"a.pdf", "B.PDF"}));
  EXPECT_EQ(dialog_->file_list()->ItemAt(0).full_range_text, "1-3");
}

TEST_F(MainDialogTest, ConvertWithAnEmptyListAsksForFilesFirst) {
  ShowWith({});
  dialog_->OnConvert();  // the picker is cancelled
  EXPECT_EQ(picker_calls_, 1);
  EXPECT_FALSE(dialog_->busy());

  picked_ = {Q(Book("a.pdf"))};
  dialog_->OnConvert();
  EXPECT_EQ(picker_calls_, 2);
  ASSERT_TRUE(WaitForRuns(1));
  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.epub")}));
}

// A missing output folder is offered for creation, with its parents. No
// falls back to the documents folder and the run starts; a folder that
// cannot be made falls back too, says why, and writes nothing until the user
// has seen the folder and converts again.
TEST_F(MainDialogTest, MissingOutputFolderIsCreatedOrReplaced) {
  struct Case {
    const char* folder;
    int answer;
    const char16_t* fallback_message;  // null: the folder is created
    bool runs;
  };
  const Case cases[] = {
      {"created", kIdYes, nullptr, true},
      {"two/levels", kIdYes, nullptr, true},
      {"refused", kIdNo, u"Reverting to default output folder.", true},
      {"a-file/below", kIdYes, u"Could not create the folder. Reverting to default output folder.\n<folder>: Not a directory",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TearDown();
    SetUp();
    std::remove((home_.path() + "/documents/a.epub").c_str());  // from the case before
    home_.File("a-file");
    ShowWith({Book("a.pdf")});
    const std::u16string folder = home_.Path(c.folder);
    dialog_->set_output_folder(folder);
    messages_.Answer(c.answer);
    const size_t runs = successes_.size();
    dialog_->OnConvert();
    if (c.runs) ASSERT_TRUE(WaitForRuns(runs + 1));
    std::vector<std::u16string> expected = {u"The folder " + folder +
                                            u" is selected as the destination folder, but it does not exist.\n"
                                            u"Do you want to create it?"};
    if (c.fallback_message) {
      std::u16string text = c.fallback_message;
      const size_t at = text.find(u"<folder>");
      if (at != std::u16string::npos) text.replace(at, 8, folder);
      expected.push_back(text);
    }
    const std::vector<std::u16string> shown = messages_.texts();
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(std::vector<std::u16string>(shown.end() - expected.size(), shown.end()), expected);
    const std::u16string output = c.fallback_message ? home_.Path("documents") : folder;
    EXPECT_EQ(dialog_->output_folder(), output);
    if (c.runs) {
      EXPECT_EQ(successes_.back().files, QStringList({Q(output) + "/a.epub"}));
    } else {
      EXPECT_FALSE(dialog_->busy());
      EXPECT_EQ(successes_.size(), runs);
      EXPECT_EQ(Rows(), QStringList({"a.pdf"}));
    }
  }
}

// Escape closes an idle, empty dialog at once. With files listed, which
// would be lost, or while busy it asks first; while busy only Yes asks the
// run to stop and the dialog to close when the run ends.
TEST_F(MainDialogTest, EscapeAsksBeforeLosingFilesOrARun) {
  struct Case {
    bool busy;
    int answer;
    bool asked, closed, quit;
    bool runEndsWhileAsked = false;  // Yes then closes at once, and stops nothing later
    bool files = false;
  };
  const Case cases[] = {
      {false, kIdYes, false, true, false},
      {false, kIdNo, true, false, false, false, true},
      {false, kIdYes, true, true, false, false, true},
      {true, kIdNo, true, false, false},
      {true, kIdYes, true, false, true},
      {true, kIdYes, true, true, false, true},
      {true, kIdNo, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.busy << c.answer << c.runEndsWhileAsked << c.files);
    TearDown();
    SetUp();
    ShowWith(c.files ? std::vector<std::u16string>{Book("a.pdf")} : std::vector<std::u16string>{});
    dialog_->SetBusy(c.busy);
    COrvantPdfConverterDlg* dialog = dialog_.get();
    if (c.asked) messages_.Answer(c.answer, c.runEndsWhileAsked ? std::function<void()>([dialog] {
      dialog->SetBusy(false);
    })
                                                                : nullptr);
    const size_t before = messages_.texts().size();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &escape);
    ASSERT_EQ(messages_.texts().size(), before + (c.asked ? 1 : 0));
    if (c.asked) {
      EXPECT_EQ(messages_.texts().back(), u"Do you really want to quit?");
    }
    EXPECT_EQ(!dialog_->isVisible(), c.closed);
    EXPECT_EQ(dialog_->quit_requested(), c.quit);
    EXPECT_EQ(IsStopRequested().load(), c.quit);
    dialog_->SetBusy(false);
  }
}

// The window works from the keyboard: its picture buttons take the focus
// with Tab, Space presses the focused one, and Alt+A adds files.
TEST_F(MainDialogTest, PictureButtonsWorkFromTheKeyboard) {
  ShowWith({});
  dialog_->activateWindow();
  CPngButton* add = dialog_->Button(kIdAddFile);
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->focusPolicy() & Qt::TabFocus);
  add->setFocus();
  EXPECT_TRUE(add->hasFocus());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(add, &press);
  QCoreApplication::sendEvent(add, &release);
  EXPECT_EQ(picker_calls_, 1);
  EXPECT_EQ(add->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
  add->animateClick();
  EXPECT_TRUE(RunUntil([&] { return picker_calls_ == 2; }));
}

TEST_F(MainDialogTest, EnterNeverClosesTheDialog) {
  ShowWith({});
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog_.get(), &enter);
  EXPECT_TRUE(dialog_->isVisible());
}

// Busy shows Stop in Convert's place and clears the stop flag; idle swaps
// them back and empties the progress bar.
TEST_F(MainDialogTest, BusySwapsConvertForStop) {
  ShowWith({});
  EXPECT_TRUE(Visible(kIdConvert));
  EXPECT_FALSE(Visible(kIdStop));
  EXPECT_EQ(dialog_->Control(kIdStop)->geometry(), dialog_->Control(kIdConvert)->geometry());
  IsStopRequested() = true;
  dialog_->SetBusy(true);
  EXPECT_FALSE(Visible(kIdConvert));
  EXPECT_TRUE(Visible(kIdStop));
  EXPECT_FALSE(IsStopRequested().load());
  dialog_->progress_bar()->SetProgress(3, 4, false);
  dialog_->SetBusy(false);
  EXPECT_TRUE(Visible(kIdConvert));
  EXPECT_FALSE(Visible(kIdStop));
  EXPECT_EQ(dialog_->progress_bar()->split(), 0);
}

// What the conversion thread posts arrives as copies on the GUI thread, in
// order, once the GUI thread runs its events; nothing is touched meanwhile.
TEST_F(MainDialogTest, PostedReportsArriveOnTheGuiThread) {
  ShowWith({});
  std::thread worker([this] {
    std::u16string text = u"Converting page 5/10 of file a.pdf...";
    dialog_->PageProgress(5, 10, false);
    dialog_->StatusText(text);
    text.assign(text.size(), u'x');  // the thread's buffer does not outlive the call
    dialog_->StartIndeterminate();
  });
  worker.join();
  EXPECT_EQ(dialog_->progress_bar()->split(), 0);
  EXPECT_FALSE(dialog_->progress_bar()->animating());
  EXPECT_TRUE(RunUntil([&] { return dialog_->progress_bar()->animating(); }));
  EXPECT_EQ(dialog_->status_text(), "Converting page 5/10 of file a.pdf...");
  dialog_->progress_bar()->Reset();
}

// A password request of the conversion thread: the question runs on the GUI
// thread while the conversion waits, and the answer reaches the document.
TEST_F(MainDialogTest, PasswordRequestOfTheConversionIsAnsweredOnTheGuiThread) {
  ShowWith({});
  prompter_->passwords = {u"s3cret"};
  std::u16string password;
  bool answered = false;
  Receiver* receiver = dialog_.get();
  std::thread conversion([&] { answered = ConversionPasswordCallback(&password, u"/x/a.pdf", receiver); });
  // The conversion thread can only go on once this thread has asked.
  ASSERT_TRUE(RunUntil([&] { return prompter_->password_prompts.size() == 1; }));
  conversion.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(password, u"s3cret");
}

TEST_F(MainDialogTest, HintsAreShownOnceAndSaved) {
  dialog_->show();
  ASSERT_TRUE(RunUntil([&] { return !dialog_->idle_pending(); }));
  ASSERT_NE(CurrentBalloonTip(), nullptr);
  EXPECT_EQ(CurrentBalloonTip()->title(), "Step 1: Select files to convert");
  // Each hint points into its own button, which stands where it is drawn.
  const auto points_at = [&](int id) {
    SCOPED_TRACE(id);
    QWidget* control = dialog_->Control(id);
    ASSERT_TRUE(control->isVisible());
    ASSERT_TRUE(CurrentBalloonTip()->point());
    const QPoint point = *CurrentBalloonTip()->point();
    EXPECT_TRUE(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()).contains(point));
    EXPECT_EQ(dialog_->childAt(dialog_->mapFromGlobal(point)), control);
  };
  points_at(kIdAddFile);

  picked_ = {Q(Book("a.pdf"))};
  dialog_->OnAddFile();
  ASSERT_NE(CurrentBalloonTip(), nullptr);
  EXPECT_EQ(CurrentBalloonTip()->title(), "Step 2: Start converting");
  points_at(kIdConvert);
  EXPECT_TRUE(dialog_->ExchangeSettings(true));

  COrvantPdfConverterDlg second;
  EXPECT_TRUE(second.ExchangeSettings(false));
  CloseBalloonTip();
  second.show();
  ASSERT_TRUE(RunUntil([&] { return !second.idle_pending(); }));
  EXPECT_EQ(CurrentBalloonTip(), nullptr);
  EXPECT_EQ(second.input_folder(), Q(home_.Path("")).chopped(1).toStdU16String());
  second.done(QDialog::Rejected);
}


// The preview follows the selected row at the next idle moment, and shows
// the program's sample document when no row is selected.
TEST_F(MainDialogTest, PreviewFollowsTheSelectedRow) {
  const std::u16string a = Book("a.pdf");
  const std::u16string upper = Book("A.pdf");
  ShowWith({});
  EXPECT_EQ(Q(dialog_->previewed_path()).section('/', -1), "default.pdf");
  dialog_->AddFiles({a, upper});
  const struct {
    int row;
    std::u16string shown;
  } cases[] = {{0, a}, {1, upper}, {0, a}};
  for (const auto& c : cases) {
    dialog_->file_list()->setCurrentRow(c.row);
    ASSERT_TRUE(RunUntil([&] { return !dialog_->idle_pending(); }));
    EXPECT_EQ(dialog_->previewed_path(), c.shown);
  }
}

// The preview opens the selected file, or its sample document when there is
// no selection or the file does not open; its buttons page and zoom it, the
// labels follow, and zooming in far enough brings the scroll bars up.
TEST_F(MainDialogTest, PreviewShowsTheSelectionWithItsLabelsAndScrollBars) {
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(std::string(ORVANT_TEST_DATA_DIR) + "/app/ui/data/two_pages.pdf", bytes));
  FakeBook two_pages;
  two_pages.pages = 2;
  const std::u16string real = Book("real.pdf", two_pages);
  platform::WriteFileAtomic(platform::Utf16ToUtf8(real), bytes);
  const std::u16string broken = Book("broken.pdf");
  ShowWith({});
  DatalogicsPreviewCtrlWrapper* preview = dialog_->preview();
  auto label = [&](int id) { return qobject_cast<QLabel*>(dialog_->Control(id))->text(); };
  auto click = [&](int id) { dialog_->Button(id)->click(); };
  const QString default_pages = QStringLiteral("1/%1").arg(preview->GetPageCount());
  ASSERT_TRUE(preview->has_document());
  EXPECT_EQ(Q(preview->path()), Q(DatalogicsPreviewCtrlWrapper::GetDefaultDocument()));
  EXPECT_EQ(label(kIdPageLabel), default_pages);

  dialog_->AddFiles({real, broken});
  const struct {
    int row;
    std::u16string path;
    QString page;
  } cases[] = {{0, real, "1/2"}, {1, DatalogicsPreviewCtrlWrapper::GetDefaultDocument(), default_pages},
               {0, real, "1/2"}};
  for (const auto& c : cases) {
    dialog_->file_list()->setCurrentRow(c.row);
    ASSERT_TRUE(RunUntil([&] { return !dialog_->idle_pending(); }));
    EXPECT_EQ(Q(preview->path()), Q(c.path)) << c.row;
    EXPECT_EQ(preview->showing_default(), c.path != real) << c.row;
    EXPECT_EQ(label(kIdPageLabel), c.page) << c.row;
    EXPECT_EQ(label(kIdZoomLabel), preview->ZoomLabel()) << c.row;
  }

  click(kIdPreviewNext);
  EXPECT_EQ(label(kIdPageLabel), "2/2");
  click(kIdPreviewFirst);
  EXPECT_EQ(label(kIdPageLabel), "1/2");
  const QString before = label(kIdZoomLabel);
  auto* horizontal = qobject_cast<QScrollBar*>(dialog_->Control(kIdHorizontalScroll));
  auto* vertical = qobject_cast<QScrollBar*>(dialog_->Control(kIdVerticalScroll));
  for (size_t i = 0; i < preview->zoom_table().size(); ++i) click(kIdPreviewZoomIn);
  EXPECT_NE(label(kIdZoomLabel), before);
  EXPECT_EQ(label(kIdZoomLabel), preview->ZoomLabel());
  EXPECT_TRUE(horizontal->isEnabled());
  EXPECT_TRUE(vertical->isEnabled());
  const int top = preview->scroll_y();
  vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(preview->scroll_y(), top);
}

}  // namespace
}  // namespace app::ui
