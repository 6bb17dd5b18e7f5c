// The page preview: one page of a PDF rendered through the engine,
// centred on a grey surround with a frame and a drop shadow, at a zoom from a
// fixed table plus fit-width and fit-height levels, with two separate scroll
// bars (shown only while the page does not fit), page navigation and a crop
// rectangle the user draws with the mouse. The mouse wheel scrolls the page
// and, where it cannot scroll further, turns it; with Ctrl it zooms. The
// control reads the PDF on the thread that owns it.
#pragma once

#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_document.h"
#include "app/ui/preview_geometry.h"

namespace engine {
class PdfLibrarySession;
}  // namespace engine


namespace engine {
class PagePreviewSource;
struct PreviewPlacement;
}  // namespace engine

namespace app::ui {

// The crop rectangle while the user draws, moves or resizes it, in client
// pixels; the handles sit outside its corners.
class CropTracker {
 public:
  static constexpr int kHandle = 6;
  explicit CropTracker(const QRect& rect = QRect()) : rect_(rect) {}
  const QRect& rect() const { return rect_; }
  // -1 outside; 0 inside (moves it); 1..4 the top-left, top-right,
  // bottom-right and bottom-left handles (resize).
  int HitTest(const QPoint& point) const;
  QRect HandleRect(int handle) const;

 private:
  QRect rect_;
};

class PDFPreviewCtrl : public QWidget {
  Q_OBJECT
 public:
  // Fills `password` and answers true to try it; asked once more with
  // "ERROR" after the third refused password.
  using PasswordProvider = PasswordCallback;
  // The clicked point in page units (16.16).
  using ClickCallback = void (*)(void* user_data, std::int32_t x, std::int32_t y);

  static constexpr QRgb kBackground = 0xFF808080;

  explicit PDFPreviewCtrl(QWidget* parent = nullptr);
  ~PDFPreviewCtrl() override;

  // Closes the current document and opens `path` with `page` (1-based)
  // current when the document has it; false (and no document) when it does
  // not open.
  bool Open(const std::u16string& path, int page);
  void Close();
  // Measures the page, rebuilds the zoom table and the scroll ranges.
  void Refresh();

  bool FirstPage();
  bool PreviousPage();
  bool NextPage();
  bool LastPage();
  bool GoToPage(int page);
  void ZoomIn();
  void ZoomOut();

  int GetCurrentPage() const { return current_page_; }
  int GetPageCount() const { return page_count_; }
  bool GetZoom(double* zoom) const;
  const std::vector<ZOOM_DESC>& zoom_table() const { return zoom_table_; }
  int zoom_index() const { return zoom_index_; }
  bool has_document() const { return document_ != nullptr; }
  const std::u16string& path() const { return path_; }

  // The scroll bars' requests (ScrollCode).
  void OnHScroll(int code, int thumb);
  void OnVScroll(int code, int thumb);
  // Both are disabled until a page needs them.
  void SetScrollBars(QScrollBar* horizontal, QScrollBar* vertical);
  void SetPasswordProvider(PasswordProvider provider, void* context);
  void SetClickCallback(ClickCallback callback, void* user_data);

  // A rectangle between two page points (16.16), shown inverted with a
  // small mark at the first point; it follows zoom and scrolling.
  void SetHighlight(bool show, CropPoint first, CropPoint second);
  bool highlight_shown() const { return highlight_shown_; }
  // Off: the page area is filled with a plain pink instead of being drawn.
  void SetDrawPage(bool draw);
  static constexpr QRgb kPlaceholder = 0xFFFFC0C0;

  void SetCropMode(bool on);
  bool crop_mode() const { return crop_mode_; }
  bool GetCropRect(CropPoint* first, CropPoint* second) const;
  const CropTracker* tracker() const { return tracker_.get(); }

  // A point of the control to page coordinates (16.16); false outside the
  // page image.
  bool ClientToPage(const QPoint& point, CropPoint* page_point);
  // Where the page image lies in the control.
  QRect PageRect() const;
  int scroll_x() const { return scroll_x_; }
  int scroll_y() const { return scroll_y_; }
  int extent_width() const { return extent_width_; }
  int extent_height() const { return extent_height_; }

 signals:
  // The page or the zoom changed (also through the wheel): labels follow.
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool MeasurePage(double* width, double* height);
  void UpdateScrollBars();
  // The current page at the current zoom with its corner at (left, top);
  // false without a page or a zoom.
  bool Placement(engine::PreviewPlacement* placement, int left, int top) const;
  bool SetPage(int page);
  void Scroll(QScrollBar* bar, int code, int thumb, int client, int extent, int* position);
  void FinishCrop();
  // Draws the tracker where the crop's page points lie now.
  void PlaceTracker();

  std::unique_ptr<engine::PagePreviewSource> document_;
  std::u16string path_;
  int current_page_ = -1;
  int page_count_ = -1;
  int zoom_index_ = -1;
  std::vector<ZOOM_DESC> zoom_table_;
  // The bars may go before the control.
  QPointer<QScrollBar> horizontal_;
  QPointer<QScrollBar> vertical_;
  PasswordProvider password_provider_ = nullptr;
  void* password_context_ = nullptr;
  ClickCallback click_callback_ = nullptr;
  void* click_user_data_ = nullptr;
  CropPoint last_click_{};
  double page_width_ = 0;
  double page_height_ = 0;
  int extent_width_ = 0;
  int extent_height_ = 0;
  int image_width_ = 0;
  int image_height_ = 0;
  int image_left_ = 0;
  int image_top_ = 0;
  int scroll_x_ = 0;
  int scroll_y_ = 0;
  // Wheel turns smaller than one notch (touchpads), added up.
  int wheel_rest_ = 0;
  std::unique_ptr<engine::PdfLibrarySession> library_session_;

  bool highlight_shown_ = false;
  CropPoint highlight_first_{};
  CropPoint highlight_second_{};
  bool draw_page_ = true;

  bool crop_mode_ = false;
  std::unique_ptr<CropTracker> tracker_;
  // While the mouse is down in crop mode: what it does and from where.
  int drag_handle_ = -1;
  QPoint drag_start_;
  QRect drag_origin_;
  bool dragging_ = false;
  CropPoint crop_first_{};
  CropPoint crop_second_{};
  bool crop_valid_ = false;
};

// What the dialogs hold: the scroll bars and the password prompt attached,
// a file opened with a fall-back to the default document, and the values of
// the page and zoom labels.
class DatalogicsPreviewCtrlWrapper : public PDFPreviewCtrl {
  Q_OBJECT
 public:
  using PDFPreviewCtrl::PDFPreviewCtrl;

  // Stores both bars and installs the preview's password prompt.
  void Attach(QScrollBar* horizontal, QScrollBar* vertical);
  // Opens `path` at its first page; when it does not open, the default
  // document is shown and the answer is false.
  bool OpenOrDefault(const std::u16string& path);
  // Opens `path` at page 1; after a successful open the password typed for
  // it is kept for the conversion.
  bool SetFile(const std::u16string& path);
  // "default.pdf" in the program folder.
  static std::u16string GetDefaultDocument();

  // The zoom in percent with one decimal where it has one: "33.3 %", "100 %".
  QString ZoomText() const;

  // The zoom in whole percent (100 without a zoom) and the page number
  // counted from 1.
  int GetZoomPercent() const;
  int GetPageNumber() const { return GetCurrentPage() + 1; }
  // "%d/%d" and "%d%%" for the labels.
  QString PageLabel() const;
  QString ZoomLabel() const;

  // A crop drawn over the default document says nothing about the file
  // being converted: none is given while it stands in.
  bool GetCropRect(CropPoint* first, CropPoint* second) const;
  bool showing_default() const { return showing_default_; }

 private:
  bool showing_default_ = false;
};

// A zoom (1.0 = 100 %) in percent with one decimal where it has one.
QString FormatZoomText(double zoom);

}  // namespace app::ui
