// Running work on the GUI thread: at once when the caller is that thread,
// otherwise handed over while the caller waits.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>

namespace app::ui {

inline void RunOnGuiThreadAndWait(QObject* context, const std::function<void()>& work) {
  if (QThread::currentThread() == context->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}

}  // namespace app::ui
