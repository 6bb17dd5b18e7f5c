// The main window as a user meets it: keys, adding files, typing ranges
// while converting, a window that grows, help that cannot open, and hints
// that point where their control is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "app/ui/custom_combo_box.h"
#include "app/ui/page_preview.h"
#include "main_dialog_fixture.h"
#include "platform/files.h"

namespace app::ui {
namespace {

QWidget* Focused() { return QApplication::focusWidget(); }

// Keys where a user presses them: the key goes to the focused control, as
// the window system sends it, and from there to its window when unused.
TEST_F(MainDialogTest, KeysDoWhatTheDesktopTaughtTheUser) {
  struct Case {
    const char* name;
    int focus;  // control id; 0: the range editor, opened on row 0
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<void(MainDialogTest&)> check;
  };
  const Case cases[] = {
      {"Delete removes the selected file", kIdFileList, Qt::Key_Delete, Qt::NoModifier,
       [](MainDialogTest& t) {
         EXPECT_EQ(t.Rows(), QStringList({"b.pdf"}));
         EXPECT_TRUE(t.dialog_->isVisible());
       }},
      {"F2 edits the selected file's range", kIdFileList, Qt::Key_F2, Qt::NoModifier,
       [](MainDialogTest& t) {
         EXPECT_TRUE(t.dialog_->file_list()->IsEditing());
         EXPECT_EQ(Focused(), t.dialog_->file_list()->editor());
         EXPECT_EQ(t.dialog_->file_list()->editor()->text(), "1-3");
       }},
      {"Escape in the range editor leaves only the editor", 0, Qt::Key_Escape, Qt::NoModifier,
       [](MainDialogTest& t) {
         EXPECT_FALSE(t.dialog_->file_list()->IsEditing());
         EXPECT_EQ(t.dialog_->file_list()->ItemAt(0).range_text, "1-3");
         EXPECT_TRUE(t.dialog_->isVisible());
         EXPECT_TRUE(t.messages_.texts().empty());
       }},
      {"Escape with files listed asks first", kIdFileList, Qt::Key_Escape, Qt::NoModifier,
       [](MainDialogTest& t) {
         EXPECT_EQ(t.messages_.texts(), std::vector<std::u16string>{u"Do you really want to quit?"});
         EXPECT_TRUE(t.dialog_->isVisible());  // the cautious answer is No
         EXPECT_EQ(t.Rows().size(), 2);
       }},
      {"Down on the format chooses the next", kIdFormatSelector, Qt::Key_Down, Qt::NoModifier,
       [](MainDialogTest& t) { EXPECT_EQ(t.dialog_->settings().output_format, kOutputMobi); }},
      {"Up on the first format keeps it", kIdFormatSelector, Qt::Key_Up, Qt::NoModifier,
       [](MainDialogTest& t) { EXPECT_EQ(t.dialog_->settings().output_format, kOutputEpub); }},
      {"Alt+Down opens the formats", kIdFormatSelector, Qt::Key_Down, Qt::AltModifier,
       [](MainDialogTest& t) {
         ASSERT_NE(t.dialog_->format_selector()->drop_down(), nullptr);
         EXPECT_EQ(t.dialog_->format_selector()->drop_down()->list()->hot_index(), 0);
       }},
      {"Enter never closes", kIdAddFile, Qt::Key_Return, Qt::NoModifier,
       [](MainDialogTest& t) { EXPECT_TRUE(t.dialog_->isVisible()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ShowWith({Book("a.pdf"), Book("b.pdf")});
    dialog_->activateWindow();
    dialog_->file_list()->setCurrentRow(0);
    QWidget* target = nullptr;
    if (c.focus == 0) {
      dialog_->file_list()->OpenEditor();
      target = dialog_->file_list()->editor();
    } else {
      target = dialog_->Control(c.focus);
      target->setFocus();
    }
    ASSERT_EQ(Focused(), target);
    QTest::keyClick(target, c.key, c.modifiers);
    c.check(*this);
  }
}

// In the format drop-down the arrows light an entry, Enter chooses it and
// Escape closes the list without a change, the window staying open.
TEST_F(MainDialogTest, FormatDropDownWorksFromTheKeyboard) {
  ShowWith({Book("a.pdf")});
  CCustomComboBox* formats = dialog_->format_selector();
  for (const bool choose : {false, true}) {
    formats->setFocus();
    QTest::keyClick(formats, Qt::Key_Space);
    CListBoxDialog* list = formats->drop_down();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->list()->hot_index(), 1);
    QTest::keyClick(list, choose ? Qt::Key_Return : Qt::Key_Escape);
    testing::Settle();
    EXPECT_EQ(formats->drop_down(), nullptr);
    EXPECT_EQ(dialog_->settings().output_format, choose ? kOutputMobi : kOutputEpub);
    EXPECT_TRUE(dialog_->isVisible());
  }
}

// Tab walks the window as it reads, the format selector included, and comes
// back round.
TEST_F(MainDialogTest, TabWalksTheWindowInReadingOrder) {
  ShowWith({Book("a.pdf")});
  dialog_->activateWindow();
  dialog_->file_list()->setFocus();
  std::vector<QWidget*> walked;
  for (int step = 0; step < 20 && (walked.empty() || Focused() != walked.front()); ++step) {
    walked.push_back(Focused());
    QTest::keyClick(Focused(), Qt::Key_Tab);
  }
  std::vector<QWidget*> expected;
  for (int id : {kIdFileList, kIdAddFile, kIdRemoveFile, kIdConverterSettings, kIdFormatSelector, kIdSelectOtherFormat,
                 kIdSelectFolder, kIdConvert, kIdPreviewFirst, kIdPreviewPrevious, kIdPreviewNext, kIdPreviewLast,
                 kIdPreviewZoomOut, kIdPreviewZoomIn, kIdHelp, kIdMinimize, kIdClose}) {
    expected.push_back(dialog_->Control(id));
  }
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(Focused(), dialog_->file_list());
}

// Files come from the command line, the picker or a drop: each is listed
// once by its full path; what is not listed is told, except a password
// question the user cancelled.
TEST_F(MainDialogTest, AddedFilesAreListedOnceOrToldWhyNot) {
  struct Case {
    const char* name;
    std::function<std::vector<std::u16string>(MainDialogTest&)> given;
    QStringList rows;
    std::vector<std::u16string> messages;  // "<home>" stands for the home folder
  };
  FakeBook damaged;
  damaged.damaged = true;
  FakeBook locked;
  locked.password = u"pw";
  const Case cases[] = {
      {"relative to the program's start folder", [](MainDialogTest& t) {
         t.Book("a.pdf");
         QDir::setCurrent(QString::fromStdString(t.home_.path()));
         return std::vector<std::u16string>{u"a.pdf"};
       },
       {"a.pdf"}, {}},
      {"the same file twice, also by another name", [](MainDialogTest& t) {
         const std::u16string a = t.Book("a.pdf");
         return std::vector<std::u16string>{a, t.home_.Path("./a.pdf"), a};
       },
       {"a.pdf"}, {}},
      {"not a PDF", [](MainDialogTest& t) {
         return std::vector<std::u16string>{t.home_.File("notes.txt"), t.Book("a.pdf"), t.home_.File("b.doc")};
       },
       {"a.pdf"},
       {u"Only PDF files can be converted. These were not added:\n<home>/notes.txt\n<home>/b.doc"}},
      {"damaged", [&](MainDialogTest& t) { return std::vector<std::u16string>{t.Book("bad.pdf", damaged)}; },
       {},
       {u"Could not open file <home>/bad.pdf\nThe file is damaged beyond repair."}},
      {"missing", [](MainDialogTest& t) { return std::vector<std::u16string>{t.home_.Path("gone.pdf")}; },
       {},
       {u"Could not open file <home>/gone.pdf for reading. No such file or directory"}},
      {"password question cancelled", [&](MainDialogTest& t) {
         return std::vector<std::u16string>{t.Book("locked.pdf", locked)};
       },
       {}, {}},
  };
  const QString start_folder = QDir::currentPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ShowWith({});
    const size_t told = messages_.texts().size();
    const std::vector<std::u16string> given = c.given(*this);
    dialog_->AddFiles(given);
    QDir::setCurrent(start_folder);
    EXPECT_EQ(Rows(), c.rows);
    for (const std::u16string& file : dialog_->files()) {
      EXPECT_EQ(file, home_.Path(platform::Utf16ToUtf8(file.substr(file.rfind(u'/') + 1))));  // the full path
    }
    std::vector<std::u16string> expected;
    for (std::u16string text : c.messages) {
      const std::u16string home = Q(home_.Path("")).chopped(1).toStdU16String();
      for (size_t at; (at = text.find(u"<home>")) != std::u16string::npos;) text.replace(at, 6, home);
      expected.push_back(text);
    }
    const std::vector<std::u16string> shown = messages_.texts();
    EXPECT_EQ(std::vector<std::u16string>(shown.begin() + told, shown.end()), expected);
  }
}

// Convert takes the range being typed; a range that is no range of the
// document stops the command, says why and leaves the user in the editor.
TEST_F(MainDialogTest, ConvertTakesTheRangeBeingTypedOrStopsOnABadOne) {
  ShowWith({Book("a.pdf")});
  CNiceListBoxWithPageRanges* list = dialog_->file_list();
  list->setCurrentRow(0);
  list->OpenEditor();
  list->editor()->setText("9-12");
  dialog_->OnConvert();
  EXPECT_FALSE(dialog_->busy());
  EXPECT_EQ(messages_.texts(),
            std::vector<std::u16string>{u"\u201C9-12\u201D goes beyond the last page: the document has 3 pages."});
  EXPECT_TRUE(list->IsEditing());
  EXPECT_EQ(list->editor()->text(), "9-12");
  EXPECT_EQ(list->ItemAt(0).range_text, "1-3");

  list->editor()->setText("2-3");
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));
  const auto conversions = library_.Conversions();
  ASSERT_FALSE(conversions.empty());
  EXPECT_EQ(conversions.back().ranges, (std::vector<PageRange>{{2, 3}}));
}

// Files added while a run goes on are the user's next work: they stay in the
// list when the run ends, after the files it did not convert.
TEST_F(MainDialogTest, FilesAddedDuringARunStayInTheList) {
  FakeBook failing;
  failing.failure = FakeBook::Failure::kFalseAtOnce;
  const std::u16string later = Book("later.pdf");
  ShowWith({Book("a.pdf"), Book("b.pdf", failing)});
  COrvantPdfConverterDlg* dialog = dialog_.get();
  bool added = false;
  prompter_->book_details = [dialog, later, &added](BookDetails&) {
    if (!added) {
      added = true;
      QMetaObject::invokeMethod(dialog, [dialog, later] { dialog->AddFiles({later}); }, Qt::BlockingQueuedConnection);
    }
    return false;
  };
  dialog_->OnConvert();
  ASSERT_TRUE(WaitForRuns(1));
  EXPECT_EQ(Rows(), QStringList({"b.pdf", "later.pdf"}));
  EXPECT_EQ(successes_[0].files, QStringList({Documents("a.epub")}));
}

// The window grows from the pictures' size: the file list and the preview
// take the room, what lies below or right of them moves with it, and the
// rounded corners stay at the corners.
TEST_F(MainDialogTest, TheWindowGrowsAndItsListAndPreviewWithIt) {
  ShowWith({Book("a.pdf")});
  const QSize least = dialog_->minimumSize();
  dialog_->resize(least);
  testing::Settle();
  const QRect list = dialog_->file_list()->geometry();
  const QRect preview = dialog_->preview()->geometry();
  const QRect convert = dialog_->Control(kIdConvert)->geometry();
  const QRect add = dialog_->Control(kIdAddFile)->geometry();
  const QRect close = dialog_->Control(kIdClose)->geometry();
  EXPECT_EQ(list.height() / 20, 3);  // three rows at the least size

  dialog_->resize(least + QSize(200, 150));
  testing::Settle();
  EXPECT_EQ(dialog_->file_list()->geometry(), list.adjusted(0, 0, 0, 150));
  EXPECT_EQ(dialog_->preview()->geometry(), preview.adjusted(0, 0, 200, 150));
  EXPECT_EQ(dialog_->Control(kIdConvert)->geometry(), convert.translated(0, 150));
  EXPECT_EQ(dialog_->Control(kIdAddFile)->geometry(), add);
  EXPECT_EQ(dialog_->Control(kIdClose)->geometry(), close.translated(200, 0));
  const QSize size = dialog_->size();
  EXPECT_FALSE(dialog_->mask().contains(QPoint(size.width() - 1, size.height() - 1)));
  EXPECT_TRUE(dialog_->mask().contains(QPoint(size.width() - 10, size.height() - 10)));
  EXPECT_EQ(dialog_->ResizeEdgesAt(QPoint(size.width() - 2, size.height() - 2)), Qt::RightEdge | Qt::BottomEdge);
  EXPECT_EQ(dialog_->ResizeEdgesAt(QPoint(size.width() / 2, size.height() / 2)), Qt::Edges());
  dialog_->resize(least - QSize(100, 100));
  EXPECT_EQ(dialog_->size(), least);
}

// Help that nothing can open says so, with the reason.
TEST_F(MainDialogTest, HelpThatCannotOpenIsTold) {
  testing::FakeOpener opener(3);
  ShowWith({});
  dialog_->OnHelp();
  ASSERT_EQ(messages_.texts().size(), 1u);
  EXPECT_EQ(messages_.texts()[0].substr(0, 20), u"Could not open file ");
  EXPECT_NE(messages_.texts()[0].find(u"\nThe file does not exist."), std::u16string::npos);
  EXPECT_TRUE(opener.Opened().empty());
}

// A hint points at its control wherever the window stands, also after the
// window manager has moved the window under it.
TEST_F(MainDialogTest, HintPointsAtItsControlWhereverTheWindowIs) {
  dialog_->move(120, 80);
  dialog_->show();
  ASSERT_TRUE(RunUntil([&] { return !dialog_->idle_pending(); }));
  CBalloonMsgWnd* hint = CurrentBalloonTip();
  ASSERT_NE(hint, nullptr);
  QWidget* add = dialog_->Control(kIdAddFile);
  const auto centre = [&] { return dialog_->geometry().topLeft() + add->geometry().center(); };
  EXPECT_EQ(*hint->point(), centre());
  EXPECT_EQ(hint->pos() + hint->StemTip(), centre());
  dialog_->move(200, 150);
  testing::Settle();
  ASSERT_EQ(CurrentBalloonTip(), hint);
  EXPECT_EQ(*hint->point(), centre());
  EXPECT_EQ(hint->pos() + hint->StemTip(), centre());
}

}  // namespace
}  // namespace app::ui
