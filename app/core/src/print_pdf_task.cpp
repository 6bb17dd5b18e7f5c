#include "app/print_pdf_task.h"

#include <initializer_list>
#include <stdexcept>

#include "app/diagnostic_log.h"
#include "app/doc_hyperlinks_manager.h"
#include "app/excel_workbook_printer.h"
#include "app/image_printer.h"
#include "app/message_box.h"
#include "app/pdf_converter.h"
#include "app/product.h"
#include "app/resource_strings.h"
#include "app/word_document_printer.h"
#include "ipc/named_event.h"
#include "ipc/named_pipe.h"
#include "ipc/printer_pipes.h"
#include "office/office_servers.h"
#include "office/shell_execute.h"
#include "platform/files.h"
#include "platform/shell_path.h"
#include "platform/text_codec.h"

namespace app {
namespace {

// The extension as the shell sees it: the last dot of the file name and what follows.
std::u16string ExtensionOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return std::u16string();
  return path.substr(dot);
}

bool HasExtension(const std::u16string& path, std::initializer_list<const char16_t*> table) {
  const std::u16string extension = ExtensionOf(path);
  for (const char16_t* entry : table) {
    const std::u16string_view wanted(entry);
    if (wanted.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < wanted.size() && same; ++i) {
      char16_t c = extension[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      same = c == wanted[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

bool IsWordDocumentFile(const std::u16string& path) {
  return HasExtension(path, {u".docx", u".docm", u".dotx", u".dotm", u".doc", u".dot", u".htm", u".html", u".rtf",
                             u".txt", u".mht", u".mhtml", u".xml", u".wri", u".wpd", u".wps"});
}

bool IsExcelWorkbookFile(const std::u16string& path) {
  return HasExtension(path, {u".xlsx", u".xlsm", u".xlsb", u".xlam", u".xltx", u".xltm", u".xls", u".xlt", u".xla"});
}

bool IsImageFile(const std::u16string& path) {
  return HasExtension(path, {u".tiff", u".tif", u".gif", u".png", u".jpeg", u".jpg", u".jpe", u".jfif", u".bmp"});
}

bool IsShellPrintableFile(const std::u16string& path) { return HasExtension(path, {u".ppt", u".pub"}); }

// The three server ends, made in this order and closed in the reverse one
// (members are destroyed last to first), also while an exception passes.
class PrinterPipes {
 public:
  explicit PrinterPipes(int timeout_ms)
      : preprocess(ipc::NamedPipeEndpoint::CreateServer(ipc::kPreprocessPipe)),
        progress(ipc::NamedPipeEndpoint::CreateServer(ipc::kProgressPipe)),
        printer_client(ipc::NamedPipeEndpoint::CreateServer(ipc::kPrinterClientPipe)) {
    if (!preprocess.IsValid() || !progress.IsValid() || !printer_client.IsValid())
      throw std::runtime_error("creating the printer pipes failed");
    for (ipc::NamedPipeEndpoint* end : {&preprocess, &progress, &printer_client}) end->SetTimeout(timeout_ms);
  }

  ipc::NamedPipeEndpoint preprocess;
  ipc::NamedPipeEndpoint progress;
  ipc::NamedPipeEndpoint printer_client;
};

PrintPdfTask::PrintPdfTask(std::vector<std::u16string> files, std::u16string output_path, Receiver* receiver,
                           std::u16string input_path, const std::atomic<bool>* stop)
    : ConvertTask(std::move(input_path), std::move(output_path), receiver),
      files_(std::move(files)),
      stop_(stop),
      timeout_ms_(ipc::kDefaultPipeTimeoutMs) {}

void PrintPdfTask::Run() {
  Notify(0);
  PrinterPipes pipes(timeout_ms_);
  if (!PrintDocument()) return;  // stopped while the hyperlinks were marked: nothing was printed
  FollowDriver(pipes);
}

bool PrintPdfTask::PrintDocument() {
  if (!files_.empty()) {
    ImagePrinter printer;
    printer.PrintImages(files_, output_path_);
    return true;
  }
  if (IsImageFile(input_path_)) {
    ImagePrinter printer;
    printer.PrintImage(input_path_);
    return true;
  }
  office::RegisterOfficeServers();
  if (IsWordDocumentFile(input_path_)) return PrintWordDocument();
  if (IsExcelWorkbookFile(input_path_)) {
    PrintExcelWorkbook(input_path_);
    return true;
  }
  if (IsShellPrintableFile(input_path_)) {
    std::u16string quoted = input_path_;
    platform::PathQuoteSpaces(quoted);
    if (office::ShellExecute("printto", platform::Utf16ToUtf8(quoted),
                             "\"" + platform::Utf16ToUtf8(kPdfPrinterQueue) + "\"", office::kShowHidden) <= 32)
      throw std::runtime_error("Unexpected error: could not print file");
    return true;
  }
  // Anything else the user prints from its own program to the queue.
  ShowMessageBox(FormatResourceString(356, kDisplayName, kPdfPrinterQueue), kMbOk);
  if (office::ShellExecute("open", platform::Utf16ToUtf8(input_path_), std::string(), office::kShowNormal) <= 32)
    throw std::runtime_error("Not a supported file type");
  return true;
}

namespace {

void PrintThroughWord(const std::u16string& document) {
  WordDocumentPrinter printer(document);
  printer.Print();  // on failure the printer's destructor closes the document and quits Word
  printer.Close();
}

// Deletes the intermediate document on every way out of the Word route.
struct RemoveOnExit {
  std::string path;
  ~RemoveOnExit() {
    if (!path.empty()) platform::RemoveTree(path);
  }
};

}  // namespace

PathBuffer HyperlinkRecordFilePath(const PathBuffer& intermediate) {
  PathBuffer name(intermediate.FindFileName());
  name.RenameExtension(u".tmp");
  PathBuffer path;
  path.SetTempFolder().Append(u"Microsoft Word - " + name.Text());
  return path;
}

bool PrintPdfTask::PrintWordDocument() {
  CDocHyperlinksManager manager(stop_);
  const PathBuffer intermediate = manager.GetHyperlinksFromDoc(PathBuffer(input_path_));
  RemoveOnExit remove{intermediate.ToUtf8()};
  if (stop_->load()) return false;
  const std::vector<HyperlinkInfo>& records = manager.GetHyperlinksInfo();
  if (intermediate.IsEmpty() || records.empty()) {
    PrintThroughWord(input_path_);
    return true;
  }
  // The driver reads the records while it writes the PDF, so they are in
  // place before Word prints; the file is left for the driver.
  const std::vector<std::uint8_t> bytes = EncodeHyperlinkRecordFile(records);
  if (!platform::WriteFileAtomic(HyperlinkRecordFilePath(intermediate).ToUtf8(),
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    throw std::runtime_error("writing the hyperlink record file failed");
  PrintThroughWord(intermediate.Text());
  return true;
}

void PrintPdfTask::FollowDriver(PrinterPipes& pipes) {
  if (!pipes.preprocess.Connect()) throw std::runtime_error("the printer driver did not connect");
  const std::uint8_t go = stop_->load() ? 0x00 : 0x01;
  if (pipes.preprocess.Write(&go, 1) != 1) throw std::runtime_error("the printer driver did not take the job");
  if (stop_->load()) return;  // the driver was told to drop the job
  if (pipes.preprocess.WriteString(output_path_) < 0)
    throw std::runtime_error("the printer driver did not take the output path");
  if (!pipes.progress.Connect()) throw std::runtime_error("the printer driver sent no progress");
  for (;;) {
    std::uint8_t bytes[ipc::PrinterProgressRecord::kSize];
    if (pipes.progress.Read(bytes, sizeof bytes) != static_cast<int>(sizeof bytes))
      throw std::runtime_error("the printer driver's progress broke off");
    const ipc::PrinterProgressRecord record = ipc::PrinterProgressRecord::Decode(bytes);
    if (record.finished) break;
    PageProgressCallbackClass context(receiver(), input_path_);
    PageProgressCallback(&context, record.page, record.total, 0);
    if (stop_->load()) {
      // Dropping the progress connection tells the driver that the task has
      // stopped; it acknowledges through the event. A driver that does not
      // is waited for no longer than for any other answer.
      ipc::NamedEvent stopped(ipc::kHelperStopEvent);
      pipes.progress.Disconnect();
      if (!stopped.IsValid()) throw std::runtime_error("the stop event cannot be opened");
      if (!stopped.Wait(timeout_ms_)) DiagnosticLog::Write(u"[print] the printer driver did not confirm the stop");
      throw user_cancel_error();
    }
  }
  if (!pipes.printer_client.Connect()) throw std::runtime_error("the printer driver did not finish the job");
  done_ = true;
}

}  // namespace app
