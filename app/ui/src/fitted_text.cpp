/*
 * Fits a line of text into a label of fixed width by shrinking the font, and falls back to an
 * ellipsis with a tooltip.
 */
#include "app/ui/fitted_text.h"

#include <QFontMetrics>
#include <QLabel>

namespace app::ui {

QFont FontToFit(const QFont& font, const QString& text, int width, int minPixelSize, bool* fits) {
  QFont fitted = font;
  // A font set in points reports pixelSize() as -1, so the start is estimated: a height of 20
  // gives 15, and the next try is 14.
  int size = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height() * 3 / 4;
  for (;; --size) {
    if (QFontMetrics(fitted).horizontalAdvance(text) <= width) {
      *fits = true;
      return fitted;
    }
    // The minimum itself is tried: from 12 with minimum 10, the sizes are 12, 11, 10. A minimum at
    // or above the start turns shrinking off.
    if (size <= minPixelSize) break;
    fitted.setPixelSize(size - 1);
  }
  *fits = false;
  return fitted;
}

void SetFittedText(QLabel* label, const QString& text, int minPixelSize) {
  // The label's own font as first set is the largest it may use.
  QVariant base = label->property("fittedBaseFont");
  if (!base.isValid()) {
    label->setProperty("fittedBaseFont", label->font());
    base = label->font();
  }
  const int width = label->contentsRect().width() - 2 * label->margin() - 2;
  bool fits = false;
  const QFont font = FontToFit(base.value<QFont>(), text, width, minPixelSize, &fits);
  label->setFont(font);
  label->setProperty("fullText", text);
  if (fits) {
    label->setText(text);
    label->setToolTip(QString());
  } else {
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text);
  }
}

}  // namespace app::ui
