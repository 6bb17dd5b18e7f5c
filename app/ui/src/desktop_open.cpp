#include "app/ui/desktop_open.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "app/failure_reason.h"
#include "app/message_box.h"
#include "app/resource_strings.h"
#include "platform/process.h"

namespace app::ui {
namespace {

// An opener that ends with an error within this time found nothing to open
// the file with; one that ends later was the program itself, which the user
// closed, and is none of our business.
constexpr qint64 kOpenerVerdictMs = 5000;
constexpr int kStillRunning = -2;
constexpr char16_t kNoProgram[] = u"No program to open it was found.";

void TellCannotOpen(const QString& path, const std::u16string& reason) {
  ShowMessageBox(FormatResourceString(18, path.toStdU16String()) + u"\n" + reason, kMbOk | kMbIconExclamation);
}

}  // namespace

bool OpenWithDesktop(const QString& path) {
  if (!QFileInfo::exists(path)) {
    TellCannotOpen(path, FailureSentence(engine::Failure::kMissing));
    return false;
  }
  const std::string opener = platform::FindProgramInPath("xdg-open");
  const pid_t pid = opener.empty() ? -1 : platform::SpawnProcess({opener, path.toStdString()});
  if (pid < 0) {
    TellCannotOpen(path, kNoProgram);
    return false;
  }
  // The opener lives on after the window: a helper thread reaps it, and the
  // GUI thread looks at its exit for a few seconds.
  auto exit_code = std::make_shared<std::atomic<int>>(kStillRunning);
  std::thread([pid, exit_code] { exit_code->store(platform::WaitForProcess(pid)); }).detach();
  auto* watch = new QTimer(QCoreApplication::instance());
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  watch->setInterval(100);
  QObject::connect(watch, &QTimer::timeout, watch, [watch, path, exit_code, clock] {
    const int code = exit_code->load();
    if (code == kStillRunning && clock->elapsed() < kOpenerVerdictMs) return;
    watch->deleteLater();
    watch->stop();
    if (code != kStillRunning && code != 0) TellCannotOpen(path, kNoProgram);
  });
  watch->start();
  return true;
}

}  // namespace app::ui
