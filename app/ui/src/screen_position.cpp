#include "app/ui/screen_position.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "app/ui/borderless_dialog.h"

namespace app::ui {

QPoint ScreenPosition(const QWidget* widget, const QPoint& point) {
  const QWidget* top = widget->window();
  // geometry() of a window is its client area on the screen.
  return top->geometry().topLeft() + widget->mapTo(top, point);
}

QRect ScreenRect(const QWidget* widget) { return QRect(ScreenPosition(widget, QPoint(0, 0)), widget->size()); }

QRect AvailableScreenArea(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void CentreOver(QWidget* window, const QWidget* owner) {
  // The windows' own areas: what Qt takes for the frame of this frameless
  // window under a window manager can be as wrong as its mapToGlobal.
  const QRect area = owner->window()->geometry();
  const QSize size = window->size();
  QPoint corner = area.center() - QPoint(size.width() / 2, size.height() / 2);
  const QRect screen = AvailableScreenArea(area.center());
  if (!screen.isEmpty()) {
    corner.setX(std::max(screen.left(), std::min(corner.x(), screen.right() + 1 - size.width())));
    corner.setY(std::max(screen.top(), std::min(corner.y(), screen.bottom() + 1 - size.height())));
  }
  window->move(corner);
}

namespace {

// The dialog handles its show event first (a message box finds its size
// there, and the class library would place it by mapToGlobal); it is then
// placed again before it reaches the screen, which happens after the event.
class DialogPlacer : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || placing_ == watched) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || qobject_cast<BorderlessDialog*>(dialog)) return false;
    const QWidget* owner = Owner(dialog);
    if (!owner) return false;
    QPointer<QObject> previous = placing_;
    placing_ = watched;
    watched->event(event);
    placing_ = previous;
    CentreOver(dialog, owner);
    return true;
  }

 private:
  static const QWidget* Owner(const QDialog* dialog) {
    if (const QWidget* parent = dialog->parentWidget()) return parent->window();
    const QWidget* active = QApplication::activeWindow();
    return active && active != dialog && active->isVisible() ? active : nullptr;
  }

  QPointer<QObject> placing_;
};

QPointer<DialogPlacer> g_placer;

}  // namespace

void InstallDialogPlacement() {
  if (g_placer || !qApp) return;
  auto* placer = new DialogPlacer;
  placer->setParent(qApp);
  qApp->installEventFilter(placer);
  g_placer = placer;
}

void RemoveDialogPlacement() { delete g_placer.data(); }

}  // namespace app::ui
