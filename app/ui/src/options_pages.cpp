/*
 * Edits conversion options per format, either as two tabs of one sheet or as a single page in its
 * own dialog. Data moves in two steps: Exchange() copies between a FormatOptions and the page's
 * members, DoDataExchange() between those members and the widgets. Loading runs them in that
 * order; saving runs them in reverse, with accept() reading the widgets and the caller storing the
 * members once exec() reports success. A cancelled dialog therefore leaves the caller's settings
 * as they were.
 */
#include "app/ui/options_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/resource_strings.h"
#include "app/ui/gui_thread.h"
#include "qt_text.h"

namespace app::ui {
namespace {

using internal::Q;

// A radio group shows no selection for a value outside its buttons.
void SetGroupValue(QButtonGroup* group, int value) {
  if (QAbstractButton* button = group->button(value)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
  // buttons are cleared. checkedId() then gives -1.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

QLabel* Note(const QString& text) {
  auto* note = new QLabel(text);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: #5b6470;"));
  return note;
}

}  // namespace

// --- CStandAloneCapablePropertyPage ----------------------------------------

CStandAloneCapablePropertyPage::CStandAloneCapablePropertyPage(QWidget* parent)
    : QDialog(parent), buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
  connect(buttons_, &QDialogButtonBox::accepted, this, &CStandAloneCapablePropertyPage::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &CStandAloneCapablePropertyPage::reject);
  // Hidden explicitly, the box stays hidden when the page is shown as a tab. It has no parent
  // until the derived page adds it to a layout.
  buttons_->hide();
}

// While stand_alone_ is false, accept() and reject() do nothing, so a page run as a dialog needs
// this call before exec().
void CStandAloneCapablePropertyPage::SetStandAlone(bool stand_alone) {
  stand_alone_ = stand_alone;
  buttons_->setVisible(stand_alone);
}

void CStandAloneCapablePropertyPage::accept() {
  if (!stand_alone_) return;
  DoDataExchange(true);
  QDialog::accept();
}

void CStandAloneCapablePropertyPage::reject() {
  if (stand_alone_) QDialog::reject();
}

void CStandAloneCapablePropertyPage::keyPressEvent(QKeyEvent* event) {
  // On a sheet, Enter and Escape belong to the sheet.
  if (stand_alone_) QDialog::keyPressEvent(event);
  else event->ignore();
}

// --- CPageEpub ---------------------------------------------------------------

CPageEpub::CPageEpub(QWidget* parent)
    : CStandAloneCapablePropertyPage(parent), color_group_(new QButtonGroup(this)), ocr_group_(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("EPUB Options"));
  auto make_check = [this](int id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::number(id));
    return box;
  };
  // Each radio button carries two numbers: value is its id in the group, so checkedId() is
  // directly the mode to store, while id becomes the object name that Button() looks up.
  auto make_radio = [this](QButtonGroup* group, int value, int id, const char* text) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), this);
    radio->setObjectName(QString::number(id));
    group->addButton(radio, value);
    return radio;
  };

  auto* images = new QGroupBox(QStringLiteral("Images"));
  auto* images_layout = new QVBoxLayout(images);
  images_layout->addWidget(make_radio(color_group_, kColorImages, kIdFullColor, "Full-color images"));
  images_layout->addWidget(make_radio(color_group_, kGreyImages, kIdGrayscale, "Grayscale images"));
  images_layout->addWidget(make_radio(color_group_, kNoImages, kIdNoImages, "No images"));

  auto* formatting = new QGroupBox(QStringLiteral("Formatting"));
  auto* formatting_layout = new QVBoxLayout(formatting);
  QCheckBox* keep_formatting_box = make_check(kIdKeepFormatting, "Keep formatting");
  formatting_layout->addWidget(keep_formatting_box);
  formatting_layout->addWidget(make_check(kIdKeepHyperlinks, "Keep hyperlinks"));
  // clicked() fires for the user's clicks but not for setChecked(), so DoDataExchange() has to
  // update the hyperlinks box itself.
  connect(keep_formatting_box, &QCheckBox::clicked, this, &CPageEpub::OnKeepFormatting);

  auto* details = new QGroupBox(QStringLiteral("Book details"));
  auto* details_layout = new QVBoxLayout(details);
  details_layout->addWidget(make_check(kIdBookDetails, "Enter book details after conversion. "));
  details_layout->addWidget(Note(QStringLiteral("You can enter the title and author of the book.")));

  auto* ocr = new QGroupBox(QStringLiteral("Perform OCR"));
  auto* ocr_layout = new QVBoxLayout(ocr);
  ocr_layout->addWidget(make_radio(ocr_group_, kOcrAutomatic, kIdOcrAuto, "Auto"));
  ocr_layout->addWidget(make_radio(ocr_group_, kOcrAlways, kIdOcrAlways, "Always use OCR"));
  ocr_layout->addWidget(make_radio(ocr_group_, kOcrNever, kIdOcrNever, "Never use OCR"));
  ocr_layout->addWidget(
      Note(QStringLiteral("OCR (Optical Character Recognition) makes scanned text searchable and reflowable.")));

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(images);
  left->addWidget(formatting);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(details);
  right->addWidget(ocr);
  right->addStretch();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(make_check(kIdShowBeforeConversion, "Show this window before conversion"));
  layout->addWidget(buttons());
  // Comes last because DoDataExchange() uses the results of Button() unchecked, so the boxes must
  // already exist below this page.
  DoDataExchange(false);
}

// The search descends into the group boxes and starts at this page, so the two pages of a sheet
// can use the same ids. An id without a widget gives null.
QAbstractButton* CPageEpub::Button(int id) const { return findChild<QAbstractButton*>(QString::number(id)); }

// Storing takes the members as they are, so DoDataExchange(true) has to run first; loading ends by
// refreshing the widgets.
void CPageEpub::Exchange(FormatOptions& options, bool store) {
  ExchangeValue(show_before_conversion, options.show_options_page, store);
  ExchangeValue(color_mode, options.color_mode, store);
  ExchangeValue(ocr_mode, options.ocr_mode, store);
  ExchangeValue(keep_formatting, options.keep_formatting, store);
  ExchangeValue(keep_hyperlinks, options.keep_hyperlinks, store);
  // This flag lives outside the options, behind a pointer that may be null. In that case loading
  // keeps the page's own value and storing writes it nowhere.
  if (options.show_book_details) {
    if (store) options.show_book_details->store(book_details);
    else book_details = options.show_book_details->load();
  }
  if (!store) DoDataExchange(false);
}

void CPageEpub::DoDataExchange(bool save) {
  const struct {
    int id;
    int* value;
  } kChecks[] = {{kIdShowBeforeConversion, &show_before_conversion},
                 {kIdBookDetails, &book_details},
                 {kIdKeepFormatting, &keep_formatting},
                 {kIdKeepHyperlinks, &keep_hyperlinks}};
  if (save) {
    for (const auto& check : kChecks) *check.value = Button(check.id)->isChecked() ? 1 : 0;
    color_mode = color_group_->checkedId();
    ocr_mode = ocr_group_->checkedId();
    return;
  }
  for (const auto& check : kChecks) Button(check.id)->setChecked(*check.value != 0);
  SetGroupValue(color_group_, color_mode);
  SetGroupValue(ocr_group_, ocr_mode);
  // Hyperlinks depend on formatting. With keep_formatting 0 and keep_hyperlinks 1, the loop above
  // ticks the box and this branch unticks it, so the next save writes keep_hyperlinks as 0.
  if (keep_formatting == 0) {
    Button(kIdKeepHyperlinks)->setChecked(false);
    Button(kIdKeepHyperlinks)->setEnabled(false);
  } else {
    Button(kIdKeepHyperlinks)->setEnabled(true);
  }
}

// Applies the same dependency to a user's click. A tick removed here does not come back when
// formatting is switched on again; the box is merely enabled.
void CPageEpub::OnKeepFormatting() {
  QAbstractButton* hyperlinks = Button(kIdKeepHyperlinks);
  if (Button(kIdKeepFormatting)->isChecked()) {
    hyperlinks->setEnabled(true);
    return;
  }
  hyperlinks->setChecked(false);
  hyperlinks->setEnabled(false);
}

// --- CConvertPdfSettingsSheet -------------------------------------------------

CConvertPdfSettingsSheet::CConvertPdfSettingsSheet(QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget), epub_(new CPageEpub), mobi_(new CPageEpub) {
  setWindowTitle(Q(LoadResourceString(303)));
  tabs_->addTab(epub_, FormatOptionsTitle(kOutputEpub));
  tabs_->addTab(mobi_, FormatOptionsTitle(kOutputMobi));
  mobi_->setWindowTitle(FormatOptionsTitle(kOutputMobi));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CConvertPdfSettingsSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CConvertPdfSettingsSheet::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
}

void CConvertPdfSettingsSheet::Exchange(ConversionSettings& settings, bool store) {
  epub_->Exchange(settings.epub, store);
  mobi_->Exchange(settings.mobi, store);
}

// A format without a page leaves the current tab alone, which at first is the EPUB one, added
// first.
void CConvertPdfSettingsSheet::SelectFormatPage(int format) {
  if (format == kOutputEpub) tabs_->setCurrentWidget(epub_);
  else if (format == kOutputMobi) tabs_->setCurrentWidget(mobi_);
}

// Reads both pages, so changes on the tab that is not in front are kept as well.
void CConvertPdfSettingsSheet::accept() {
  epub_->DoDataExchange(true);
  mobi_->DoDataExchange(true);
  QDialog::accept();
}

QString FormatOptionsTitle(int format) {
  return format == kOutputMobi ? QStringLiteral("MOBI Options") : QStringLiteral("EPUB Options");
}

// Creates its widgets on the calling thread, so it has to be called on the GUI thread.
bool RunOptionsSheet(ConversionSettings& settings, QWidget* parent) {
  CConvertPdfSettingsSheet sheet(parent);
  sheet.Exchange(settings, false);
  sheet.SelectFormatPage(settings.output_format);
  if (sheet.exec() != QDialog::Accepted) return false;
  sheet.Exchange(settings, true);
  return true;
}

bool RunOptionsPageAlone(int format, FormatOptions& options, QWidget* parent) {
  bool accepted = false;
  // Captures locals and parameters by reference, so the call below must not return before the
  // lambda has finished.
  auto run = [&] {
    CPageEpub page(parent);
    page.SetStandAlone(true);
    page.setWindowTitle(FormatOptionsTitle(format));
    page.Exchange(options, false);
    if (page.exec() != QDialog::Accepted) return;
    page.Exchange(options, true);
    accepted = true;
  };
  // Without an application object no dialog can be run, and the result stays false.
  if (QCoreApplication* application = QCoreApplication::instance()) RunOnGuiThreadAndWait(application, run);
  return accepted;
}

}  // namespace app::ui
