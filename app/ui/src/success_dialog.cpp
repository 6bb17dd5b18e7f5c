#include "app/ui/success_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/product.h"

namespace app::ui {

CSuccessDlg::CSuccessDlg(bool transfer_hint, QWidget* parent)
    : QDialog(parent), transfer_hint_(transfer_hint), message_(new QLabel), list_(new QListWidget) {
  setWindowTitle(QString::fromUtf16(kDisplayName));
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(460, 260);
}

void CSuccessDlg::AddFile(const QString& path) {
  files_.append(path);
  list_->addItem(path);
}

void CSuccessDlg::SetMessage(const QString& message) { message_->setText(message); }

QString CSuccessDlg::message() const { return message_->text(); }

}  // namespace app::ui
