/*
 * Shows the outcome of a conversion run: the files written, the files that failed and what was
 * left out of the books. The caller adds these before the dialog is shown, since the first show
 * event copies them into the widgets and later ones do not. The list's rows stand in the order of
 * files_, so the selected row is also the index of the path to open. A file is opened through the
 * desktop, while its folder is first asked of the file manager over D-Bus.
 */
#include "app/ui/success_dialog.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/diagnostic_log.h"
#include "app/product.h"
#include "app/ui/desktop_open.h"
#include "app/ui/hyperlink_control.h"
#include "app/ui/ui_images.h"

namespace app::ui {

// The widgets start without a parent; placing them in the layouts under the dialog's own makes the
// dialog their owner.
CSuccessDlg::CSuccessDlg(bool transfer_hint, QWidget* parent)
    : QDialog(parent),
      transfer_hint_(transfer_hint),
      icon_(new QLabel),
      message_(new QLabel),
      list_(new QListWidget),
      details_(new QPlainTextEdit),
      open_file_(new QPushButton(QStringLiteral("Open File"))),
      open_folder_(new QPushButton(QStringLiteral("Open Folder"))),
      report_(new QPushButton(QStringLiteral("Send Error Report"))) {
  setWindowTitle(QStringLiteral("Conversion complete"));
  message_->setObjectName(QString::number(kIdMessage));
  list_->setObjectName(QString::number(kIdList));
  open_file_->setObjectName(QString::number(kIdOpenFile));
  open_folder_->setObjectName(QString::number(kIdOpenFolder));
  QFont bold = message_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  message_->setFont(bold);
  // This text stands until SetMessage replaces it; OnInitDialog does not touch it.
  message_->setText(QStringLiteral("NNN file(s) were converted."));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);

  const QImage picture = LoadUiImage(27);
  // The picture keeps its proportions: one of 80 by 40 is drawn at 40 by 20. If it cannot be
  // loaded, the label stays empty.
  if (!picture.isNull()) icon_->setPixmap(QPixmap::fromImage(picture).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  auto* header = new QHBoxLayout;
  header->addWidget(icon_);
  header->addWidget(message_, 1);

  auto* close = new QPushButton(QStringLiteral("Close"));
  open_file_->setDefault(true);
  connect(open_file_, &QPushButton::clicked, this, &CSuccessDlg::OnOpenFile);
  connect(open_folder_, &QPushButton::clicked, this, &CSuccessDlg::OnOpenFolder);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::itemDoubleClicked, this, &CSuccessDlg::OnOpenFile);
  // Stays hidden unless OnInitDialog finds a failure and the log is able to send a report.
  report_->hide();
  connect(report_, &QPushButton::clicked, this, [] { DiagnosticLog::SendErrorReport(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(report_);
  buttons->addStretch();
  buttons->addWidget(open_file_);
  buttons->addWidget(open_folder_);
  buttons->addWidget(close);

  details_->setReadOnly(true);
  details_->setObjectName(QStringLiteral("details"));
  details_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(list_, 1);
  layout->addWidget(details_, 1);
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

void CSuccessDlg::AddFailure(const QString& message) { failures_.append(message); }

// Empty lists are dropped, so details() does not print a book's name with nothing under it.
void CSuccessDlg::AddNotices(const QString& path, const QStringList& notices) {
  if (!notices.isEmpty()) notices_.emplace_back(path, notices);
}

QString CSuccessDlg::details() const {
  // A long book may lose something on every page: the first lines of each
  // book say enough, the log holds them all.
  constexpr int kLinesPerBook = 20;
  // Failures come first, then the notices grouped by book. With neither, the result is empty, and
  // OnInitDialog keeps the details box hidden.
  QStringList lines;
  if (!failures_.isEmpty()) {
    lines << (failures_.size() == 1 ? QStringLiteral("1 file was not converted:")
                                    : QStringLiteral("%1 files were not converted:").arg(failures_.size()));
    // The blank line after each failure also parts the failures from the notices; if it ends up
    // last, the loop at the end removes it.
    for (const QString& failure : failures_) lines << failure << QString();
  }
  if (!notices_.empty()) {
    lines << QStringLiteral("Parts of these books could not be converted:");
    for (const auto& [path, notices] : notices_) {
      lines << QFileInfo(path).fileName();
      for (int i = 0; i < notices.size() && i < kLinesPerBook; ++i) lines << QStringLiteral("    ") + notices[i];
      // With 23 notices, 20 are printed and this line counts the other 3.
      if (notices.size() > kLinesPerBook) {
        lines << QStringLiteral("    ... and %1 more, listed in the log.").arg(notices.size() - kLinesPerBook);
      }
    }
  }
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines.join(QLatin1Char('\n'));
}

void CSuccessDlg::SetMessage(const QString& message) { message_->setText(message); }

QString CSuccessDlg::message() const { return message_->text(); }

void CSuccessDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again gets another show event; without the flag its files would be
  // listed twice.
  if (!initialized_) OnInitDialog();
}

void CSuccessDlg::OnInitDialog() {
  initialized_ = true;
  const bool any = !files_.isEmpty();
  open_file_->setEnabled(any);
  open_folder_->setEnabled(any);
  for (const QString& path : files_) {
    // Passing list_ appends the row at once. The list must stay unsorted, or SelectedFile would
    // return the path of another row.
    auto* row = new QListWidgetItem(QFileInfo(path).fileName(), list_);
    row->setToolTip(path);
  }
  // Selecting the first row lets Open File, the default button, work without a click in the list.
  if (any) list_->setCurrentRow(0);
  const QString told = details();
  details_->setPlainText(told);
  details_->setVisible(!told.isEmpty());
  if (!failures_.isEmpty()) {
    // The run did not do all it was asked: no success picture.
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    report_->setVisible(DiagnosticLog::CanSendErrorReport());
  }
  // Makes room for the details box: a height of 300 grows to 420, while one of 500 is kept.
  if (!told.isEmpty()) resize(width(), std::max(height(), 420));
  setWindowTitle(QString::fromUtf16(kDisplayName));
  if (top_most_on_open_ && windowHandle()) {
    // On the native window: changing the widget's flags would hide it and end
    // a running exec().
    windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    // The flag is cleared on the next turn of the event loop, so the window comes up in front but
    // does not stay above the others. With this as the timer's context, the call is dropped if the
    // dialog is destroyed first.
    QTimer::singleShot(0, this, [this] {
      top_most_on_open_ = false;
      if (windowHandle()) windowHandle()->setFlag(Qt::WindowStaysOnTopHint, false);
    });
  }
}

QString CSuccessDlg::SelectedFile() const {
  const int row = list_->currentRow();
  // The current row can be deselected and still be current, so both are checked. The empty string
  // tells the callers that there is nothing to open.
  if (row < 0 || row >= files_.size() || !list_->item(row)->isSelected()) return QString();
  return files_[row];
}

void CSuccessDlg::OnOpenFile() {
  const QString path = SelectedFile();
  if (!path.isEmpty()) OpenWithDesktop(path);
}

void CSuccessDlg::OnOpenFolder() {
  const QString path = SelectedFile();
  if (path.isEmpty()) return;
  // If the file is gone or the file manager does not answer, the folder itself is opened without
  // marking the file.
  if (QFileInfo::exists(path) && ShowFileInFileManager(path)) return;
  OpenWithDesktop(QFileInfo(path).absolutePath());
}

// Asks the file manager to show the file in its folder. The call waits for the answer, and an
// error or a timeout gives false, which sends OnOpenFolder to its fallback.
bool ShowFileInFileManager(const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                         QStringLiteral("org.freedesktop.FileManager1"), bus);
  if (!manager.isValid()) return false;
  // The method takes a list of file URIs, not plain paths, and a startup id, which is left empty.
  const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"),
                                          QStringList{QUrl::fromLocalFile(path).toString()}, QString());
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace app::ui
