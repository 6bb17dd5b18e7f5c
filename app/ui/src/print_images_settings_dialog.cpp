/*
 * Asks whether images should be merged into one PDF, passing the answer through m_singlePdf:
 * showEvent copies it into the check box and accept copies it back.
 */
#include "app/ui/print_images_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::ui {

PrintImagesSettingsDlg::PrintImagesSettingsDlg(QWidget* parent)
    : QDialog(parent),
      singlePdfBox_(new QCheckBox(QStringLiteral("Create a single multi-page PDF (each image is a page in the PDF)"))) {
  setWindowTitle(QStringLiteral("Merge Images"));
  singlePdfBox_->setObjectName(QString::number(kSinglePdfId));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &PrintImagesSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PrintImagesSettingsDlg::reject);
  auto* question = new QVBoxLayout;
  question->addWidget(new QLabel(QStringLiteral("Do you want to merge all the files in a single PDF?")));
  question->addWidget(singlePdfBox_);
  question->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(question);
  layout->addWidget(buttons);
}

// The value is read on showing, not in the constructor, so a caller can set it in between. Values
// outside 0 to 2 become 0, which also keeps the array index below in range.
void PrintImagesSettingsDlg::showEvent(QShowEvent* event) {
  if (m_singlePdf < 0 || m_singlePdf > 2) m_singlePdf = 0;
  // The box is two-state for the user; an indeterminate start is the caller's.
  singlePdfBox_->setTristate(m_singlePdf == 2);
  // The order follows m_singlePdf: 0 is unchecked, 1 checked, 2 undecided.
  const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
  singlePdfBox_->setCheckState(states[m_singlePdf]);
  QDialog::showEvent(event);
}

// An untouched undecided box gives 2 again. Cancel does not come through here, so m_singlePdf then
// keeps its value.
void PrintImagesSettingsDlg::accept() {
  m_singlePdf = singlePdfBox_->checkState() == Qt::Checked ? 1 : singlePdfBox_->checkState() == Qt::Unchecked ? 0 : 2;
  QDialog::accept();
}

}  // namespace app::ui
