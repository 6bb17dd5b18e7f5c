/*
 * Turns a fatal signal into a text report and then lets that signal end the process. Installation
 * copies paths, names, version data and the clock offset into one static record and opens the
 * memory probe before it registers the handler, because those lookups cannot be made inside a
 * signal handler. On a fault, the first thread to arrive writes the report from that record, the
 * saved registers and /proc, starts the report program and restores the default actions; later
 * arrivals do only the last step. Lines are built in one shared piece and passed to one shared
 * writer, without the heap.
 */
#include "platform/crash_report.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/file_version.h"
#include "platform/special_folders.h"
#include "process_memory.h"
#include "report_text.h"

extern char** environ;

namespace platform {
namespace crash {
namespace {

// This list registers the handler, fills its signal mask and restores the defaults, so a signal
// added here is covered in all three places. DescribeSignal gives it the unknown cause until it
// has a case of its own.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathBytes = 4096;
constexpr size_t kMaxFiles = 16;
// In bytes: at 16 bytes a line, the longest dump has 768 lines.
constexpr size_t kMaxStackDump = 12288;

// Everything the handler reads, prepared before any crash.
struct Prepared {
  char report_folder[kPathBytes];
  char report_path[kPathBytes];
  char report_program[kPathBytes];
  char application_name[kPathBytes];
  char program_path[kPathBytes];
  char program_name[kPathBytes];
  char user_name[256];
  char system_name[256];
  char system_release[256];
  char system_version[256];
  // The program's own version record, written in its module entry.
  bool has_version;
  char version_company[256];
  char version_product[256];
  char version_description[256];
  uint16_t file_version[4];
  uint16_t product_version[4];
  char log_file[kPathBytes];
  char files[kMaxFiles][kPathBytes];
  size_t file_count;
  long processors;
  long utc_offset;  // seconds east of UTC when the handler was installed
};

// Static storage starts zeroed, so the file list and the log path are empty when nothing was
// added.
Prepared g_prepared;
// HandleFault takes this with an exchange and nothing sets it again, so a process writes at most
// one report, even after a second InstallCrashHandler.
std::atomic<bool> g_first_report{true};
void (*g_report_hook)() = nullptr;
ReportWriter g_writer;
Piece g_piece;
// Room for the program, the application name, 16 files, the log file, the report and the closing
// null: 16 + 5 = 21.
char* g_report_argv[kMaxFiles + 5];

// The handler has only these 64 KiB to run on, so the path-sized buffers in its functions are
// static instead of local.
alignas(16) char g_alternate_stack[64 * 1024];

// Copies a text only if it fits whole with its terminator: a buffer of 256 takes 255 bytes and
// refuses 256. A text with an inner zero is refused too, because readers of the C string would see
// it cut short. On false the destination keeps its old content.
bool CopyText(char* to, size_t size, const std::string& text) {
  if (text.size() >= size || text.find('\0') != std::string::npos) return false;
  std::memcpy(to, text.c_str(), text.size() + 1);
  return true;
}

// The exception code and description the report gives a signal.
struct Cause {
  uint32_t code;
  const char* text;
};

// The fault address matters for SIGSEGV alone; the signal's sub-code refines SIGBUS, SIGFPE and
// SIGILL. The returned code also steers WriteReport, which adds the read-or-write line only for
// 0xC0000005.
Cause DescribeSignal(int signal, int code, uint64_t fault_address, uint64_t stack_pointer) {
  switch (signal) {
    // With the stack pointer at 0x70000000, fault addresses from 0x6FFF0001 to 0x70000FFF count as
    // stack overflow, while a null pointer lies far below and stays an access violation. The page
    // above the pointer is included because a function may lower the pointer first and then touch
    // its new frame.
    case SIGSEGV:
      // A fault just below the stack pointer is the stack running out.
      if (fault_address < stack_pointer + 4096 && fault_address + 65536 > stack_pointer)
        return {0xC00000FD, "a Stack Overflow"};
      return {0xC0000005, "an Access Violation"};
    case SIGBUS:
      if (code == BUS_ADRALN) return {0x80000002, "a Datatype Misalignment"};
      return {0xC0000006, "an In Page Error"};
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return {0xC0000094, "an Integer Divide by Zero"};
        case FPE_INTOVF: return {0xC0000095, "an Integer Overflow"};
        case FPE_FLTDIV: return {0xC000008E, "a Float Divide by Zero"};
        case FPE_FLTOVF: return {0xC0000091, "a Float Overflow"};
        case FPE_FLTUND: return {0xC0000093, "a Float Underflow"};
        case FPE_FLTRES: return {0xC000008F, "a Float Inexact Result"};
        case FPE_FLTSUB: return {0xC000008C, "a Array Bounds Exceeded"};
        default: return {0xC0000090, "a Float Invalid Operation"};
      }
    case SIGILL:
      if (code == ILL_PRVOPC || code == ILL_PRVREG) return {0xC0000096, "a Privileged Instruction"};
      return {0xC000001D, "an Illegal Instruction"};
    default:
      // abort(): the code the other system's runtime gives a fatal exit.
      return {0x40000015, "an Unknown exception type"};
  }
}

struct Registers {
  uint64_t di = 0, si = 0, ax = 0, bx = 0, cx = 0, dx = 0;
  uint64_t ip = 0, bp = 0, cs = 0, flags = 0, sp = 0, ss = 0;
  uint64_t error = 0;
};

// Except for SS, the values come from the context the kernel saved at the fault, not from the
// handler's own registers. On other processors each field stays zero.
Registers ReadRegisters(const void* context) {
  Registers r;
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  const greg_t* g = uc->uc_mcontext.gregs;
  r.di = g[REG_RDI];
  r.si = g[REG_RSI];
  r.ax = g[REG_RAX];
  r.bx = g[REG_RBX];
  r.cx = g[REG_RCX];
  r.dx = g[REG_RDX];
  r.ip = g[REG_RIP];
  r.bp = g[REG_RBP];
  // CS is the low 16 bits of a word that packs several selectors.
  r.cs = static_cast<uint64_t>(g[REG_CSGSFS]) & 0xFFFF;
  r.flags = g[REG_EFL];
  r.sp = g[REG_RSP];
  r.error = g[REG_ERR];
  // The context does not keep SS; user code runs with one fixed selector.
  uint16_t ss = 0;
  __asm__("mov %%ss, %0" : "=r"(ss));
  r.ss = ss;
#else
  (void)context;
#endif
  return r;
}

// The result points into the given path, so it is valid only as long as that path is. A path
// without a slash comes back whole.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The module (mapped file) that holds the instruction, and the end of the
// mapping that holds the stack pointer.
void FindModuleAndStack(uint64_t ip, uint64_t sp, char* module, size_t module_size, uint64_t& stack_end) {
  // The eight bytes include the terminator. This text remains when no mapped file holds the
  // instruction, as with code generated at run time, or when the file's name does not fit.
  std::memcpy(module, "Unknown", 8);
  stack_end = 0;
  MapsReader maps;
  Mapping m;
  while (maps.Next(m)) {
    if (ip >= m.start && ip < m.end && m.path[0] == '/') {
      // The path lies in the reader's line buffer, which the next call overwrites, so the name
      // must be copied out within this pass.
      const char* name = BaseName(m.path);
      const size_t n = std::strlen(name);
      if (n < module_size) std::memcpy(module, name, n + 1);
    }
    // The end is exclusive. It stays 0 when no mapping holds the stack pointer, and WriteStack
    // then dumps nothing.
    if (sp >= m.start && sp < m.end) stack_end = m.end;
  }
}

void Line(const Piece& piece) { g_writer.Append(piece); }

// Hands out the one shared piece, emptied. A piece must therefore go through Line before the next
// call here, or its text is lost.
Piece& NewPiece() {
  g_piece.Clear();
  return g_piece;
}

// Adds the offset stored at installation, because localtime_r is not async-signal-safe. With an
// offset of 7200, a time of 1000 is formatted as 8200. A daylight-saving change after installation
// is not followed.
void AppendLocalTime(Piece& piece, int64_t utc_seconds) { AppendFileTime(piece, utc_seconds + g_prepared.utc_offset); }

// Rounds up to whole mebibytes: 0 gives 0, 1 gives 1, 1048576 gives 1 and 1048577 gives 2.
uint64_t MegaBytes(uint64_t bytes) { return (bytes + 1048575) >> 20; }

// A value that cannot be read stays 0 and its line is still printed, so the section has the same
// lines on any system.
void WriteMemorySection() {
  uint64_t total_kb = 0, available_kb = 0, swap_kb = 0, swap_free_kb = 0, vm_kb = 0;
  ReadProcValue("/proc/meminfo", "MemTotal:", total_kb);
  // Kernels without MemAvailable fall back to MemFree, which leaves out reclaimable cache and so
  // shows a higher load.
  if (!ReadProcValue("/proc/meminfo", "MemAvailable:", available_kb)) ReadProcValue("/proc/meminfo", "MemFree:", available_kb);
  ReadProcValue("/proc/meminfo", "SwapTotal:", swap_kb);
  ReadProcValue("/proc/meminfo", "SwapFree:", swap_free_kb);
  ReadProcValue("/proc/self/status", "VmSize:", vm_kb);
  // Whole percent, rounded down: 16000000 kB in total with 4000000 available gives 75. The test
  // avoids a division by zero when the total could not be read.
  const uint64_t load = total_kb > 0 ? (total_kb - available_kb) * 100 / total_kb : 0;
  // The user half of a 48-bit address space.
  const uint64_t address_space = uint64_t{1} << 47;
  const uint64_t used = vm_kb * 1024;
  Line(NewPiece().Dec(static_cast<int64_t>(load)).Text("% memory in use.\n"));
  Line(NewPiece().Dec(MegaBytes(total_kb * 1024)).Text(" MBytes physical memory.\n"));
  Line(NewPiece().Dec(MegaBytes(available_kb * 1024)).Text(" MBytes physical memory free.\n"));
  Line(NewPiece().Dec(MegaBytes(swap_kb * 1024)).Text(" MBytes paging file.\n"));
  Line(NewPiece().Dec(MegaBytes(swap_free_kb * 1024)).Text(" MBytes paging file free.\n"));
  Line(NewPiece().Dec(MegaBytes(address_space)).Text(" MBytes user address space.\n"));
  // The comparison keeps the unsigned subtraction from wrapping to a huge number.
  Line(NewPiece().Dec(MegaBytes(used < address_space ? address_space - used : 0)).Text(" MBytes user address space free.\n"));
}

void WriteRegisters(const Registers& r) {
  g_writer.Append("\nContext:\n");
  Line(NewPiece().Text("RDI:    0x").Hex(r.di, 16).Text("  RSI: 0x").Hex(r.si, 16).Text("  RAX:   0x").Hex(r.ax, 16).Char('\n'));
  Line(NewPiece().Text("RBX:    0x").Hex(r.bx, 16).Text("  RCX: 0x").Hex(r.cx, 16).Text("  RDX:   0x").Hex(r.dx, 16).Char('\n'));
  Line(NewPiece().Text("RIP:    0x").Hex(r.ip, 16).Text("  RBP: 0x").Hex(r.bp, 16).Text("  SegCs: 0x").Hex(r.cs, 8).Char('\n'));
  Line(NewPiece().Text("EFlags: 0x").Hex(r.flags, 8).Text("  RSP: 0x").Hex(r.sp, 16).Text("  SegSs: 0x").Hex(r.ss, 8).Char('\n'));
}

void WriteInstructionBytes(uint64_t ip) {
  g_writer.Append("\nBytes at CS:EIP:\n");
  Piece& piece = NewPiece();
  for (int i = 0; i < 16; ++i) {
    unsigned char byte = 0;
    if (ReadMemory(ip + static_cast<uint64_t>(i), &byte, 1)) {
      piece.Hex(byte, 2).Char(' ');
    } else {
      piece.Text("?? ");
    }
  }
  Line(piece);  // no line end: the module list follows at once
}

void WriteModuleEntry(int number, const char* path, uint64_t base, uint64_t size) {
  Line(NewPiece().Text("Module ").Dec(number).Char('\n'));
  Line(NewPiece().Text(path).Char('\n'));
  Line(NewPiece().Text("Image Base: 0x").Hex(base, 8).Text("  Image Size: 0x").Hex(size, 8).Char('\n'));
  // An ELF image has neither a header checksum nor a link time stamp.
  Line(NewPiece().Text("Checksum:   0x00000000  Time Stamp: 0x00000000\n"));
  struct stat info;
  // This piece stays in use until it is written after the stat branches, so nothing in between may
  // call NewPiece.
  Piece& file = NewPiece().Text("File Size:  ");
  if (stat(path, &info) == 0) {
    file.DecLeft(info.st_size, 10).Text("  File Time:  ");
    AppendLocalTime(file, info.st_mtime);
  } else {
    file.DecLeft(0, 10).Text("  File Time:  ");
  }
  Line(file.Char('\n'));
  // Only the program has a version record; other modules' fields stay empty.
  const Prepared& p = g_prepared;
  // The path from the maps file must equal the stored program path exactly. The fallback path
  // "Unknown" matches no module, since WriteModules passes only paths that start with a slash.
  const bool own = p.has_version && std::strcmp(path, p.program_path) == 0;
  static const uint16_t kNone[4] = {};
  const uint16_t* file_version = own ? p.file_version : kNone;
  const uint16_t* product_version = own ? p.product_version : kNone;
  g_writer.Append("Version Information:\n");
  Line(NewPiece().Text("   Company:    ").Text(own ? p.version_company : "").Char('\n'));
  Line(NewPiece().Text("   Product:    ").Text(own ? p.version_product : "").Char('\n'));
  Line(NewPiece().Text("   FileDesc:   ").Text(own ? p.version_description : "").Char('\n'));
  Line(NewPiece().Text("   FileVer:    ").Dec(file_version[0]).Char('.').Dec(file_version[1]).Char('.')
           .Dec(file_version[2]).Char('.').Dec(file_version[3]).Char('\n'));
  Line(NewPiece().Text("   ProdVer:    ").Dec(product_version[0]).Char('.').Dec(product_version[1]).Char('.')
           .Dec(product_version[2]).Char('.').Dec(product_version[3]).Char('\n'));
  g_writer.Append("\n");
}

// One entry per mapped ELF file, from its first mapping to the end of its
// last one.
void WriteModules() {
  MapsReader maps;
  Mapping m;
  static char current[kPathBytes];
  current[0] = '\0';
  uint64_t base = 0, end = 0;
  int number = 0;
  // Writes the file collected so far, if there is one, and forgets it. The number rises only for
  // files that begin with the ELF magic, so mapped data files leave no gap in the numbering. The
  // magic is read through the probe because the mapping may be unreadable.
  auto finish = [&] {
    if (current[0] == '\0') return;
    char magic[4];
    if (ReadMemory(base, magic, 4) && std::memcmp(magic, "\177ELF", 4) == 0)
      WriteModuleEntry(++number, current, base, end - base);
    current[0] = '\0';
  };
  while (maps.Next(m)) {
    if (m.path[0] != '/') continue;
    // The maps file is sorted by address, so the segments of an image follow each other. For one
    // file at 0x1000-0x2000, 0x2000-0x5000 and 0x5000-0x6000 the base is 0x1000 and the size
    // 0x5000. Mappings without a file path were skipped above and do not end the entry.
    if (std::strcmp(m.path, current) == 0 && m.start >= end) {
      end = m.end;
      continue;
    }
    finish();
    const size_t n = std::strlen(m.path);
    if (n >= sizeof current || m.offset != 0) continue;  // a file mapped from its middle is no image
    std::memcpy(current, m.path, n + 1);
    base = m.start;
    end = m.end;
  }
  finish();
}

// Prints four 32-bit words a line, first as hex and then as characters, from the stack pointer
// upwards. The dump stops at the end of the mapping, at kMaxStackDump bytes or at the first line
// that cannot be read, whichever comes first.
void WriteStack(uint64_t sp, uint64_t stack_end) {
  g_writer.Append("\n\nStack:\n");
  uint64_t size = stack_end > sp ? stack_end - sp : 0;
  if (size > kMaxStackDump) size = kMaxStackDump;
  const uint64_t words = size / 4;
  for (uint64_t first = 0; first < words; first += 4) {
    uint32_t line[4];
    const uint64_t count = words - first < 4 ? words - first : 4;
    const uint64_t address = sp + first * 4;
    if (!ReadMemory(address, line, count * 4)) {
      g_writer.Append("Exception encountered during stack dump.\n");
      break;
    }
    Piece& piece = NewPiece().Text("0x").Hex(address, 8).Text(": ");
    for (uint64_t i = 0; i < count; ++i) piece.Hex(line[i], 8).Char(' ');
    // Nine blanks replace eight digits and a space, so the characters of a short last line stay in
    // their column.
    for (uint64_t i = count; i < 4; ++i) piece.Text("         ");
    for (uint64_t i = 0; i < count; ++i) {
      for (int b = 0; b < 4; ++b) {
        // The lowest byte comes first, which is memory order on a little-endian machine:
        // 0x44434241 prints as "ABCD".
        const unsigned c = (line[i] >> (8 * b)) & 0xFF;
        piece.Char(c >= 32 && c <= 126 ? static_cast<char>(c) : '.');
      }
    }
    Line(piece.Char('\n'));
  }
  g_writer.Append("\n");
}

// Creates the report's folder and its parents, as far as they are missing.
void MakeFolders(const char* folder) {
  static char path[kPathBytes];
  const size_t n = std::strlen(folder);
  std::memcpy(path, folder, n + 1);
  // Starts at 1 so that the leading slash of an absolute path is not cut to an empty name, and
  // runs through the terminator so that the last folder is made too. "/a/b" makes "/a" and then
  // "/a/b".
  for (size_t i = 1; i <= n; ++i) {
    if (path[i] == '/' || path[i] == '\0') {
      const char kept = path[i];
      path[i] = '\0';
      // The result is ignored: an existing folder fails here harmlessly, and a real failure shows
      // when WriteReport opens the file.
      mkdir(path, 0700);
      path[i] = kept;
    }
  }
}

// Returns false only when the report file cannot be opened. A section that cannot get its data
// prints a substitute or nothing, and the sections after it still follow.
bool WriteReport(int signal, const siginfo_t* info, const void* context) {
  const Prepared& p = g_prepared;
  MakeFolders(p.report_folder);
  const int fd = open(p.report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    OutputDebugString("Error creating exception report\n");
    return false;
  }
  g_writer.Open(fd);
  const Registers r = ReadRegisters(context);
  const uint64_t fault_address = reinterpret_cast<uint64_t>(info->si_addr);
  const Cause cause = DescribeSignal(signal, info->si_code, fault_address, r.sp);
  static char module[kPathBytes];
  uint64_t stack_end = 0;
  // Done before any output because the first line names the module; the stack end is kept for the
  // dump near the end.
  FindModuleAndStack(r.ip, r.sp, module, sizeof module, stack_end);

  g_writer.AppendUnit(u'\xFEFF');
  Line(NewPiece().Text(p.program_name).Text(" caused ").Text(cause.text).Text(" (0x").Hex(cause.code, 8).Text(") \nin module ")
           .Text(module).Text(" at ").Hex(r.cs, 4).Char(':').Hex(r.ip, 8).Text(".\n\n"));
  g_writer.Append("Exception handler called in .\n");
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Piece& time = NewPiece().Text("Error occurred at ");
  AppendLocalTime(time, now.tv_sec);
  Line(time.Text(".\n"));
  Line(NewPiece().Text(p.program_path).Text(", run by ").Text(p.user_name).Text(".\n"));
  Line(NewPiece().Text("Operating system:  ").Text(p.system_name).Text(" (").Text(p.system_release).Text(").\n"));
  Line(NewPiece().Text("Service Pack:  ").Text(p.system_version).Text(".\n"));
  Line(NewPiece().Dec(p.processors).Text(" processor(s), type ").Dec(
#if defined(__x86_64__)
      8664
#else
      0
#endif
      ).Text(".\n"));
  WriteMemorySection();
  if (cause.code == 0xC0000005) {
    // Bit 1 of the page-fault error code is set for a write.
    Line(NewPiece().Text((r.error & 2) ? "Write to" : "Read from").Text(" location ").Hex(fault_address, 8)
             .Text(" caused an access violation.\n"));
  }
  WriteRegisters(r);
  WriteInstructionBytes(r.ip);
  // What is finished reaches the file before the modules and the stack are walked, so a fault
  // there loses only the later sections.
  g_writer.Flush();
  if (g_report_hook) g_report_hook();
  WriteModules();
  WriteStack(r.sp, stack_end);
  Line(NewPiece().Text("\n===== [end of ").Text(p.report_path).Text("] =====\n"));
  g_writer.Flush();
  // Forces the report to storage before the report program starts and the process ends.
  fsync(fd);
  close(fd);
  return true;
}

// A non-zero TracerPid means that another process traces this one. A status file that cannot be
// read counts as no debugger.
bool DebuggerAttached() {
  uint64_t tracer = 0;
  return ReadProcValue("/proc/self/status", "TracerPid:", tracer) && tracer != 0;
}

// Starts the report program with the application's name and the files, the
// report itself last; nothing is waited for.
void StartReportProgram() {
  const Prepared& p = g_prepared;
  if (p.report_program[0] == '\0' || DebuggerAttached()) return;
  size_t n = 0;
  g_report_argv[n++] = const_cast<char*>(p.report_program);
  g_report_argv[n++] = const_cast<char*>(p.application_name);
  for (size_t i = 0; i < p.file_count; ++i) g_report_argv[n++] = const_cast<char*>(p.files[i]);
  if (p.log_file[0] != '\0') g_report_argv[n++] = const_cast<char*>(p.log_file);
  g_report_argv[n++] = const_cast<char*>(p.report_path);
  g_report_argv[n] = nullptr;
  // _Fork skips the pthread_atfork handlers, which could wait for locks the crashed process still
  // holds. If it fails, no program starts and the written report remains.
  const pid_t child = _Fork();
  if (child == 0) {
    // The report program must not see the crashed program's signal mask.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(p.report_program, g_report_argv, environ);
    // Reached only when execve fails. _exit avoids running the crashed program's exit handlers and
    // flushing its copied stdio buffers in the child.
    _exit(127);
  }
}

// Resets all the fault signals, not just the current one, so a different fault in another thread
// also ends the process from here on.
void EndWithDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kFaultSignals) sigaction(s, &action, nullptr);
  // The signal is blocked while the handler runs: it is delivered with its
  // default action as soon as the handler returns. A fault would come back
  // by itself; a sent signal or abort() would not.
  raise(signal);
}

void HandleFault(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // Only the first crash is reported; another thread's crash during the
  // report ends the process as it is.
  if (g_first_report.exchange(false)) {
    WriteReport(signal, info, context);
    StartReportProgram();
  }
  EndWithDefaultAction(signal);
  errno = saved_errno;
}

// Runs at installation because user lookup, file streams and local time are not async-signal-safe.
// A program path or user name that cannot be had becomes "Unknown".
void TakeSystemFacts(Prepared& p) {
  const std::string program = ProgramFilePath();
  if (!CopyText(p.program_path, sizeof p.program_path, program.empty() ? "Unknown" : program)) {
    CopyText(p.program_path, sizeof p.program_path, "Unknown");
  }
  std::string name = BaseName(p.program_path);
  // Only the last extension goes: "game.bin" becomes "game" and "app.1.2" becomes "app.1". A name
  // whose only dot is its first character is kept.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  CopyText(p.program_name, sizeof p.program_name, name);

  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r also returns 0 when the user has no entry, so the found pointer must be checked as
  // well.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
      !CopyText(p.user_name, sizeof p.user_name, found->pw_name)) {
    CopyText(p.user_name, sizeof p.user_name, "Unknown");
  }
  std::string system, number, update;
  GetSystemVersionName(&system, &number, &update);
  CopyText(p.system_name, sizeof p.system_name, system);
  CopyText(p.system_release, sizeof p.system_release, number);
  CopyText(p.system_version, sizeof p.system_version, update);
  FileVersionInfo version;
  // The record exists only if SetProgramVersion ran before installation. One text too long for its
  // buffer drops the whole record from the report.
  p.has_version = version.Load(p.program_path) && CopyText(p.version_company, sizeof p.version_company, version.company) &&
                  CopyText(p.version_product, sizeof p.version_product, version.product) &&
                  CopyText(p.version_description, sizeof p.version_description, version.description);
  for (int i = 0; i < 4; ++i) {
    p.file_version[i] = version.fileVersion[i];
    p.product_version[i] = version.productVersion[i];
  }
  p.processors = sysconf(_SC_NPROCESSORS_ONLN);
  const time_t now = time(nullptr);
  tm local{};
  p.utc_offset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

}  // namespace

// A second call keeps the added files and the log path, which are not part of the settings.
bool InstallCrashHandler(const CrashSettings& settings) {
  Prepared& p = g_prepared;
  // Trailing slashes are removed so that the report path gets a single separator: "/var/x//"
  // becomes "/var/x". A lone "/" is kept.
  std::string folder = settings.report_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!CopyText(p.report_folder, sizeof p.report_folder, folder) ||
      !CopyText(p.report_path, sizeof p.report_path, folder + "/" + kReportFileName) ||
      !CopyText(p.application_name, sizeof p.application_name, settings.application_name)) {
    return false;
  }
  // Cleared first, so that a missing or non-executable program means none and installation still
  // succeeds. Only an executable path that cannot be stored makes the call fail.
  p.report_program[0] = '\0';
  if (!settings.report_program.empty() && access(settings.report_program.c_str(), X_OK) == 0 &&
      !CopyText(p.report_program, sizeof p.report_program, settings.report_program)) {
    return false;
  }
  TakeSystemFacts(p);
  // Must come before the handler is registered: without the open pipe, ReadMemory fails for any
  // non-empty read and the report would lack its memory sections.
  if (!OpenMemoryProbe()) return false;

  // An alternate stack belongs to the calling thread alone. Other threads run the handler on their
  // normal stack unless they set up their own.
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  if (sigaltstack(&stack, nullptr) != 0) return false;

  struct sigaction action {};
  action.sa_sigaction = &HandleFault;
  // SA_SIGINFO supplies the fault address and the saved registers. SA_ONSTACK switches stacks,
  // without which an overflowed stack would leave the handler no room to run.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // Every fault signal is blocked while the handler runs, so that a fault
  // inside it is not handled again but ends the process at once.
  sigemptyset(&action.sa_mask);
  for (int s : kFaultSignals) sigaddset(&action.sa_mask, s);
  for (int s : kFaultSignals) {
    if (sigaction(s, &action, nullptr) != 0) return false;
  }
  return true;
}

namespace CrashReport {

// The count rises only after a successful copy, so a refused path leaves the slot free for the
// next one.
bool AddFile(const std::string& path) {
  Prepared& p = g_prepared;
  if (p.file_count == kMaxFiles || !CopyText(p.files[p.file_count], kPathBytes, path)) return false;
  ++p.file_count;
  return true;
}

// An empty path clears the entry, and the handler then passes no log file. A path that does not
// fit leaves the previous one in place.
bool SetLogFile(const std::string& path) { return CopyText(g_prepared.log_file, sizeof g_prepared.log_file, path); }

}  // namespace CrashReport

namespace testing {
void SetReportHook(void (*hook)()) { g_report_hook = hook; }
}  // namespace testing

}  // namespace crash
}  // namespace platform
