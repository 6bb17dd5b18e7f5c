// One-time hints shown as a balloon whose stem points at a control. At most
// one balloon exists: a new one closes the old one, and any left-button
// press in the program closes it.
#pragma once

#include <QPainterPath>
#include <QPoint>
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
  const std::optional<QPoint>& point() const { return point_; }
  int icon() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The rounded body with its stem at the top.
  QPainterPath Shape() const;

  QString title_;
  QString text_;
  std::optional<QPoint> point_;
  int icon_;
};

// `point` in screen coordinates, or none.
void ShowBalloonTip(const QString& title, const QString& text, std::optional<QPoint> point, int icon);
// The two texts by their resource numbers.
void ShowBalloonTipById(int title_id, int text_id, std::optional<QPoint> point, int icon);
// Points at the centre of `control`; without a control, at the cursor.
void ShowBalloonTipAtControl(const QString& title, const QString& text, const QWidget* control, int icon);
void CloseBalloonTip();
// The balloon shown last and not yet closed; null when there is none.
CBalloonMsgWnd* CurrentBalloonTip();

}  // namespace app::ui
