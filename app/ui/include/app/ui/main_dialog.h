// The converter's main window: the list of PDF files with their page ranges,
// the output format and folder, Convert and Stop, the status line and the
// progress bar. It is the Receiver of the conversion thread: what the thread
// sends (a task starts, a password request, the end of the list) runs here on
// the GUI thread while the thread waits; what it posts (page progress, status
// text, the start of indeterminate progress) arrives later as copies.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "app/convert_task.h"
#include "app/sender_receiver.h"
#include "app/ui/dialog_with_background.h"
#include "app/ui/page_range_list_box.h"

class QLabel;
class QScrollBar;

namespace app::ui {

class CCustomComboBox;
class CNiceListBoxWithPageRanges;
class COrvantProgressBar;
class DatalogicsPreviewCtrlWrapper;
class CSuccessDlg;

class COrvantPdfConverterDlg : public CDialogWithBackground, public Receiver {
  Q_OBJECT
 public:
  // How the dialog asks for input files and the output folder, and runs the
  // success dialog; tests replace them.
  using FilePicker = std::function<int(QStringList& paths, QWidget* owner, const QString& initial_folder)>;
  using FolderPicker = std::function<bool(QString& folder, QWidget* owner, const QString& title)>;
  using SuccessDialogRunner = std::function<void(CSuccessDlg& dialog)>;

  explicit COrvantPdfConverterDlg(QWidget* parent = nullptr);
  // Waits for a conversion thread that is still ending.
  ~COrvantPdfConverterDlg() override;

  // Files from the command line, the picker or a drop. Before the window is
  // first shown they wait; then only PDFs (by extension) are added, each
  // once, with its full path; the others are named in one message. A file
  // that does not open is not listed, and the user reads why.
  void AddFiles(const std::vector<std::u16string>& paths);
  // Loads (false) or saves (true) the settings; false when the key cannot be
  // opened.
  bool ExchangeSettings(bool save);
  // Waits until the conversion thread of the last run has ended.
  void JoinConversion() { conversion_thread_.Join(); }

  void SetFilePicker(FilePicker picker) { file_picker_ = std::move(picker); }
  void SetFolderPicker(FolderPicker picker) { folder_picker_ = std::move(picker); }
  void SetSuccessDialogRunner(SuccessDialogRunner runner) { success_runner_ = std::move(runner); }

  // Commands.
  void OnAddFile();
  void OnRemoveFile();
  void OnSelectOutputFolder();
  void OnConvert();
  void OnStop();
  void OnCancel();
  // Escape: OnCancel, but with files listed it first asks whether to quit.
  void OnEscape();
  // A stop signal (SIGTERM, SIGINT) closes the window without asking: a run
  // is stopped as Stop does and the window closes when it has ended.
  void CloseOnSignal();
  void OnConverterSettings();
  void OnFormatChanged();
  void OnSelectOtherFormat();
  void OnHelp();
  void OnToPdfHelp();
  void OnRightClickHelp();
  // The preview's page and zoom buttons, by control id; the labels follow.
  void OnPreviewCommand(int id);
  // The idle work of step `n` (0 preview, 1 Add Files hint, 2 auto-start);
  // true while more steps follow.
  bool OnKickIdle(int n);

  void SetBusy(bool busy);
  void SetStatusText(const QString& text);

  // Receiver, called on the conversion thread.
  int Notify(int code, Sender* sender) override;
  void PageProgress(int page, int total, bool is_ocr) override;
  void StartIndeterminate() override;
  void StatusText(const std::u16string& text) override;
  void ListFinished(ConvertPdfTaskList* list) override;

  const std::vector<std::u16string>& files() const { return files_; }
  CNiceListBoxWithPageRanges* file_list() const { return file_list_; }
  COrvantProgressBar* progress_bar() const { return progress_bar_; }
  CCustomComboBox* format_selector() const { return format_selector_; }
  DatalogicsPreviewCtrlWrapper* preview() const { return preview_; }
  QString status_text() const;
  const std::u16string& output_folder() const { return output_folder_; }
  void set_output_folder(const std::u16string& folder);
  const std::u16string& input_folder() const { return input_folder_; }
  const std::u16string& previewed_path() const { return previewed_path_; }
  ConversionSettings& settings() { return settings_; }
  bool quit_requested() const { return quit_requested_; }
  // Idle steps are still to run.
  bool idle_pending() const { return idle_timer_.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void AddFilesToList(const std::vector<std::u16string>& paths);
  // The row of the file `path` names, -1 when it is not listed.
  int RowOfFile(const std::u16string& path) const;
  // The page count of a file being added; -1 (the user told why) when it
  // does not open.
  int ReadPageCount(const std::u16string& path);
  // False when Convert must not go on: the folder could not be made.
  bool CheckOutputFolder();
  void ShowOutputFolder();
  void RevertOutputFolder(const std::u16string& message);
  void SetTabOrder();
  void UpdatePreview();
  void UpdatePreviewLabels();
  void ShowAddFilesHint();
  void ShowConvertHint();
  void ShowHintAtControl(int title_id, int text_id, int control_id);
  void FillFormatSelector();
  void ScheduleIdle();
  void OnNotify(int code, Sender* sender);
  void OnTaskStarted(int code, ConvertTask* task);
  void OnListFinished(ConvertPdfTaskList* list);

  CNiceListBoxWithPageRanges* file_list_ = nullptr;
  COrvantProgressBar* progress_bar_ = nullptr;
  CCustomComboBox* format_selector_ = nullptr;
  DatalogicsPreviewCtrlWrapper* preview_ = nullptr;
  QScrollBar* horizontal_scroll_ = nullptr;
  QScrollBar* vertical_scroll_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* output_folder_text_ = nullptr;

  std::u16string previewed_path_;
  std::u16string input_folder_;
  std::u16string output_folder_;
  std::vector<std::u16string> files_;
  // While a finished run lists its files again: the rows as they were.
  std::map<std::u16string, PageRangeItem> known_items_;
  std::vector<std::u16string> pending_files_;
  ConversionSettings settings_;
  bool show_add_files_hint_ = true;
  bool show_convert_hint_ = true;
  bool auto_start_ = false;
  bool quit_requested_ = false;
  bool initialized_ = false;

  QTimer idle_timer_;
  int idle_count_ = 0;
  FilePicker file_picker_;
  FolderPicker folder_picker_;
  SuccessDialogRunner success_runner_;
  ConversionThread conversion_thread_;
};

}  // namespace app::ui
