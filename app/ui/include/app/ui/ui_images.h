// The window's pictures, embedded as Qt resources under their numbers
// (":/ui/<number>.png"), and the window shape cut from a picture.
#pragma once

#include <QImage>
#include <QRegion>

namespace app::ui {

// The picture of that number; a null image when there is none, so that a
// missing picture draws nothing rather than failing.
QImage LoadUiImage(int number);

// The region of every pixel that differs from `transparent` (compared
// without alpha; a fully transparent pixel also counts as outside), built
// from one rectangle per run of a row.
QRegion BitmapToRegion(const QImage& image, QRgb transparent);

}  // namespace app::ui
