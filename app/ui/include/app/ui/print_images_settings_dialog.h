// Asks, before several image files go to the PDF printer, whether they
// should be merged into one multi-page PDF. The answer is the check state of
// the one box: 0 unchecked, 1 checked (2, indeterminate, only as set by a
// caller). OK takes the box's state; Cancel leaves the member as it was.
#pragma once

#include <QDialog>

class QCheckBox;

namespace app::ui {

class PrintImagesSettingsDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kSinglePdfId = 3007;

  explicit PrintImagesSettingsDlg(QWidget* parent = nullptr);

  // Shows the member's state in the box (a value outside 0 to 2 becomes 0).
  void showEvent(QShowEvent* event) override;
  void accept() override;

  QCheckBox* single_pdf_box() const { return singlePdfBox_; }

  int m_singlePdf = 0;

 private:
  QCheckBox* singlePdfBox_;
};

}  // namespace app::ui
