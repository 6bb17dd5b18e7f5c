/*
 * Lets the user edit a document's author and title and mark a crop area beside a page preview.
 * Values travel in two steps: Exchange moves them between a BookDetails record and the dialog's
 * fields, DoDataExchange between those fields and the controls. The document is opened at the
 * first show, so file_path_ has to be set by then. Toolbar commands go to the preview, and its
 * viewChanged signal as well as the commands themselves refresh the page and zoom labels.
 * Accepting takes the controls into the fields before the dialog closes, ready for a storing
 * Exchange.
 */
#include "app/ui/book_details_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/page_preview.h"
#include "app/ui/ui_images.h"
#include "platform/shell_path.h"
#include "qt_text.h"

namespace app::ui {
namespace {

using internal::Q;

// The name of the file without folder and extension.
QString BaseName(const std::u16string& path) {
  // Works on a copy because the extension is cut off in place; the file name is then looked up in
  // the shortened path, so a file "novel.pdf" gives "novel".
  std::u16string copy = path;
  platform::PathRemoveExtension(copy);
  return Q(copy.substr(platform::PathFindFileName(copy)));
}

}  // namespace

// Builds controls, connections and layout without touching a document; the labels' 999 texts stand
// until OnInitDialog first calls UpdateLabels.
CBookDetailsDlg::CBookDetailsDlg(QWidget* parent)
    : QDialog(parent),
      file_name_(new QLineEdit),
      author_edit_(new QLineEdit),
      title_edit_(new QLineEdit),
      show_again_box_(new QCheckBox(QStringLiteral("Show this window before conversion"))),
      crop_(new QPushButton(QStringLiteral("Crop"))),
      page_label_(new QLabel(QStringLiteral("999/999"))),
      zoom_label_(new QLabel(QStringLiteral("999%"))),
      horizontal_(new QScrollBar(Qt::Horizontal)),
      vertical_(new QScrollBar(Qt::Vertical)),
      preview_(new DatalogicsPreviewCtrlWrapper) {
  setWindowTitle(QStringLiteral("Enter Book Details"));
  file_name_->setReadOnly(true);
  file_name_->setFrame(false);
  file_name_->setStyleSheet(QStringLiteral("background: transparent; font-weight: bold;"));
  // The id as object name is what Control searches for. The first pair spells out its type so that
  // the type of the whole list can be deduced from it.
  for (auto [widget, id] : {std::pair<QWidget*, int>{file_name_, kIdFileName}, {author_edit_, kIdAuthor},
                            {title_edit_, kIdTitle}, {show_again_box_, kIdShowAgain}, {crop_, kIdCrop},
                            {page_label_, kIdPageLabel}, {zoom_label_, kIdZoomLabel},
                            {horizontal_, kIdHorizontalScroll}, {vertical_, kIdVerticalScroll}, {preview_, kIdPreview}}) {
    widget->setObjectName(QString::number(id));
  }

  // Toolbar buttons drawn as icons; the text stays for a missing picture.
  auto tool = [this](int id, int icon, const char* text, const QString& tip = QString()) {
    auto* button = new QToolButton;
    button->setObjectName(QString::number(id));
    button->setAutoRaise(true);
    const QImage picture = LoadUiImage(icon);
    if (picture.isNull()) button->setText(QString::fromUtf8(text));
    else button->setIcon(QIcon(QPixmap::fromImage(picture)));
    button->setIconSize(QSize(16, 16));
    if (!tip.isEmpty()) button->setToolTip(tip);
    return button;
  };

  auto* use_file_name = tool(kIdUseFileName, 346, "*", QStringLiteral("Use filename as title"));
  connect(use_file_name, &QToolButton::clicked, this, &CBookDetailsDlg::OnUseFileName);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("File:"), file_name_);
  form->addRow(QStringLiteral("Author:"), author_edit_);
  auto* title_row = new QHBoxLayout;
  title_row->addWidget(title_edit_);
  title_row->addWidget(use_file_name);
  form->addRow(QStringLiteral("Title:"), title_row);

  auto* preview_grid = new QGridLayout;
  preview_grid->setSpacing(0);
  preview_grid->addWidget(preview_, 0, 0);
  preview_grid->addWidget(vertical_, 0, 1);
  preview_grid->addWidget(horizontal_, 1, 0);
  preview_->setMinimumSize(340, 400);

  auto* toolbar = new QHBoxLayout;
  const struct {
    int id, icon;
    const char* text;
  } kTools[] = {{kIdFirst, 101, "<<"}, {kIdPrevious, 98, "<"}, {kIdNext, 99, ">"},
                {kIdLast, 100, ">>"},  {kIdZoomOut, 97, "--"}, {kIdZoomIn, 102, "+"}};
  // The labels and the gap are slipped in after certain buttons, giving the order first, previous,
  // page label, next, last, gap, zoom out, zoom label, zoom in.
  for (const auto& entry : kTools) {
    QToolButton* button = tool(entry.id, entry.icon, entry.text);
    // The lambda outlives the constructor and its local table, so it captures a copy of the id.
    const int id = entry.id;
    connect(button, &QToolButton::clicked, this, [this, id] { OnPreviewCommand(id); });
    toolbar->addWidget(button);
    if (entry.id == kIdPrevious) toolbar->addWidget(page_label_);
    if (entry.id == kIdLast) toolbar->addSpacing(16);
    if (entry.id == kIdZoomOut) toolbar->addWidget(zoom_label_);
  }
  for (QLabel* label : {page_label_, zoom_label_}) {
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(56);
  }
  toolbar->addStretch();
  crop_->setCheckable(true);
  crop_->setToolTip(QStringLiteral("Drag over the page to mark the area to convert"));
  // The toggled signal also fires when the state is set from code, so the preview's crop mode
  // follows the button either way.
  connect(crop_, &QPushButton::toggled, this, &CBookDetailsDlg::OnCrop);
  toolbar->addWidget(crop_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CBookDetailsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CBookDetailsDlg::reject);

  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addStretch();
  left->addWidget(show_again_box_);
  auto* right = new QVBoxLayout;
  right->addLayout(preview_grid, 1);
  right->addLayout(toolbar);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(buttons);
  setMinimumWidth(720);
}

// Null when no child carries that id as its object name.
QWidget* CBookDetailsDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// Storing reads the fields, not the controls, so text typed since the last DoDataExchange(true) is
// not included; accept makes that call. The crop area is the exception and is asked of the preview
// directly. Loading fills the fields and then the controls at once.
void CBookDetailsDlg::Exchange(BookDetails& details, bool store) {
  if (store) {
    details.author = author.toStdU16String();
    details.title = title.toStdU16String();
    details.show_again = show_again;
    details.has_crop = GetCropRect(&details.crop_first, &details.crop_second);
    return;
  }
  author = Q(details.author);
  title = Q(details.title);
  show_again = details.show_again;
  DoDataExchange(false);
}

// With save the controls overwrite the fields, otherwise the fields overwrite the controls.
// Calling it the wrong way round loses what the user typed.
void CBookDetailsDlg::DoDataExchange(bool save) {
  if (save) {
    show_again = show_again_box_->isChecked() ? 1 : 0;
    author = author_edit_->text();
    title = title_edit_->text();
    return;
  }
  // A non-zero value checks the box; saving turns the state back into 1 or 0.
  show_again_box_->setChecked(show_again != 0);
  // A long title is read from its beginning, not scrolled to its end.
  for (auto [edit, text] : {std::pair{author_edit_, &author}, std::pair{title_edit_, &title}}) {
    edit->setText(*text);
    edit->setCursorPosition(0);
  }
}

void CBookDetailsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events come again when a hidden dialog reappears; the flag keeps the document from being
  // reopened and the signal from being connected twice.
  if (!initialized_) OnInitDialog();
}

void CBookDetailsDlg::OnInitDialog() {
  initialized_ = true;
  // The scroll bars are attached and the signal connected before the document opens, so view
  // changes during opening already reach them.
  preview_->Attach(horizontal_, vertical_);
  connect(preview_, &PDFPreviewCtrl::viewChanged, this, &CBookDetailsDlg::UpdateLabels);
  preview_->OpenOrDefault(file_path_);
  // Called directly so that the labels are right even if opening emitted no viewChanged.
  UpdateLabels();
  file_name_->setText(Q(file_path_.substr(platform::PathFindFileName(file_path_))));
}

void CBookDetailsDlg::OnPreviewCommand(int id) {
  switch (id) {
    case kIdFirst: preview_->FirstPage(); break;
    case kIdPrevious: preview_->PreviousPage(); break;
    case kIdNext: preview_->NextPage(); break;
    case kIdLast: preview_->LastPage(); break;
    case kIdZoomIn: preview_->ZoomIn(); break;
    case kIdZoomOut: preview_->ZoomOut(); break;
    // An id that is no page or zoom command changes nothing, so the labels are left alone too.
    default: return;
  }
  UpdateLabels();
}

void CBookDetailsDlg::UpdateLabels() {
  // The labels grow with their text, so that no digit is ever cut off.
  for (auto [label, text] : {std::pair{page_label_, preview_->PageLabel()}, std::pair{zoom_label_, preview_->ZoomLabel()}}) {
    // A text 70 pixels wide gets a minimum of 78, one of 30 pixels keeps 56. The minimum is worked
    // out anew each time, so it shrinks again after a long text.
    label->setMinimumWidth(std::max(56, label->fontMetrics().horizontalAdvance(text) + 8));
    label->setText(text);
  }
}

void CBookDetailsDlg::OnUseFileName() {
  // What was typed in the other fields stays: the controls are taken first.
  DoDataExchange(true);
  title = BaseName(file_path_);
  // Writes all the fields back, which is harmless to author and check box because they were read
  // from the controls just above.
  DoDataExchange(false);
}

void CBookDetailsDlg::OnCrop() { preview_->SetCropMode(crop_->isChecked()); }

bool CBookDetailsDlg::GetCropRect(CropPoint* first, CropPoint* second) const {
  return preview_->GetCropRect(first, second);
}

void CBookDetailsDlg::keyPressEvent(QKeyEvent* event) {
  // Enter on a focused tool button (a page or zoom button) presses that
  // button, as Space does; it must not accept the dialog and start the
  // conversion.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Only tool buttons are caught here. OK, Cancel and Crop are push buttons, so Enter on them,
    // or in a text field, takes the usual dialog handling below.
    if (auto* button = qobject_cast<QToolButton*>(focusWidget())) {
      button->animateClick();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void CBookDetailsDlg::accept() {
  // Has to precede the base call, which ends the dialog: whoever waits for it finds the edited
  // values in the fields.
  DoDataExchange(true);
  QDialog::accept();
}

}  // namespace app::ui
