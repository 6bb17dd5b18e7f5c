/*
 * Helpers for dialogs: a white drawing surface that suits the screen, adding text to a combo box
 * found by name, and running a helper application that exchanges files with us.
 */
#include "app/ui/dialog_helpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <fstream>
#include <thread>

#include "office/shell_execute.h"
#include "platform/files.h"

namespace app::ui {

QImage CreateMemoryBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  // The display's pixel format, taken once: deep screens draw with alpha,
  // others in plain 32-bit colour.
  static const QImage::Format format = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() > 24 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  }();
  QImage surface(width, height, format);
  if (!surface.isNull()) surface.fill(Qt::white);
  return surface;
}

bool AddComboString(QWidget* dialog, const QString& combo_name, const QString& text) {
  auto* combo = dialog ? dialog->findChild<QComboBox*>(combo_name) : nullptr;
  if (!combo) return false;
  combo->addItem(text);
  return true;
}

// Writes the number to the input file, starts the helper and waits for its done file. The result
// owns the open output file, and is empty if a step fails or the time runs out. A limit of zero or
// less waits without end.
CFile RunMacHelper(int number, QWidget* window, const std::string& folder, std::chrono::milliseconds limit) {
  CFile none(nullptr, &std::fclose);
  const std::string done = folder + "/done", output = folder + "/output";
  {
    std::ofstream input(folder + "/input", std::ios::trunc);
    input << number;
    if (!input.flush()) return none;
  }
  // A done file left from an earlier run would end the wait at once and pass off old output as
  // new.
  platform::RemoveTree(output);
  platform::RemoveTree(done);
  if (office::ShellExecute("open", "\"" + folder + "/MacHelper.app\"", std::string(), office::kShowNormal) <= 32)
    return none;
  if (window) window->setEnabled(false);
  const auto start = std::chrono::steady_clock::now();
  while (!platform::PathExists(done)) {
    if (limit.count() > 0 && std::chrono::steady_clock::now() - start >= limit) break;
    // Keeps windows painting during the wait, while the disabled window takes no input.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (window) window->setEnabled(true);
  if (!platform::PathExists(done)) return none;
  return CFile(std::fopen(output.c_str(), "r"), &std::fclose);
}

}  // namespace app::ui
