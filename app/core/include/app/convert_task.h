// A conversion is a list of tasks, one per input PDF, run in turn on a
// conversion thread of its own. Before the first task runs, the list asks
// whether to replace each output that already exists; at the end it asks
// about outputs that appeared during the run. Each task's failure is logged
// and kept on the task, and the list goes on without waiting for anyone;
// user_cancel_error ends the whole list. The receiver hears when each task
// starts and, once, when the list is finished, and tells the failures then.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/conversion_settings.h"
#include "app/sender_receiver.h"
#include "app/user_cancel.h"

namespace app {

class OcrPluginProvider;

class ConvertTask : public Sender {
 public:
  // Logs the input and output paths.
  ConvertTask(std::u16string input_path, std::u16string output_path, Receiver* receiver);

  // Whether the task's progress has no known length.
  virtual bool IsIndeterminate() const = 0;

  const std::u16string& GetInputPath() const { return input_path_; }
  const std::u16string& GetOutputPath() const { return output_path_; }
  // True only after the task's run returned normally.
  bool IsDone() const { return done_; }
  // Why a task that ran is not done: the message for the user (the file,
  // then the reason on its own line); empty for a task that did not fail.
  const std::u16string& failure() const { return failure_; }
  void SetFailure(std::u16string text) { failure_ = std::move(text); }
  // What a done task's pages lost on the way ("Page 3: ...").
  const std::vector<std::u16string>& notices() const { return notices_; }

 protected:
  std::u16string input_path_;
  std::u16string output_path_;
  bool done_ = false;
  std::u16string failure_;
  std::vector<std::u16string> notices_;
};

class ConvertPdfTask : public ConvertTask {
 public:
  // `stop`: the flag whose raising stops the conversion; it outlives the task.
  ConvertPdfTask(std::u16string input_path, std::u16string output_path, const ConversionSettings& settings,
                 Receiver* receiver, std::u16string page_range_text,
                 const std::atomic<bool>* stop = &IsStopRequested());

  bool IsIndeterminate() const override { return !settings_.HasDeterminateProgress(); }
  // Tells the receiver that the task starts (and waits for it), then converts.
  void Run();

  const ConversionSettings& settings() const { return settings_; }
  const std::u16string& page_range_text() const { return page_range_text_; }
  // The OCR plug-in's locator shared with the rest of the batch.
  void SetOcrPlugins(std::shared_ptr<OcrPluginProvider> plugins) { plugins_ = std::move(plugins); }

 private:
  ConversionSettings settings_;
  std::u16string page_range_text_;
  const std::atomic<bool>* stop_;
  std::shared_ptr<OcrPluginProvider> plugins_;
};

class ConvertPdfTaskList : public Sender {
 public:
  // One task per input: the output is `output_folder` plus the input's file
  // name with the extension of the selected format (made unique on request),
  // with the page-range text of the same index (none when `page_ranges` is
  // empty). Raising `stop` (the Stop button's flag unless given) stops the
  // running task and ends the list; the flag outlives the list.
  ConvertPdfTaskList(const std::vector<std::u16string>& inputs, const std::vector<std::u16string>& page_ranges,
                     const std::u16string& output_folder, bool make_unique, const ConversionSettings& settings,
                     Receiver* receiver, const std::atomic<bool>* stop = &IsStopRequested());

  std::unique_ptr<ConvertPdfTaskList> CopyConstruct() const { return std::make_unique<ConvertPdfTaskList>(*this); }

  // The replace questions, the runs, the questions for outputs that appeared
  // meanwhile, then ListFinished in every case.
  void Run();
  // One task inside the handler that keeps and logs its failure; rethrows
  // only user_cancel_error.
  void RunTask(ConvertPdfTask& task);

  std::vector<ConvertPdfTask>& tasks() { return tasks_; }
  const std::vector<ConvertPdfTask>& tasks() const { return tasks_; }

 private:
  std::vector<ConvertPdfTask> tasks_;
};

// True when the caller may write `path`: it does not exist, or the user
// agreed to replace it and it can be opened for writing (Retry repeats while
// it cannot).
bool ConfirmOverwrite(const std::u16string& path, const std::u16string& application_name);

// The conversion thread's work: a PDF library session of its own, the run,
// then the list is freed.
void ConversionThreadProc(std::unique_ptr<ConvertPdfTaskList> list);

// The thread that runs one list at a time.
class ConversionThread {
 public:
  ConversionThread() = default;
  ~ConversionThread() { Join(); }
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // Joins the previous run, then runs `list` on a new thread. The previous
  // run has already returned from its last hand-over (ListFinished), so the
  // join never waits for the caller's own thread.
  void Start(std::unique_ptr<ConvertPdfTaskList> list);
  // Waits for the running list, if any, to end.
  void Join();

 private:
  std::thread thread_;
};

}  // namespace app
