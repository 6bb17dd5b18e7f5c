// The converter's progress on the desktop's launcher entry (the dock or
// task manager icon), sent as the launcher-entry signal over the session
// bus: progress, progress-visible and urgent. Without a session bus every
// call does nothing; the failure is remembered and not retried.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

class QDBusConnection;

namespace app::ui {

class Win7TaskbarProgress {
 public:
  // The states a caller can set.
  enum State : int {
    kNoProgress = 0,
    kIndeterminate = 1,
    kNormal = 2,
    kError = 4,
    kPaused = 8,
  };

  // The launcher entry of the program's desktop file, on the session bus.
  Win7TaskbarProgress();
  // The same on a given bus (tests use a private one).
  explicit Win7TaskbarProgress(const QDBusConnection& bus);
  virtual ~Win7TaskbarProgress();

  void SetProgressState(int flags);
  void SetProgressValue(int64_t completed, int64_t total);

  // "application://<desktop file>", the entry the signal names.
  static QString ApplicationUri();

 private:
  bool Bus();
  void Send(const QVariantMap& properties);

  std::unique_ptr<QDBusConnection> bus_;
  bool use_session_bus_ = true;
  bool failed_ = false;
};

}  // namespace app::ui
