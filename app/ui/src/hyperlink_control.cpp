/*
 * A widget that draws a text link with optional icons and opens its URL on a left click. Mouse
 * events only set the hover and pressed flags and ask for a repaint; painting derives colour,
 * underline and icon from them. Setters that affect the measured size also mark it dirty, and the
 * next paint applies the new size before drawing.
 */
#include "app/ui/hyperlink_control.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace app::ui {

CHyperLink::CHyperLink(const QString& window_text, QWidget* parent)
    : QWidget(parent), window_text_(window_text), background_(palette().color(QPalette::Button)) {
  font_.setFamily(QStringLiteral("Arial"));
  font_.setPixelSize(14);
  font_.setWeight(QFont::Normal);
  font_.setStyleStrategy(QFont::PreferAntialias);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void CHyperLink::SetText(const std::optional<QString>& text) {
  text_ = text;
  size_dirty_ = true;
  update();
}

void CHyperLink::SetURL(const std::optional<QString>& url) {
  url_ = url;
  setToolTip(url.value_or(QString()));
}

void CHyperLink::SetColours(const QColor& link, const QColor& hover, const QColor& pressed, const QColor& background) {
  link_ = link;
  hover_colour_ = hover;
  pressed_colour_ = pressed;
  // Used to draw the underline that should not show, so it has to match what lies behind the
  // widget.
  background_ = background;
  update();
}

void CHyperLink::SetIcons(const QIcon& normal, const QIcon& hover, const QIcon& pressed, int style) {
  // A null icon keeps the one already set, so a caller can replace a single state's icon; an icon
  // cannot be removed this way.
  if (!normal.isNull() || normal_icon_.isNull()) normal_icon_ = normal;
  if (!hover.isNull() || hover_icon_.isNull()) hover_icon_ = hover;
  if (!pressed.isNull() || pressed_icon_.isNull()) pressed_icon_ = pressed;
  icon_style_ = style;
  size_dirty_ = true;
  update();
}

void CHyperLink::SetLinkFont(const QString& face, int pixel_height, int weight, bool italic) {
  // Starts from a fresh font, so nothing of the old one carries over and antialiasing has to be
  // asked for again.
  font_ = QFont(face);
  font_.setPixelSize(pixel_height);
  font_.setWeight(static_cast<QFont::Weight>(weight));
  font_.setItalic(italic);
  font_.setStyleStrategy(QFont::PreferAntialias);
  size_dirty_ = true;
  update();
}

// Returns -1 when there is no URL or opening is switched off, and 0 once the URL has been passed
// to the desktop.
int CHyperLink::OpenURL() {
  if (!url_ || !open_url_) return -1;
  QDesktopServices::openUrl(QUrl(*url_));
  return 0;
}

// Pressed counts only together with hover; disabled overrides both.
QColor CHyperLink::StateColour() const {
  if (!isEnabled()) return palette().color(QPalette::Disabled, QPalette::WindowText);
  if (hover_ && pressed_) return pressed_colour_;
  if (hover_) return hover_colour_;
  return link_;
}

void CHyperLink::FitToText() {
  // Only a link with an icon to show changes its size: then it takes its
  // text plus room for every side an icon can appear on.
  const bool icons = ((icon_style_ & kNormalIcon) && !normal_icon_.isNull()) ||
                     ((icon_style_ & kHoverIcon) && !hover_icon_.isNull()) ||
                     ((icon_style_ & kPressedIcon) && !pressed_icon_.isNull());
  if (!size_dirty_ || !icons) return;
  // Cleared before resizing, so the repaint that the new size causes does not measure again.
  size_dirty_ = false;
  const QFontMetrics metrics(font_);
  int width = metrics.horizontalAdvance(ShownText()) + 2;
  // Each side adds its gap once, however many states use it, so the widget keeps one size as the
  // states change. Left icons in both normal and hover add a single kIconGap.
  if ((icon_style_ & (kNormalLeft | kHoverLeft | kPressedLeft)) || left_icon_space_) width += kIconGap;
  if (icon_style_ & (kNormalRight | kHoverRight | kPressedRight)) width += kIconGap;
  const int height = std::max(metrics.height() + 2, 18);
  setFixedSize(width, height);
}

void CHyperLink::paintEvent(QPaintEvent*) {
  FitToText();
  QPainter painter(this);
  painter.setFont(font_);
  const QString text = ShownText();
  const QFontMetrics metrics(font_);
  // With the space reserved, text starts at 20 even when no icon shows, so it does not jump when a
  // left icon appears.
  int x = left_icon_space_ ? 20 : 1;

  // The icon of the state and its side.
  const QIcon* icon = nullptr;
  bool left = false;
  bool right = false;
  QColor underline = StateColour();
  if (!isEnabled()) {
    // no icon
  } else if (hover_ && pressed_) {
    if (icon_style_ & kPressedIcon) icon = &pressed_icon_, left = icon_style_ & kPressedLeft, right = icon_style_ & kPressedRight;
  } else if (hover_) {
    if (icon_style_ & kHoverIcon) icon = &hover_icon_, left = icon_style_ & kHoverLeft, right = icon_style_ & kHoverRight;
  } else {
    // The line is still drawn in this state, but in the background colour, unless
    // underline_normal_ is set.
    if (!underline_normal_) underline = background_;
    if (icon_style_ & kNormalIcon) icon = &normal_icon_, left = icon_style_ & kNormalLeft, right = icon_style_ & kNormalRight;
  }
  const int icon_top = (height() - kIconSize) / 2;
  if (icon && !icon->isNull() && left) {
    icon->paint(&painter, QRect(1, icon_top, kIconSize, kIconSize));
    x = 20;
  }
  const int text_width = metrics.horizontalAdvance(text);
  // Centres the line of text: in a height of 18, metrics of 16 with an ascent of 13 put the
  // baseline at 1 + 13 = 14.
  const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
  painter.setPen(StateColour());
  painter.drawText(QPoint(x, baseline), text);
  // A disabled link draws no underline of its own.
  if (isEnabled()) {
    painter.setPen(QPen(underline, 1));
    const int line = baseline + metrics.underlinePos();
    // Both end points are drawn, hence the - 1: text 80 wide at x = 1 is underlined from 1 to 80.
    painter.drawLine(x, line, x + text_width - 1, line);
  }
  if (icon && !icon->isNull() && right) icon->paint(&painter, QRect(x + text_width + 3, icon_top, kIconSize, kIconSize));
}

void CHyperLink::enterEvent(QEnterEvent*) {
  if (hover_) return;
  hover_ = true;
  // The button may already be down when the pointer comes in; the link then shows as pressed at
  // once.
  pressed_ = QGuiApplication::mouseButtons() & Qt::LeftButton;
  update();
}

void CHyperLink::leaveEvent(QEvent*) {
  hover_ = false;
  pressed_ = false;
  update();
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  hover_ = true;
  pressed_ = true;
  update();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  update();
  if (!isEnabled()) return;
  OpenURL();
  // With opening switched off, the signal is the click's only effect; with it on, the signal is
  // sent only if notify_ asks for it, after the URL has been handled.
  if (!open_url_ || notify_) emit clicked();
}

void CHyperLink::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A disabled link changes no cursor.
    if (isEnabled()) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
  }
  QWidget::changeEvent(event);
}

}  // namespace app::ui
