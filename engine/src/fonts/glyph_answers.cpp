/*
 * Turns a recognition request into a byte key and keeps answers in a tree that grows one request
 * at a time. A caller builds the key with KeyOf, tries Find from its current step and, when that
 * gives null, hands the plug-in's fresh answer to Add, which returns the step to go on from.
 * PathTo and Request turn stored steps back into requests, so that the plug-in's cache can be
 * brought to the same history.
 */
#include "fonts/glyph_answers.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

template <typename T>
void Append(std::string* out, const T& value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

GlyphAnswers& GlyphAnswers::Shared() {
  static GlyphAnswers answers;
  return answers;
}

bool GlyphAnswers::KeyOf(const CharRecognitionParams& p, std::string* key) {
  // Rows are told by their line size; without one the plug-in packs them
  // itself.
  constexpr std::int64_t kMostRowBytes = 1 << 24;
  // The product is taken in 64 bits, so a huge line size times height cannot wrap round and slip
  // under the limit.
  if (!p.image || p.width <= 0 || p.height <= 0 || p.lineSize <= 0 ||
      static_cast<std::int64_t>(p.lineSize) * p.height > kMostRowBytes)
    return false;
  key->clear();
  for (std::int32_t field : {p.width, p.height, p.lineSize, p.alignment, p.bitsPerPixel, p.rectLeft, p.rectTop,
                             p.rectRight, p.rectBottom, p.baseLineY, p.cellStartX, p.cellEndX})
    Append(key, field);
  Append(key, p.detailedLog);
  // The folder's length goes in before its characters, so a longer folder cannot read as a shorter
  // one followed by other row bytes.
  const std::size_t folder = p.libDir ? std::char_traits<char16_t>::length(p.libDir) : 0;
  Append(key, folder);
  key->append(reinterpret_cast<const char*>(p.libDir), folder * sizeof(char16_t));
  // The rows must stay last in the key: Request finds them by counting back from its end.
  key->append(static_cast<const char*>(p.image), static_cast<std::size_t>(p.lineSize) * p.height);
  return true;
}

const GlyphAnswers::Step* GlyphAnswers::Find(const Step* from, const std::string& key) const {
  const auto found = from->next.find(key);
  return found == from->next.end() ? nullptr : found->second.get();
}

const GlyphAnswers::Step* GlyphAnswers::Add(const Step* from, const std::string& key,
                                            const CharRecognitionParams& params, std::int32_t answer,
                                            const CharRecognitionResult& result) {
  const std::size_t kept = static_cast<std::size_t>(std::clamp(result.count, 0, 30));
  // The key is counted twice because it is stored twice, in the step and in its parent's map.
  const std::size_t size = sizeof(Step) + 2 * key.size() + kept * sizeof(CharCandidate);
  if (bytes_ + size > kMostBytes) return nullptr;
  auto step = std::make_unique<Step>();
  step->parent = from;
  step->request = key;
  step->params = params;
  step->params.image = nullptr;
  step->params.libDir = nullptr;
  step->answer = answer;
  step->count = result.count;
  step->candidates.assign(result.candidates, result.candidates + kept);
  std::memcpy(step->reserved, result.reserved, sizeof step->reserved);
  bytes_ += size;
  // The tree only grows, so a step stays where the recognizers found it.
  auto& slot = const_cast<Step*>(from)->next[key];
  // Add a key only after Find gave null for it: a second step in the same slot would destroy the
  // first with its whole subtree.
  slot = std::move(step);
  return slot.get();
}

void GlyphAnswers::Answer(const Step& step, CharRecognitionResult* result) {
  std::copy(step.candidates.begin(), step.candidates.end(), result->candidates);
  result->count = step.count;
  std::memcpy(result->reserved, step.reserved, sizeof result->reserved);
}

void GlyphAnswers::Request(const Step& step, const char16_t* libDir, CharRecognitionRequest* request) {
  std::memset(request, 0, sizeof *request);
  request->params = step.params;
  request->params.libDir = libDir;
  const std::size_t rows = static_cast<std::size_t>(step.params.lineSize) * step.params.height;
  // With 3 rows of 8 bytes, the image starts 24 bytes before the end of the stored key. The
  // pointer is good for as long as the step lives.
  request->params.image = step.request.data() + (step.request.size() - rows);
}

std::vector<const GlyphAnswers::Step*> GlyphAnswers::PathTo(const Step* step) {
  std::vector<const Step*> path;
  // The root has no parent and is left out, so the root or null gives an empty path.
  for (; step && step->parent; step = step->parent) path.push_back(step);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace engine
