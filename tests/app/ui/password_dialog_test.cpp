/*
 * Drives the password dialog directly and through the prompter. The first test calls accept on the
 * GUI thread and watches whether the dialog closes. The second asks from a worker thread while the
 * test thread handles events, so that the modal answerer can fill in the dialog and close it
 * either way.
 */
#include "app/ui/password_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <thread>

#include "../core/conversion_fakes.h"
#include "app/ui/dialog_prompter.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST(PasswordDialog, AnEmptyPasswordCannotBeSubmitted) {
  testing::TestApplication();
  testing::ScriptedMessages messages;
  CDialogPassword dialog(QStringLiteral("File \"a.pdf\" is password protected."));
  dialog.show();
  // With the field empty, accept puts up the message and leaves the dialog open; the same call
  // closes it once there is text.
  dialog.accept();
  EXPECT_EQ(messages.texts(), std::vector<std::u16string>({u"Please enter a password."}));
  EXPECT_TRUE(dialog.isVisible());
  dialog.password_edit()->setText("s3cret");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.password_edit()->echoMode(), QLineEdit::Password);
}

// Asked from the conversion thread, the dialog runs on the GUI thread while
// the asking thread waits; OK gives the typed text, Cancel nothing.
TEST(PasswordDialog, PrompterShowsTheDialogOnTheGuiThread) {
  testing::TestApplication();
  for (const bool ok : {true, false}) {
    QThread* shown_on = nullptr;
    QString prompt;
    testing::ModalAnswerer user([&](QWidget* modal) {
      auto* dialog = qobject_cast<CDialogPassword*>(modal);
      // A modal of another type gives a null cast and is left unanswered.
      if (!dialog) return;
      shown_on = QThread::currentThread();
      prompt = dialog->findChild<QLabel*>(QString::number(CDialogPassword::kPromptId))->text();
      dialog->password_edit()->setText("s3cret");
      if (ok) dialog->accept();
      else dialog->reject();
    });
    std::optional<std::u16string> answer;
    bool finished = false;
    std::thread conversion([&] {
      answer = QtDialogPrompter().AskPassword(u"File \"a.pdf\" is password protected.");
      finished = true;
    });
    // Events have to be handled here before the join: joining first would block the GUI thread
    // while the worker waits for a dialog that could then not run.
    EXPECT_TRUE(testing::RunUntil([&] { return finished; }));
    conversion.join();
    EXPECT_EQ(shown_on, qApp->thread());
    EXPECT_EQ(prompt, "File \"a.pdf\" is password protected.");
    EXPECT_EQ(answer, ok ? std::optional<std::u16string>(u"s3cret") : std::nullopt);
  }
}

}  // namespace
}  // namespace app::ui
