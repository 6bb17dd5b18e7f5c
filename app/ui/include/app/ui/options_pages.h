// The options of an output format (images, formatting, hyperlinks, book
// details, OCR, and whether to show them before each conversion): one page
// that serves both formats, shown alone before a conversion or as a tab of
// the options sheet.
#pragma once

#include <QDialog>

#include "app/conversion_settings.h"

class QAbstractButton;
class QButtonGroup;
class QDialogButtonBox;
class QTabWidget;

namespace app::ui {

// A page that also runs as a modal dialog of its own: then it has OK and
// Cancel; on a sheet it has neither and the sheet's buttons end it.
class CStandAloneCapablePropertyPage : public QDialog {
  Q_OBJECT
 public:
  explicit CStandAloneCapablePropertyPage(QWidget* parent = nullptr);

  void SetStandAlone(bool stand_alone);
  bool stand_alone() const { return stand_alone_; }
  QDialogButtonBox* buttons() const { return buttons_; }

  // Copies between the controls and the members: `save` takes the controls.
  virtual void DoDataExchange(bool save) = 0;

  // Alone: takes the controls and ends with Accepted (or ends with
  // Rejected). On a sheet: nothing.
  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QDialogButtonBox* buttons_;
  bool stand_alone_ = false;
};

class CPageEpub : public CStandAloneCapablePropertyPage {
  Q_OBJECT
 public:
  // Control ids.
  enum : int {
    kIdShowBeforeConversion = 165,
    kIdFullColor = 159, kIdGrayscale = 160, kIdNoImages = 161,
    kIdOcrAuto = 164, kIdOcrAlways = 127, kIdOcrNever = 3005,
    kIdBookDetails = 169, kIdKeepFormatting = 163, kIdKeepHyperlinks = 144,
  };

  explicit CPageEpub(QWidget* parent = nullptr);

  // false: the options into the members and the controls; true: the
  // members into the options (book details through the options' shared
  // flag).
  void Exchange(FormatOptions& options, bool store);
  void DoDataExchange(bool save) override;
  // Keep hyperlinks only means something with keep formatting.
  void OnKeepFormatting();

  // The check box or radio button of that id.
  QAbstractButton* Button(int id) const;

  // The members: 0/1 flags, modes 0..2 or -1 for none.
  int show_before_conversion = 0;
  int color_mode = -1;
  int ocr_mode = -1;
  int book_details = 0;
  int keep_formatting = 0;
  int keep_hyperlinks = 0;

 private:
  QButtonGroup* color_group_;
  QButtonGroup* ocr_group_;
};

// The two pages, EPUB then Mobi, as tabs with OK and Cancel.
class CConvertPdfSettingsSheet : public QDialog {
  Q_OBJECT
 public:
  explicit CConvertPdfSettingsSheet(QWidget* parent = nullptr);

  void Exchange(ConversionSettings& settings, bool store);
  // 0 shows the EPUB page, 1 the Mobi page; other values nothing.
  void SelectFormatPage(int format);

  CPageEpub* epub_page() const { return epub_; }
  CPageEpub* mobi_page() const { return mobi_; }
  QTabWidget* tabs() const { return tabs_; }

  void accept() override;

 private:
  QTabWidget* tabs_;
  CPageEpub* epub_;
  CPageEpub* mobi_;
};

// The window title of a format's page: "EPUB Options" or "MOBI Options".
QString FormatOptionsTitle(int format);

// The sheet as the Converter Settings command runs it: loaded from
// `settings`, the format's page first, stored back on OK. True on OK.
bool RunOptionsSheet(ConversionSettings& settings, QWidget* parent);
// The format's page alone before a conversion; true on OK with `options`
// updated, false on Cancel (then nothing is converted).
bool RunOptionsPageAlone(int format, FormatOptions& options, QWidget* parent = nullptr);

}  // namespace app::ui
