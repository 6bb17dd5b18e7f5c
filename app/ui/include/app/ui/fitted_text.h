// Text that must fit a control of fixed size: a page number, a zoom, a page
// range, the status line. A number cut at the control's edge reads as a
// different number, so text is first set smaller and only then shortened
// with an ellipsis, which shows that something was left out.
#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace app::ui {

// The font, at most `font`'s size and at least minPixelSize, in which text
// fits width pixels; with fits false when even the smallest is too wide.
QFont FontToFit(const QFont& font, const QString& text, int width, int minPixelSize, bool* fits);

// The text as it fits width pixels in font, an ellipsis at its end when it
// does not (the whole text then becomes the label's tool tip).
void SetFittedText(QLabel* label, const QString& text, int minPixelSize);

}  // namespace app::ui
