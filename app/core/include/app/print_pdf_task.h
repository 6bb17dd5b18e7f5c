// Turns documents that are not PDFs into a PDF by printing them to the PDF
// printer queue and following the printer driver through three pipes: the
// task tells the driver whether to go on and where to write the PDF, shows
// the driver's page progress, and counts the job done when the driver makes
// its last connection. List mode prints a list of images as one job;
// otherwise the input document is printed by its kind.
//
// Every wait on the driver has a time-out; a driver that does not answer in
// time ends the task with a std::runtime_error naming the step.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/convert_task.h"
#include "app/path_buffer.h"

namespace app {

class PrinterPipes;

// Where the Word route leaves the hyperlink records for the driver: the
// temporary folder, "Microsoft Word - " and the intermediate document's file
// name with the extension ".tmp".
PathBuffer HyperlinkRecordFilePath(const PathBuffer& intermediate);

bool IsWordDocumentFile(const std::u16string& path);
bool IsExcelWorkbookFile(const std::u16string& path);
bool IsImageFile(const std::u16string& path);
bool IsShellPrintableFile(const std::u16string& path);

class PrintPdfTask : public ConvertTask {
 public:
  PrintPdfTask(std::vector<std::u16string> files, std::u16string output_path, Receiver* receiver,
               std::u16string input_path = std::u16string(), const std::atomic<bool>* stop = &IsStopRequested());

  bool IsIndeterminate() const override { return true; }
  // Prints, follows the driver and, when the exchange completes, marks the
  // task done. A stop before the driver is told to go on returns quietly; a
  // stop during the progress throws user_cancel_error.
  void Run();

  // The limit of every wait on the driver (default one minute).
  void set_timeout_ms(int milliseconds) { timeout_ms_ = milliseconds; }

 private:
  // False when a stop came while the hyperlinks were marked: nothing printed.
  bool PrintDocument();
  bool PrintWordDocument();
  void FollowDriver(PrinterPipes& pipes);

  std::vector<std::u16string> files_;
  const std::atomic<bool>* stop_;
  int timeout_ms_;
};

}  // namespace app
