// The main window's look: a borderless dialog painted from a header, a body
// band and a footer picture, shaped by the picture's magenta pixels, with
// picture buttons and controls placed per layout (0 converter, 1 creator,
// 2 pdftools; this edition shows layout 0 only). The pictures' size is the
// window's least; a larger window repeats one plain column and row of the
// pictures, grows the controls that span them (the file list, the preview)
// and moves those beyond.
#pragma once

#include <QImage>
#include <QPixmap>
#include <array>
#include <map>
#include <vector>

#include "app/ui/borderless_dialog.h"
#include "app/ui/png_button.h"

class QLabel;
class QSizeGrip;

namespace app::ui {

class CNiceListBoxWithPageRanges;

// The ids of the main window's controls.
enum DialogControlId : int {
  kIdPreviewFirst = 130, kIdPreviewPrevious = 132, kIdPreviewNext = 135, kIdPreviewLast = 138,
  kIdPreviewZoomIn = 140, kIdPreviewZoomOut = 147, kIdZoomLabel = 151, kIdPageLabel = 155,
  kIdHelp = 170, kIdStatus = 172, kIdFileList = 176, kIdAddFile = 177, kIdRemoveFile = 178,
  kIdToPdfHelp = 179, kIdPrintingHelp = 186, kIdRightClickHelp = 188, kIdSecondList = 192,
  kIdSelectOtherFormat = 194, kIdStop = 195, kIdFormatSelector = 196, kIdProgress = 203,
  kIdHorizontalScroll = 205, kIdVerticalScroll = 206, kIdSelectFolder = 271, kIdConvert = 274,
  kIdConverterSettings = 277, kIdHint1 = 295, kIdHint2 = 296, kIdHint3 = 297,
  kIdOutputFolderText = 109, kIdOutputFolderText2 = 118, kIdPreview = 123,
  kIdMinimize = 321, kIdClose = 322,
};

// A button's top-left corner in one layout, in body-picture coordinates;
// (-1, -1) hides it there.
struct LayoutPoint {
  int x = -1;
  int y = -1;
};

class CDialogWithBackground : public BorderlessDialog {
  Q_OBJECT
 public:
  explicit CDialogWithBackground(QWidget* parent = nullptr);

  // Loads the pictures, sizes and shapes the window and makes the picture
  // buttons, lists and transparent statics of the main window. Call once.
  void InitBackground();

  // Positions, shows and hides every control for `layout`; nothing when
  // that layout is already applied.
  bool SetLayout(int layout);
  // Where a control placed at `base` in a window of the pictures' size lies
  // in the window's present size: it grows (`grows`) or moves with the
  // repeated column and row.
  QRect Stretched(const QRect& base, bool grows) const;
  QSize base_size() const { return base_size_; }
  int current_layout() const { return current_layout_; }

  bool busy() const { return busy_; }
  int header_height() const { return header_height_; }

  CPngButton* AddPngButton(int id, const std::array<LayoutPoint, 3>& corners, int normal, int hover, int pressed,
                           int disabled = 0);
  QLabel* AddTransparentStatic(int id);
  CNiceListBoxWithPageRanges* AddPageRangeList(int id);

  // The control of that id (a picture button, list, static or one the
  // derived dialog registered); null when there is none.
  QWidget* Control(int id) const;
  void RegisterControl(int id, QWidget* control);
  CPngButton* Button(int id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  bool busy_ = false;

 private:
  QPixmap ComposeBackground(int body_number) const;
  // Every control of the current layout at its place for the window's size.
  void PlaceControls();
  // The background and the window's shape for its size.
  void ShapeToSize();

  int current_layout_ = 0;
  bool layout_applied_ = false;
  int header_height_ = 0;
  std::array<QPixmap, 3> backgrounds_;
  QSize base_size_;
  QPixmap shown_background_;
  int shown_layout_ = -1;
  QSizeGrip* size_grip_ = nullptr;
  std::vector<CPngButton*> buttons_;
  std::map<int, QWidget*> controls_;
};

}  // namespace app::ui
