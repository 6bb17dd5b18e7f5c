/*
 * Threading services in two forms, and a reader of processor and memory figures. OMultiThreadedAPI
 * runs a task inline and its locks do nothing; OWinMultiThreadedAPI starts real threads, keeps
 * their handles in sets guarded by threadsLock_ and offers numbered locks. A handle from
 * StartThread can be waited on and is given back through CloseThread.
 */
#include "ocr/model/threading.h"

#include <chrono>
#include <thread>

#include "platform/sync.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"

namespace ocr {

struct OThread {
  std::thread thread;
  // Shared with the thread itself, which sets it as its last act, so the
  // handle may go while the thread is still returning.
  std::shared_ptr<platform::Event> done;
};

void OMultiThreadedAPI::Sleep(int32_t) {}
void OMultiThreadedAPI::Lock(int32_t) {}
void OMultiThreadedAPI::Unlock(int32_t) {}
void OMultiThreadedAPI::CloseThread(OThread*) {}

// The procedure has already run when StartThread returns, so any handle counts as finished (2)
// whatever the timeout.
int32_t OMultiThreadedAPI::WaitThread(OThread* thread, int32_t) { return thread ? 2 : -2; }

OThread* OMultiThreadedAPI::StartThread(OThreadProc procedure, void* data) {
  if (!procedure) return nullptr;
  procedure(data);
  // Only a non-null marker, not an address: it must never be dereferenced, and must not reach the
  // OWinMultiThreadedAPI methods, which do so.
  return reinterpret_cast<OThread*>(3);
}

OWinMultiThreadedAPI::OWinMultiThreadedAPI() {
  // Valid ids run from 1 to kLockCount. The mutexes are recursive, so a thread may take one it
  // already holds, but must unlock it as many times.
  for (int32_t id = 1; id <= kLockCount; ++id) locks_[id] = std::make_unique<std::recursive_mutex>();
}

OWinMultiThreadedAPI::~OWinMultiThreadedAPI() {
  std::set<OThread*> started;
  {
    std::lock_guard<std::mutex> hold(threadsLock_);
    started = threads_;
  }
  // Outside the lock: a thread that is ending may still close its own handle.
  for (OThread* t : started) {
    if (t->thread.joinable()) t->thread.join();
  }
  std::lock_guard<std::mutex> hold(threadsLock_);
  for (OThread* t : selfClosed_) {
    if (t->thread.joinable()) t->thread.join();
    delete t;
  }
}

void OWinMultiThreadedAPI::Sleep(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void OWinMultiThreadedAPI::Lock(int32_t id) {
  const auto it = locks_.find(id);
  // An unknown id throws here, while Unlock ignores it.
  if (it == locks_.end()) throw std::logic_error("Critical Section not Initialized");
  it->second->lock();
}

void OWinMultiThreadedAPI::Unlock(int32_t id) {
  const auto it = locks_.find(id);
  if (it != locks_.end()) it->second->unlock();
}

// Returns 2 when the task has finished, 1 when the time ran out and -2 for a null handle; a
// negative time waits without limit.
int32_t OWinMultiThreadedAPI::WaitThread(OThread* thread, int32_t ms) {
  if (!thread) return -2;
  if (ms < 0) {
    thread->done->Wait();
    return 2;
  }
  return thread->done->Wait(static_cast<uint32_t>(ms)) ? 2 : 1;
}

OThread* OWinMultiThreadedAPI::StartThread(OThreadProc procedure, void* data) {
  if (!procedure) return nullptr;
  auto handle = std::make_unique<OThread>();
  handle->done = std::make_shared<platform::Event>(true, false);
  try {
    handle->thread = std::thread([procedure, data, done = handle->done] {
      procedure(data);
      done->Set();
    });
  } catch (const std::system_error&) {
    // The procedure has not run in this case, and the unique_ptr frees the handle.
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(threadsLock_);
  threads_.insert(handle.get());
  return handle.release();
}

void OWinMultiThreadedAPI::CloseThread(OThread* thread) {
  if (!thread) return;
  // A thread cannot join itself, so the handle is only noted here and deleted in the destructor.
  if (thread->thread.get_id() == std::this_thread::get_id()) {
    // A task that let itself go, on its own thread: the service joins it.
    std::lock_guard<std::mutex> hold(threadsLock_);
    selfClosed_.insert(thread);
    return;
  }
  // Blocks until the task has ended. The join comes before threadsLock_ is taken, because the
  // ending task may need that lock itself.
  if (thread->thread.joinable()) thread->thread.join();
  {
    std::lock_guard<std::mutex> hold(threadsLock_);
    threads_.erase(thread);
  }
  delete thread;
}

OWinSystemAnalyzer::OWinSystemAnalyzer() {
  processorCount = platform::GetProcessorCount();
  if (processorCount < 1) processorCount = 1;
  ReadProcessorInfo();
  UpdateMemoryStatus();
}

bool OWinSystemAnalyzer::ReadProcessorInfo(const std::string& cpuinfo) {
  platform::ProcessorDescription d;
  const bool read = platform::ReadProcessorDescription(cpuinfo, &d);
  processorIdentifier = platform::Utf8ToUtf16(d.identifier);
  vendorIdentifier = platform::Utf8ToUtf16(d.vendor);
  processorName = platform::Utf8ToUtf16(d.name);
  processorSpeed = d.mhz;
  return read;
}

bool OWinSystemAnalyzer::UpdateMemoryStatus() {
  // Cleared first, so after a failed query the flag is 0 even though the figures of an earlier
  // call remain.
  memoryFiguresValid = 0;
  platform::MemoryStatus m;
  if (platform::GetMemoryStatus(&m)) {
    auto mb = [](uint64_t bytes) {
      // Whole megabytes, rounded down: 1,572,864 bytes give 1. Larger counts than an int32_t holds
      // are capped, not wrapped to negative.
      const uint64_t v = bytes >> 20;
      return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
    };
    totalPhysicalMemory = mb(m.total_physical);
    availablePhysicalMemory = mb(m.available_physical);
    availableVirtualMemory = mb(m.available_virtual);
    totalVirtualMemory = mb(m.total_virtual);
    totalPageFile = mb(m.total_page_file);
    availablePageFile = mb(m.available_page_file);
    memoryLoad = m.load_percent;
    memoryFiguresValid = 255;
  }
  return true;
}

}  // namespace ocr
