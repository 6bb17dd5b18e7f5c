/*
 * Builds the about box once, in the constructor: a picture on the left, the bold name and version
 * over the wrapped notice on the right, and an OK button below that accepts the dialog. The label
 * itself holds the name and version, and the accessor reads them back from it.
 */
#include "app/ui/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/product.h"
#include "app/resource_strings.h"
#include "app/ui/ui_images.h"

namespace app::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), name_version_(new QLabel) {
  const QString name = QString::fromUtf16(kDisplayName);
  const std::u16string title = FormatResourceString(22, std::u16string(kDisplayName));
  setWindowTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
  name_version_->setObjectName(QString::number(kIdNameVersion));
  name_version_->setText(name + QLatin1Char(' ') + QString::fromUtf16(kProductVersion));
  QFont bold = name_version_->font();
  bold.setBold(true);
  name_version_->setFont(bold);
  auto* notice = new QLabel(QString::fromUtf8(kNotice));
  notice->setWordWrap(true);

  auto* icon = new QLabel;
  const QImage picture = LoadUiImage(27);
  // The picture is fitted into 48 x 48 with its proportions kept, so 96 x 64 becomes 48 x 32; a
  // null picture leaves the label blank.
  if (!picture.isNull()) icon->setPixmap(QPixmap::fromImage(picture).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setAlignment(Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(name_version_);
  texts->addWidget(notice);
  texts->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(icon);
  body->addSpacing(8);
  body->addLayout(texts, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Installing the layout gives the parentless widgets made above to the dialog, which then
  // destroys them with itself.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons);
  setFixedWidth(420);
}

QString CAboutDlg::name_version() const { return name_version_->text(); }

}  // namespace app::ui
