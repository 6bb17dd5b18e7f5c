// What the window tests share: one QApplication for the process, a way to
// let the event loop run until something has happened, and a temporary home
// for the settings and the documents folder.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>

#include "../core/test_support.h"
#include "platform/files.h"

namespace app::testing {

// A file of the window tests' own data folder.
inline std::u16string Fixture(const char* name) {
  return platform::Utf8ToUtf16(std::string(ORVANT_TEST_DATA_DIR) + "/app/ui/data/" + name);
}

inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "OrvantPdfConverter";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication* application = new QApplication(argc, argv);  // lives until the process ends
  return *application;
}

// Runs the event loop until `done` answers true; false after 20 s, so that a
// broken test fails instead of hanging.
inline bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// Everything that waits in the queue, including deferred deletes.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Settings, data and documents in a private folder for one test.
class TempHome {
 public:
  TempHome()
      : config_("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()),
        data_("XDG_DATA_HOME", (dir_.path() + "/data").c_str()),
        documents_("XDG_DOCUMENTS_DIR", (dir_.path() + "/documents").c_str()) {
    platform::CreateDirectories(dir_.path() + "/documents");
  }
  const std::string& path() const { return dir_.path(); }
  std::u16string Path(const std::string& name) const { return platform::Utf8ToUtf16(dir_.path() + "/" + name); }
  // A file with some bytes, so that it can be opened for reading.
  std::u16string File(const std::string& name) const {
    platform::WriteFileAtomic(dir_.path() + "/" + name, "%PDF-1.4\n");
    return Path(name);
  }

 private:
  platform::TempFolder dir_;
  ScopedEnv config_;
  ScopedEnv data_;
  ScopedEnv documents_;
};

}  // namespace app::testing

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace app::testing {

// Plays the user in front of modal windows: every message box is answered
// with its Yes (or else its default) button, and `other` sees any other modal
// window first. Lives for one scope.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> other = nullptr) : other_(std::move(other)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages_.push_back(box->text());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        if (yes) yes->click();
        else if (box->defaultButton()) box->defaultButton()->click();
        else box->accept();
      } else if (other_) {
        other_(modal);
      }
    });
    timer_.start();
  }
  const QStringList& messages() const { return messages_; }

 private:
  std::function<void(QWidget*)> other_;
  QTimer timer_;
  QStringList messages_;
};

}  // namespace app::testing

#include <QMouseEvent>

namespace app::testing {

// A press or release at `point` of `widget`, through the application so that
// its event filters see it, as a real click would.
inline void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint point) {
  const QPointF local(point);
  const QPointF global = widget->mapToGlobal(local);
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline void SendClick(QWidget* widget, Qt::MouseButton button, QPoint point) {
  SendMouse(widget, QEvent::MouseButtonPress, button, point);
  SendMouse(widget, QEvent::MouseButtonRelease, button, point);
}

}  // namespace app::testing

#include <sys/stat.h>

#include <sstream>

namespace app::testing {

// Stands in for the desktop's opener (xdg-open) on $PATH for one scope: it
// records each path it is given and ends with the exit code set here.
class FakeOpener {
 public:
  explicit FakeOpener(int exit_code = 0)
      : path_("PATH", (dir_.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()) {
    SetExitCode(exit_code);
    const std::string script = dir_.path() + "/xdg-open";
    platform::WriteFileAtomic(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_.path() + "/opened'\nexit $(cat '" +
                                          dir_.path() + "/code')\n");
    chmod(script.c_str(), 0700);
  }
  void SetExitCode(int code) { platform::WriteFileAtomic(dir_.path() + "/code", std::to_string(code)); }
  // The paths given so far, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::string bytes;
    if (!platform::ReadFile(dir_.path() + "/opened", bytes)) return lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  platform::TempFolder dir_;
  ScopedEnv path_;
};

}  // namespace app::testing
