/*
 * Checks how conversion options travel between FormatOptions and the page's buttons, and when
 * edits reach the caller. Exchange with false loads a page from the options and with true stores
 * the page back into them. The tests use a page directly, then two pages inside the tabbed sheet,
 * then one page requested from another thread. The last two run modal dialogs that block their
 * caller, so a ModalAnswerer is set up beforehand to click the buttons and close the dialog.
 */
#include "app/ui/options_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QThread>
#include <thread>

#include "ui_test_support.h"

namespace app::ui {
namespace {

// Sets the fields these tests vary and leaves the others at their defaults. Only the pointer to
// details is stored, so the atomic has to outlive the options, and a page may write through it.
FormatOptions Options(int color, int ocr, int formatting, int hyperlinks, std::atomic<int>* details) {
  FormatOptions options;
  options.color_mode = color;
  options.ocr_mode = ocr;
  options.keep_formatting = formatting;
  options.keep_hyperlinks = hyperlinks;
  options.show_book_details = details;
  return options;
}

TEST(FormatOptionsPage, KeepHyperlinksFollowsKeepFormatting) {
  testing::TestApplication();
  std::atomic<int> details{1};
  FormatOptions options = Options(kGreyImages, kOcrNever, 1, 1, &details);
  CPageEpub page;
  page.SetStandAlone(true);
  page.Exchange(options, false);
  page.show();
  QAbstractButton* formatting = page.Button(CPageEpub::kIdKeepFormatting);
  QAbstractButton* hyperlinks = page.Button(CPageEpub::kIdKeepHyperlinks);
  EXPECT_TRUE(hyperlinks->isChecked());
  EXPECT_TRUE(page.Button(CPageEpub::kIdGrayscale)->isChecked());
  EXPECT_TRUE(page.Button(CPageEpub::kIdOcrNever)->isChecked());

  formatting->click();  // off: hyperlinks cleared and disabled
  EXPECT_FALSE(hyperlinks->isChecked());
  EXPECT_FALSE(hyperlinks->isEnabled());
  formatting->click();  // on again: enabled, still unchecked
  EXPECT_TRUE(hyperlinks->isEnabled());
  EXPECT_FALSE(hyperlinks->isChecked());
  // The third click leaves formatting off again, which is why both stored values are expected to
  // be 0.
  formatting->click();
  page.Button(CPageEpub::kIdBookDetails)->click();
  page.accept();
  page.Exchange(options, true);
  EXPECT_EQ(options.keep_formatting, 0);
  EXPECT_EQ(options.keep_hyperlinks, 0);
  EXPECT_EQ(details.load(), 0);  // the shared flag, not a copy
  EXPECT_EQ(page.result(), QDialog::Accepted);

  // Loaded with formatting off, hyperlinks start disabled.
  FormatOptions plain = Options(kColorImages, kOcrAutomatic, 0, 1, &details);
  // The options ask for hyperlinks (1) with formatting off (0); the load lets formatting win and
  // shows hyperlinks unchecked.
  page.Exchange(plain, false);
  EXPECT_FALSE(hyperlinks->isEnabled());
  EXPECT_FALSE(hyperlinks->isChecked());
}

// A mode outside the radio group leaves it empty; stored, it reads -1.
TEST(FormatOptionsPage, ModeOutsideItsGroupSelectsNothing) {
  testing::TestApplication();
  // Covers both sides of the valid range: 7 for the colour group and -1 for the OCR group.
  FormatOptions options = Options(7, -1, 1, 0, nullptr);
  CPageEpub page;
  page.Exchange(options, false);
  for (int id : {CPageEpub::kIdFullColor, CPageEpub::kIdGrayscale, CPageEpub::kIdNoImages, CPageEpub::kIdOcrAuto,
                 CPageEpub::kIdOcrAlways, CPageEpub::kIdOcrNever}) {
    EXPECT_FALSE(page.Button(id)->isChecked()) << id;
  }
  // Nothing closes the page here, so its controls are read explicitly before the options are
  // stored.
  page.DoDataExchange(true);
  page.Exchange(options, true);
  EXPECT_EQ(options.color_mode, -1);
  EXPECT_EQ(options.ocr_mode, -1);
}

TEST(FormatOptionsSheet, OpensOnTheFormatsTabAndCancelKeepsEverything) {
  testing::TestApplication();
  for (const int format : {kOutputEpub, kOutputMobi}) {
    for (const bool ok : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "format " << format << (ok ? " OK" : " Cancel"));
      ConversionSettings settings;
      settings.output_format = format;
      // Options builds a fresh struct, so the existing show_book_details pointer is passed back
      // in; otherwise the assignment would replace it.
      settings.epub = Options(kColorImages, kOcrAutomatic, 1, 1, settings.epub.show_book_details);
      settings.mobi = Options(kNoImages, kOcrAlways, 1, 0, settings.mobi.show_book_details);

      // These start at values the checks reject (-1, no tabs, buttons visible), so the test fails
      // if the callback never meets the sheet.
      int first_tab = -1;
      QStringList tabs;
      bool page_buttons = true;
      testing::ModalAnswerer user([&](QWidget* modal) {
        auto* sheet = qobject_cast<CConvertPdfSettingsSheet*>(modal);
        if (!sheet) return;
        first_tab = sheet->tabs()->currentIndex();
        tabs = {sheet->tabs()->tabText(0), sheet->tabs()->tabText(1)};
        page_buttons = sheet->epub_page()->buttons()->isVisible() || sheet->mobi_page()->buttons()->isVisible();
        // A change on each tab.
        sheet->epub_page()->Button(CPageEpub::kIdGrayscale)->click();
        sheet->mobi_page()->Button(CPageEpub::kIdKeepFormatting)->click();
        if (ok) sheet->accept();
        else sheet->reject();
      });
      EXPECT_EQ(RunOptionsSheet(settings, nullptr), ok);
      EXPECT_EQ(first_tab, format == kOutputMobi ? 1 : 0);
      EXPECT_EQ(tabs, QStringList({"EPUB Options", "MOBI Options"}));
      EXPECT_FALSE(page_buttons);
      EXPECT_EQ(settings.epub.color_mode, ok ? kGreyImages : kColorImages);
      // Formatting was loaded as 1, so the single click turns it off: OK stores 0, Cancel leaves
      // 1.
      EXPECT_EQ(settings.mobi.keep_formatting, ok ? 0 : 1);
      // Holds for both answers: the greyscale click on the EPUB tab must not reach the MOBI
      // options.
      EXPECT_EQ(settings.mobi.color_mode, kNoImages);
    }
  }
}

// Asked from the conversion thread, the page runs alone on the GUI thread
// with OK and Cancel; OK takes the choice back, Cancel nothing.
TEST(FormatOptionsPage, ShownAloneOnTheGuiThread) {
  testing::TestApplication();
  for (const bool ok : {true, false}) {
    FormatOptions options = Options(kColorImages, kOcrAutomatic, 1, 1, nullptr);
    options.show_options_page = 1;
    QString title;
    bool had_buttons = false;
    QThread* shown_on = nullptr;
    testing::ModalAnswerer user([&](QWidget* modal) {
      auto* page = qobject_cast<CPageEpub*>(modal);
      if (!page) return;
      shown_on = QThread::currentThread();
      title = page->windowTitle();
      had_buttons = page->buttons()->isVisible();
      page->Button(CPageEpub::kIdShowBeforeConversion)->click();
      if (ok) page->accept();
      else page->reject();
    });
    // Starts as the opposite of the expected answer, so a call that never returns a result cannot
    // pass.
    bool accepted = !ok;
    bool finished = false;
    std::thread conversion([&] {
      accepted = RunOptionsPageAlone(kOutputMobi, options);
      finished = true;
    });
    // The GUI thread has to keep processing events here, since the page runs on it while the
    // conversion thread waits for the answer.
    EXPECT_TRUE(testing::RunUntil([&] { return finished; }));
    // After the join, the thread's writes to accepted and options are visible to the checks below.
    conversion.join();
    EXPECT_EQ(shown_on, qApp->thread());
    EXPECT_EQ(title, "MOBI Options");
    EXPECT_TRUE(had_buttons);
    EXPECT_EQ(accepted, ok);
    // Loaded as 1 and clicked once, the box is off: OK brings back 0, while Cancel leaves the
    // caller's 1.
    EXPECT_EQ(options.show_options_page, ok ? 0 : 1);
  }
}

}  // namespace
}  // namespace app::ui
