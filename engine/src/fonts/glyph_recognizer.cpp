#include "fonts/glyph_recognizer.h"

#include <atomic>

#include "platform/module.h"
#include "platform/text_codec.h"
#include "plugin/ocr_bridge.h"

namespace engine {

std::recursive_mutex& GlyphRecognitionLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

// The innermost session open on this thread.
thread_local GlyphSession* openSession = nullptr;

// Which recognizer the plug-in's cache has learnt from since it was last
// cleared (0: none); read and written under the recognition lock.
std::uint64_t cacheOwner = 0;

std::uint64_t NextRecognizerId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

GlyphSession::GlyphSession() : outer_(openSession) { openSession = this; }

GlyphSession::~GlyphSession() { openSession = outer_; }

GlyphRecognizer::GlyphRecognizer(const GlyphPlugin* plugins, PluginUse use)
    : plugins_(plugins), use_(use), id_(NextRecognizerId()) {}

bool GlyphRecognizer::Unusable(OcrProblem problem) {
  problem_ = problem;
  return false;
}

bool GlyphRecognizer::LoadLocked() {
  if (tried_) return recognize_ != nullptr;
  tried_ = true;
  if (!plugins_ || !plugins_->locate) return Unusable(OcrProblem::kPluginMissing);
  const std::optional<PluginLocation> where = plugins_->locate(use_);
  if (!where || where->library.empty()) return Unusable(OcrProblem::kPluginMissing);
  libDir_ = where->dataFolder;
  if (!libDir_.empty() && libDir_.back() != u'/') libDir_ += u'/';
  const std::u16string& dllPath = where->library;
  if (const OcrProblem problem = CheckOcrLibrary(dllPath); problem != OcrProblem::kNone) return Unusable(problem);
  // The library stays mapped for good: another font may hold its entry
  // points.
  platform::Module module(platform::Utf16ToUtf8(dllPath), /*neverUnload=*/true);
  if (!module.ok()) return Unusable(OcrProblem::kPluginDamaged);
  const auto recognize = module.Function<RecognizeCharFn>(ocr_abi::kRecognizeChar);
  const auto clear = module.Function<ClearRecognitionCacheFn>(ocr_abi::kClearRecognitionCache);
  module.Release();
  if (!recognize) return Unusable(OcrProblem::kPluginWrongVersion);
  clear_ = clear;
  recognize_ = recognize;
  return true;
}

bool GlyphRecognizer::Recognize(CharRecognitionRequest* request) {
  if (!request) return false;
  if (openSession && !openSession->hold_.owns_lock()) openSession->hold_.lock();
  std::lock_guard<std::recursive_mutex> hold(GlyphRecognitionLock());
  const bool loaded = !problem_ && LoadLocked();
  if (!loaded) {
    if (problem_ && plugins_ && plugins_->unusable) plugins_->unusable(*problem_);
    return false;
  }
  // The cache holds what another font taught it, or nothing yet.
  if (cacheOwner != id_) {
    if (clear_) clear_();
    cacheOwner = id_;
  }
  CharRecognitionParams& p = request->params;
  p.libDir = libDir_.c_str();
  p.rectRight = p.rectLeft + p.width - 1;
  p.rectBottom = p.rectTop + p.height - 1;
  std::int32_t answer = -1;
  try {
    answer = recognize_(&p);
  } catch (...) {
    return false;
  }
  // The plug-in found its data unusable when it started: it would read the
  // whole pack again at every glyph.
  if (answer == ocr_abi::kDataUnusable) {
    recognize_ = nullptr;
    Unusable(OcrDataProblem(libDir_));
    if (plugins_->unusable) plugins_->unusable(*problem_);
    return false;
  }
  return answer == 0 && request->result.count >= 0 && request->result.count <= 30;
}

}  // namespace engine
