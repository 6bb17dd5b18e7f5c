#include "fonts/glyph_recognizer.h"

#include "platform/module.h"
#include "platform/text_codec.h"

namespace engine {

std::recursive_mutex& GlyphRecognitionLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool GlyphRecognizer::LoadLocked() {
  if (tried_) return recognize_ != nullptr;
  tried_ = true;
  if (!plugins_ || !*plugins_) return false;
  const std::optional<PluginLocation> where = (*plugins_)(use_);
  if (!where || where->library.empty()) return false;
  libDir_ = where->dataFolder;
  if (!libDir_.empty() && libDir_.back() != u'/') libDir_ += u'/';
  const std::u16string& dllPath = where->library;
  // The library stays mapped for good: another font may hold its entry
  // points, and the plug-in keeps its glyph cache between requests.
  platform::Module module(platform::Utf16ToUtf8(dllPath), /*neverUnload=*/true);
  if (!module.ok()) return false;
  const auto recognize = module.Function<RecognizeCharFn>(ocr_abi::kRecognizeChar);
  const auto clear = module.Function<ClearRecognitionCacheFn>(ocr_abi::kClearRecognitionCache);
  module.Release();
  if (!recognize) return false;
  if (clear) clear();
  recognize_ = recognize;
  return true;
}

bool GlyphRecognizer::Recognize(CharRecognitionRequest* request) {
  if (!request) return false;
  std::lock_guard<std::recursive_mutex> hold(GlyphRecognitionLock());
  if (!LoadLocked()) return false;
  CharRecognitionParams& p = request->params;
  p.libDir = libDir_.c_str();
  p.rectRight = p.rectLeft + p.width - 1;
  p.rectBottom = p.rectTop + p.height - 1;
  try {
    return recognize_(&p) == 0 && request->result.count >= 0 && request->result.count <= 30;
  } catch (...) {
    return false;
  }
}

}  // namespace engine
