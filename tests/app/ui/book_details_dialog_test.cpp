#include "app/ui/book_details_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <thread>

#include "app/ui/dialog_prompter.h"
#include "app/ui/page_preview.h"
#include "platform/text_codec.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

using testing::Fixture;

QLineEdit* Edit(const CBookDetailsDlg& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.Control(id)); }

// "*" puts the file name into the title; what the user typed as author
// stays.
TEST(BookDetailsDialog, UseFileNameKeepsTheTypedAuthor) {
  testing::TestApplication();
  BookDetails details;
  details.author = u"Old Author";
  details.title = u"Old Title";
  details.show_again = 1;
  CBookDetailsDlg dialog;
  dialog.Exchange(details, false);
  dialog.SetFilePath(Fixture("two_pages.pdf"));
  dialog.show();
  EXPECT_EQ(Edit(dialog, CBookDetailsDlg::kIdFileName)->text(), "two_pages.pdf");
  EXPECT_EQ(dialog.Control(CBookDetailsDlg::kIdPageLabel)->property("text").toString(), "1/2");
  Edit(dialog, CBookDetailsDlg::kIdAuthor)->setText("Typed Author");
  qobject_cast<QAbstractButton*>(dialog.Control(CBookDetailsDlg::kIdUseFileName))->click();
  EXPECT_EQ(Edit(dialog, CBookDetailsDlg::kIdTitle)->text(), "two_pages");
  EXPECT_EQ(Edit(dialog, CBookDetailsDlg::kIdAuthor)->text(), "Typed Author");

  qobject_cast<QCheckBox*>(dialog.Control(CBookDetailsDlg::kIdShowAgain))->setChecked(false);
  dialog.accept();
  dialog.Exchange(details, true);
  EXPECT_EQ(details.author, u"Typed Author");
  EXPECT_EQ(details.title, u"two_pages");
  EXPECT_EQ(details.show_again, 0);
  EXPECT_FALSE(details.has_crop);  // no rectangle drawn
}

// The toolbar pages and zooms the preview and keeps the labels current; a
// file that does not open shows the default document under its own name.
TEST(BookDetailsDialog, ToolbarAndMissingFile) {
  testing::TestApplication();
  CBookDetailsDlg dialog;
  dialog.SetFilePath(Fixture("two_pages.pdf"));
  dialog.show();
  auto click = [&](int id) { qobject_cast<QAbstractButton*>(dialog.Control(id))->click(); };
  auto label = [&](int id) { return dialog.Control(id)->property("text").toString(); };
  const QString fit = label(CBookDetailsDlg::kIdZoomLabel);
  click(CBookDetailsDlg::kIdLast);
  EXPECT_EQ(label(CBookDetailsDlg::kIdPageLabel), "2/2");
  click(CBookDetailsDlg::kIdFirst);
  click(CBookDetailsDlg::kIdZoomIn);
  EXPECT_NE(label(CBookDetailsDlg::kIdZoomLabel), fit);
  click(CBookDetailsDlg::kIdZoomOut);
  EXPECT_EQ(label(CBookDetailsDlg::kIdZoomLabel), fit);

  CBookDetailsDlg missing;
  missing.SetFilePath(u"/nonexistent/My Book.pdf");
  missing.show();
  EXPECT_EQ(Edit(missing, CBookDetailsDlg::kIdFileName)->text(), "My Book.pdf");
  EXPECT_TRUE(missing.preview()->showing_default());
  EXPECT_EQ(missing.preview()->GetPageCount(), 1);
}

// The conversion thread asks; the dialog runs on the GUI thread and a crop
// drawn there comes back with OK.
TEST(BookDetailsDialog, PrompterReturnsTheCrop) {
  testing::TestApplication();
  testing::ModalAnswerer user([](QWidget* modal) {
    auto* dialog = qobject_cast<CBookDetailsDlg*>(modal);
    if (!dialog) return;
    qobject_cast<QAbstractButton*>(dialog->Control(CBookDetailsDlg::kIdCrop))->click();
    DatalogicsPreviewCtrlWrapper* preview = dialog->preview();
    const QPoint origin = preview->PageRect().topLeft();
    testing::SendMouse(preview, QEvent::MouseButtonPress, Qt::LeftButton, origin + QPoint(10, 10));
    testing::SendMouse(preview, QEvent::MouseButtonRelease, Qt::LeftButton, origin + QPoint(60, 40));
    dialog->accept();
  });
  BookDetails details;
  details.file_path = Fixture("two_pages.pdf");
  details.title = u"Kept";
  bool accepted = false;
  bool finished = false;
  std::thread conversion([&] {
    accepted = QtDialogPrompter().EditBookDetails(details);
    finished = true;
  });
  EXPECT_TRUE(testing::RunUntil([&] { return finished; }));
  conversion.join();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(details.title, u"Kept");
  ASSERT_TRUE(details.has_crop);
  EXPECT_LT(details.crop_first.x, details.crop_second.x);
  EXPECT_GT(details.crop_first.y, details.crop_second.y);  // y grows upwards on the page
}

// Enter on a focused page or zoom button presses that button; it does not
// accept the dialog, which would start the conversion. A long title is read
// from its beginning.
TEST(BookDetailsDialog, EnterPressesTheFocusedToolButtonAndTitlesShowTheirStart) {
  testing::TestApplication();
  BookDetails details;
  details.title = u"A title far too long for its field, whose end says nothing of the book it names at all";
  CBookDetailsDlg dialog;
  dialog.Exchange(details, false);
  dialog.SetFilePath(Fixture("two_pages.pdf"));
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(Edit(dialog, CBookDetailsDlg::kIdTitle)->cursorPosition(), 0);
  EXPECT_EQ(Edit(dialog, CBookDetailsDlg::kIdAuthor)->cursorPosition(), 0);
  const int zoom = dialog.preview()->zoom_index();
  bool accepted = false;
  QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
  QWidget* zoom_in = dialog.Control(CBookDetailsDlg::kIdZoomIn);
  zoom_in->setFocus();
  ASSERT_TRUE(zoom_in->hasFocus());
  QTest::keyClick(zoom_in, Qt::Key_Return);
  EXPECT_TRUE(testing::RunUntil([&] { return dialog.preview()->zoom_index() == zoom + 1; }));
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(dialog.isVisible());
  Edit(dialog, CBookDetailsDlg::kIdAuthor)->setFocus();
  QTest::keyClick(Edit(dialog, CBookDetailsDlg::kIdAuthor), Qt::Key_Return);  // elsewhere Enter still accepts
  EXPECT_TRUE(accepted);
}

}  // namespace
}  // namespace app::ui
