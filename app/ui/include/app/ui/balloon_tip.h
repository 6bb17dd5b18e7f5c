// One-time hints shown as a balloon whose stem points at a control. At most
// one balloon exists: a new one closes the old one, and any left-button
// press in the program closes it. A balloon that points at a control follows
// it when its window moves (as the window manager places a new window), and
// a balloon stays on the screen: near the bottom it opens upwards.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace app::ui {

enum BalloonIcon : int { kBalloonNoIcon = 0, kBalloonInfo = 1, kBalloonWarning = 2, kBalloonError = 3 };

class CBalloonMsgWnd : public QWidget {
  Q_OBJECT
 public:
  // Without a point the balloon sits at the mouse cursor.
  CBalloonMsgWnd(const QString& title, const QString& text, std::optional<QPoint> point, int icon,
                 QWidget* parent);

  const QString& title() const { return title_; }
  const QString& text() const { return text_; }
  // Where the stem points, in screen coordinates.
  const std::optional<QPoint>& point() const { return point_; }
  int icon() const { return icon_; }
  // The stem's tip in the balloon's own coordinates.
  QPoint StemTip() const { return QPoint(stem_x_, stem_below_ ? height() - 1 : 0); }
  bool opens_upwards() const { return stem_below_; }

  // Points at the centre of `control` from now on, also after its window
  // moved.
  void FollowControl(const QWidget* control);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts the stem's tip at `anchor` with the body on the screen.
  void PlaceAt(const QPoint& anchor);
  // The rounded body with its stem at the top or, opening upwards, below.
  QPainterPath Shape() const;

  QString title_;
  QString text_;
  std::optional<QPoint> point_;
  int icon_;
  int stem_x_ = 24;
  bool stem_below_ = false;
  QPointer<const QWidget> control_;
};

// `point` in screen coordinates, or none.
void ShowBalloonTip(const QString& title, const QString& text, std::optional<QPoint> point, int icon);
// The two texts by their resource numbers.
void ShowBalloonTipById(int title_id, int text_id, std::optional<QPoint> point, int icon);
// Points at the centre of `control` and follows it; without a control, at
// the cursor.
void ShowBalloonTipAtControl(const QString& title, const QString& text, const QWidget* control, int icon);
void CloseBalloonTip();
// The balloon shown last and not yet closed; null when there is none.
CBalloonMsgWnd* CurrentBalloonTip();

}  // namespace app::ui
