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

// Which recognizer asked last (0: none), and where in the kept answers the
// plug-in's cache stands (null: not known, or not kept); read and written
// under the recognition lock.
std::uint64_t cacheOwner = 0;
const GlyphAnswers::Step* pluginAt = nullptr;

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
  // The cache holds what another font taught it, or nothing yet: this
  // font's answers start from a cleared one. Without a way to clear it the
  // answers depend on every earlier request, and none is kept.
  if (cacheOwner != id_) {
    step_ = clear_ ? GlyphAnswers::Shared().Root() : nullptr;
    cacheOwner = id_;
    if (!step_) pluginAt = nullptr;
  }
  CharRecognitionParams& p = request->params;
  p.libDir = libDir_.c_str();
  p.rectRight = p.rectLeft + p.width - 1;
  p.rectBottom = p.rectTop + p.height - 1;
  GlyphAnswers& answers = GlyphAnswers::Shared();
  std::string key;
  const bool kept = step_ && GlyphAnswers::KeyOf(p, &key);
  if (kept) {
    if (const GlyphAnswers::Step* known = answers.Find(step_, key)) {
      step_ = known;
      GlyphAnswers::Answer(*known, &request->result);
      return Accepted(known->answer, request->result);
    }
  }
  // The plug-in answers: first its cache learns this font's requests so
  // far, as it would have had it been asked them.
  if (step_ && pluginAt != step_ && !Replay()) return false;
  std::int32_t answer = -1;
  try {
    answer = recognize_(&p);
  } catch (...) {
    step_ = pluginAt = nullptr;
    return false;
  }
  // The plug-in found its data unusable when it started: it would read the
  // whole pack again at every glyph.
  if (answer == ocr_abi::kDataUnusable) {
    recognize_ = nullptr;
    step_ = pluginAt = nullptr;
    Unusable(OcrDataProblem(libDir_));
    if (plugins_->unusable) plugins_->unusable(*problem_);
    return false;
  }
  // A request that cannot be kept leaves this font's history out of the
  // tree; it goes on with the plug-in alone until the cache is cleared.
  step_ = kept ? answers.Add(step_, key, p, answer, request->result) : nullptr;
  pluginAt = step_;
  return Accepted(answer, request->result);
}

bool GlyphRecognizer::Accepted(std::int32_t answer, const CharRecognitionResult& result) {
  return answer == 0 && result.count >= 0 && result.count <= 30;
}

bool GlyphRecognizer::Replay() {
  if (clear_) clear_();
  pluginAt = GlyphAnswers::Shared().Root();
  for (const GlyphAnswers::Step* step : GlyphAnswers::PathTo(step_)) {
    CharRecognitionRequest again;
    GlyphAnswers::Request(*step, libDir_.c_str(), &again);
    try {
      recognize_(&again.params);
    } catch (...) {
      step_ = pluginAt = nullptr;
      return false;
    }
    pluginAt = step;
  }
  return true;
}

}  // namespace engine
