/*
 * Loads numbered pictures from the library's built-in resources and turns a picture into the
 * region of its visible pixels.
 */
#include "app/ui/ui_images.h"

#include <QString>
#include <QVector>

// The pictures live in this static library; their registration must be
// pulled in by name.
static void InitUiImages() { Q_INIT_RESOURCE(ui_images); }

namespace app::ui {

QImage LoadUiImage(int number) {
  // The static initializer registers the resources once, before the first lookup.
  static const bool registered = (InitUiImages(), true);
  (void)registered;
  QImage image(QStringLiteral(":/ui/%1.png").arg(number));
  return image;
}

QRegion BitmapToRegion(const QImage& source, QRgb transparent) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  // Alpha is masked off, so the key matches by colour alone.
  const QRgb key = transparent & 0x00FFFFFF;
  QVector<QRect> rects;
  rects.reserve(image.height());
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      auto outside = [&](int at) { return (row[at] & 0x00FFFFFF) == key || qAlpha(row[at]) == 0; };
      while (x < image.width() && outside(x)) ++x;
      const int start = x;
      while (x < image.width() && !outside(x)) ++x;
      // Each run becomes a rectangle one pixel high: visible pixels 2 to 4 give x 2, width 3.
      if (x > start) rects.append(QRect(start, y, x - start, 1));
    }
  }
  QRegion region;
  // setRects needs rectangles sorted by row, then from left to right, without overlap; the scan
  // yields them so.
  region.setRects(rects.constData(), static_cast<int>(rects.size()));
  return region;
}

}  // namespace app::ui
