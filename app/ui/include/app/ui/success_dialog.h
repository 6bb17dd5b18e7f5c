// The dialog at the end of a run: the message, the list of written files,
// Open File and Open Folder for the selected one, and for EPUB books a link
// to the page on moving a book to an e-reader. Below the list it tells what
// the run could not do: the files not converted, each with its reason, and
// what the pages of a written book lost.
#pragma once

#include <QDialog>
#include <QStringList>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace app::ui {

class CHyperLink;

// The help page on moving a book to an e-reader.
inline constexpr char kTransferHelpUrl[] = "https://www.tarnwick.example/transferring-epub-to-ereader.htm";

class CSuccessDlg : public QDialog {
  Q_OBJECT
 public:
  // Control ids.
  enum : int { kIdMessage = 174, kIdList = 201, kIdOpenFile = 269, kIdOpenFolder = 173, kIdTransferHint = 295 };

  // `transfer_hint`: the run wrote EPUB books.
  explicit CSuccessDlg(bool transfer_hint, QWidget* parent = nullptr);

  // Appends the full path of a written file.
  void AddFile(const QString& path);
  // A file the run did not convert: the message naming it and its reason.
  void AddFailure(const QString& message);
  // What the pages of the written file `path` lost, one line each.
  void AddNotices(const QString& path, const QStringList& notices);
  int GetCount() const { return static_cast<int>(files_.size()); }
  void SetMessage(const QString& message);
  // Opens above every other window, then, once the dialog is idle, stacks
  // like any other window again: it comes to the front without staying there.
  void SetTopMostOnOpen(bool top_most) { top_most_on_open_ = top_most; }
  bool top_most_on_open() const { return top_most_on_open_; }

  bool transfer_hint() const { return transfer_hint_; }
  QString message() const;
  QStringList files() const { return files_; }
  QStringList failures() const { return failures_; }
  // The text below the list; empty when the run lost nothing.
  QString details() const;
  QListWidget* list() const { return list_; }
  QPushButton* open_file_button() const { return open_file_; }
  QPushButton* open_folder_button() const { return open_folder_; }
  // Shown when files were not converted and a report program is installed:
  // the offer each failure made when it was a message of its own.
  QPushButton* report_button() const { return report_; }
  CHyperLink* link() const { return link_; }

  // The selected file with its program; nothing without a selection. When
  // nothing opens it the user is told.
  void OnOpenFile();
  // A file-manager window on the selected file's folder, with the file
  // selected where the file manager can do that; when none answers, the
  // folder with the desktop's opener.
  void OnOpenFolder();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  QString SelectedFile() const;

  bool transfer_hint_;
  bool initialized_ = false;
  bool top_most_on_open_ = false;
  QLabel* icon_;
  QLabel* message_;
  QListWidget* list_;
  QPlainTextEdit* details_;
  QPushButton* open_file_;
  QPushButton* open_folder_;
  QPushButton* report_;
  CHyperLink* link_ = nullptr;
  QStringList files_;
  QStringList failures_;
  // Written file and what its pages lost, in the order handed over.
  std::vector<std::pair<QString, QStringList>> notices_;
};

// Asks the desktop's file manager to show `path` selected (the
// org.freedesktop.FileManager1 service on the session bus); false when no
// file manager answers.
bool ShowFileInFileManager(const QString& path);

}  // namespace app::ui
