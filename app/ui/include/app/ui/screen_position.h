// Where things are on the screen. Under a window manager Qt's mapToGlobal
// answers for the converter's frameless window as if it stood at the
// screen's corner, while the window's own geometry is right: pop-ups,
// hints and dialogs are therefore anchored at the window's geometry.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace app::ui {

// `point` of `widget` in screen coordinates.
QPoint ScreenPosition(const QWidget* widget, const QPoint& point);
// The widget's rectangle in screen coordinates.
QRect ScreenRect(const QWidget* widget);
// The screen area (without panels) around `point`; empty without a screen.
QRect AvailableScreenArea(const QPoint& point);

// Moves the window `window` so that it is centred over `owner`'s window,
// kept inside the owner's screen.
void CentreOver(QWidget* window, const QWidget* owner);

// Centres every dialog over its owner (its parent's window, else the active
// window) as it is shown. Call once the QApplication exists; the remove
// undoes it.
void InstallDialogPlacement();
void RemoveDialogPlacement();

}  // namespace app::ui
