/*
 * Connects Qt to three hooks of the program: message boxes, the display figures of the diagnostic
 * log, and the placing of dialogs. Installing registers plain functions for the first two, and
 * removing puts null in their place. A message asked for on another thread is shown on the
 * application's thread, and the button pressed travels back as an id.
 */
#include "app/ui/qt_services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

#include "app/diagnostic_log.h"
#include "app/message_box.h"
#include "app/product.h"
#include "app/ui/screen_position.h"

namespace app::ui {
namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int ShowOnGuiThread(const std::u16string& text, unsigned style) {
  QMessageBox box;
  box.setWindowTitle(ToQString(kDisplayName));
  box.setText(ToQString(text));
  // Bits 4 to 7 of the style choose the icon and the low four bits the button set; the
  // second-default flag is tested apart from both.
  switch (style & 0xF0) {
    case kMbIconError: box.setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kMbIconExclamation: box.setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const bool second_default = (style & kMbDefButton2) != 0;
  switch (style & 0x0F) {
    case kMbYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(second_default ? QMessageBox::No : QMessageBox::Yes);
      // Escape or closing the window answers No, even where Yes is the default button.
      box.setEscapeButton(QMessageBox::No);
      break;
    case kMbRetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      box.setDefaultButton(second_default ? QMessageBox::Cancel : QMessageBox::Retry);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Retry: return kIdRetry;
    case QMessageBox::Cancel: return kIdCancel;
    // Ok has no case above: it arrives here and becomes kIdOk for a plain OK box, kIdCancel for an
    // unknown button set.
    default: return (style & 0x0F) == kMbOk ? kIdOk : kIdCancel;
  }
}

int ShowMessage(const std::u16string& text, unsigned style) {
  QCoreApplication* application = QCoreApplication::instance();
  // With no application there can be no box, so a question is answered with cancel rather than
  // consent.
  if (!application) return (style & 0x0F) == kMbOk ? kIdOk : kIdCancel;
  if (QThread::currentThread() == application->thread()) return ShowOnGuiThread(text, style);
  // Another thread asks: the box runs on the GUI thread and this one waits.
  int answer = kIdCancel;
  // The lambda may hold references to this frame because the call returns only after it has run.
  // The same call on the application's own thread would deadlock, hence the test above.
  QMetaObject::invokeMethod(
      application, [&] { answer = ShowOnGuiThread(text, style); }, Qt::BlockingQueuedConnection);
  return answer;
}

DiagnosticLog::DisplayInfo ScreenFigures() {
  DiagnosticLog::DisplayInfo info;
  const auto screens = QGuiApplication::screens();
  info.monitors = static_cast<int>(screens.size());
  // Without a primary screen only the monitor count is filled in.
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    const QSize size = primary->size();
    const QRect all = primary->virtualGeometry();
    info.width = size.width();
    info.height = size.height();
    info.virtual_width = all.width();
    info.virtual_height = all.height();
    info.bits_per_pixel = primary->depth();
  }
  return info;
}

}  // namespace

// Call this once the application object exists: InstallDialogPlacement does nothing without it.
void InstallQtServices() {
  SetMessageBoxHandler(&ShowMessage);
  DiagnosticLog::SetDisplayInfoSource(&ScreenFigures);
  InstallDialogPlacement();
}

void RemoveQtServices() {
  SetMessageBoxHandler(nullptr);
  DiagnosticLog::SetDisplayInfoSource(nullptr);
  RemoveDialogPlacement();
}

}  // namespace app::ui
