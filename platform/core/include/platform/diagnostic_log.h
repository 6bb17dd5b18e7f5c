// The process-wide diagnostic log: one UTF-16LE text file with a byte-order
// mark, written from every thread one whole line at a time, each line
// prefixed (when switched on) with the time since the log was opened. Both
// deliverables link this one module; the converter adds its message boxes and
// error reports on top (app/diagnostic_log.h).
//
// Formats are the wide printf dialect of platform/format.h. Never pass user
// text as the format: use Write(u"%s", text) or ShowMessageText(text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/format.h"

namespace platform {
namespace DiagnosticLog {

// Longest line, prefix included, in UTF-16 units (one more for the terminator
// of the fixed buffer the format was designed around).
constexpr size_t kMaxLineUnits = 10239;

// Opens (creates or empties) the log at `path`; a null path means
// "<program>_log.txt" beside the running program. Writes the "Log Started"
// line. False when the file cannot be opened; a log already open is closed first.
bool Open(const char16_t* path);
// Writes the "Log Stopped" line and closes the file; false when none was open.
bool Close();

// Switches the elapsed-time prefix of every line on or off.
void SetTimePrefix(bool on);

// "hh:mm:ss.mmm'uuu" for a difference of the process clock's ticks; hours go
// beyond 24.
std::u16string FormatElapsed(uint64_t tick_difference);

// Writes one line; false when neither a file nor a callback takes it.
bool WriteText(std::u16string_view message);

template <typename... Args>
bool Write(std::u16string_view format, const Args&... args) {
  std::u16string message;
  try {
    message = platform::Format(format, args...);
  } catch (const platform::FormatError&) {
    // A wrong argument list is a programming error; the line still says where.
    message = std::u16string(format) + u" [format arguments do not match]";
  }
  return WriteText(message);
}

// Receives every finished line (prefix included) before it is written; false
// and nothing stored for an empty function.
bool SetCallback(std::function<void(const std::u16string&)> callback);
void ClearCallback();

// Hands the open log file to someone else: under the log's lock, `before`
// runs while the file is still open, then the file is closed, `use` gets its
// path, and the log is reopened for appending. False (nothing called) when
// no log is open.
bool HandOverFile(const std::function<void()>& before, const std::function<void(const std::u16string&)>& use);

// The screen figures of the display block; the user interface supplies them.
struct DisplayInfo {
  int monitors = 0;
  int width = 0;
  int height = 0;
  int virtual_width = 0;
  int virtual_height = 0;
  int bits_per_pixel = 0;
};
void SetDisplayInfoSource(std::function<DisplayInfo()> source);

// The operating-system, processor, display and memory blocks, in that order.
void WriteSystemInfo();
void WriteOsVersion();
void WriteProcessorInfo();
void WriteDisplayInfo();
void WriteMemoryInfo();

// The "--- Performance info ---" block: the system's memory, cache and
// kernel figures in pages, the page size, the handle, process and thread
// counts, and the log clock's frequency.
void WritePerformanceInfo();

// Shows the log in the desktop's viewer for its type: the file is closed,
// handed over, and reopened for appending.
void ShowLogFile();

// The system's text for an errno value; "Unknown error: %08x (%d)" when it
// has none.
std::u16string FormatSystemError(int error);
// Writes "Last Error: <text>" for the calling thread's errno.
void WriteLastError();

// The open log's path; empty when no log is open.
std::u16string GetFilePath();
// Copies the open log's path with its terminator into `buffer`; false (and
// the buffer untouched) when no log is open or the path does not fit.
bool CopyFilePath(char16_t* buffer, size_t size);

}  // namespace DiagnosticLog
}  // namespace platform
