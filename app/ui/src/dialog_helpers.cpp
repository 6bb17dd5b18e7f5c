#include "app/ui/dialog_helpers.h"

#include <QGuiApplication>
#include <QScreen>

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

}  // namespace app::ui
