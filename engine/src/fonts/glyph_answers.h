// The OCR plug-in's answers to glyph requests, kept for the whole process.
// The plug-in's answer to a request depends on the requests since its cache
// was last cleared, so answers are kept by that whole history: a tree whose
// root is a cleared cache and whose every step is one request. A font read
// again (by each analysis thread's copy of a book, or in the next book) then
// walks the tree instead of asking the plug-in, which serves one request at
// a time and takes most of the time of a font of bitmap glyphs.
// Everything here runs under the glyph recognition lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ocr_api/ocr_abi.h"

namespace engine {

class GlyphAnswers {
 public:
  // The history after some requests; the root is a cleared cache.
  struct Step {
    const Step* parent = nullptr;
    std::string request;  // the request that led here (empty at the root)
    CharRecognitionParams params{};  // its fields, without the pointers
    std::int32_t answer = 0;
    std::int32_t count = 0;
    std::vector<CharCandidate> candidates;  // the first `count`
    std::uint8_t reserved[12] = {};
    std::unordered_map<std::string, std::unique_ptr<Step>> next;
  };

  // The one tree of the process.
  static GlyphAnswers& Shared();

  const Step* Root() const { return &root_; }
  // The request's bytes as the plug-in reads them (its fields and the rows
  // of its bitmap); false when they cannot be told (rows of unknown length).
  static bool KeyOf(const CharRecognitionParams& params, std::string* key);
  // The step after `from` for the request `key`; null when not known.
  const Step* Find(const Step* from, const std::string& key) const;
  // Keeps the plug-in's answer to `key` after `from`; null when the tree is
  // full (it stops growing at kMostBytes, for a program that converts book
  // after book).
  const Step* Add(const Step* from, const std::string& key, const CharRecognitionParams& params,
                  std::int32_t answer, const CharRecognitionResult& result);
  // Writes the step's answer into result, as the plug-in did.
  static void Answer(const Step& step, CharRecognitionResult* result);
  // The requests from the root to step, in order, to ask the plug-in again.
  static std::vector<const Step*> PathTo(const Step* step);
  // The step's request to ask again, its rows pointing into the step.
  static void Request(const Step& step, const char16_t* libDir, CharRecognitionRequest* request);

  static constexpr std::size_t kMostBytes = 16u << 20;

 private:
  Step root_;
  std::size_t bytes_ = 0;
};

}  // namespace engine
