/*
 * Runs a batch of PDF conversions on a thread of its own. ConversionThread passes the list to
 * ConversionThreadProc, which keeps a PDF library session open around the list's Run. The list
 * builds an output path per input, settles with the user which existing files to replace, and runs
 * each task through RunTask, which stores a failure on the task instead of showing it. The
 * receiver gets the whole list at the end.
 */
#include "app/convert_task.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/diagnostic_log.h"
#include "app/message_box.h"
#include "app/ocr_plugin_provisioning.h"
#include "app/path_buffer.h"
#include "app/pdf_library_folders.h"
#include "app/pdf_converter.h"
#include "app/resource_strings.h"
#include "app/text_helpers.h"
#include "app/user_cancel.h"
#include "engine/pdf_library_session.h"
#include "platform/shell_path.h"

namespace app {
namespace {

// The program the user most likely has the file open in, named in the retry question.
constexpr char16_t kLikelyApplication[] = u"Microsoft Word";

// A task starts undecided. The user's answer makes it kReplace or kSkip, and kRan is set once
// RunTask returns, whether the conversion succeeded or failed.
enum TaskState { kUndecided = 0, kReplace = 1, kSkip = 2, kRan = 3 };

bool OpensForWriting(const std::u16string& path) {
  // Without O_CREAT or O_TRUNC the probe neither makes a file nor empties the one it tests.
  const int fd = ::open(Utf16ToUtf8(std::u16string_view(path)).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::u16string UpperAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return text;
}

}  // namespace

ConvertTask::ConvertTask(std::u16string input_path, std::u16string output_path, Receiver* receiver)
    : Sender(receiver), input_path_(std::move(input_path)), output_path_(std::move(output_path)) {
  DiagnosticLog::Write(u"[convert] input file=%s", input_path_);
  DiagnosticLog::Write(u"[convert] output file=%s", output_path_);
}

ConvertPdfTask::ConvertPdfTask(std::u16string input_path, std::u16string output_path,
                               const ConversionSettings& settings, Receiver* receiver,
                               std::u16string page_range_text, const std::atomic<bool>* stop)
    : ConvertTask(std::move(input_path), std::move(output_path), receiver),
      settings_(settings),
      page_range_text_(std::move(page_range_text)),
      stop_(stop) {}

void ConvertPdfTask::Run() {
  Notify(0);
  DiagnosticLog::Write(u"[convert pdf task]\ninputfile= %s\noutputfile= %s\noutputformat= %d", input_path_,
                       output_path_, settings_.output_format);
  DatalogicsPdfConverter converter(input_path_, output_path_, settings_, receiver(), &page_range_text_, stop_);
  converter.SetOcrPlugins(plugins_);
  converter.Convert();
  // The converter's path replaces the planned one, so the result reported later names the path the
  // converter settled on. If Convert throws, none of these lines run and the task does not become
  // done.
  output_path_ = converter.GetOutputPath();
  notices_ = converter.TakeNotices();
  done_ = true;
}

ConvertPdfTaskList::ConvertPdfTaskList(const std::vector<std::u16string>& inputs,
                                       const std::vector<std::u16string>& page_ranges,
                                       const std::u16string& output_folder, bool make_unique,
                                       const ConversionSettings& settings, Receiver* receiver,
                                       const std::atomic<bool>* stop)
    : Sender(receiver) {
  // Each output is the folder, the input's file name and the format's extension: "/in/a.pdf" with
  // folder "/out" and EPUB gives "/out/a.epub". Page ranges go by index, and an input beyond their
  // end gets an empty range.
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::u16string& input = inputs[i];
    PathBuffer output(output_folder);
    output.Append(std::u16string_view(input).substr(platform::PathFindFileName(input)));
    output.RenameExtension(settings.GetOutputExtension());
    if (make_unique) output.MakeUniqueFileName();
    const std::u16string range = i < page_ranges.size() ? page_ranges[i] : std::u16string();
    tasks_.emplace_back(input, output.Text(), settings, receiver, range, stop);
  }
  // One question, and one failed download, for the whole batch.
  const auto plugins = std::make_shared<OcrPluginProvider>();
  for (ConvertPdfTask& task : tasks_) task.SetOcrPlugins(plugins);
}

// Works in four passes: ask about outputs that exist, run what is clear, ask about outputs that
// appeared meanwhile, run those. With "/x/a.pdf" and "/y/a.pdf" going to one folder without unique
// names, neither output exists at first; the first task writes it, the second finds it there,
// stays undecided, and runs only after a Yes.
void ConvertPdfTaskList::Run() {
  std::vector<TaskState> states(tasks_.size(), kUndecided);
  try {
    for (size_t i = 0; i < tasks_.size(); ++i) {
      if (platform::PathFileExists(tasks_[i].GetOutputPath())) {
        states[i] = ConfirmOverwrite(tasks_[i].GetOutputPath(), kLikelyApplication) ? kReplace : kSkip;
      }
    }
    for (size_t i = 0; i < tasks_.size(); ++i) {
      // An undecided task whose output appeared meanwhile (an earlier input of
      // the same name) waits for the question after the run.
      if (states[i] == kReplace || (states[i] == kUndecided && !platform::PathFileExists(tasks_[i].GetOutputPath()))) {
        RunTask(tasks_[i]);
        states[i] = kRan;
      }
    }
    for (size_t i = 0; i < tasks_.size(); ++i) {
      if (states[i] == kUndecided) {
        states[i] = ConfirmOverwrite(tasks_[i].GetOutputPath(), kLikelyApplication) ? kReplace : kSkip;
      }
    }
    for (size_t i = 0; i < tasks_.size(); ++i) {
      if (states[i] == kReplace) {
        RunTask(tasks_[i]);
        states[i] = kRan;
      }
    }
  } catch (const user_cancel_error&) {
    // The user stopped the list: nothing to report.
  }
  // Reached after a stop as well. Tasks that had not finished are then neither done nor given a
  // failure text.
  if (Receiver* r = receiver()) r->ListFinished(this);
}

void ConvertPdfTaskList::RunTask(ConvertPdfTask& task) {
  // A message box here would hold up the files after this one until someone
  // answers it: the failure waits on the task for the end of the run.
  std::u16string failure;
  try {
    task.Run();
    return;
  } catch (const user_cancel_error&) {
    // user_cancel_error derives from std::exception, so its handler has to come first; otherwise a
    // stop would be stored as one file's failure and the list would go on.
    throw;
  } catch (const std::exception& error) {
    const char* what = error.what();
    // An exception with a null or empty text leaves failure empty, and the general message naming
    // the input file takes its place below.
    if (what != nullptr && *what != 0) failure = Utf8ToUtf16(std::string_view(what));
  } catch (...) {
    // For EPUB output the message is given ".EPUB".
    failure = FormatResourceString(24, UpperAscii(task.settings().GetOutputExtension()));
  }
  if (failure.empty()) failure = FormatResourceString(19, task.GetInputPath());
  DiagnosticLog::Write(u"Not converted: %s", failure);
  task.SetFailure(std::move(failure));
}

// True means the caller may write to the path. A missing file needs no question; an existing one
// needs a Yes and must also open for writing.
bool ConfirmOverwrite(const std::u16string& path, const std::u16string& application_name) {
  if (!platform::PathFileExists(path)) return true;
  if (ShowMessageBox(FormatResourceString(32, path), kMbYesNo | kMbIconExclamation | kMbDefButton2) != kIdYes) {
    return false;
  }
  // Tries again after each Retry, so the user can close the file elsewhere; Cancel returns false
  // and the list skips the task.
  while (!OpensForWriting(path)) {
    if (ShowMessageBox(FormatResourceString(31, path, application_name), kMbRetryCancel | kMbIconError) !=
        kIdRetry) {
      return false;
    }
  }
  return true;
}

void ConversionThreadProc(std::unique_ptr<ConvertPdfTaskList> list) {
  engine::PdfLibrarySession session(PdfLibraryFolders());
  if (session.init_result() != 0) {
    // A failed start is logged and the list still runs, so the receiver still gets its
    // ListFinished call.
    DiagnosticLog::Write(u"PDF library did not start on the conversion thread: %d", session.init_result());
  }
  list->Run();
  list.reset();  // the thread owns the list; it goes before the session
}

void ConversionThread::Start(std::unique_ptr<ConvertPdfTaskList> list) {
  // Waits for the previous run first: assigning to a std::thread that is still joinable ends the
  // program.
  Join();
  thread_ = std::thread(&ConversionThreadProc, std::move(list));
}

void ConversionThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace app
