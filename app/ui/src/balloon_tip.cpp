/*
 * Shows one balloon at a time: a frameless window masked to a rounded body with a stem whose tip
 * points at an anchor. ShowBalloonTip retires the previous balloon, sees that the application-wide
 * click filter is installed, and records the new window in g_current, which closing and following
 * work through. The constructor sizes the window from its texts before PlaceAt picks the stem's
 * side and position, and Shape turns those into the outline shared by mask and painting. A balloon
 * shown at a control also watches that control's window and moves along with it.
 */
#include "app/ui/balloon_tip.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <algorithm>

#include "app/resource_strings.h"
#include "app/ui/screen_position.h"

namespace app::ui {
namespace {

// Without a given point, the stem's tip goes this many pixels left of and above the mouse pointer.
constexpr int kHalfSize = 10;
// Height of the stem's strip: the window is this much taller than the body, at the top or, with
// stem_below_ set, at the bottom.
constexpr int kStem = 12;
// The stem's tip lies this far from the body's left edge, and never nearer
// than kStemMargin to either edge.
constexpr int kStemOffset = 24;
constexpr int kStemMargin = 12;
constexpr int kMargin = 12;
constexpr int kTextWidth = 300;

// A QPointer because the balloon deletes itself on close; the pointer then reads null instead of
// dangling.
QPointer<CBalloonMsgWnd> g_current;

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Closes the balloon before any left-button press is handled.
class ClickCloser : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) {
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) CloseBalloonTip();
    }
    // The press is not consumed, so the widget under the pointer still gets its click.
    return QObject::eventFilter(watched, event);
  }
};

void InstallClickCloser() {
  // The filter belongs to qApp; when that goes, this pointer turns null and a later QApplication
  // gets a filter of its own.
  static QPointer<QObject> installed;
  if (installed || !qApp) return;
  auto* closer = new ClickCloser;
  closer->setParent(qApp);
  qApp->installEventFilter(closer);
  installed = closer;
}

QFont TitleFont() {
  QFont font = QApplication::font();
  font.setBold(true);
  return font;
}

QStyle::StandardPixmap IconPixmap(int icon) {
  switch (icon) {
    case kBalloonWarning: return QStyle::SP_MessageBoxWarning;
    case kBalloonError: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

CBalloonMsgWnd::CBalloonMsgWnd(const QString& title, const QString& text, std::optional<QPoint> point, int icon,
                               QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      title_(title),
      text_(text),
      point_(point),
      icon_(icon) {
  setObjectName(QStringLiteral("BalloonTipParent"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  const QFontMetrics title_metrics(TitleFont());
  const QFontMetrics text_metrics(font());
  const QRect text_box = text_metrics.boundingRect(QRect(0, 0, kTextWidth, 1000), Qt::TextWordWrap, text_);
  const int icon_width = icon_ != kBalloonNoIcon ? 20 : 0;
  // The sums here must match the offsets in paintEvent. With an icon, a title 100 wide and 16 high
  // and a text of 200 x 32, the width is max(200, 120) + 24 = 224 and the height 16 + 6 + 32 + 24
  // + 12 = 90.
  const int width = std::max(text_box.width(), title_metrics.horizontalAdvance(title_) + icon_width) + 2 * kMargin;
  const int height = title_metrics.height() + 6 + text_box.height() + 2 * kMargin + kStem;
  resize(width, height);
  PlaceAt(point_ ? *point_ : QCursor::pos() - QPoint(kHalfSize, kHalfSize));
}

void CBalloonMsgWnd::PlaceAt(const QPoint& anchor) {
  // The stem rises from the body's upper left part to the anchor; where the
  // screen ends the body moves aside or opens upwards, the stem still on
  // the anchor.
  QPoint corner = anchor - QPoint(kStemOffset, 0);
  stem_below_ = false;
  const QRect screen = AvailableScreenArea(anchor);
  if (!screen.isEmpty()) {
    // The left edge wins if the balloon is wider than the screen. On a screen 0 to 1919, a 224
    // wide balloon anchored at x 1900 moves from 1876 to 1696, and the stem then sits at 204
    // within it.
    corner.setX(std::max(screen.left(), std::min(corner.x(), screen.right() + 1 - width())));
    // It opens upwards only if it would overflow below and has room above. With height 90, screen
    // bottom 1079 and anchor y 1050, the top becomes 961, so the last row, where the tip is, falls
    // on 1050.
    if (corner.y() + height() > screen.bottom() + 1 && anchor.y() - height() >= screen.top()) {
      stem_below_ = true;
      corner.setY(anchor.y() - height() + 1);
    }
  }
  // Off the rounded corners: at most that far from the stem's point.
  stem_x_ = std::clamp(anchor.x() - corner.x(), kStemMargin, std::max(kStemMargin, width() - 1 - kStemMargin));
  move(corner);
  // Shaped by a mask, which needs no compositing window manager; an empty
  // text shows nothing at all.
  setMask(text_.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(Shape().toFillPolygon().toPolygon()));
  update();
}

// Moves the event filter from the window followed so far to that of the new control; null just
// stops the following and leaves the balloon where it is.
void CBalloonMsgWnd::FollowControl(const QWidget* control) {
  if (control_) control_->window()->removeEventFilter(this);
  control_ = control;
  if (!control) return;
  const_cast<QWidget*>(control->window())->installEventFilter(this);
  point_ = ScreenPosition(control, control->rect().center());
  PlaceAt(*point_);
}

// The top-level window is watched because moving it sends no move event to the controls inside it.
// The event is passed on, so the window still handles it.
bool CBalloonMsgWnd::eventFilter(QObject* watched, QEvent* event) {
  if (control_ && watched == control_->window() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    point_ = ScreenPosition(control_, control_->rect().center());
    PlaceAt(*point_);
  }
  return QWidget::eventFilter(watched, event);
}

QPainterPath CBalloonMsgWnd::Shape() const {
  const int body_top = stem_below_ ? 0 : kStem;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, body_top, width(), height() - kStem), 8, 8);
  // The stem leans towards the balloon's middle.
  const bool left_half = stem_x_ < width() / 2;
  const int before = left_half ? 6 : 12;
  const int after = left_half ? 12 : 6;
  // The base lies one pixel inside the body so that the union gives a single outline. With stem_x_
  // 24 in a width of 224 the base runs from 18 to 36, its longer side towards the middle.
  const int base = stem_below_ ? height() - kStem - 1 : kStem + 1;
  QPainterPath stem;
  stem.moveTo(stem_x_ - before, base);
  stem.lineTo(stem_x_, stem_below_ ? height() - 1 : 0);
  stem.lineTo(stem_x_ + after, base);
  stem.closeSubpath();
  return shape.united(stem);
}

void CBalloonMsgWnd::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;  // nothing to show
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x94, 0xA3, 0xB8), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(Shape());

  int x = kMargin;
  const int top = (stem_below_ ? 0 : kStem) + kMargin;
  if (icon_ != kBalloonNoIcon) {
    style()->standardIcon(IconPixmap(icon_)).paint(&painter, QRect(x, top, 16, 16));
    x += 20;
  }
  painter.setPen(QColor(0x1E, 0x29, 0x3B));
  painter.setFont(TitleFont());
  const QFontMetrics title_metrics(TitleFont());
  painter.drawText(QRect(x, top, width() - x - kMargin, title_metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   title_);
  painter.setFont(font());
  painter.drawText(QRect(kMargin, top + title_metrics.height() + 6, width() - 2 * kMargin, height()),
                   Qt::TextWordWrap, text_);
}

void ShowBalloonTip(const QString& title, const QString& text, std::optional<QPoint> point, int icon) {
  // This has to come before g_current is set below, since it clears that pointer and would
  // otherwise close the new balloon.
  CloseBalloonTip();
  InstallClickCloser();
  auto* balloon = new CBalloonMsgWnd(title, text, point, icon, QApplication::activeWindow());
  balloon->show();
  g_current = balloon;
}

void ShowBalloonTipById(int title_id, int text_id, std::optional<QPoint> point, int icon) {
  ShowBalloonTip(ToQString(LoadResourceString(title_id)), ToQString(LoadResourceString(text_id)), point, icon);
}

void ShowBalloonTipAtControl(const QString& title, const QString& text, const QWidget* control, int icon) {
  std::optional<QPoint> point;
  if (control) point = ScreenPosition(control, control->rect().center());
  ShowBalloonTip(title, text, point, icon);
  // The balloon already stands at the control; this makes it follow the window from now on.
  if (control && g_current) g_current->FollowControl(control);
}

void CloseBalloonTip() {
  // The close is queued, so the event that asked for it finishes first, even a click on the
  // balloon itself. g_current is cleared at once, so a balloon created right after is not touched
  // by the pending close.
  if (g_current) QMetaObject::invokeMethod(g_current.data(), &QWidget::close, Qt::QueuedConnection);
  g_current = nullptr;
}

CBalloonMsgWnd* CurrentBalloonTip() { return g_current.data(); }

}  // namespace app::ui
