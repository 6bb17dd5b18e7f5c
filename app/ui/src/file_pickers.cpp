/*
 * Builds and runs the program's file and folder choosers on QFileDialog. One function sets up the
 * open dialog without showing it; a second runs it and appends the chosen paths to the caller's
 * list. The folder chooser instead leaves its answer in a member, which the caller reads after the
 * call.
 */
#include "app/ui/file_pickers.h"

#include <QFileDialog>

#include "dispatch/dispatch.h"

namespace app::ui {
namespace {

const char* const kOfficeFilters[] = {
    "All Supported files (*.docx; *.docm; *.dotx; *.dotm; *.doc; *.dot; *.htm; *.html; *.rtf; *.txt; *.mht; "
    "*.mhtml; *.xml; *.wri; *.wpd; *.wps; *.xlsx; *.xlsm; *.xlsb; *.xlam; *.xltx; *.xltm; *.xls; *.xlt; *.xla; "
    "*.tiff; *.tif; *.gif; *.png; *.jpeg; *.jpg; *.jpe; *.jfif; *.bmp; *.pptx; *.ppt; *.pub; *.xps)",
    "Microsoft Word Files (*.docx; *.docm; *.dotx; *.dotm; *.doc; *.dot; *.htm; *.html; *.rtf; *.txt; *.mht; "
    "*.mhtml; *.xml; *.wri; *.wpd; *.wps)",
    "Microsoft Excel Files (*.xlsx; *.xlsm; *.xlsb; *.xlam; *.xltx; *.xltm; *.xls; *.xlt; *.xla)",
    "Picture Files (*.tiff; *.tif; *.gif; *.png; *.jpeg; *.jpg; *.jpe; *.jfif; *.bmp)",
    "All files (*.*)",
};

}  // namespace

// Probes by creating the object, so the answer is whether that succeeded just now; nothing is
// cached between calls.
bool IsPdfShellRegistered() {
  dispatch::DispatchDriver shell;
  return shell.CreateDispatch(u"PDFShell.PDFShell");  // the driver lets the object go with it
}

// The caller owns the result although it also has owner as its Qt parent: release it before owner
// is destroyed, or it is deleted twice.
std::unique_ptr<QFileDialog> MakeAddFilesDialog(bool pdf_only, bool multi_select, QWidget* owner,
                                                const QString& initial_folder, const QString& initial_file_name) {
  auto dialog = std::make_unique<QFileDialog>(owner, QStringLiteral("Select files to convert"), initial_folder);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(multi_select ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (pdf_only) {
    dialog->setNameFilter(QStringLiteral("Adobe PDF Files (*.pdf)"));
    // A name typed without an extension gets .pdf.
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    if (IsPdfShellRegistered()) dialog->setViewMode(QFileDialog::Detail);
  } else {
    QStringList filters;
    // Qt reads the patterns from the parentheses; "; " separates them there.
    for (const char* filter : kOfficeFilters) filters << QString::fromLatin1(filter).replace(QStringLiteral("; "), QStringLiteral(" "));
    dialog->setNameFilters(filters);
  }
  if (!initial_file_name.isEmpty()) dialog->selectFile(initial_file_name);
  return dialog;
}

// Returns 1 when at least one file was chosen, else 0. Paths are appended, so entries already in
// the list stay, and cancelling leaves it untouched.
int ShowAddFilesDialog(QStringList& paths, bool pdf_only, bool multi_select, QWidget* owner,
                       const QString& initial_folder, const QString& initial_file_name) {
  const std::unique_ptr<QFileDialog> dialog =
      MakeAddFilesDialog(pdf_only, multi_select, owner, initial_folder, initial_file_name);
  if (dialog->exec() != QDialog::Accepted) return 0;
  const QStringList chosen = dialog->selectedFiles();
  paths.append(chosen);
  return chosen.isEmpty() ? 0 : 1;
}

bool FolderBrowser::Browse(const QString& initial_folder, const QString& title, QWidget* owner) {
  // Set before the dialog runs, so after a cancel path holds the initial folder rather than an
  // earlier choice.
  path = initial_folder;
  QFileDialog dialog(owner, title, initial_folder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().first();
  return true;
}

}  // namespace app::ui
