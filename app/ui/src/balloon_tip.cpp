#include "app/ui/balloon_tip.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>

#include "app/resource_strings.h"

namespace app::ui {
namespace {

constexpr int kHalfSize = 10;
constexpr int kStem = 12;
constexpr int kMargin = 12;
constexpr int kTextWidth = 300;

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
    return QObject::eventFilter(watched, event);
  }
};

void InstallClickCloser() {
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
  const int width = std::max(text_box.width(), title_metrics.horizontalAdvance(title_) + icon_width) + 2 * kMargin;
  const int height = title_metrics.height() + 6 + text_box.height() + 2 * kMargin + kStem;
  resize(width, height);
  const QPoint anchor = point_ ? *point_ : QCursor::pos() - QPoint(kHalfSize, kHalfSize);
  // The stem rises from the balloon's upper left part to the anchor.
  move(anchor - QPoint(24, 0));
  // Shaped by a mask, which needs no compositing window manager; an empty
  // text shows nothing at all.
  setMask(text_.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(Shape().toFillPolygon().toPolygon()));
}

QPainterPath CBalloonMsgWnd::Shape() const {
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, kStem, width(), height() - kStem), 8, 8);
  QPainterPath stem;
  stem.moveTo(18, kStem + 1);
  stem.lineTo(24, 0);
  stem.lineTo(36, kStem + 1);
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
  const int top = kStem + kMargin;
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
  if (control) point = control->mapToGlobal(control->rect().center());
  ShowBalloonTip(title, text, point, icon);
}

void CloseBalloonTip() {
  if (g_current) QMetaObject::invokeMethod(g_current.data(), &QWidget::close, Qt::QueuedConnection);
  g_current = nullptr;
}

CBalloonMsgWnd* CurrentBalloonTip() { return g_current.data(); }

}  // namespace app::ui
