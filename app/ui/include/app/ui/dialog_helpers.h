// Small helpers the dialogs share: an off-screen drawing surface shaped like
// the display, and adding entries to a dialog's combo boxes by name.
#pragma once

#include <QComboBox>
#include <QImage>
#include <QString>
#include <QWidget>

#include "app/resource_strings.h"

namespace app::ui {

// A surface of width x height pixels in the display's pixel format, for
// painting off screen before the result is shown; a null image for an empty
// or negative size. The caller owns it.
QImage CreateMemoryBitmap(int width, int height);

// Adds `text` to the dialog's combo box of that object name; false when the
// dialog has none.
bool AddComboString(QWidget* dialog, const QString& combo_name, const QString& text);

// The same with a numbered text whose inserts are filled.
template <typename... Args>
bool AddComboStringRes(QWidget* dialog, const QString& combo_name, int string_id, const Args&... inserts) {
  return AddComboString(dialog, combo_name, QString::fromStdU16String(FormatResourceString(string_id, inserts...)));
}

}  // namespace app::ui
