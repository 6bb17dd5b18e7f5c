#include "app/ui/dialog_with_background.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <algorithm>
#include <QStyle>

#include "app/diagnostic_log.h"
#include "app/ui/page_range_list_box.h"
#include "app/ui/ui_images.h"

namespace app::ui {
namespace {

constexpr int kHeaderPicture = 5007;
constexpr int kFooterPicture = 5141;
constexpr int kBodyPictures[3] = {5011, 5218, 5033};
// The body picture's band that the window shows starts this far down and
// ends 52 pixels above its bottom.
constexpr int kBodyTop = 30;
constexpr int kBodyCut = 82;
constexpr QRgb kShapeColour = 0xFF00FF;

// A window larger than its pictures repeats one column and one row of them,
// both plain across the whole picture: the column runs through the
// preview's panel, the row through the file list and the preview. What
// lies beyond them moves; what spans them grows.
constexpr int kStretchColumn = 675;
constexpr int kStretchRow = 146;
// A new window shows this many more pixels of file list (five rows) than
// the pictures hold, where the screen has room.
constexpr int kDefaultExtraHeight = 100;

// `image` with column kStretchColumn repeated `dw` more times and row
// kStretchRow `dh` more times.
QPixmap Stretch(const QPixmap& image, int dw, int dh) {
  if (dw <= 0 && dh <= 0) return image;
  dw = std::max(dw, 0);
  dh = std::max(dh, 0);
  const int w = image.width();
  const int h = image.height();
  const int cx = std::min(kStretchColumn, w - 1);
  const int cy = std::min(kStretchRow, h - 1);
  QPixmap stretched(w + dw, h + dh);
  QPainter painter(&stretched);
  // Four corner parts, then the repeated column, row and their crossing;
  // a one-pixel strip drawn wider is the same pixel repeated.
  const int xs[3] = {0, cx, cx + 1};
  const int ws[3] = {cx, 1, w - cx - 1};
  const int ys[3] = {0, cy, cy + 1};
  const int hs[3] = {cy, 1, h - cy - 1};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const QRect source(xs[i], ys[j], ws[i], hs[j]);
      const QRect target(i == 2 ? xs[i] + dw : xs[i], j == 2 ? ys[j] + dh : ys[j], i == 1 ? 1 + dw : ws[i],
                         j == 1 ? 1 + dh : hs[j]);
      if (!source.isEmpty()) painter.drawPixmap(target, image, source);
    }
  }
  painter.end();
  return stretched;
}

}  // namespace

QRect CDialogWithBackground::Stretched(const QRect& base, bool grows) const {
  const int dw = std::max(width() - base_size_.width(), 0);
  const int dh = std::max(height() - base_size_.height(), 0);
  QRect place = base;
  if (grows) {
    if (base.left() > kStretchColumn) place.translate(dw, 0);
    else if (base.right() >= kStretchColumn) place.setWidth(base.width() + dw);
    if (base.top() > kStretchRow) place.translate(0, dh);
    else if (base.bottom() >= kStretchRow) place.setHeight(base.height() + dh);
  } else {
    // A button keeps its size and goes where its middle goes.
    if (base.center().x() > kStretchColumn) place.translate(dw, 0);
    if (base.center().y() > kStretchRow) place.translate(0, dh);
  }
  return place;
}

namespace {

struct ButtonSpec {
  int id;
  std::array<LayoutPoint, 3> corners;
  int normal, hover, pressed, disabled;
};

// Rows with these ids mark where the lists and statics join the order.
constexpr int kAddLists = -1;
constexpr int kAddFolderStatics = -2;
constexpr int kAddSecondList = -3;
constexpr int kHidden = -1;

// Caption buttons sit at 31 - header in body coordinates, which is row 1
// of the window whatever the header's height.
constexpr int kCaptionRow = -10000;

const ButtonSpec kButtons[] = {
    {kIdHelp, {{{650, 399}, {650, 399}, {650, 399}}}, 5034, 5035, 5036, 0},
    {kIdClose, {{{723, kCaptionRow}, {723, kCaptionRow}, {723, kCaptionRow}}}, 5004, 5003, 5002, 0},
    {kIdMinimize, {{{699, kCaptionRow}, {699, kCaptionRow}, {699, kCaptionRow}}}, 5136, 5138, 5137, 0},
    {kIdPreviewFirst, {{{506, 346}, {kHidden, kHidden}, {506, 346}}}, 5172, 5173, 5175, 0},
    {kIdPreviewPrevious, {{{533, 346}, {kHidden, kHidden}, {533, 346}}}, 5149, 5150, 5151, 0},
    {kIdPreviewNext, {{{618, 346}, {kHidden, kHidden}, {618, 346}}}, 5322, 5323, 5324, 0},
    {kIdPreviewLast, {{{645, 346}, {kHidden, kHidden}, {645, 346}}}, 5076, 5077, 5078, 0},
    {kIdPreviewZoomIn, {{{746, 346}, {kHidden, kHidden}, {746, 346}}}, 5147, 5145, 5148, 0},
    {kIdPreviewZoomOut, {{{688, 346}, {kHidden, kHidden}, {688, 346}}}, 5316, 5317, 5318, 0},
    {kAddLists, {}, 0, 0, 0, 0},
    {kIdToPdfHelp, {{{kHidden, kHidden}, {19, 142}, {kHidden, kHidden}}}, 5048, 5049, 5050, 0},
    {kIdRemoveFile, {{{333, 108}, {333, 108}, {kHidden, kHidden}}}, 5279, 5280, 5281, 5282},
    {kIdAddFile, {{{333, 78}, {333, 78}, {kHidden, kHidden}}}, 5157, 5155, 5156, 0},
    {kIdConvert, {{{333, 396}, {333, 396}, {kHidden, kHidden}}}, 5295, 5296, 5297, 0},
    {kIdStop, {{{333, 396}, {333, 396}, {kHidden, kHidden}}}, 5024, 5023, 5022, 0},
    {kAddFolderStatics, {}, 0, 0, 0, 0},
    {kIdSelectFolder, {{{333, 322}, {333, 333}, {kHidden, kHidden}}}, 5276, 5277, 5275, 0},
    {kAddSecondList, {}, 0, 0, 0, 0},
    {kIdSelectOtherFormat, {{{368, 217}, {kHidden, kHidden}, {kHidden, kHidden}}}, 5081, 5082, 5083, 0},
    {kIdPrintingHelp, {{{kHidden, kHidden}, {512, 162}, {kHidden, kHidden}}}, 5269, 5270, 5271, 0},
    {kIdRightClickHelp, {{{kHidden, kHidden}, {512, 325}, {kHidden, kHidden}}}, 5269, 5270, 5271, 0},
    {kIdConverterSettings, {{{332, 168}, {332, 183}, {kHidden, kHidden}}}, 5075, 5074, 5073, 0},
};

// Fixed controls; their y is placed at y - 32 + header. V and H are the
// scroll-bar extents minus 3, filled in at layout time.
struct FixedSpec {
  int id;
  unsigned layouts;  // bit per layout
  int x, y[3], width, height;
};

const FixedSpec kFixed[] = {
    {kIdPageLabel, 0b101, 565, {352, 352, 352}, 43, 12},
    {kIdZoomLabel, 0b101, 717, {353, 353, 353}, 24, 12},
    {kIdStatus, 0b011, 19, {405, 405, 405}, 301, 15},
    {kIdProgress, 0b011, 19, {425, 425, 425}, 301, 16},
    // The preview and its scroll bars: sizes and places are adjusted by
    // the scroll-bar extents below.
    {kIdPreview, 0b101, 505, {39, 39, 39}, 268, 294},
    {kIdHorizontalScroll, 0b101, 505, {333, 333, 333}, 268, 0},
    {kIdVerticalScroll, 0b101, 773, {39, 39, 39}, 0, 294},
    {kIdHint1, 0b011, 19, {60, 60, 60}, 300, 12},
    {kIdHint2, 0b011, 19, {179, 200, 200}, 300, 12},
    {kIdHint3, 0b011, 19, {294, 304, 304}, 300, 12},
    {kIdFileList, 0b001, 22, {79, 79, 79}, 295, 62},
    {kIdOutputFolderText, 0b001, 61, {314, 314, 314}, 248, 41},
    {kIdOutputFolderText2, 0b010, 61, {325, 325, 325}, 248, 41},
    {kIdFormatSelector, 0b001, 23, {202, 202, 202}, 345, 41},
    {kIdSecondList, 0b010, 22, {79, 79, 79}, 295, 53},
};

const char16_t* const kTabNames[3] = {u"[tab] converter", u"[tab] creator", u"[tab] pdftools"};

}  // namespace

CDialogWithBackground::CDialogWithBackground(QWidget* parent) : BorderlessDialog(parent) {}

QPixmap CDialogWithBackground::ComposeBackground(int body_number) const {
  const QImage header = LoadUiImage(kHeaderPicture);
  const QImage footer = LoadUiImage(kFooterPicture);
  const QImage body = LoadUiImage(body_number);
  const int band = std::max(0, body.height() - kBodyCut);
  QImage composed(std::max({header.width(), body.width(), footer.width()}), header.height() + band + footer.height(),
                  QImage::Format_RGB32);
  composed.fill(Qt::white);
  QPainter painter(&composed);
  painter.drawImage(0, 0, header);
  painter.drawImage(QPoint(0, header.height()), body, QRect(0, kBodyTop, body.width(), band));
  painter.drawImage(0, header.height() + band, footer);
  painter.end();
  return QPixmap::fromImage(composed);
}

void CDialogWithBackground::InitBackground() {
  header_height_ = LoadUiImage(kHeaderPicture).height();
  SetCaptionHeight(header_height_);
  for (int layout = 0; layout < 3; ++layout) backgrounds_[layout] = ComposeBackground(kBodyPictures[layout]);
  // The pictures' size is the least; the window can grow from there, and
  // starts with a longer file list where the screen has room.
  base_size_ = backgrounds_[0].size();
  setMinimumSize(base_size_);
  QSize start = base_size_ + QSize(0, kDefaultExtraHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    start.setHeight(std::max(base_size_.height(), std::min(start.height(), screen->availableGeometry().height())));
  }
  resize(start);
  size_grip_ = new QSizeGrip(this);
  size_grip_->resize(size_grip_->sizeHint());

  for (const ButtonSpec& spec : kButtons) {
    if (spec.id == kAddLists) {
      AddPageRangeList(kIdFileList);
    } else if (spec.id == kAddFolderStatics) {
      AddTransparentStatic(kIdOutputFolderText);
      AddTransparentStatic(kIdOutputFolderText2);
    } else if (spec.id == kAddSecondList) {
      AddPageRangeList(kIdSecondList);
    } else {
      std::array<LayoutPoint, 3> corners = spec.corners;
      for (LayoutPoint& corner : corners) {
        if (corner.y == kCaptionRow) corner.y = 31 - header_height_;
      }
      AddPngButton(spec.id, corners, spec.normal, spec.hover, spec.pressed, spec.disabled);
    }
  }
  for (int id : {kIdPageLabel, kIdZoomLabel, kIdStatus, kIdHint1, kIdHint2, kIdHint3}) AddTransparentStatic(id);
  ShapeToSize();
}

CPngButton* CDialogWithBackground::AddPngButton(int id, const std::array<LayoutPoint, 3>& corners, int normal,
                                                int hover, int pressed, int disabled) {
  auto* button = new CPngButton(this);
  button->SetFace(kFaceNormal, QPixmap::fromImage(LoadUiImage(normal)));
  button->SetFace(kFaceHover, QPixmap::fromImage(LoadUiImage(hover)));
  button->SetFace(kFacePressed, QPixmap::fromImage(LoadUiImage(pressed)));
  if (disabled != 0) button->SetFace(kFaceDisabled, QPixmap::fromImage(LoadUiImage(disabled)));
  const QSize size = LoadUiImage(normal).size();
  for (int layout = 0; layout < 3; ++layout) {
    const LayoutPoint& corner = corners[layout];
    if (corner.x == -1 && corner.y == -1) continue;
    // Corners are given in body-picture coordinates.
    button->SetLayoutRect(layout, QRect(QPoint(corner.x, corner.y + header_height_ - kBodyTop), size));
  }
  button->hide();
  buttons_.push_back(button);
  RegisterControl(id, button);
  return button;
}

QLabel* CDialogWithBackground::AddTransparentStatic(int id) {
  auto* label = qobject_cast<QLabel*>(Control(id));
  if (!label) {
    label = new QLabel(this);
    RegisterControl(id, label);
  }
  // No fill of its own: the dialog's background shows through, and a new
  // text is drawn on a clean background.
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->hide();
  return label;
}

CNiceListBoxWithPageRanges* CDialogWithBackground::AddPageRangeList(int id) {
  auto* list = new CNiceListBoxWithPageRanges(this);
  list->hide();
  RegisterControl(id, list);
  return list;
}

QWidget* CDialogWithBackground::Control(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void CDialogWithBackground::RegisterControl(int id, QWidget* control) { controls_[id] = control; }

CPngButton* CDialogWithBackground::Button(int id) const { return qobject_cast<CPngButton*>(Control(id)); }

bool CDialogWithBackground::SetLayout(int layout) {
  if (layout < 0 || layout > 2) return false;
  if (layout_applied_ && layout == current_layout_) return true;
  current_layout_ = layout;
  DiagnosticLog::Write(u"%s", std::u16string(kTabNames[layout]));

  if (layout == 0) {
    auto* list = qobject_cast<CNiceListBoxWithPageRanges*>(Control(kIdFileList));
    if (QWidget* remove = Control(kIdRemoveFile)) remove->setEnabled(list && list->count() > 0);
  }
  for (CPngButton* button : buttons_) {
    const QRect& rect = button->LayoutRect(layout);
    bool shown = !rect.isEmpty();
    if (button == Control(kIdStop) && !busy_) shown = false;
    if (button == Control(kIdConvert) && busy_) shown = false;
    button->setVisible(shown);
  }
  for (const FixedSpec& spec : kFixed) {
    QWidget* control = Control(spec.id);
    if (!control) continue;
    bool shown = (spec.layouts >> layout) & 1;
    // A scroll bar shows only while it has something to scroll.
    if (qobject_cast<QScrollBar*>(control)) shown = shown && control->isEnabled();
    control->setVisible(shown);
  }
  layout_applied_ = true;
  PlaceControls();
  return true;
}

void CDialogWithBackground::PlaceControls() {
  const int layout = current_layout_;
  for (CPngButton* button : buttons_) {
    const QRect& rect = button->LayoutRect(layout);
    if (!rect.isEmpty()) button->setGeometry(Stretched(rect, false));
  }
  const int v = style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 3;
  const int h = v;
  for (const FixedSpec& spec : kFixed) {
    QWidget* control = Control(spec.id);
    if (!control) continue;
    QRect place(spec.x, spec.y[layout] - 32 + header_height_, spec.width, spec.height);
    if (spec.id == kIdPreview) place.setSize(QSize(spec.width - h, spec.height - v));
    if (spec.id == kIdHorizontalScroll) place = QRect(spec.x, place.y() - v, spec.width - h, v);
    if (spec.id == kIdVerticalScroll) place = QRect(spec.x - h, place.y(), h, spec.height - v);
    control->setGeometry(Stretched(place, true));
  }
  if (size_grip_) {
    size_grip_->move(width() - size_grip_->width() - 2, height() - size_grip_->height() - 2);
    size_grip_->raise();
  }
  update();
}

void CDialogWithBackground::ShapeToSize() {
  shown_background_ = Stretch(backgrounds_[current_layout_], width() - base_size_.width(),
                              height() - base_size_.height());
  shown_layout_ = current_layout_;
  setMask(BitmapToRegion(shown_background_.toImage(), kShapeColour));
}

void CDialogWithBackground::resizeEvent(QResizeEvent* event) {
  BorderlessDialog::resizeEvent(event);
  if (base_size_.isEmpty()) return;
  ShapeToSize();
  if (layout_applied_) PlaceControls();
}

void CDialogWithBackground::paintEvent(QPaintEvent*) {
  if (shown_layout_ != current_layout_ || shown_background_.size() != size()) ShapeToSize();
  QPainter painter(this);
  painter.drawPixmap(0, 0, shown_background_);
}

}  // namespace app::ui
