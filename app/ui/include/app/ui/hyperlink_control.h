// A text that looks and behaves like a web link: underlined text in a link
// colour, other colours while the mouse is over it or presses it, optional
// 16 x 16 icons left or right of the text per state, the hand cursor, the URL
// as tool tip, and a click that opens the URL with the desktop and can tell
// the parent.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QWidget>
#include <optional>

namespace app::ui {

class CHyperLink : public QWidget {
  Q_OBJECT
 public:
  // Which icon shows in which state, and on which side of the text.
  enum IconStyle : int {
    kNormalIcon = 0x001, kNormalLeft = 0x002, kNormalRight = 0x004,
    kHoverIcon = 0x010, kHoverLeft = 0x020, kHoverRight = 0x040,
    kPressedIcon = 0x100, kPressedLeft = 0x200, kPressedRight = 0x400,
  };
  static constexpr int kIconSize = 16;
  static constexpr int kIconGap = 19;  // an icon side adds this much width

  // `window_text` shows while no text of its own is set.
  explicit CHyperLink(const QString& window_text = QString(), QWidget* parent = nullptr);

  void SetText(const std::optional<QString>& text);
  std::optional<QString> GetText() const { return text_; }
  void SetURL(const std::optional<QString>& url);
  std::optional<QString> GetURL() const { return url_; }
  void SetColours(const QColor& link, const QColor& hover, const QColor& pressed, const QColor& background);
  // An icon is replaced when a new one is given or none is set yet; the
  // style always.
  void SetIcons(const QIcon& normal, const QIcon& hover, const QIcon& pressed, int style);
  void SetLinkFont(const QString& face, int pixel_height, int weight, bool italic);
  void SetUnderlineInNormalState(bool underline) { underline_normal_ = underline; update(); }
  void SetOpenURLOnClick(bool open) { open_url_ = open; }
  void SetLeftIconSpace(bool space) { left_icon_space_ = space; update(); }
  // With notify on, a click also tells the parent (the clicked signal).
  void SetNotify(bool notify) { notify_ = notify; }
  void SetWindowText(const QString& text) { window_text_ = text; size_dirty_ = true; update(); }

  // 0 after handing the URL to the desktop; -1 without a URL or while
  // opening is off.
  int OpenURL();

  // The text a paint shows and the colour of the current state.
  QString ShownText() const { return text_.value_or(window_text_); }
  QColor StateColour() const;
  bool hover() const { return hover_; }
  bool pressed() const { return pressed_; }
  const QFont& link_font() const { return font_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FitToText();

  std::optional<QString> text_;
  std::optional<QString> url_;
  QString window_text_;
  bool underline_normal_ = false;
  bool open_url_ = true;
  bool left_icon_space_ = false;
  bool notify_ = false;
  QFont font_;
  QColor link_{0, 0, 255};
  QColor hover_colour_{255, 0, 0};
  QColor pressed_colour_{200, 0, 225};
  QColor background_;
  QIcon normal_icon_;
  QIcon hover_icon_;
  QIcon pressed_icon_;
  int icon_style_ = 0x333;
  bool hover_ = false;
  bool pressed_ = false;
  bool size_dirty_ = true;
};

}  // namespace app::ui
