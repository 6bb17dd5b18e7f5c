// Small helpers the dialogs share: an off-screen drawing surface shaped like
// the display, adding entries to a dialog's combo boxes by name, and asking
// the desktop helper beside the program for an answer.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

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

using CFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Asks the helper bundle "MacHelper.app" in `folder` (the program's folder)
// for an answer: writes the number into the file "input" there, removes
// "output" and "done", opens the bundle with the desktop's default program
// and keeps `window` disabled, while the user interface goes on painting,
// until the helper has written "done". The helper's answer is the file
// "output", opened for reading; none when the helper cannot be started, or
// has not answered within `limit` (zero: no limit), or left no answer.
CFile RunMacHelper(int number, QWidget* window, const std::string& folder,
                   std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

}  // namespace app::ui
