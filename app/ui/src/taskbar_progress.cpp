/*
 * Publishes progress to the desktop's launcher entry as D-Bus signals. Both setters pack their
 * values into a property map and hand it to Send, which broadcasts it if Bus finds a connection.
 * No answer is expected, and callers are not told when nothing was sent.
 */
#include "app/ui/taskbar_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>

namespace app::ui {
namespace {

const char kInterface[] = "com.canonical.Unity.LauncherEntry";
const char kObjectPath[] = "/com/orvant/PdfConverter/LauncherEntry";
const char kDefaultDesktopFile[] = "OrvantPdfConverter.desktop";

}  // namespace

Win7TaskbarProgress::Win7TaskbarProgress() = default;

// A caller's bus is the only one used: if it is not connected, the session bus does not step in.
Win7TaskbarProgress::Win7TaskbarProgress(const QDBusConnection& bus)
    : bus_(std::make_unique<QDBusConnection>(bus)), use_session_bus_(false) {}

Win7TaskbarProgress::~Win7TaskbarProgress() = default;

QString Win7TaskbarProgress::ApplicationUri() {
  QString desktop = QGuiApplication::desktopFileName();
  if (desktop.isEmpty()) desktop = QString::fromLatin1(kDefaultDesktopFile);
  if (!desktop.endsWith(QLatin1String(".desktop"))) desktop += QLatin1String(".desktop");
  return QStringLiteral("application://") + desktop;
}

// The bus is looked for on first use only; a desktop without one keeps
// working without the launcher entry.
bool Win7TaskbarProgress::Bus() {
  if (failed_) return false;
  if (!bus_ && use_session_bus_) bus_ = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
  // The connection is tested at every send, so one lost midway also silences this object for good.
  if (!bus_ || !bus_->isConnected()) {
    failed_ = true;
    bus_.reset();
    return false;
  }
  return true;
}

void Win7TaskbarProgress::Send(const QVariantMap& properties) {
  if (!Bus()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
                                                   QStringLiteral("Update"));
  signal << ApplicationUri() << properties;
  bus_->send(signal);
}

void Win7TaskbarProgress::SetProgressState(int flags) {
  QVariantMap properties;
  // The launcher entry has no moving bar: work of unknown length shows no
  // figure rather than a wrong one.
  properties.insert(QStringLiteral("progress-visible"), (flags & (kNormal | kError | kPaused)) != 0);
  properties.insert(QStringLiteral("urgent"), (flags & kError) != 0);
  Send(properties);
}

void Win7TaskbarProgress::SetProgressValue(int64_t completed, int64_t total) {
  // A total of zero or less gives 0 instead of a division by zero; 25 of 200 gives 0.125, and 210
  // of 200 is cut to 1.
  double fraction = total > 0 ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  QVariantMap properties;
  properties.insert(QStringLiteral("progress"), fraction);
  // A value also brings the bar back if SetProgressState had hidden it.
  properties.insert(QStringLiteral("progress-visible"), true);
  Send(properties);
}

}  // namespace app::ui
