/*
 * Shows messages to the user and passes the log to a separate report program. The setters fill one
 * shared record; ShowMessageText logs its text, offers a report when a program is set, and on Yes
 * calls SendErrorReport, which builds the program's command line from the same record.
 */
#include "app/diagnostic_log.h"

#include <mutex>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "platform/process.h"
#include "platform/text_codec.h"

namespace app {
namespace DiagnosticLog {
namespace {

// The lock guards all the other fields; readers copy what they need while they hold it.
struct ReportSettings {
  std::mutex lock;
  std::u16string program;
  std::u16string product_name;
  std::u16string question = u"\nDo you want to send an error report?";
  std::vector<std::u16string> files;
};

ReportSettings& R() {
  static ReportSettings* settings = new ReportSettings;  // lives until the process ends
  return *settings;
}

// Cuts text to `units`, never between the halves of a surrogate pair.
void CutTo(std::u16string& text, size_t units) {
  // With units = 3, "ab" followed by a surrogate pair has 4 units. The cut leaves the pair's first
  // half at the end, which is dropped too, giving "ab".
  if (text.size() <= units) return;
  text.resize(units);
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
}

}  // namespace

int ShowMessageText(std::u16string_view text) {
  ReportSettings& r = R();
  std::u16string message(text);
  CutTo(message, kMaxMessageUnits);
  Write(u"MessageBox: %s", message);
  std::u16string question;
  bool offer_report;
  {
    // Held just for the copy: a message box shown under this lock would block the setters, and
    // SendErrorReport, called after a Yes, takes the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(r.lock);
    offer_report = !r.program.empty();
    question = r.question;
  }
  if (!offer_report) return ShowMessageBox(message, kMbOk);
  message += question;
  CutTo(message, kMaxMessageUnits);
  const int answer = ShowMessageBox(message, kMbYesNo | kMbIconError);
  if (answer == kIdYes) SendErrorReport();
  return answer;
}

void SetReportProgram(std::u16string_view path) {
  ReportSettings& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.program = path;
}

void SetProductName(std::u16string_view name) {
  ReportSettings& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.product_name = name;
}

void SetReportQuestion(std::u16string_view question) {
  ReportSettings& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.question = question;
}

void AddReportFile(std::u16string_view path) {
  ReportSettings& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.files.emplace_back(path);
}

bool CanSendErrorReport() {
  ReportSettings& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  return !r.program.empty();
}

bool SendErrorReport() {
  ReportSettings& r = R();
  std::vector<std::string> argv;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.program.empty()) return false;
    argv.push_back(platform::Utf16ToUtf8(r.program));
    argv.push_back(
        platform::Utf16ToUtf8(r.product_name.empty() ? std::u16string(u"OrvantPdfConverter") : r.product_name));
    argv.push_back("/s");
    // Keeps slot 3 free, after program, product name and "/s". The callback below fills argv[3],
    // so an argument added ahead of it must move that index as well.
    argv.push_back(std::string());  // the log path, below
    for (const auto& file : r.files) argv.push_back(platform::Utf16ToUtf8(file));
  }
  // The second callback refers to the local argv, so it must run before this function returns.
  return HandOverFile([] { WriteMemoryInfo(); },
                      [&](const std::u16string& path) {
                        argv[3] = platform::Utf16ToUtf8(path);
                        platform::SpawnDetached(argv);
                      });
}

}  // namespace DiagnosticLog
}  // namespace app
