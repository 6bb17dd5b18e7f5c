// The file picker for the input PDFs and the folder picker for the output
// folder.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QWidget;

namespace app::ui {

// Whether the automation class "PDFShell.PDFShell" is installed: its object
// is made and let go at once. No such class is installed on this platform.
bool IsPdfShellRegistered();

// The Open dialog as ShowAddFilesDialog sets it up, not yet shown: the
// title "Select files to convert", the PDF filter (or the office-and-picture
// filters), existing files only, several at once on request. Where the
// PDF shell is installed the PDF dialog lists its files with their details,
// as Qt's dialog does anyway.
std::unique_ptr<QFileDialog> MakeAddFilesDialog(bool pdf_only, bool multi_select, QWidget* owner,
                                                const QString& initial_folder, const QString& initial_file_name);

// Appends the chosen full paths to `paths`, in the dialog's order; nonzero
// when the user chose files.
int ShowAddFilesDialog(QStringList& paths, bool pdf_only, bool multi_select, QWidget* owner,
                       const QString& initial_folder, const QString& initial_file_name = QString());

class FolderBrowser {
 public:
  // The chosen folder after a successful Browse; the initial one before.
  QString path;

  // Opens on `initial_folder`; true and `path` set when the user chose a
  // folder, false (and `path` unchanged) on Cancel.
  bool Browse(const QString& initial_folder, const QString& title, QWidget* owner);
};

}  // namespace app::ui
