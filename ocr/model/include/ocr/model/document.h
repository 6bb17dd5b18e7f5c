// The recognition document: the pages of one run with their images, the
// folders, the threading and system services, the page-result cache, the
// holder handed to the export, and the stages that do the page work.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/model/reading_order.h"
#include "ocr/model/stages.h"
#include "ocr/model/threading.h"

namespace ocr {

class OPage;
class PageResultCache;
class ODocument;
struct DictionaryWordLists;
class OLanguageBase;
struct GlyphModels;

// What the export receives: a way back to the document.
struct ExportHolder {
  ODocument* document = nullptr;
};

// The fourth-root table lives once per process: made by the first
// document, freed when the library is unloaded, never by a document that
// goes while another (the glyph service's) still uses it.
// Entry i is FourthRootOfStep(i).
const std::vector<double>& FourthRootTable();

// (step / 65535) to the power 1/4: the table's entry, worked out on the spot
// where a read of the half-megabyte table that misses the cache costs more.
// Inline: the glyph comparison asks for it at every aligned line, and its
// two roots overlap with the work around them only there.
inline double FourthRootOfStep(size_t step) { return std::sqrt(std::sqrt(static_cast<double>(step) / 65535.0)); }

class ODocument {
 public:
  // `analyzer` replaces the machine's system analyser (tests); null: the real one.
  explicit ODocument(std::unique_ptr<OSystemAnalyzer> analyzer = nullptr);
  virtual ~ODocument();
  ODocument(const ODocument&) = delete;
  ODocument& operator=(const ODocument&) = delete;

  // 0; -2 when the language pack yields no font record.
  int32_t Init(const std::u16string& libFolder, const std::u16string& tempFolder);
  // A new page owned by the document, its image registered with the cache.
  OPage* AddPage();
  // The page at the 1-based current page number; null outside 1..count.
  OPage* GetCurrentPage() const;

  RecognitionStages& Stages() const { return stages ? *stages : MissingStages(); }

  std::vector<OPage*> pages;
  int32_t currentLanguage = -1;
  // Set by the driver at each page's turn; read by the workers of a page
  // whose recognition started ahead of it.
  std::atomic<int32_t> currentPageNumber{0};
  std::u16string libraryFolder;
  std::u16string temporaryFolder;
  std::vector<uint16_t> classMap;
  int32_t classCount = 0;
  uint8_t classMapBuilt = 0;
  std::unique_ptr<OSystemAnalyzer> ownedAnalyzer;
  OSystemAnalyzer* systemAnalyzer = nullptr;
  std::unique_ptr<OMultiThreadedAPI> ownedThreading;
  OMultiThreadedAPI* threading = nullptr;
  std::unique_ptr<PageResultCache> pageResultCache;
  ExportHolder exportHolder;
  uint16_t replacementCode = 126;                      // '~', the code of unrecognised glyphs
  uint8_t dictionaryFlag = 255;                        // 0: the spelling checks skip the dictionary
  DictionaryWordLists* dictionaryWordLists = nullptr;  // not owned; words the dictionary lacks
  // The languages (ocr/language), the current one at currentLanguage. They
  // come after the threading service: their dictionaries go under its lock.
  std::vector<std::shared_ptr<OLanguageBase>> languages;
  int32_t nextGlyphPosition = 10000;
  double largestAscent = 0;
  double largestDescent = 0;
  RecognitionStages* stages = nullptr;
  // The language pack's font models and zone index (ocr/glyphs/language_pack.h).
  std::shared_ptr<GlyphModels> glyphModels;
  // How the reading order joins analysed text regions (none until the block
  // analysis is part of the run).
  RegionJoiner regionJoins;
};

}  // namespace ocr
