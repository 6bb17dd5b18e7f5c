#include "app/ui/converter_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "../core/conversion_fakes.h"
#include "app/diagnostic_log.h"
#include "app/ui/book_details_dialog.h"
#include "app/ui/main_dialog.h"
#include "app/ui/options_pages.h"
#include "app/ui/page_range_list_box.h"
#include "app/ui/success_dialog.h"
#include "app/user_cancel.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell_path.h"
#include "ui_test_support.h"

namespace app {
namespace {

using testing::TempHome;
using testing::TestApplication;

ui::COrvantPdfConverterDlg* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<ui::COrvantPdfConverterDlg*>(widget)) return dialog;
  }
  return nullptr;
}

int RunProgram(const std::vector<std::string>& files) {
  std::vector<const char*> argv = {"OrvantPdfConverter"};
  for (const std::string& file : files) argv.push_back(file.c_str());
  return ui::RunConverter(TestApplication(), static_cast<int>(argv.size()), argv.data());
}

TEST(ConverterStart, OpensItsLogShowsTheWindowAndExitsCleanly) {
  TempHome home;
  TestApplication();
  QString shown_title;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) {
        shown_title = w->windowTitle();
        w->close();  // as the user closes it
      }
    }
    if (shown_title.isEmpty()) QApplication::quit();  // fail rather than hang
  });
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(shown_title, QStringLiteral("Orvant PDF To EPUB Converter"));

  const std::string log = home.path() + "/data/Orvant PDF To EPUB Converter/Orvant PDF To EPUB Converter.log";
  DiagnosticLog::Close();
  const std::string text = testing::Narrow(testing::ReadUtf16Le(log));
  const char* in_order[] = {
      " --------- Log Started - ",
      " - Application: Orvant PDF To EPUB Converter 6.3.0.495\r\n",
      " - --- OS Version Info ---\r\n",
      " - --- Display info ---\r\n",
      " - \tNumber of monitors: 1\r\n",
      " - --- Memory info ---\r\n",
      " - BuildWithLineInfo\r\n",
      " - [tab] converter\r\n",
      " - dialog successfully shown\r\n",
      " - End Application: Orvant PDF To EPUB Converter 6.3.0.495 - ",
      " --------- Log Stopped - ",
  };
  size_t pos = 0;
  for (const char* part : in_order) {
    const size_t found = text.find(part, pos);
    ASSERT_NE(found, std::string::npos) << part << "\n" << text;
    pos = found;
  }
}

TEST(ConverterStart, PdfNumbersAreReadTheSameInAnyLocale) {
  // Qt hands the C library the user's locale; one with a decimal comma must
  // not change how the conversion reads "0.5".
  TempHome home;
  TestApplication();
  platform::TempFolder locales;
  ASSERT_EQ(platform::RunProcess({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", locales.path() + "/de_DE.UTF-8"}),
            0)
      << "localedef and the locale sources (package locales) are needed";
  setenv("LOCPATH", locales.path().c_str(), 1);
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  double read = 0;
  QTimer::singleShot(0, [&] {
    read = std::strtod("0.5", nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->close();
  });
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(read, 0.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
}

// The program started with two PDFs lists them and converts them without a
// click; the success dialog names both books, and the output format and
// folder are saved for the next start.
TEST(ConverterStart, FilesOnTheCommandLineAreListedAndConverted) {
  TempHome home;
  TestApplication();
  testing::FakeLibrary library;
  const std::u16string a = home.File("a.pdf");
  const std::u16string b = home.File("b.pdf");
  library.Add(a, {});
  library.Add(b, {});
  SetConversionDocumentFactory(library.Factory());
  auto prompter = std::make_shared<testing::ScriptedPrompter>();
  SetConversionPrompter(prompter);

  QStringList listed;
  QStringList converted;
  QString message;
  testing::ModalAnswerer user([&](QWidget* modal) {
    if (auto* success = qobject_cast<ui::CSuccessDlg*>(modal)) {
      converted = success->files();
      message = success->message();
      success->accept();
      ui::COrvantPdfConverterDlg* window = MainWindow();
      window->close();
    }
  });
  QTimer::singleShot(0, [&] {
    ui::COrvantPdfConverterDlg* window = MainWindow();
    if (!window) return QApplication::quit();
    for (int row = 0; row < window->file_list()->count(); ++row) listed << window->file_list()->item(row)->text();
  });
  EXPECT_EQ(RunProgram({testing::Narrow(a), testing::Narrow(b)}), 0);
  SetConversionDocumentFactory(nullptr);
  SetConversionPrompter(nullptr);

  EXPECT_EQ(listed, QStringList({"a.pdf", "b.pdf"}));
  const QString documents = QString::fromStdString(home.path() + "/documents/");
  EXPECT_EQ(converted, QStringList({documents + "a.epub", documents + "b.epub"}));
  EXPECT_EQ(message, QStringLiteral("2 files converted"));
  EXPECT_EQ(testing::ReadBytes(home.path() + "/documents/a.epub"), "page 1\npage 2\npage 3\n");
  EXPECT_EQ(testing::ReadBytes(home.path() + "/documents/b.epub"), "page 1\npage 2\npage 3\n");
}

// A quit confirmed during a run ends the dialog when the list reports its
// end; the conversion thread has let its document go before the settings
// are saved, and no success dialog is shown.
TEST(ConverterStart, QuitDuringARunWaitsForTheConversionThread) {
  TempHome home;
  TestApplication();
  testing::FakeLibrary library;
  const std::u16string a = home.File("a.pdf");
  library.Add(a, {});
  SetConversionDocumentFactory(library.Factory());
  const std::thread::id main_thread = std::this_thread::get_id();

  // The settings are saved into the configuration folder only after the
  // conversion thread is done with its document.
  std::mutex lock;
  std::vector<std::thread::id> ended_documents;
  bool saved_before_thread_ended = false;
  const std::string settings_folder = home.path() + "/config/orvant-registry";
  library.on_document_end = [&] {
    std::lock_guard<std::mutex> hold(lock);
    if (std::this_thread::get_id() != main_thread && platform::PathExists(settings_folder)) {
      saved_before_thread_ended = true;
    }
    ended_documents.push_back(std::this_thread::get_id());
  };
  // While the conversion thread shows the book details, the user presses
  // Escape in the main window and confirms the quit.
  auto prompter = std::make_shared<testing::ScriptedPrompter>();
  prompter->book_details = [](BookDetails&) {
    QMetaObject::invokeMethod(
        qApp,
        [] {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(MainWindow(), &escape);
        },
        Qt::BlockingQueuedConnection);
    return false;
  };
  SetConversionPrompter(prompter);
  bool success_shown = false;
  testing::ModalAnswerer user([&](QWidget* modal) {
    if (auto* success = qobject_cast<ui::CSuccessDlg*>(modal)) {
      success_shown = true;
      success->accept();
    }
  });

  EXPECT_EQ(RunProgram({testing::Narrow(a)}), 0);
  SetConversionDocumentFactory(nullptr);
  SetConversionPrompter(nullptr);

  EXPECT_EQ(user.messages(), QStringList({"Do you really want to quit?"}));
  EXPECT_FALSE(success_shown);
  // The window's look at the page count, then the conversion's document.
  ASSERT_EQ(ended_documents.size(), 2u);
  EXPECT_EQ(ended_documents[0], main_thread);
  EXPECT_NE(ended_documents[1], main_thread);
  EXPECT_FALSE(saved_before_thread_ended);
  EXPECT_TRUE(platform::PathExists(settings_folder));
  EXPECT_FALSE(platform::PathFileExists(home.Path("documents/a.epub")));
}

// SIGTERM or SIGINT closes the window as its own close does, without the
// quit question: idle, it closes at once; during a run, the run stops as
// Stop does. Either way the settings are saved.
TEST(ConverterStart, StopSignalsCloseTheWindowAndSaveTheSettings) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempHome home;
    TestApplication();
    const std::string settings_folder = home.path() + "/config/orvant-registry";
    QTimer::singleShot(0, [signal] { raise(signal); });
    QTimer::singleShot(5000, [] { QApplication::quit(); });  // fail rather than hang
    EXPECT_EQ(RunProgram({}), 0);
    EXPECT_TRUE(platform::PathExists(settings_folder));
  }

  TempHome home;
  TestApplication();
  testing::FakeLibrary library;
  const std::u16string a = home.File("a.pdf");
  library.Add(a, {});
  SetConversionDocumentFactory(library.Factory());
  auto prompter = std::make_shared<testing::ScriptedPrompter>();
  // The signal comes while the conversion thread is at work.
  prompter->book_details = [](BookDetails&) {
    raise(SIGTERM);
    // The window hears the signal on the GUI thread; a fake book would
    // otherwise be done before it does.
    for (int i = 0; i < 500 && !IsStopRequested(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  };
  SetConversionPrompter(prompter);
  bool success_shown = false;
  testing::ModalAnswerer user([&](QWidget* modal) {
    if (auto* success = qobject_cast<ui::CSuccessDlg*>(modal)) {
      success_shown = true;
      success->accept();
    }
  });
  EXPECT_EQ(RunProgram({testing::Narrow(a)}), 0);
  SetConversionDocumentFactory(nullptr);
  SetConversionPrompter(nullptr);
  EXPECT_TRUE(user.messages().isEmpty()) << user.messages().join("; ").toStdString();
  EXPECT_FALSE(success_shown);
  EXPECT_TRUE(platform::PathExists(home.path() + "/config/orvant-registry"));
}

// With no prompter installed, the start-up's own one asks the conversion's
// questions with the real dialogs, on the GUI thread: the options page
// alone, then the book details, whose edited title reaches the book.
TEST(ConverterStart, TheConversionAsksWithTheRealDialogs) {
  TempHome home;
  TestApplication();
  testing::FakeLibrary library;
  const std::u16string a = home.File("a.pdf");
  library.Add(a, {});
  SetConversionDocumentFactory(library.Factory());
  SetConversionPrompter(nullptr);

  QStringList shown;
  bool all_on_gui_thread = true;
  testing::ModalAnswerer user([&](QWidget* modal) {
    all_on_gui_thread = all_on_gui_thread && modal->thread() == qApp->thread();
    if (auto* page = qobject_cast<ui::CPageEpub*>(modal)) {
      shown << "options";
      page->accept();
    } else if (auto* details = qobject_cast<ui::CBookDetailsDlg*>(modal)) {
      shown << "book details";
      qobject_cast<QLineEdit*>(details->Control(ui::CBookDetailsDlg::kIdTitle))->setText("Edited title");
      details->accept();
    } else if (auto* success = qobject_cast<ui::CSuccessDlg*>(modal)) {
      shown << "success";
      success->accept();
      MainWindow()->close();
    }
  });
  // The user has asked to see the options before each run.
  QTimer::singleShot(0, [&] {
    if (ui::COrvantPdfConverterDlg* window = MainWindow()) window->settings().epub.show_options_page = 1;
  });
  EXPECT_EQ(RunProgram({testing::Narrow(a)}), 0);
  SetConversionDocumentFactory(nullptr);

  EXPECT_EQ(shown, QStringList({"options", "book details", "success"}));
  EXPECT_TRUE(all_on_gui_thread);
  // The window opened the book once for its page count; the last opening
  // is the conversion.
  const std::vector<testing::FakeConversion> conversions = library.Conversions();
  ASSERT_FALSE(conversions.empty());
  EXPECT_EQ(conversions.back().entry, std::string("epub"));
  EXPECT_EQ(conversions.back().set_title, std::optional<std::u16string>(u"Edited title"));
  // The start-up's prompter is gone with the program.
  EXPECT_EQ(GetConversionPrompter(), nullptr);
}

}  // namespace
}  // namespace app
