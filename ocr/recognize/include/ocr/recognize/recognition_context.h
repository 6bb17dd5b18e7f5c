// What the recognition has learnt about the text being read: weight, slant
// and serif votes, a vote per font of the language pack with a ranking, the
// last characters read, the character size, the base line of the line and
// whether the pitch is regular. One per recognition job; the document keeps
// one between glyph requests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ocr/glyphs/glyph_features.h"
#include "ocr/model/geometry.h"
#include "ocr/model/page.h"

namespace ocr {

class ODocument;
struct FontModel;

struct FontVote {
  double score = 0;
  int32_t rank = 0;  // position in the ranking
  double count = 0;  // unweighted votes
};

class RecognitionContext {
 public:
  static constexpr int32_t kRingSlots = 30;

  explicit RecognitionContext(ODocument* document);
  RecognitionContext(const RecognitionContext& other) { CopyFrom(other); }
  RecognitionContext& operator=(const RecognitionContext& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~RecognitionContext() = default;

  void Reset(ODocument* doc);
  // Every field into `other`; its ranking points at its own votes.
  void CopyTo(RecognitionContext& other) const { other = *this; }

  // Style filters (1 plain only, 2 marked only, 3 both) from the weighted
  // votes, and the weight filter from the unweighted ones.
  void GetStyleFilter(int32_t& weightFilter, int32_t& slantFilter) const;
  int32_t GetCountedWeightFilter() const;
  // The font index at ranking position `rank`, -1 outside the ranking.
  int32_t GetRankedFont(int32_t rank, double& score) const;
  // "Courier New" for regular pitch, else "Times New Roman" when serif
  // votes lead, else "Arial"; null when the pack lacks it.
  FontModel* GetFamilyFontModel() const;
  // Mean bottom of the reference glyphs of the line, -1.7e308 unknown.
  double MeanBaseline() const;
  // Whether `box` lies after the last character taken in (before it when
  // reading in reverse); false before the first one.
  bool IsAfterLastCharacter(const ORectD& box, bool reverse) const;

  void VoteFonts(const CharRecord& record, bool resort, double weight);
  void VoteStyles(double weight, const CharRecord& record);
  void SortRanking();
  // Characters read so far that still count (at most 29).
  int32_t RecentCount() const { return (ringEnd - ringStart + kRingSlots) % kRingSlots; }

  // Feeds one character in reading order: 0, 2 new line, 4 word gap (or
  // first character), 6 both. With a snapshot and a non-zero result the
  // state before this character is copied there first.
  int32_t AddCharacter(const CharRecord& record, bool reverse, RecognitionContext* snapshot);

  // Remembers the score and ink spreads of a well-matched single-glyph
  // character, per reading and slant. An entry within 10 % of the new
  // spreads is replaced only by a better score; otherwise one is added.
  void RecordGlyphSpread(const CharRecord& record, const GlyphFeatures& features);

  struct GlyphSpread {
    int32_t code = 0;
    uint8_t italic = 0;
    double score = 0;
    float spreadX = 0, spreadY = 0;
  };

  struct RingSlot {
    CharRecord record;
    int32_t age = 0;
  };

  ODocument* document = nullptr;
  double boldVotes = 0, regularVotes = 0;
  double boldCount = 0, regularCount = 0;
  double italicVotes = 0, uprightVotes = 0;
  std::vector<FontVote> fontVotes;
  std::vector<FontVote*> fontRanking;
  std::array<RingSlot, kRingSlots> recent;
  int32_t ringStart = 0, ringEnd = 0;
  FontModel* currentFont = nullptr;
  ORectD previousBox;
  double previousSize = -1.0;
  uint8_t previousWasReference = 0;
  double previousRightBearing = 0, previousLeftBearing = 0;
  double lastReferenceSize = -1.0;
  double scaleFactor = 1.0;
  double sizeEstimate = -1.0;
  double serifCount = 0, sansCount = 0;
  double serifVotes = 0, sansVotes = 0;
  int32_t pitchCount = 0;
  double pitchSum = 0, pitchDeviation = 0, pitchCorrection = 0;
  int32_t pitchPosition = INT32_MIN;
  uint8_t monospace = 0;
  double baselineSum = 0;
  int32_t baselineCount = 0;
  int32_t wordStartLine = -1, wordStartCount = -1;
  ORectD lastBox;
  std::vector<GlyphSpread> glyphSpreads;

 private:
  void CopyFrom(const RecognitionContext& other);
  void VoteFont(int32_t fontIndex, double v, double r, double weight, bool resort);
};

// The chosen reading has a match and fits better than the strict limit.
bool IsConfidentReading(const CharRecord& record);
// Codes whose bottom sits on the base line.
bool IsBaselineCode(char16_t c);
// The chosen hypothesis of a record, null without one.
const CharHypothesis* ChosenHypothesis(const CharRecord& record);

}  // namespace ocr
