/*
 * Keeps one process-wide log whose lines go to a UTF-16LE file, a callback or both. Open empties
 * the file and starts the elapsed time, WriteText stamps, cuts and delivers a line, and Close ends
 * the file but leaves the callback in place. The shared state is reached through S(); its
 * recursive lock also keeps writers out while HandOverFile closes the file, lets another party use
 * it and reopens it for appending. The remaining writers gather system figures and log them as
 * blocks of lines.
 */
#include "platform/diagnostic_log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/performance_info.h"
#include "platform/process.h"
#include "platform/special_folders.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "platform/utf16_text.h"

namespace platform {
namespace DiagnosticLog {
namespace {

struct State {
  // Guards the stream, the path, the start count and the callback. Recursive
  // because a callback or an error report may log while it is held.
  std::recursive_mutex lock;
  std::FILE* stream = nullptr;
  std::u16string path;
  uint64_t start_ticks = 0;
  bool time_prefix = false;
  std::function<void(const std::u16string&)> callback;

  // Guards display_source alone. WriteDisplayInfo copies the function under it and calls the copy
  // unlocked, so a source may log or take its time without holding up either lock.
  std::mutex settings_lock;
  std::function<DisplayInfo()> display_source;
};

State& S() {
  static State* state = new State;  // lives until the process ends; threads may log at exit
  return *state;
}

// The caller holds the log's lock and has checked that the stream is open. The flush after each
// line keeps what was logged if the process dies later.
void PutLine(State& s, std::u16string_view text) {
  const std::string bytes = EncodeUtf16Le(text);
  std::fwrite(bytes.data(), 1, bytes.size(), s.stream);
  std::fflush(s.stream);
}

std::u16string DateText() {
  const DateTime t = GetClock().LocalNow();
  return Format(u"%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute, t.second);
}

// Cuts text to `units`, never between the halves of a surrogate pair.
void CutTo(std::u16string& text, size_t units) {
  if (text.size() <= units) return;
  text.resize(units);
  // A high surrogate at the cut has lost its other half, so it goes too and the text ends one unit
  // short of the limit.
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
}

std::FILE* OpenStream(const std::u16string& path, bool append) {
  const std::string native = Utf16ToUtf8(path);
  // The "e" closes the descriptor on exec, so started programs do not inherit the log.
  std::FILE* f = std::fopen(native.c_str(), append ? "abe" : "wbe");
  if (!f) return nullptr;
  // A new or emptied file starts with the byte-order mark.
  if (std::ftell(f) == 0 && (std::fseek(f, 0, SEEK_END) == 0) && std::ftell(f) == 0) {
    // In append mode the first position may read 0 even for a file with text, so the end is sought
    // and the position asked again; text already there never gets a second mark.
    std::fwrite(kUtf16LeBom, 1, 2, f);
    std::fflush(f);
  }
  return f;
}

std::u16string DefaultLogPath() {
  std::u16string program = Utf8ToUtf16(ProgramFilePath());
  if (program.empty()) return program;
  // Windows builds named the log after "<program>.exe"; the extension, if
  // any, gives way, so the program file itself is never the log.
  const size_t name = program.rfind(u'/') + 1;
  // The dot must lie after the first character of the last part, so a dot in a folder's name or
  // one that starts a hidden name is no extension. "/opt/a/Tool.EXE" gives "/opt/a/Tool_log.txt",
  // while "/opt/a/tool.v2" gives "/opt/a/tool.v2_log.txt".
  const size_t dot = program.rfind(u'.');
  if (dot != std::u16string::npos && dot > name) {
    std::u16string ext = program.substr(dot);
    for (auto& c : ext) c = (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c;
    if (ext == u".exe") program.erase(dot);
  }
  return program + u"_log.txt";
}

// Whole units of 1,048,576 bytes, rounded down: 5,000,000,000 bytes give 4768.
uint64_t Megabytes(uint64_t bytes) { return bytes >> 20; }

}  // namespace

// A null path means the default one. A log that is already open is closed first without a "Log
// Stopped" line, and it stays closed if the new file cannot be opened.
bool Open(const char16_t* path) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  const std::u16string target = path ? std::u16string(path) : DefaultLogPath();
  if (target.empty()) return false;
  if (s.stream) {
    std::fclose(s.stream);
    s.stream = nullptr;
  }
  s.path = target;
  std::FILE* f = OpenStream(target, false);
  if (!f) return false;
  s.stream = f;
  s.start_ticks = GetClock().Ticks();
  PutLine(s, Format(u" --------- Log Started - %s ----------\n", DateText()));
  return true;
}

bool Close() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  if (!s.stream) return false;
  PutLine(s, Format(u" --------- Log Stopped - %s ----------\n", DateText()));
  const bool ok = std::fclose(s.stream) == 0;
  s.stream = nullptr;
  return ok;
}

void SetTimePrefix(bool on) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  s.time_prefix = on;
}

// Hours are not wrapped at 24. A difference of 3,723,004,005 microseconds reads 01:02:03.004'005:
// milliseconds before the apostrophe, microseconds after it.
std::u16string FormatElapsed(uint64_t tick_difference) {
  const uint64_t us = TicksToMicroseconds(tick_difference, GetClock().TicksPerSecond());
  const uint64_t seconds = us / 1000000;
  return Format(u"%02I64u:%02d:%02d.%03d'%03d", seconds / 3600, static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), static_cast<int>(us / 1000 % 1000), static_cast<int>(us % 1000));
}

bool WriteText(std::u16string_view message) {
  State& s = S();
  const uint64_t now = GetClock().Ticks();  // before waiting for the lock
  std::u16string line;
  bool prefix;
  uint64_t start;
  {
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (!s.stream && !s.callback) return false;
    // Both values are copied for use outside the lock. Another thread may call Open after `now`
    // was read, which makes `start` the later one; the elapsed time is then 0 instead of a wrapped
    // unsigned difference.
    prefix = s.time_prefix;
    start = s.start_ticks;
  }
  // Formatting happens outside the lock.
  if (prefix) line = FormatElapsed(now >= start ? now - start : 0) + u" - ";
  line.append(message);
  // The limit covers the time prefix too, and the cut comes before the line feed is added, so a
  // long line still ends properly.
  CutTo(line, kMaxLineUnits);

  std::lock_guard<std::recursive_mutex> hold(s.lock);
  // The stream and callback are looked at again, since they may have changed while the lock was
  // free. The callback gets the line without its line feed and runs under the lock, so a slow one
  // holds up other threads that log.
  if (s.callback) s.callback(line);
  if (s.stream) {
    line.push_back(u'\n');
    PutLine(s, line);
  }
  return true;
}

// An empty function is refused and leaves the current callback as it is; ClearCallback is the way
// to remove it.
bool SetCallback(std::function<void(const std::u16string&)> callback) {
  if (!callback) return false;
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  s.callback = std::move(callback);
  return true;
}

void ClearCallback() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  s.callback = nullptr;
}

bool HandOverFile(const std::function<void()>& before, const std::function<void(const std::u16string&)>& use) {
  State& s = S();
  // The whole hand-over holds the log's lock, so no other thread writes to a
  // stream that is being closed or reopened.
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  if (!s.stream) return false;
  // Runs while the stream is still open, so lines it logs are in the file that `use` gets. Lines
  // logged from `use` itself find no stream and reach only the callback.
  if (before) before();
  std::fclose(s.stream);
  s.stream = nullptr;
  if (use) use(s.path);
  // The log goes on after the other side has its copy of the path; lines
  // written later are appended.
  s.stream = OpenStream(s.path, true);
  return true;
}

void SetDisplayInfoSource(std::function<DisplayInfo()> source) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.settings_lock);
  s.display_source = std::move(source);
}

void WriteSystemInfo() {
  WriteOsVersion();
  WriteProcessorInfo();
  WriteDisplayInfo();
  WriteMemoryInfo();
}

void WriteOsVersion() {
  const OsInfo os = GetOsInfo();
  Write(u"--- OS Version Info ---");
  Write(u"\tOperating system: %s %s %s", os.name, os.release, u"");
  Write(u"\tBuild: %d", os.build);
  Write(u"\tService pack: %s", os.version);
}

void WriteProcessorInfo() {
  Write(u"--- Processor info ---");
  const unsigned arch = GetProcessorArchitecture();
  switch (arch) {
    case kArchX86:
      Write(u"\tArchitecture: x86");
      break;
    case kArchIa64:
      Write(u"\tArchitecture: Intel Itanium Processor Family (IPF)");
      break;
    case kArchX64:
      Write(u"\tArchitecture: x64 (AMD or Intel)");
      break;
    default:
      Write(u"\tArchitecture: Unknown architecture.");
      break;
  }
  Write(u"\tNumber of processors: %d", GetProcessorCount());
  Write(u"\tOEM ID: %u", arch);
  int mhz = 0;
  int error = 0;
  // When the clock cannot be read, the text of the errno takes the place of the speed line.
  if (!GetProcessorMhz(&mhz, &error)) {
    Write(u"\t%s", FormatSystemError(error));
  } else {
    Write(u"\tProccessor speed: %d MHz", mhz);
  }
}

void WriteDisplayInfo() {
  State& s = S();
  std::function<DisplayInfo()> source;
  {
    std::lock_guard<std::mutex> hold(s.settings_lock);
    source = s.display_source;
  }
  // Without a source the block is still written, with the defaults of DisplayInfo.
  const DisplayInfo d = source ? source() : DisplayInfo();
  Write(u"--- Display info ---");
  Write(u"\tNumber of monitors: %d", d.monitors);
  Write(u"\tScreen resolution: %dx%d", d.width, d.height);
  Write(u"\tVirtual resolution: %dx%d", d.virtual_width, d.virtual_height);
  Write(u"\tBits per pixel: %d", d.bits_per_pixel);
}

void WriteMemoryInfo() {
  MemoryStatus m;
  GetMemoryStatus(&m);
  Write(u"--- Memory info ---");
  Write(u"\tMemory Load: %d %%", m.load_percent);
  Write(u"\tTotal Physical Memory: %I64u MB", Megabytes(m.total_physical));
  Write(u"\tAvailable Pysical Memory: %I64u MB", Megabytes(m.available_physical));
  Write(u"\tTotal Virtual Memory: %I64u MB", Megabytes(m.total_virtual));
  Write(u"\tAvailable Virt Memory: %I64u MB", Megabytes(m.available_virtual));
  Write(u"\tTotal Page File: %I64u MB", Megabytes(m.total_page_file));
  Write(u"\tAvailable Page File: %I64u MB", Megabytes(m.available_page_file));
  for (const auto& drive : GetDrives()) {
    Write(u"\tDrive %s - %s; Available %I64d MB", drive.mount_point, drive.removable ? u"Removable" : u"Fixed",
          static_cast<int64_t>(Megabytes(drive.available_bytes)));
  }
}

// Figures that could not be read are logged as 0. The memory figures are pages, so a reader needs
// the PageSize line to convert them: 1000 pages of 4096 bytes are 4,096,000 bytes.
void WritePerformanceInfo() {
  PerformanceInfo p;
  GetPerformanceInfo(&p);
  Write(u"--- Performance info ---");
  Write(u"\tCommitTotal: %I64u", p.commit_total);
  Write(u"\tCommitLimit: %I64u", p.commit_limit);
  Write(u"\tCommitPeak: %I64u", p.commit_peak);
  Write(u"\tPhysicalTotal: %I64u", p.physical_total);
  Write(u"\tPhysicalAvailable: %I64u", p.physical_available);
  Write(u"\tSystemCache: %I64u", p.system_cache);
  Write(u"\tKernelTotal: %I64u", p.kernel_total);
  Write(u"\tKernelPaged: %I64u", p.kernel_paged);
  Write(u"\tKernelNonpaged: %I64u", p.kernel_nonpaged);
  Write(u"\tPageSize: %I64u", p.page_size);
  Write(u"\tHandleCount: %I64u", p.handle_count);
  Write(u"\tProcessCount: %I64u", p.process_count);
  Write(u"\tThreadCount: %I64u", p.thread_count);
  Write(u"\tPerformanceFrequency: %I64d", static_cast<int64_t>(GetClock().TicksPerSecond()));
}

// Takes at least a second, during which other threads that log wait for the lock. Without xdg-open
// in the path nothing is shown, and the stream is only closed and reopened.
void ShowLogFile() {
  HandOverFile(nullptr, [](const std::u16string& path) {
    // The pauses let the viewer read a file nobody writes to.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string opener = FindProgramInPath("xdg-open");
    if (!opener.empty()) SpawnDetached({opener, Utf16ToUtf8(path)});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  });
}

std::u16string FormatSystemError(int error) {
  const std::string text = SystemErrorMessage(error);
  // The hexadecimal part shows the whole value, the decimal part its low 16 bits: 70000 gives
  // "00011170 (4464)".
  if (text.empty()) return Format(u"Unknown error: %08x (%d)", error, static_cast<unsigned>(error & 0xFFFF));
  return Utf8ToUtf16(text);
}

void WriteLastError() {
  // Taken before anything else, since the calls that format and write the line may change errno.
  const int error = errno;
  Write(u"Last Error: %s", FormatSystemError(error));
}

// Empty while no file is open, although the state still remembers the last path.
std::u16string GetFilePath() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  return s.stream ? s.path : std::u16string();
}

bool CopyFilePath(char16_t* buffer, size_t size) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  // `size` counts UTF-16 units including the final zero, so a path of 10 units needs 11. A path
  // that does not fit is not cut; the buffer is left untouched.
  if (!s.stream || !buffer || s.path.size() + 1 > size) return false;
  s.path.copy(buffer, s.path.size());
  buffer[s.path.size()] = 0;
  return true;
}

}  // namespace DiagnosticLog
}  // namespace platform
