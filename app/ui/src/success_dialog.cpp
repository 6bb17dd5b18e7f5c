#include "app/ui/success_dialog.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QUrl>
#include <QVBoxLayout>

#include "app/product.h"
#include "app/ui/hyperlink_control.h"
#include "app/ui/ui_images.h"

namespace app::ui {

CSuccessDlg::CSuccessDlg(bool transfer_hint, QWidget* parent)
    : QDialog(parent),
      transfer_hint_(transfer_hint),
      message_(new QLabel),
      list_(new QListWidget),
      open_file_(new QPushButton(QStringLiteral("Open File"))),
      open_folder_(new QPushButton(QStringLiteral("Open Folder"))) {
  setWindowTitle(QStringLiteral("Conversion complete"));
  message_->setObjectName(QString::number(kIdMessage));
  list_->setObjectName(QString::number(kIdList));
  open_file_->setObjectName(QString::number(kIdOpenFile));
  open_folder_->setObjectName(QString::number(kIdOpenFolder));
  QFont bold = message_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  message_->setFont(bold);
  message_->setText(QStringLiteral("NNN file(s) were converted."));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* icon = new QLabel;
  const QImage picture = LoadUiImage(27);
  if (!picture.isNull()) icon->setPixmap(QPixmap::fromImage(picture).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  auto* header = new QHBoxLayout;
  header->addWidget(icon);
  header->addWidget(message_, 1);

  auto* close = new QPushButton(QStringLiteral("Close"));
  open_file_->setDefault(true);
  connect(open_file_, &QPushButton::clicked, this, &CSuccessDlg::OnOpenFile);
  connect(open_folder_, &QPushButton::clicked, this, &CSuccessDlg::OnOpenFolder);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::itemDoubleClicked, this, &CSuccessDlg::OnOpenFile);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(open_file_);
  buttons->addWidget(open_folder_);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(list_, 1);
  if (transfer_hint_) {
    link_ = new CHyperLink(QStringLiteral("How do I transfer an EPUB file to my eReader?"), this);
    link_->setObjectName(QString::number(kIdTransferHint));
    link_->SetUnderlineInNormalState(true);
    link_->SetOpenURLOnClick(true);
    const QColor blue(0, 131, 215);
    link_->SetColours(blue, blue, blue, palette().color(QPalette::Button));
    link_->SetLinkFont(QStringLiteral("Arial"), 15, 400, false);
    link_->SetURL(QString::fromLatin1(kTransferHelpUrl));
    link_->setMinimumHeight(22);
    layout->addWidget(link_);
  }
  layout->addLayout(buttons);
  resize(480, 300);
}

void CSuccessDlg::AddFile(const QString& path) { files_.append(path); }

void CSuccessDlg::SetMessage(const QString& message) { message_->setText(message); }

QString CSuccessDlg::message() const { return message_->text(); }

void CSuccessDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!initialized_) OnInitDialog();
}

void CSuccessDlg::OnInitDialog() {
  initialized_ = true;
  const bool any = !files_.isEmpty();
  open_file_->setEnabled(any);
  open_folder_->setEnabled(any);
  for (const QString& path : files_) {
    auto* row = new QListWidgetItem(QFileInfo(path).fileName(), list_);
    row->setToolTip(path);
  }
  if (any) list_->setCurrentRow(0);
  setWindowTitle(QString::fromUtf16(kDisplayName));
  if (top_most_on_open_ && windowHandle()) {
    // On the native window: changing the widget's flags would hide it and end
    // a running exec().
    windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(0, this, [this] {
      top_most_on_open_ = false;
      if (windowHandle()) windowHandle()->setFlag(Qt::WindowStaysOnTopHint, false);
    });
  }
}

QString CSuccessDlg::SelectedFile() const {
  const int row = list_->currentRow();
  if (row < 0 || row >= files_.size() || !list_->item(row)->isSelected()) return QString();
  return files_[row];
}

void CSuccessDlg::OnOpenFile() {
  const QString path = SelectedFile();
  if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CSuccessDlg::OnOpenFolder() {
  const QString path = SelectedFile();
  if (path.isEmpty()) return;
  if (ShowFileInFileManager(path)) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool ShowFileInFileManager(const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                         QStringLiteral("org.freedesktop.FileManager1"), bus);
  if (!manager.isValid()) return false;
  const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"),
                                          QStringList{QUrl::fromLocalFile(path).toString()}, QString());
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace app::ui
