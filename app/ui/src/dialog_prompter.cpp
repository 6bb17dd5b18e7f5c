/*
 * Answers a conversion's questions with modal dialogs. The password and book details dialogs run
 * on the GUI thread while the caller waits, which lets the lambdas use the caller's locals by
 * reference.
 */
#include "app/ui/dialog_prompter.h"

#include <QCoreApplication>

#include "app/ui/book_details_dialog.h"
#include "app/ui/gui_thread.h"
#include "app/ui/options_pages.h"
#include "app/ui/password_dialog.h"

namespace app::ui {

std::optional<std::u16string> QtDialogPrompter::AskPassword(const std::u16string& prompt) {
  std::optional<std::u16string> answer;
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return answer;
  RunOnGuiThreadAndWait(application, [&] {
    CDialogPassword dialog(QString::fromUtf16(prompt.data(), static_cast<qsizetype>(prompt.size())));
    // Without acceptance the answer stays unset, which differs from an accepted empty password.
    if (dialog.exec() == QDialog::Accepted) answer = dialog.password().toStdU16String();
  });
  return answer;
}

bool QtDialogPrompter::EditBookDetails(BookDetails& details) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return false;
  bool accepted = false;
  RunOnGuiThreadAndWait(application, [&] {
    CBookDetailsDlg dialog;
    dialog.Exchange(details, false);
    dialog.SetFilePath(details.file_path);
    // Leaves before the second Exchange, so a cancelled dialog's entries are not copied into
    // details.
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.Exchange(details, true);
    accepted = true;
  });
  return accepted;
}

bool QtDialogPrompter::EditFormatOptions(int output_format, FormatOptions& options) {
  return RunOptionsPageAlone(output_format, options);
}

}  // namespace app::ui
