// The book's author and title before a PDF is written as an e-book, with a
// preview of its pages in which the user pages, zooms and marks a crop
// rectangle, and whether the dialog comes again.
#pragma once

#include <QDialog>
#include <string>

#include "app/conversion_prompter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace app::ui {

class DatalogicsPreviewCtrlWrapper;

class CBookDetailsDlg : public QDialog {
  Q_OBJECT
 public:
  // Control ids.
  enum : int {
    kIdFileName = 136, kIdAuthor = 104, kIdTitle = 129, kIdUseFileName = 3003, kIdPreview = 123,
    kIdHorizontalScroll = 205, kIdVerticalScroll = 206, kIdFirst = 130, kIdPrevious = 132, kIdNext = 135,
    kIdLast = 138, kIdZoomOut = 147, kIdZoomIn = 140, kIdPageLabel = 155, kIdZoomLabel = 151, kIdCrop = 3010,
    kIdShowAgain = 162,
  };

  explicit CBookDetailsDlg(QWidget* parent = nullptr);

  // false: author, title and show-again from `details` into the dialog;
  // true: back into `details`, with the crop rectangle when one was drawn.
  void Exchange(BookDetails& details, bool store);
  // The PDF to name and preview; set before the dialog is shown.
  void SetFilePath(const std::u16string& path) { file_path_ = path; }
  bool GetCropRect(CropPoint* first, CropPoint* second) const;

  // Copies between the controls and the members: `save` takes the controls.
  void DoDataExchange(bool save);

  // Commands.
  void OnUseFileName();
  void OnCrop();
  // The preview's page and zoom buttons, by control id.
  void OnPreviewCommand(int id);
  void UpdateLabels();

  void accept() override;

  DatalogicsPreviewCtrlWrapper* preview() const { return preview_; }
  QWidget* Control(int id) const;

  QString author;
  QString title;
  int show_again = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();

  std::u16string file_path_;
  bool initialized_ = false;
  QLineEdit* file_name_;
  QLineEdit* author_edit_;
  QLineEdit* title_edit_;
  QCheckBox* show_again_box_;
  QPushButton* crop_;
  QLabel* page_label_;
  QLabel* zoom_label_;
  QScrollBar* horizontal_;
  QScrollBar* vertical_;
  DatalogicsPreviewCtrlWrapper* preview_;
};

}  // namespace app::ui
