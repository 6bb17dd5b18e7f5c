// The threading service of a recognition document: worker threads that the
// service starts and joins, numbered locks guarding the plug-in's shared
// state, and the system analyser that tells processors and memory.
//
// Lock ids: 1 first start of a multi-threaded task, 2 its progress merge,
// 3 its finish bookkeeping, 5 the glyph result cache, 6 a page's recognition
// status, 7 image reference counts, 8 the re-recognition budget, 10 the
// spelling dictionary, 11 running workers, 12 the recognition pass switch,
// 13 the page-result cache. Locks held together are taken 3, then 12, then 11.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace ocr {

struct OThread;  // opaque thread handle
using OThreadProc = void (*)(void* data);

// The base runs work without threads: a started procedure runs to its end
// on the caller's thread before StartThread returns.
class OMultiThreadedAPI {
 public:
  virtual ~OMultiThreadedAPI() = default;
  virtual void Sleep(int32_t ms);
  virtual void Lock(int32_t id);
  virtual void Unlock(int32_t id);
  // 1 when the wait timed out, 2 when the thread has ended, -2 for null.
  virtual int32_t WaitThread(OThread* thread, int32_t ms);
  virtual OThread* StartThread(OThreadProc procedure, void* data);
  virtual void CloseThread(OThread* thread);
};

// Real threads and 100 recursive locks (ids 1..100).
class OWinMultiThreadedAPI : public OMultiThreadedAPI {
 public:
  static constexpr int32_t kLockCount = 100;
  OWinMultiThreadedAPI();
  ~OWinMultiThreadedAPI() override;

  void Sleep(int32_t ms) override;
  // Throws std::logic_error("Critical Section not Initialized") for an id
  // without a lock.
  void Lock(int32_t id) override;
  // An unknown id is ignored.
  void Unlock(int32_t id) override;
  int32_t WaitThread(OThread* thread, int32_t ms) override;
  // Null when the thread could not be made.
  OThread* StartThread(OThreadProc procedure, void* data) override;
  // Joins the thread and frees the handle. A thread closing its own handle
  // (a task that let itself go) is joined when the service goes, so no
  // thread outlives the service.
  void CloseThread(OThread* thread) override;

 private:
  std::map<int32_t, std::unique_ptr<std::recursive_mutex>> locks_;
  // Every thread started and not yet closed by another thread; those that
  // closed their own handle are joined and freed by the destructor.
  std::mutex threadsLock_;
  std::set<OThread*> threads_;
  std::set<OThread*> selfClosed_;
};

// Holds one numbered lock of a service for a scope.
class ScopedLock {
 public:
  ScopedLock(OMultiThreadedAPI* api, int32_t id) : api_(api), id_(id) {
    if (api_) api_->Lock(id_);
  }
  ~ScopedLock() {
    if (api_) api_->Unlock(id_);
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  OMultiThreadedAPI* api_;
  int32_t id_;
};

// Processors and memory of the machine, in whole megabytes.
class OSystemAnalyzer {
 public:
  virtual ~OSystemAnalyzer() = default;
  virtual bool UpdateMemoryStatus() { return false; }

  int32_t processorCount = 1;
  int32_t processorSpeed = 0;  // MHz
  int32_t totalPhysicalMemory = 0;
  // Memory the system can give without swapping (MemAvailable), the figure
  // that decides whether page images move to swap files.
  int32_t availablePhysicalMemory = 0;
  int32_t availableVirtualMemory = 0;
  double memoryLoad = 0;
  uint8_t memoryFiguresValid = 0;
  // The first processor's description; empty when the system names none.
  std::u16string processorIdentifier;
  std::u16string vendorIdentifier;
  std::u16string processorName;
  int32_t totalVirtualMemory = 0;
  int32_t totalPageFile = 0;
  int32_t availablePageFile = 0;
};

class OWinSystemAnalyzer : public OSystemAnalyzer {
 public:
  OWinSystemAnalyzer();
  bool UpdateMemoryStatus() override;
  // The processor strings and clock from `cpuinfo`; false, leaving them
  // empty and the clock 0, when it cannot be read.
  bool ReadProcessorInfo(const std::string& cpuinfo = "/proc/cpuinfo");
};

}  // namespace ocr
