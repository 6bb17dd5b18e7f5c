#include "app/ui/main_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/conversion_document.h"
#include "app/conversion_prompter.h"
#include "app/diagnostic_log.h"
#include "app/failure_reason.h"
#include "app/help_topics.h"
#include "app/message_box.h"
#include "app/password_cache.h"
#include "app/path_buffer.h"
#include "app/product.h"
#include "app/resource_strings.h"
#include "app/text_helpers.h"
#include "app/user_cancel.h"
#include "app/ui/about_dialog.h"
#include "app/ui/balloon_tip.h"
#include "app/ui/custom_combo_box.h"
#include "app/ui/desktop_open.h"
#include "app/ui/file_pickers.h"
#include "app/ui/fitted_text.h"
#include "app/ui/gui_thread.h"
#include "app/ui/options_pages.h"
#include "app/ui/page_preview.h"
#include "app/ui/page_range_list_box.h"
#include "app/ui/progress_bar.h"
#include "app/ui/success_dialog.h"
#include "app/ui/ui_images.h"
#include "platform/files.h"
#include "platform/shell_path.h"
#include "qt_text.h"

namespace app::ui {
namespace {

using internal::Q;
std::u16string U(const QString& text) { return text.toStdU16String(); }

std::u16string FileName(const std::u16string& path) { return path.substr(platform::PathFindFileName(path)); }

std::u16string DocumentsFolder() { return PathBuffer().SetDocumentsFolder().Text(); }

bool IsPdfPath(const std::u16string& path) {
  const std::u16string_view extension = std::u16string_view(path).substr(platform::PathFindExtension(path));
  return Q(std::u16string(extension)).compare(QStringLiteral(".pdf"), Qt::CaseInsensitive) == 0;
}

QString FullRangeText(int page_count) { return QStringLiteral("1-%1").arg(page_count); }

// One name for one file, however it was given: relative to the folder the
// program started in, or through a link.
QString SameFileKey(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Files the user gave that were not added, named in one message.
void TellNotAdded(const QString& what, const QStringList& names) {
  if (names.isEmpty()) return;
  constexpr int kNamesShown = 10;
  QStringList lines = names.mid(0, kNamesShown);
  if (names.size() > kNamesShown) lines << QStringLiteral("... and %1 more").arg(names.size() - kNamesShown);
  ShowMessageBox((what + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))).toStdU16String(),
                 kMbOk | kMbIconExclamation);
}

QLabel* MakeLabel(CDialogWithBackground* dialog, int id, const QString& text) {
  QLabel* label = dialog->AddTransparentStatic(id);
  label->setText(text);
  return label;
}

// The main dialog's resource number, which a help request carries.
constexpr uint32_t kMainDialogTemplate = 102;

}  // namespace

COrvantPdfConverterDlg::COrvantPdfConverterDlg(QWidget* parent) : CDialogWithBackground(parent) {
  input_folder_ = DocumentsFolder();
  output_folder_ = input_folder_;
  setWindowIcon(QIcon(QPixmap::fromImage(LoadUiImage(27))));
  // The About box is reached through the system menu only.
  const std::u16string about = FormatResourceString(4, kDisplayName);
  if (!about.empty()) {
    system_menu()->addSeparator();
    system_menu()->addAction(Q(about), this, [this] { CAboutDlg(this).exec(); });
  }
  setAcceptDrops(true);
  InitBackground();

  file_list_ = qobject_cast<CNiceListBoxWithPageRanges*>(Control(kIdFileList));
  progress_bar_ = new COrvantProgressBar(this);
  RegisterControl(kIdProgress, progress_bar_);
  format_selector_ = new CCustomComboBox(this);
  RegisterControl(kIdFormatSelector, format_selector_);
  preview_ = new DatalogicsPreviewCtrlWrapper(this);
  RegisterControl(kIdPreview, preview_);
  horizontal_scroll_ = new QScrollBar(Qt::Horizontal, this);
  vertical_scroll_ = new QScrollBar(Qt::Vertical, this);
  RegisterControl(kIdHorizontalScroll, horizontal_scroll_);
  RegisterControl(kIdVerticalScroll, vertical_scroll_);

  status_ = MakeLabel(this, kIdStatus, QStringLiteral("Not started."));
  for (auto [id, text] : {std::pair{kIdPageLabel, "1/1"}, std::pair{kIdZoomLabel, "100%"}}) {
    QLabel* label = MakeLabel(this, id, QString::fromLatin1(text));
    label->setAlignment(Qt::AlignCenter);
    QFont small = label->font();
    small.setPixelSize(10);
    label->setFont(small);
  }
  for (auto [id, text] : {std::pair{kIdHint1, "Files to convert"}, std::pair{kIdHint2, "Output format"},
                          std::pair{kIdHint3, "Output folder"}}) {
    QLabel* hint = MakeLabel(this, id, QString::fromLatin1(text));
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
  }
  output_folder_text_ = qobject_cast<QLabel*>(Control(kIdOutputFolderText));
  output_folder_text_->setCursor(Qt::PointingHandCursor);
  for (int id : {kIdPageLabel, kIdZoomLabel, kIdStatus, kIdHint1, kIdHint2, kIdHint3, kIdOutputFolderText}) {
    Control(id)->setStyleSheet(QStringLiteral("color: #1e293b;"));
  }

  auto connect_button = [this](int id, void (COrvantPdfConverterDlg::*handler)()) {
    if (CPngButton* button = Button(id)) connect(button, &QAbstractButton::clicked, this, handler);
  };
  // The picture buttons carry the mnemonics of their captions ("&Add File",
  // "&Remove File").
  for (auto [id, key] : {std::pair{kIdAddFile, Qt::Key_A}, std::pair{kIdRemoveFile, Qt::Key_R}}) {
    if (CPngButton* button = Button(id)) button->setShortcut(QKeySequence(Qt::ALT | key));
  }
  connect_button(kIdAddFile, &COrvantPdfConverterDlg::OnAddFile);
  connect_button(kIdRemoveFile, &COrvantPdfConverterDlg::OnRemoveFile);
  connect_button(kIdConvert, &COrvantPdfConverterDlg::OnConvert);
  connect_button(kIdStop, &COrvantPdfConverterDlg::OnStop);
  connect_button(kIdSelectFolder, &COrvantPdfConverterDlg::OnSelectOutputFolder);
  connect_button(kIdConverterSettings, &COrvantPdfConverterDlg::OnConverterSettings);
  connect_button(kIdSelectOtherFormat, &COrvantPdfConverterDlg::OnSelectOtherFormat);
  connect_button(kIdHelp, &COrvantPdfConverterDlg::OnHelp);
  connect_button(kIdClose, &COrvantPdfConverterDlg::OnCancel);
  connect_button(kIdToPdfHelp, &COrvantPdfConverterDlg::OnToPdfHelp);
  connect_button(kIdPrintingHelp, &COrvantPdfConverterDlg::OnToPdfHelp);
  connect_button(kIdRightClickHelp, &COrvantPdfConverterDlg::OnRightClickHelp);
  for (int id : {kIdPreviewFirst, kIdPreviewPrevious, kIdPreviewNext, kIdPreviewLast, kIdPreviewZoomIn,
                 kIdPreviewZoomOut}) {
    if (CPngButton* button = Button(id)) {
      connect(button, &QAbstractButton::clicked, this, [this, id] { OnPreviewCommand(id); });
    }
  }
  if (CPngButton* minimize = Button(kIdMinimize)) connect(minimize, &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(format_selector_, &CCustomComboBox::selectionChanged, this, &COrvantPdfConverterDlg::OnFormatChanged);
  connect(file_list_, &QListWidget::currentRowChanged, this, &COrvantPdfConverterDlg::ScheduleIdle);
  connect(file_list_, &CNiceListBoxWithPageRanges::removeRequested, this, &COrvantPdfConverterDlg::OnRemoveFile);
  SetTabOrder();

  idle_timer_.setSingleShot(true);
  idle_timer_.setInterval(0);
  connect(&idle_timer_, &QTimer::timeout, this, [this] {
    if (OnKickIdle(idle_count_++)) idle_timer_.start();
  });
  qApp->installEventFilter(this);
}

COrvantPdfConverterDlg::~COrvantPdfConverterDlg() {
  qApp->removeEventFilter(this);
  conversion_thread_.Join();
}

void COrvantPdfConverterDlg::SetTabOrder() {
  // Tab walks the window as it reads: the files and their buttons, the
  // format, the folder, Convert (or Stop), the preview, then the caption's
  // buttons. Hidden controls are passed over.
  const int order[] = {kIdFileList, kIdAddFile, kIdRemoveFile, kIdConverterSettings, kIdFormatSelector,
                       kIdSelectOtherFormat, kIdSelectFolder, kIdConvert, kIdStop, kIdPreviewFirst,
                       kIdPreviewPrevious, kIdPreviewNext, kIdPreviewLast, kIdPreviewZoomOut, kIdPreviewZoomIn,
                       kIdHelp, kIdMinimize, kIdClose};
  QWidget* previous = nullptr;
  for (int id : order) {
    QWidget* control = Control(id);
    if (!control) continue;
    if (previous) setTabOrder(previous, control);
    previous = control;
  }
}

void COrvantPdfConverterDlg::showEvent(QShowEvent* event) {
  if (!initialized_) OnInitDialog();
  CDialogWithBackground::showEvent(event);
  file_list_->setFocus();  // the window's focus goes to its file list
  ScheduleIdle();
}

void COrvantPdfConverterDlg::OnInitDialog() {
  initialized_ = true;
  SetLayout(0);
  preview_->Attach(horizontal_scroll_, vertical_scroll_);
  connect(preview_, &PDFPreviewCtrl::viewChanged, this, &COrvantPdfConverterDlg::UpdatePreviewLabels);
  UpdatePreviewLabels();
  FillFormatSelector();
  auto_start_ = true;
  std::vector<std::u16string> pending;
  pending.swap(pending_files_);
  AddFiles(pending);
  ShowOutputFolder();
  setWindowTitle(Q(kDisplayName));
  activateWindow();
  raise();
  SetStatusText(Q(LoadResourceString(42)));
}

void COrvantPdfConverterDlg::FillFormatSelector() {
  const struct {
    int text, first_icon, second_icon;
  } kFormats[] = {{343, 344, 345}, {352, 353, 354}};
  for (const auto& format : kFormats) {
    format_selector_->AddEntry(
        {Q(LoadResourceString(format.text)), LoadUiImage(format.first_icon), LoadUiImage(format.second_icon)});
  }
  format_selector_->SetCurSel(settings_.output_format == kOutputMobi ? 1 : 0);
}

void COrvantPdfConverterDlg::AddFiles(const std::vector<std::u16string>& paths) {
  if (paths.empty()) return;
  if (!initialized_) {
    pending_files_.insert(pending_files_.end(), paths.begin(), paths.end());
    return;
  }
  std::vector<std::u16string> pdfs;
  QStringList others;
  for (const std::u16string& path : paths) {
    if (path.empty()) continue;
    // A path from the command line may be relative to where the program
    // started; the list holds full paths.
    const QString full = QFileInfo(Q(path)).absoluteFilePath();
    if (IsPdfPath(path)) {
      pdfs.push_back(U(full));
    } else {
      others << QDir::toNativeSeparators(full);
    }
  }
  // Added by the user: a password refused before is asked for again.
  for (const std::u16string& pdf : pdfs) PasswordCache::Instance().ClearRefused(pdf);
  AddFilesToList(pdfs);
  TellNotAdded(QStringLiteral("Only PDF files can be converted. These were not added:"), others);
}

int COrvantPdfConverterDlg::RowOfFile(const std::u16string& path) const {
  const QString key = SameFileKey(Q(path));
  for (size_t row = 0; row < files_.size(); ++row) {
    if (SameFileKey(Q(files_[row])) == key) return static_cast<int>(row);
  }
  return -1;
}

void COrvantPdfConverterDlg::AddFilesToList(const std::vector<std::u16string>& paths) {
  bool first = true;
  auto select = [this, &first](int row) {
    if (first) file_list_->setCurrentRow(row);
    first = false;
  };
  for (const std::u16string& path : paths) {
    // A file listed twice would be converted twice into one book.
    const int listed = RowOfFile(path);
    if (listed >= 0) {
      select(listed);
      continue;
    }
    PageRangeItem item;
    auto known = known_items_.find(path);
    if (known != known_items_.end()) {
      // Back from a run: as the user left it, range included.
      item = known->second;
    } else {
      if (!CheckFileReadable(path)) continue;  // the check told the user why
      const int page_count = ReadPageCount(path);
      if (page_count < 0) continue;  // the user was told why
      item = PageRangeItem{Q(path), FullRangeText(page_count), FullRangeText(page_count)};
    }
    files_.push_back(path);
    if (QWidget* remove = Control(kIdRemoveFile)) remove->setEnabled(true);
    file_list_->AddRow(Q(FileName(path)), item);
    select(file_list_->count() - 1);
    PathBuffer folder(path);
    folder.RemoveFileSpec();
    input_folder_ = folder.Text();
  }
}

int COrvantPdfConverterDlg::ReadPageCount(const std::u16string& path) {
  // The document is opened only for its page count; its password, if it
  // asks for one, is remembered for the conversion.
  std::unique_ptr<engine::ConversionDocument> document = CreateConversionDocument();
  engine::Failure failure = engine::Failure::kNone;
  if (document) {
    engine::ConversionContext context;
    context.password = [receiver = static_cast<Receiver*>(this)](std::u16string* password, const char16_t* file) {
      return PreviewPasswordCallback(password, file, receiver);
    };
    document->SetContext(context);
    if (document->Open(path)) {
      PasswordCache::Instance().Commit(path);
      return document->GetPageCount();
    }
    failure = document->GetLastFailure();
  }
  // A file that does not open cannot be converted: it is not listed, and
  // the user reads why. Three refused passwords were told already, and a
  // cancelled password question was the user's own answer.
  if (failure != engine::Failure::kWrongPassword && failure != engine::Failure::kPasswordNeeded) {
    ShowMessageBox(WithReason(FormatResourceString(18, path), failure), kMbOk | kMbIconExclamation);
  }
  return -1;
}

void COrvantPdfConverterDlg::OnAddFile() {
  QStringList chosen;
  const int result = file_picker_ ? file_picker_(chosen, this, Q(input_folder_))
                                  : ShowAddFilesDialog(chosen, true, true, this, Q(input_folder_));
  if (result == 0) return;
  std::vector<std::u16string> paths;
  for (const QString& path : chosen) paths.push_back(U(path));
  AddFiles(paths);
  ShowConvertHint();
}

void COrvantPdfConverterDlg::OnRemoveFile() {
  const int row = file_list_->currentRow();
  if (row < 0 || row >= static_cast<int>(files_.size())) return;
  file_list_->CancelEditor();
  files_.erase(files_.begin() + row);
  delete file_list_->takeItem(row);
  const int left = file_list_->count();
  if (left > 0) {
    file_list_->setCurrentRow(std::min(row, left - 1));
  } else if (QWidget* remove = Control(kIdRemoveFile)) {
    remove->setEnabled(false);
  }
}

void COrvantPdfConverterDlg::OnSelectOutputFolder() {
  const QString title = Q(LoadResourceString(49));
  QString folder = Q(output_folder_);
  bool chosen = false;
  if (folder_picker_) {
    chosen = folder_picker_(folder, this, title);
  } else {
    FolderBrowser browser;
    chosen = browser.Browse(folder, title, this);
    folder = browser.path;
  }
  if (!chosen) return;
  output_folder_ = U(folder);
  ShowOutputFolder();
}

void COrvantPdfConverterDlg::set_output_folder(const std::u16string& folder) {
  output_folder_ = folder;
  ShowOutputFolder();
}

void COrvantPdfConverterDlg::ShowOutputFolder() {
  // Compacted to fit, as the shell shows a long path in a narrow control.
  const QString folder = QDir::toNativeSeparators(Q(output_folder_));
  const int width = std::max(40, output_folder_text_->width());
  output_folder_text_->setText(output_folder_text_->fontMetrics().elidedText(folder, Qt::ElideMiddle, width));
  output_folder_text_->setToolTip(folder);
}

void COrvantPdfConverterDlg::RevertOutputFolder(const std::u16string& message) {
  ShowMessageBox(message, kMbOk);
  output_folder_ = DocumentsFolder();
  ShowOutputFolder();
}

bool COrvantPdfConverterDlg::CheckOutputFolder() {
  if (platform::PathFileExists(output_folder_)) return true;
  const int answer = ShowMessageBox(FormatResourceString(351, output_folder_), kMbYesNo | kMbIconExclamation);
  if (answer != kIdYes) {
    RevertOutputFolder(LoadResourceString(362));
    return true;
  }
  // With its parents: a folder chosen earlier may have lost more than its
  // last level.
  std::error_code error;
  std::filesystem::create_directories(PathBuffer(output_folder_).ToUtf8(), error);
  if (platform::IsDirectory(PathBuffer(output_folder_).ToUtf8())) return true;
  const std::u16string reason = error ? U(QString::fromStdString(error.message())) : std::u16string();
  RevertOutputFolder(LoadResourceString(357) + u"\n" + output_folder_ + (reason.empty() ? u"" : u": " + reason));
  // The books were meant for the folder the user chose: nothing is written
  // elsewhere until they look at the folder now shown and convert again.
  return false;
}

void COrvantPdfConverterDlg::OnConvert() {
  show_convert_hint_ = false;
  // A range being typed counts; one that is no range is corrected first.
  if (!file_list_->CommitEditor()) return;
  if (!CheckOutputFolder()) return;
  if (files_.empty()) {
    OnAddFile();
    if (files_.empty()) return;
    UpdatePreview();
  }
  if (!settings_.ShowOptionsPage()) return;
  SetBusy(true);
  SetStatusText(QStringLiteral("Converting file:"));

  std::vector<std::u16string> inputs;
  std::vector<std::u16string> ranges;
  for (size_t row = 0; row < files_.size(); ++row) {
    if (!CheckFileReadable(files_[row])) continue;  // it comes back when the run ends
    const PageRangeItem item = file_list_->ItemAt(static_cast<int>(row));
    inputs.push_back(files_[row]);
    // An unchanged range converts the whole document, whatever its page
    // count has become.
    ranges.push_back(CNiceListBoxWithPageRanges::IsNarrowed(item) ? U(item.range_text) : std::u16string());
  }
  ConvertPdfTaskList list(inputs, ranges, output_folder_, false, settings_, this);
  conversion_thread_.Start(list.CopyConstruct());
}

void COrvantPdfConverterDlg::OnStop() { IsStopRequested() = true; }

void COrvantPdfConverterDlg::OnCancel() {
  if (!busy_) {
    done(QDialog::Rejected);
    return;
  }
  if (ShowMessageBox(LoadResourceString(29), kMbYesNo | kMbIconQuestion) != kIdYes) return;
  // The run may have ended while the question was open: then Yes closes at
  // once, and nothing of the answer is left to stop or close a later run.
  if (!busy_) {
    done(QDialog::Rejected);
    return;
  }
  // The dialog closes when the conversion thread reports the end of its list.
  quit_requested_ = true;
  IsStopRequested() = true;
}

void COrvantPdfConverterDlg::CloseOnSignal() {
  if (!busy_) {
    done(QDialog::Rejected);
    return;
  }
  quit_requested_ = true;
  IsStopRequested() = true;
}

void COrvantPdfConverterDlg::OnConverterSettings() { RunOptionsSheet(settings_, this); }

void COrvantPdfConverterDlg::OnFormatChanged() {
  const int index = format_selector_->GetCurSel();
  if (index >= 0) settings_.output_format = index;
}

void COrvantPdfConverterDlg::OnSelectOtherFormat() { format_selector_->ToggleDropDown(); }

void COrvantPdfConverterDlg::OnHelp() {
  // A viewer opened through the desktop takes the file only, not its page.
  const std::u16string help = HelpPathForContext(kMainDialogTemplate);
  OpenWithDesktop(Q(help.substr(0, help.find(u"::"))));
}

void COrvantPdfConverterDlg::OnToPdfHelp() { OpenWithDesktop(Q(PathBuffer().SetModuleFolderFile(u"ToPdf.htm").Text())); }

void COrvantPdfConverterDlg::OnRightClickHelp() {
  OpenWithDesktop(Q(PathBuffer().SetModuleFolderFile(u"RightClick.htm").Text()));
}

void COrvantPdfConverterDlg::UpdatePreview() {
  std::u16string candidate = PathBuffer().SetModuleFolderFile(u"default.pdf").Text();
  const int row = file_list_->currentRow();
  if (row >= 0 && row < static_cast<int>(files_.size())) candidate = files_[row];
  // File names differ by case here: two names are two files.
  if (candidate == previewed_path_) return;
  previewed_path_ = candidate;
  // A file that does not open leaves the preview on its default document.
  preview_->OpenOrDefault(candidate);
  UpdatePreviewLabels();
}

void COrvantPdfConverterDlg::UpdatePreviewLabels() {
  // Fixed-size labels: a long page count is set smaller, never cut.
  if (auto* zoom = qobject_cast<QLabel*>(Control(kIdZoomLabel))) SetFittedText(zoom, preview_->ZoomLabel(), 6);
  if (auto* page = qobject_cast<QLabel*>(Control(kIdPageLabel))) SetFittedText(page, preview_->PageLabel(), 6);
}

void COrvantPdfConverterDlg::OnPreviewCommand(int id) {
  switch (id) {
    case kIdPreviewFirst: preview_->FirstPage(); break;
    case kIdPreviewPrevious: preview_->PreviousPage(); break;
    case kIdPreviewNext: preview_->NextPage(); break;
    case kIdPreviewLast: preview_->LastPage(); break;
    case kIdPreviewZoomIn: preview_->ZoomIn(); break;
    case kIdPreviewZoomOut: preview_->ZoomOut(); break;
    default: return;
  }
  UpdatePreviewLabels();
}

bool COrvantPdfConverterDlg::OnKickIdle(int n) {
  static bool logged = false;
  if (!logged) {
    logged = true;
    DiagnosticLog::Write(u"dialog successfully shown");
  }
  if (n == 0) {
    UpdatePreview();
  } else if (n == 1) {
    ShowAddFilesHint();
  } else if (n == 2 && auto_start_) {
    if (!files_.empty()) OnConvert();
    auto_start_ = false;
  }
  return n < 3;
}

void COrvantPdfConverterDlg::ScheduleIdle() {
  idle_count_ = 0;
  idle_timer_.start();
}

void COrvantPdfConverterDlg::ShowHintAtControl(int title_id, int text_id, int control_id) {
  ShowBalloonTipAtControl(Q(LoadResourceString(title_id)), Q(LoadResourceString(text_id)), Control(control_id),
                          kBalloonInfo);
}

void COrvantPdfConverterDlg::ShowAddFilesHint() {
  if (!show_add_files_hint_ || !files_.empty()) return;
  show_add_files_hint_ = false;
  ShowHintAtControl(45, 46, kIdAddFile);
}

void COrvantPdfConverterDlg::ShowConvertHint() {
  if (!show_convert_hint_ || files_.empty()) return;
  show_convert_hint_ = false;
  ShowHintAtControl(47, 48, kIdConvert);
}

bool COrvantPdfConverterDlg::ExchangeSettings(bool save) {
  CRegistryHelper registry(kSettingsKey, platform::RegistryRoot::kCurrentUser, save);
  if (!registry.IsOpen()) return false;
  settings_.Exchange(save);
  registry.ExchangeString(u"ConverterInputFolder", &input_folder_);
  registry.ExchangeString(u"ConverterOutputFolder", &output_folder_);
  registry.ExchangeBool(u"ShowAddFilesTooltipBalloon", &show_add_files_hint_);
  registry.ExchangeBool(u"ShowConvertTooltipBalloon", &show_convert_hint_);
  return true;
}

void COrvantPdfConverterDlg::SetBusy(bool busy) {
  busy_ = busy;
  IsStopRequested() = false;
  if (QWidget* stop = Control(kIdStop)) stop->setVisible(busy);
  if (QWidget* convert = Control(kIdConvert)) convert->setVisible(!busy);
  if (!busy) progress_bar_->Reset();
}

void COrvantPdfConverterDlg::SetStatusText(const QString& text) {
  // A status too long for its line ends in an ellipsis, never mid-word.
  SetFittedText(status_, text, status_->font().pixelSize() > 0 ? status_->font().pixelSize() : 1000);
}

QString COrvantPdfConverterDlg::status_text() const {
  const QVariant full = status_->property("fullText");
  return full.isValid() ? full.toString() : status_->text();
}

// --- What the conversion thread reports -----------------------------------

int COrvantPdfConverterDlg::Notify(int code, Sender* sender) {
  RunOnGuiThreadAndWait(this, [&] { OnNotify(code, sender); });
  return 0;
}

void COrvantPdfConverterDlg::PageProgress(int page, int total, bool is_ocr) {
  QMetaObject::invokeMethod(
      this, [this, page, total, is_ocr] { progress_bar_->SetProgress(page, total, is_ocr); }, Qt::QueuedConnection);
}

void COrvantPdfConverterDlg::StartIndeterminate() {
  // The bar's timer belongs to the GUI thread: start it there.
  QMetaObject::invokeMethod(this, [this] { progress_bar_->StartAnimation(); }, Qt::QueuedConnection);
}

void COrvantPdfConverterDlg::StatusText(const std::u16string& text) {
  QMetaObject::invokeMethod(this, [this, copy = Q(text)] { SetStatusText(copy); }, Qt::QueuedConnection);
}

void COrvantPdfConverterDlg::ListFinished(ConvertPdfTaskList* list) {
  RunOnGuiThreadAndWait(this, [&] { OnListFinished(list); });
}

void COrvantPdfConverterDlg::OnNotify(int code, Sender* sender) {
  if (auto* request = dynamic_cast<PasswordCallbackClass*>(sender)) {
    request->Execute();
  } else if (auto* task = dynamic_cast<ConvertTask*>(sender)) {
    OnTaskStarted(code, task);
  }
}

void COrvantPdfConverterDlg::OnTaskStarted(int, ConvertTask* task) {
  SetStatusText(Q(FormatResourceString(38, FileName(task->GetInputPath()))));
  progress_bar_->Reset();
  if (task->IsIndeterminate()) progress_bar_->StartAnimation();
}

void COrvantPdfConverterDlg::OnListFinished(ConvertPdfTaskList* list) {
  if (quit_requested_) {
    done(QDialog::Rejected);
    return;
  }
  SetStatusText(Q(LoadResourceString(42)));
  SetBusy(false);
  file_list_->CancelEditor();
  // The rows come back as the user left them, page ranges included: the
  // files that were not converted, then those added while the run went on.
  std::vector<std::u16string> rows_before;
  for (int row = 0; row < file_list_->count(); ++row) {
    const PageRangeItem item = file_list_->ItemAt(row);
    rows_before.push_back(U(item.path));
    known_items_[U(item.path)] = item;
  }
  files_.clear();
  file_list_->clear();
  if (QWidget* remove = Control(kIdRemoveFile)) remove->setEnabled(false);

  std::vector<std::u16string> relisted;
  std::set<std::u16string> in_run;
  for (const ConvertPdfTask& task : list->tasks()) {
    in_run.insert(task.GetInputPath());
    if (!task.IsDone()) relisted.push_back(task.GetInputPath());
  }
  for (const std::u16string& path : rows_before) {
    if (!in_run.count(path)) relisted.push_back(path);
  }
  if (!relisted.empty()) AddFilesToList(relisted);
  known_items_.clear();

  // The run ends with what it did and did not do. A run that neither
  // converted nor failed (stopped at once, every book kept) has nothing to
  // tell: the status line's "Ready." ends it.
  int converted = 0;
  int failed = 0;
  for (const ConvertPdfTask& task : list->tasks()) {
    converted += task.IsDone() ? 1 : 0;
    failed += !task.IsDone() && !task.failure().empty() ? 1 : 0;
  }
  if (converted == 0 && failed == 0) return;

  const bool epub = !list->tasks().empty() && list->tasks().front().settings().output_format == kOutputEpub;
  CSuccessDlg success(epub, this);
  for (const ConvertPdfTask& task : list->tasks()) {
    if (task.IsDone()) {
      success.AddFile(Q(task.GetOutputPath()));
      QStringList notices;
      for (const std::u16string& notice : task.notices()) notices << Q(notice);
      success.AddNotices(Q(task.GetOutputPath()), notices);
    } else if (!task.failure().empty()) {
      success.AddFailure(Q(task.failure()));
    }
  }
  success.SetMessage(converted == 1 ? Q(LoadResourceString(313)) : Q(FormatResourceString(314, converted)));
  // The conversion thread waits until the user has closed it.
  if (success_runner_) {
    success_runner_(success);
  } else {
    success.exec();
  }
}

// --- Window events ---------------------------------------------------------

void COrvantPdfConverterDlg::closeEvent(QCloseEvent* event) {
  event->ignore();  // the dialog ends through OnCancel, or not at all
  OnCancel();
}

void COrvantPdfConverterDlg::reject() { OnCancel(); }

void COrvantPdfConverterDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;  // Enter never closes
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    OnEscape();
    return;
  }
  CDialogWithBackground::keyPressEvent(event);
}

void COrvantPdfConverterDlg::OnEscape() {
  // Escape is pressed by the way (a drop-down, an edit, a question): with
  // files listed, which would be lost, it asks before it closes.
  if (busy_ || files_.empty()) {
    OnCancel();
    return;
  }
  if (ShowMessageBox(LoadResourceString(29), kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes) return;
  if (busy_) {
    OnCancel();  // a run started meanwhile: it asks for itself
    return;
  }
  done(QDialog::Rejected);
}

void COrvantPdfConverterDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void COrvantPdfConverterDlg::dropEvent(QDropEvent* event) {
  std::vector<std::u16string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(U(url.toLocalFile()));
  }
  event->acceptProposedAction();
  AddFiles(paths);
}

bool COrvantPdfConverterDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == output_folder_text_ && event->type() == QEvent::MouseButtonRelease) {
    OnSelectOutputFolder();
    return true;
  }
  // After each click or key in this window the idle steps run again, as the
  // dialog's idle work follows every message it handles.
  if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    ScheduleIdle();
  }
  return CDialogWithBackground::eventFilter(watched, event);
}

}  // namespace app::ui
