// The dialog at the end of a run that lists the converted files.
//
// A minimal stand-in: it shows the message and the outputs. The full dialog
// (transfer hint, opening the outputs) replaces it with the options pages.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

namespace app::ui {

class CSuccessDlg : public QDialog {
  Q_OBJECT
 public:
  // `transfer_hint`: the run wrote EPUB books.
  explicit CSuccessDlg(bool transfer_hint, QWidget* parent = nullptr);

  void AddFile(const QString& path);
  void SetMessage(const QString& message);

  bool transfer_hint() const { return transfer_hint_; }
  QString message() const;
  QStringList files() const { return files_; }

 private:
  bool transfer_hint_;
  QLabel* message_;
  QListWidget* list_;
  QStringList files_;
};

}  // namespace app::ui
