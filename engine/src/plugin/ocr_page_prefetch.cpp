/*
 * Draws one page image ahead of its caller on a worker thread. The constructor starts Run, which
 * opens a second document and sleeps on changed_ until Start queues a position; Take waits for the
 * outcome and hands the file over. Both sides share a single slot (state_, place_, grey_, file_,
 * counts_) guarded by lock_, so one image at most is in hand. The destructor stops and joins the
 * worker, then deletes an image nobody took.
 */
#include "plugin/ocr_page_prefetch.h"

#include <cstdio>

#include "document/pdf_document.h"
#include "engine/pdf_library_session.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"
#include "plugin/ocr_page_image.h"

namespace engine {

OcrPagePrefetch::OcrPagePrefetch(const PDFDocument& source, const std::u16string& folder,
                                 const std::vector<int>& pages)
    : folder_(folder), pages_(pages), copy_(std::make_unique<PDFDocument>()) {
  copy_->CopyConversionSettings(source);
  std::vector<std::u16string> resourceFolders;
  for (const std::string& f : PDFLGetResourceDirs()) resourceFolders.push_back(platform::Utf8ToUtf16(f));
  // std::thread copies these arguments before the constructor returns, so Run never reaches back
  // into source.
  thread_ = std::thread(&OcrPagePrefetch::Run, this, std::move(resourceFolders), source.GetInputPath(),
                        source.GetAcceptedPassword(), source.GetReadPath());
}

OcrPagePrefetch::~OcrPagePrefetch() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  // The worker has been joined, so file_ can be read without the lock.
  RemovePageImage(file_);
}

// The caller must hold lock_. Take swaps file_ out first, so the file it returns is not deleted
// here.
void OcrPagePrefetch::DropFinished() {
  RemovePageImage(file_);
  file_.clear();
  counts_.clear();
  state_ = State::kIdle;
}

void OcrPagePrefetch::Start(int place, bool grey) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_ || unavailable_ || place < 0 || static_cast<std::size_t>(place) >= pages_.size()) return;
  // One page ahead at most: a drawing under way is never doubled.
  if (state_ == State::kQueued || state_ == State::kDrawing) return;
  // Deletes an untaken image before its path is overwritten, or the file would stay on disk.
  DropFinished();
  place_ = place;
  grey_ = grey;
  unwanted_ = false;
  state_ = State::kQueued;
  changed_.notify_all();
}

std::u16string OcrPagePrefetch::Take(int place, bool grey, std::map<std::string, int>* counts) {
  std::unique_lock<std::mutex> guard(lock_);
  const bool wanted = state_ != State::kIdle && place_ == place && grey_ == grey;
  if (!wanted) {
    // Asked out of order: what is drawn ahead will not be asked for.
    if (state_ == State::kQueued) state_ = State::kIdle;
    // A drawing cannot be interrupted; Run sees the flag when it finishes and deletes the file.
    if (state_ == State::kDrawing) unwanted_ = true;
    if (state_ == State::kDone || state_ == State::kFailed) DropFinished();
    return {};
  }
  changed_.wait(guard, [&] { return state_ != State::kQueued && state_ != State::kDrawing; });
  std::u16string file;
  if (state_ == State::kDone) file.swap(file_);
  if ((state_ == State::kDone || state_ == State::kFailed) && counts) counts->swap(counts_);
  DropFinished();
  return file;
}

void OcrPagePrefetch::Run(std::vector<std::u16string> resourceFolders, std::u16string path, std::string password,
                          std::string readPath) {
  // The copy is opened, used and closed on this thread, and is destroyed before the library
  // session below ends.
  std::unique_ptr<PDFDocument> copy = std::move(copy_);
  bool opened = false;
  {
    PdfLibrarySession session(resourceFolders);
    try {
      opened = copy->OpenWithPassword(path, password, readPath);
    } catch (...) {
      opened = false;
    }
    std::unique_lock<std::mutex> guard(lock_);
    while (opened) {
      changed_.wait(guard, [&] { return stopping_ || state_ == State::kQueued; });
      if (stopping_) break;
      const int place = place_;
      const bool grey = grey_;
      state_ = State::kDrawing;
      // Drawing runs unlocked so that Start, Take and the destructor can get in meanwhile.
      guard.unlock();
      std::u16string file;
      std::map<std::string, int> counts;
      const bool drawn = Draw(*copy, place, grey, &file, &counts);
      guard.lock();
      if (stopping_ || unwanted_ || !drawn) {
        RemovePageImage(file);
        state_ = stopping_ || unwanted_ ? State::kIdle : State::kFailed;
        // Why it failed (a drawing given up) matters to who asks for it.
        if (state_ == State::kFailed) counts_ = std::move(counts);
        unwanted_ = false;
      } else {
        file_ = std::move(file);
        counts_ = std::move(counts);
        state_ = State::kDone;
      }
      changed_.notify_all();
    }
    guard.unlock();
    copy->Close();
    copy.reset();
  }
  // Without a copy nothing more is drawn ahead, and nobody waits for it.
  std::lock_guard<std::mutex> guard(lock_);
  unavailable_ = true;
  // Start accepts a position while the file is still being opened. If opening fails, this wakes a
  // Take waiting for that position, which returns an empty path.
  if (state_ == State::kQueued || state_ == State::kDrawing) state_ = State::kFailed;
  changed_.notify_all();
}

bool OcrPagePrefetch::Draw(PDFDocument& copy, int place, bool grey, std::u16string* file,
                           std::map<std::string, int>* counts) {
  try {
    // The list is 0-based and the renderer 1-based: with pages_ {4, 7}, place 1 gives page 8 and a
    // name ending in "_0008-ahead.png".
    const int page = pages_[static_cast<std::size_t>(place)] + 1;
    // Its own name, so that a page drawn on request never meets it.
    char name[32];
    std::snprintf(name, sizeof name, "_%04d-ahead.png", page);
    std::u16string target = folder_;
    if (!target.empty() && target.back() != u'/') target += u'/';
    target += copy.GetInputBaseName() + platform::Utf8ToUtf16(name);
    // Clears the previous page's counts, so that counts holds this drawing's alone.
    copy.ResetStatistics();
    const bool drawn = RenderOcrPageImage(copy, folder_, page, grey, target, file);
    const auto& counted = copy.GetStatistics();
    counts->insert(counted.begin(), counted.end());
    return drawn && !file->empty();
  } catch (...) {
    return false;
  }
}

}  // namespace engine
