/*
 * Shows one page of a PDF at a time and lets the user turn pages, zoom, scroll and drag a crop
 * band. A new document, page or window size goes through Refresh(), which builds the zoom table
 * and lets UpdateScrollBars() work out image size, offsets and scroll ranges; a zoom step enters
 * at UpdateScrollBars(). paintEvent() draws from that state. Crop corners are kept in page
 * coordinates but the band in window coordinates, so PlaceTracker() recomputes the band after the
 * page moves. The derived wrapper adds password handling, a fallback document and label texts.
 */
#include "app/ui/page_preview.h"

#include <cmath>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/password_cache.h"
#include "app/path_buffer.h"
#include "app/pdf_library_folders.h"
#include "engine/pdf_library_session.h"
#include "engine/page_preview_source.h"

namespace app::ui {

// --- CropTracker --------------------------------------------------------------

QRect CropTracker::HandleRect(int handle) const {
  // Dragging a corner past its opposite leaves a rect with negative size; normalized() puts the
  // corners back where the handle numbers expect them.
  const QRect r = rect_.normalized();
  QPoint corner;
  QPoint outward;
  switch (handle) {
    case 1: corner = r.topLeft(); outward = {-1, -1}; break;
    case 2: corner = r.topRight(); outward = {1, -1}; break;
    case 3: corner = r.bottomRight(); outward = {1, 1}; break;
    case 4: corner = r.bottomLeft(); outward = {-1, 1}; break;
    default: return QRect();
  }
  // The square touches the corner from outside.
  const int x = outward.x() < 0 ? corner.x() - kHandle : corner.x() + 1;
  // bottom() is the last row inside a QRect, hence the + 1: a rect with top 10 and height 20 has
  // bottom 29, so the lower handles start at 30 and the upper ones end at 9.
  const int y = outward.y() < 0 ? corner.y() - kHandle : corner.y() + 1;
  return QRect(x, y, kHandle, kHandle);
}

// Gives 1 to 4 for a corner, clockwise from the top left, 0 for the inside and -1 for a miss. The
// handles lie outside the rect, so the two tests cannot both match.
int CropTracker::HitTest(const QPoint& point) const {
  for (int handle = 1; handle <= 4; ++handle) {
    if (HandleRect(handle).contains(point)) return handle;
  }
  return rect_.normalized().contains(point) ? 0 : -1;
}

// --- PDFPreviewCtrl ------------------------------------------------------------

PDFPreviewCtrl::PDFPreviewCtrl(QWidget* parent) : QWidget(parent) {
  // The thread that owns the control may not have a library session yet;
  // sessions nest, so this one only keeps the library up while we live.
  library_session_ = std::make_unique<engine::PdfLibrarySession>(PdfLibraryFolders());
  // Qt no longer clears the background, so paintEvent() has to cover the whole widget itself, on
  // its early exits too.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(60, 60);
}

PDFPreviewCtrl::~PDFPreviewCtrl() {
  Close();
}

// Puts the view back to "no document": index and count fields go to -1, sizes and offsets to 0.
// The crop points and the password provider are not touched and carry over to the next Open().
void PDFPreviewCtrl::Close() {
  for (QScrollBar* bar : {horizontal_.data(), vertical_.data()}) {
    if (!bar) continue;
    bar->setEnabled(false);
    bar->setVisible(false);
  }
  path_.clear();
  document_.reset();
  page_width_ = page_height_ = 0;
  extent_width_ = extent_height_ = image_width_ = image_height_ = 0;
  image_left_ = image_top_ = scroll_x_ = scroll_y_ = 0;
  current_page_ = page_count_ = zoom_index_ = -1;
  zoom_table_.clear();
}

bool PDFPreviewCtrl::Open(const std::u16string& path, int page) {
  Close();
  // Has to be set before the document is opened, because the prompt below hands path_ to the
  // password provider.
  path_ = path;
  const engine::PagePreviewSource::PasswordPrompt prompt = [this](std::u16string* password) {
    return password_provider_ && password_provider_(password, path_.c_str(), password_context_);
  };
  document_ = engine::PagePreviewSource::Open(path_, password_provider_ ? prompt : nullptr);
  if (!document_) {
    page_count_ = -1;
    path_.clear();
    Refresh();
    return false;
  }
  page_count_ = document_->page_count();
  // page counts from 1, current_page_ from 0. For a 5-page file, page 5 gives index 4; 0 or 6
  // leaves the -1 from Close(), so the document is open but the view stays grey.
  if (page > 0 && page <= page_count_) current_page_ = page - 1;
  Refresh();
  emit viewChanged();
  return true;
}

bool PDFPreviewCtrl::MeasurePage(double* width, double* height) {
  *width = *height = 0;
  // Having no page is not a failure: it counts as a 0 by 0 page, so Refresh() still rebuilds its
  // state. When PageSize() fails, Refresh() keeps the previous state.
  if (!document_ || current_page_ < 0) return true;
  return document_->PageSize(current_page_, width, height);
}

void PDFPreviewCtrl::Refresh() {
  double width = 0;
  double height = 0;
  if (MeasurePage(&width, &height)) {
    page_width_ = width;
    page_height_ = height;
    // The zoom index comes from the new table and is not carried over, so a page change or a
    // resize drops the level reached with ZoomIn() or ZoomOut().
    zoom_index_ = BuildZoomTable(zoom_table_, this->width(), this->height(), width, height);
    UpdateScrollBars();
  }
  update();
}

// On failure *zoom is left untouched; ZoomText() relies on that to keep its preset of 1.0.
bool PDFPreviewCtrl::GetZoom(double* zoom) const {
  if (zoom_index_ < 0 || zoom_index_ >= static_cast<int>(zoom_table_.size())) return false;
  *zoom = zoom_table_[zoom_index_].zoom;
  return true;
}

void PDFPreviewCtrl::UpdateScrollBars() {
  double zoom = 0;
  if (!document_ || current_page_ < 0 || !GetZoom(&zoom)) return;
  if (!document_->ImageSize(current_page_, zoom, &image_width_, &image_height_)) return;
  const ZOOM_DESC& level = zoom_table_[zoom_index_];
  const PreviewAxis horizontal = ComputePreviewAxis(width(), image_width_, level.fits_width != 0);
  const PreviewAxis vertical = ComputePreviewAxis(height(), image_height_, level.fits_height != 0);
  extent_width_ = horizontal.extent;
  image_left_ = horizontal.image_offset;
  extent_height_ = vertical.extent;
  image_top_ = vertical.image_offset;
  // Each new page or zoom level starts at the top left. The offsets must be reset together with
  // the bars below, which are set to 0 as well.
  scroll_x_ = scroll_y_ = 0;
  for (auto [bar, extent, client] : {std::tuple{horizontal_.data(), extent_width_, width()},
                                     std::tuple{vertical_.data(), extent_height_, height()}}) {
    if (!bar) continue;
    QSignalBlocker quiet(bar);
    // The range covers what does not fit: an extent of 1500 in a 600 pixel window scrolls from 0
    // to 900, while an extent of 600 gives an empty range and a hidden bar.
    bar->setRange(0, std::max(extent - client, 0));
    bar->setPageStep(client);
    bar->setSingleStep(kPreviewScrollLine);
    bar->setValue(0);
    bar->setEnabled(client < extent);
    // A bar with nothing to scroll is not shown at all, as the desktop's
    // scroll areas do; a layout keeps its room.
    bar->setVisible(client < extent);
  }
  // Must follow the new offsets and scroll position, since it places the band through PageRect().
  PlaceTracker();
}

// Takes an index from 0, or -1 for no page, and does not check the range; the callers do. False
// means that nothing changed, so no repaint or signal follows.
bool PDFPreviewCtrl::SetPage(int page) {
  if (page == current_page_) return false;
  current_page_ = page;
  Refresh();
  emit viewChanged();
  return true;
}

// On the last of 5 pages, NextPage() asks for min(5, 4) = 4, the current index, and returns false.
// With no page chosen yet (-1), both NextPage() and PreviousPage() arrive at index 0.
bool PDFPreviewCtrl::FirstPage() { return SetPage(page_count_ > 0 ? 0 : -1); }
bool PDFPreviewCtrl::LastPage() { return SetPage(page_count_ > 0 ? page_count_ - 1 : -1); }
bool PDFPreviewCtrl::PreviousPage() { return SetPage(page_count_ > 0 ? std::max(current_page_ - 1, 0) : -1); }
bool PDFPreviewCtrl::NextPage() {
  return SetPage(page_count_ > 0 ? std::min(current_page_ + 1, page_count_ - 1) : -1);
}
bool PDFPreviewCtrl::GoToPage(int page) {
  if (page < 1 || page > page_count_) return false;
  return SetPage(page - 1);
}

void PDFPreviewCtrl::ZoomIn() {
  if (zoom_index_ < 0 || zoom_index_ + 1 >= static_cast<int>(zoom_table_.size())) return;
  ++zoom_index_;
  // Not Refresh(), which would overwrite the zoom_index_ just chosen.
  UpdateScrollBars();
  update();
  emit viewChanged();
}

void PDFPreviewCtrl::ZoomOut() {
  if (zoom_index_ <= 0) return;
  --zoom_index_;
  UpdateScrollBars();
  update();
  emit viewChanged();
}

void PDFPreviewCtrl::wheelEvent(QWheelEvent* event) {
  event->accept();
  wheel_rest_ += event->angleDelta().y();
  constexpr int kNotch = 120;
  // Fine-grained wheels send small deltas, so the remainder is kept between events: three deltas
  // of 50 add up to 150, which makes one notch and leaves 30.
  while (wheel_rest_ >= kNotch || wheel_rest_ <= -kNotch) {
    const bool back = wheel_rest_ > 0;  // away from the user: up, the page before
    wheel_rest_ += back ? -kNotch : kNotch;
    if (event->modifiers() & Qt::ControlModifier) {
      if (back) ZoomIn();
      else ZoomOut();
      continue;
    }
    // Worked out again for each notch, because a page turn or zoom step inside the loop changes
    // both extent and position. A notch scrolls while there is room in its direction and turns the
    // page at the edge; without a vertical bar it turns the page at once.
    const int limit = std::max(extent_height_ - height(), 0);
    const bool can_scroll = back ? scroll_y_ > 0 : scroll_y_ < limit;
    if (can_scroll && vertical_) {
      for (int line = 0; line < 3; ++line) OnVScroll(back ? kLineUp : kLineDown, 0);
    } else if (back) {
      PreviousPage();
    } else {
      NextPage();
    }
  }
}

void PDFPreviewCtrl::SetScrollBars(QScrollBar* horizontal, QScrollBar* vertical) {
  horizontal_ = horizontal;
  vertical_ = vertical;
  for (QScrollBar* bar : {horizontal, vertical}) {
    if (!bar) continue;
    bar->setEnabled(false);
    bar->setVisible(false);
    QSizePolicy policy = bar->sizePolicy();
    // A hidden bar keeps its place in the layout. Otherwise showing or hiding it could resize this
    // control, and resizeEvent() would run Refresh() and replace the zoom level.
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    // The bar has already moved its slider for the action; we put it where
    // our own steps say.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
      int code = -1;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
        case QAbstractSlider::SliderMove: code = kThumbTrack; break;
        default: return;
      }
      if (bar == horizontal_) OnHScroll(code, bar->sliderPosition());
      else OnVScroll(code, bar->sliderPosition());
    });
  }
}

void PDFPreviewCtrl::Scroll(QScrollBar* bar, int code, int thumb, int client, int extent, int* position) {
  if (!bar) return;
  const int next = ScrollPosition(code, *position, thumb, client, extent);
  // At the end of the range the bar has still moved its own slider, so the slider is put back even
  // though nothing needs repainting.
  if (next == *position && code != kThumbTrack) {
    bar->setSliderPosition(next);
    return;
  }
  *position = next;
  bar->setSliderPosition(next);
  PlaceTracker();
  update();
}

void PDFPreviewCtrl::OnHScroll(int code, int thumb) { Scroll(horizontal_, code, thumb, width(), extent_width_, &scroll_x_); }
void PDFPreviewCtrl::OnVScroll(int code, int thumb) {
  Scroll(vertical_, code, thumb, height(), extent_height_, &scroll_y_);
}

void PDFPreviewCtrl::SetPasswordProvider(PasswordProvider provider, void* context) {
  password_provider_ = provider;
  password_context_ = context;
}

void PDFPreviewCtrl::SetHighlight(bool show, CropPoint first, CropPoint second) {
  highlight_shown_ = show;
  highlight_first_ = first;
  highlight_second_ = second;
  update();
}

void PDFPreviewCtrl::SetDrawPage(bool draw) {
  draw_page_ = draw;
  update();
}

void PDFPreviewCtrl::SetClickCallback(ClickCallback callback, void* user_data) {
  click_callback_ = callback;
  click_user_data_ = user_data;
}

// The whole page image in window coordinates; it may reach outside the window. With image_left_ 0
// and scroll_x_ 150 its left edge is at -150.
QRect PDFPreviewCtrl::PageRect() const {
  return QRect(image_left_ - scroll_x_, image_top_ - scroll_y_, image_width_, image_height_);
}

// Success implies an open document, a chosen page and a valid zoom. Callers rely on this when they
// use document_ behind the && without testing it.
bool PDFPreviewCtrl::Placement(engine::PreviewPlacement* placement, int left, int top) const {
  double zoom = 0;
  if (!document_ || current_page_ < 0 || !GetZoom(&zoom)) return false;
  *placement = engine::PreviewPlacement{current_page_, zoom, left, top};
  return true;
}

void PDFPreviewCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor grey = QColor::fromRgb(kBackground);
  if (!document_ || current_page_ < 0 || image_width_ <= 0 || image_height_ <= 0) {
    painter.fillRect(rect(), grey);
    return;
  }
  const QRect page = PageRect();
  // Only the part inside the window is rendered, so the pixel buffer stays within the window size
  // however large the zoomed page is.
  const QRect visible = page.intersected(rect());
  engine::PreviewPlacement placement;
  engine::PreviewPixels pixels;
  if (!Placement(&placement, page.left(), page.top())) {
    painter.fillRect(rect(), grey);
    return;
  }
  if (!draw_page_) {
    painter.fillRect(page, QColor::fromRgb(kPlaceholder));
  } else if (!document_->RenderRegion(placement, visible.left(), visible.top(), std::max(visible.width(), 0),
                                      std::max(visible.height(), 0), &pixels)) {
    painter.fillRect(rect(), grey);
    return;
  } else if (!visible.isEmpty()) {
    // QImage does not copy this buffer, so pixels has to outlive the drawing. The stride is passed
    // because rows may be longer than three bytes per pixel.
    const QImage image(pixels.bytes.data(), pixels.width, pixels.height, pixels.stride, QImage::Format_RGB888);
    painter.drawImage(visible.topLeft(), image);
    // The white page says why it is white.
    if (pixels.gaveUp) {
      painter.setPen(Qt::black);
      painter.drawText(visible, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("The page took too long to draw."));
    }
  }

  // Clipping to the window minus the page lets the grey, the frame and the shadow be drawn without
  // touching the page pixels already painted.
  QRegion surround(rect());
  surround -= QRegion(page);
  painter.setClipRegion(surround);
  painter.fillRect(rect(), grey);
  const QRect frame = page.adjusted(-1, -1, 1, 1);
  painter.setPen(Qt::black);
  // A one pixel pen makes drawRect() cover one pixel more than the given size. A 100 pixel wide
  // page has a 102 pixel frame, so a width of 101 is passed.
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  // The shadow strip starts 4 pixels below the frame's top and ends 2 below its bottom, where it
  // meets the strip drawn next.
  painter.fillRect(QRect(frame.right() + 1, frame.top() + 4, 2, frame.height() - 4 + 2), Qt::black);
  painter.fillRect(QRect(frame.left() + 4, frame.bottom() + 1, frame.width() - 4 + 2, 2), Qt::black);
  painter.setClipping(false);

  int first_x = 0, first_y = 0, second_x = 0, second_y = 0;
  if (highlight_shown_ &&
      document_->PageToDevice(placement, highlight_first_.x, highlight_first_.y, &first_x, &first_y) &&
      document_->PageToDevice(placement, highlight_second_.x, highlight_second_.y, &second_x, &second_y)) {
    // Inverting keeps whatever lies below readable on any page colour.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QRect area = QRect(QPoint(first_x, first_y), QPoint(second_x, second_y)).normalized().intersected(rect());
    painter.fillRect(area, Qt::white);
    // A 5 by 5 mark centred on the first point. Where it overlaps the area, the second inversion
    // restores the page's colours, so the mark stands out there too.
    painter.fillRect(QRect(first_x - 2, first_y - 2, 5, 5).intersected(rect()), Qt::white);
    painter.restore();
  }

  if (tracker_) {
    QPen dotted(Qt::black, 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(tracker_->rect().normalized());
    painter.setPen(Qt::NoPen);
    for (int handle = 1; handle <= 4; ++handle) painter.fillRect(tracker_->HandleRect(handle), Qt::black);
  }
}

void PDFPreviewCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Refresh();
  emit viewChanged();  // a new size has a new fit-page zoom
}

// The bounds test adds the scroll position because image_left_ and image_top_ are unscrolled: with
// scroll_x_ 100, a click at x 20 is tested as 120. The conversion itself takes the raw point,
// since the placement already contains the scroll.
bool PDFPreviewCtrl::ClientToPage(const QPoint& point, CropPoint* page_point) {
  const int x = point.x() + scroll_x_;
  const int y = point.y() + scroll_y_;
  if (x < image_left_ || x >= image_left_ + image_width_ || y < image_top_ || y >= image_top_ + image_height_) {
    return false;
  }
  if (page_width_ == 0 || page_height_ == 0) return false;
  const QRect page = PageRect();
  engine::PreviewPlacement placement;
  const bool converted = Placement(&placement, page.left(), page.top()) &&
                         document_->DeviceToPage(placement, point.x(), point.y(), &page_point->x, &page_point->y);
  // Each successful conversion is reported, so FinishCrop() also sends the corners it converts to
  // the callback.
  if (converted && click_callback_) click_callback_(click_user_data_, page_point->x, page_point->y);
  return converted;
}

void PDFPreviewCtrl::SetCropMode(bool on) {
  crop_mode_ = on;
  setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

void PDFPreviewCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  // A press outside the page image leaves last_click_ as it was.
  ClientToPage(point, &last_click_);
  if (!crop_mode_) return;
  drag_start_ = point;
  dragging_ = true;
  // Pressing on an existing band moves or resizes it; pressing anywhere else replaces it with a
  // new one of a single pixel.
  drag_handle_ = tracker_ ? tracker_->HitTest(point) : -1;
  if (drag_handle_ < 0) {
    tracker_ = std::make_unique<CropTracker>(QRect(point, point));
    drag_handle_ = 3;  // a new band grows from its bottom-right corner
  }
  // Normalized, so that the handle numbers match the corners they move during the drag.
  drag_origin_ = tracker_->rect().normalized();
}

void PDFPreviewCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (crop_mode_ && tracker_) {
    const int handle = dragging_ ? drag_handle_ : tracker_->HitTest(event->position().toPoint());
    setCursor(handle == 0 ? Qt::SizeAllCursor
              : handle == 1 || handle == 3 ? Qt::SizeFDiagCursor
              : handle == 2 || handle == 4 ? Qt::SizeBDiagCursor
                                           : Qt::CrossCursor);
  }
  if (!dragging_ || !tracker_) return;
  const QPoint point = event->position().toPoint();
  const QPoint delta = point - drag_start_;
  // Each move starts again from the rect at the press and applies the full distance, so no error
  // builds up. The result may be inside out and is normalized where it is used.
  QRect r = drag_origin_;
  switch (drag_handle_) {
    case 0: r.translate(delta); break;
    case 1: r.setTopLeft(r.topLeft() + delta); break;
    case 2: r.setTopRight(r.topRight() + delta); break;
    case 3: r.setBottomRight(r.bottomRight() + delta); break;
    case 4: r.setBottomLeft(r.bottomLeft() + delta); break;
    default: break;
  }
  *tracker_ = CropTracker(r);
  update();
}

void PDFPreviewCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  // Takes in the final position. dragging_ must still be true here or the move is ignored, and
  // must be false before FinishCrop(), because PlaceTracker() does nothing during a drag.
  mouseMoveEvent(event);
  dragging_ = false;
  FinishCrop();
}

void PDFPreviewCtrl::FinishCrop() {
  // A band that reaches into the grey surround crops at the page's edge.
  const QRect r = tracker_->rect().normalized().intersected(PageRect());
  if (r.width() < 2 || r.height() < 2) {
    // A click without a drag is a cancelled band: the rectangle before it
    // (if any) no longer shows, and nothing new is taken.
    tracker_.reset();
    update();
    return;
  }
  CropPoint first{};
  CropPoint second{};
  // Both corners have to convert for the crop to count. r already lies inside the page image, and
  // its bottomRight() is the last pixel within it, not one past it.
  const bool valid = ClientToPage(r.topLeft(), &first) && ClientToPage(r.bottomRight(), &second);
  crop_first_ = first;
  crop_second_ = second;
  crop_valid_ = valid;
  PlaceTracker();
  update();
}

// Moves an existing band but never creates one, so a cancelled band stays hidden after scrolling
// or zooming. If a conversion fails, the band keeps its place.
void PDFPreviewCtrl::PlaceTracker() {
  if (!tracker_ || !crop_valid_ || dragging_) return;
  // The crop belongs to the page, not to the window: after a zoom, a scroll
  // or a page change it is drawn over the same part of the page.
  const QRect page = PageRect();
  engine::PreviewPlacement placement;
  QPoint first;
  QPoint second;
  if (!Placement(&placement, page.left(), page.top()) ||
      !document_->PageToDevice(placement, crop_first_.x, crop_first_.y, &first.rx(), &first.ry()) ||
      !document_->PageToDevice(placement, crop_second_.x, crop_second_.y, &second.rx(), &second.ry())) {
    return;
  }
  *tracker_ = CropTracker(QRect(first, second).normalized());
}

bool PDFPreviewCtrl::GetCropRect(CropPoint* first, CropPoint* second) const {
  if (!crop_valid_) return false;
  *first = crop_first_;
  *second = crop_second_;
  return true;
}

// --- DatalogicsPreviewCtrlWrapper -----------------------------------------------

void DatalogicsPreviewCtrlWrapper::Attach(QScrollBar* horizontal, QScrollBar* vertical) {
  SetScrollBars(horizontal, vertical);
  // Open() looks at the provider when it is called, so attach before SetFile() if protected
  // documents are to ask for a password.
  SetPasswordProvider(&PreviewPasswordCallback, nullptr);
}

bool DatalogicsPreviewCtrlWrapper::SetFile(const std::u16string& path) {
  if (!Open(path, 1)) return false;
  // Reached only once the document is open, so a path that failed to open is not committed.
  PasswordCache::Instance().Commit(path);
  return true;
}

// False means that the requested file did not open, even if the default document is now shown in
// its place. showing_default_ is cleared first so that it describes this attempt and not the last
// one.
bool DatalogicsPreviewCtrlWrapper::OpenOrDefault(const std::u16string& path) {
  showing_default_ = false;
  if (SetFile(path)) {
    FirstPage();
    return true;
  }
  showing_default_ = true;
  if (SetFile(GetDefaultDocument())) FirstPage();
  return false;
}

std::u16string DatalogicsPreviewCtrlWrapper::GetDefaultDocument() {
  // Built on the first call and reused afterwards.
  static const std::u16string path = PathBuffer().SetModuleFolderFile(u"default.pdf").Text();
  return path;
}

int DatalogicsPreviewCtrlWrapper::GetZoomPercent() const {
  double zoom = 0;
  if (!GetZoom(&zoom)) return 100;
  // The cast drops the fraction: a zoom of 0.666 gives 66 here, where ZoomText() shows 66.6 %.
  return static_cast<int>(zoom * 100);
}

QString DatalogicsPreviewCtrlWrapper::ZoomText() const {
  double zoom = 1.0;
  GetZoom(&zoom);
  return FormatZoomText(zoom);
}

QString FormatZoomText(double zoom) {
  // Tenths of a percent, rounded so that 1/3 shows as 33.3 and not 33.2.
  const long long tenths = std::llround(zoom * 1000.0);
  // Whole percentages are shown without a decimal: 1.5 becomes 1500 tenths and "150 %", while
  // 0.125 becomes 125 tenths and "12.5 %".
  if (tenths % 10 == 0) return QStringLiteral("%1 %").arg(tenths / 10);
  return QStringLiteral("%1.%2 %").arg(tenths / 10).arg(tenths % 10);
}

QString DatalogicsPreviewCtrlWrapper::PageLabel() const {
  // A negative count, such as page_count_ holds after Close(), is shown as 0.
  return QStringLiteral("%1/%2").arg(GetPageNumber()).arg(std::max(GetPageCount(), 0));
}

QString DatalogicsPreviewCtrlWrapper::ZoomLabel() const { return QStringLiteral("%1%").arg(GetZoomPercent()); }

bool DatalogicsPreviewCtrlWrapper::GetCropRect(CropPoint* first, CropPoint* second) const {
  // A crop outlives a change of document, so without this test one taken on an earlier file would
  // be reported while the default document is showing.
  if (showing_default_) return false;
  return PDFPreviewCtrl::GetCropRect(first, second);
}

}  // namespace app::ui
