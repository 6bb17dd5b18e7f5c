/*
 * Gathers what the characters read so far say about weight, slant, font, size, pitch and base
 * line, so that later readings can lean on it. AddCharacter drives it: it compares a character
 * with the previous one to find new lines and word gaps, then updates the votes and derives font
 * and size again. Recent characters sit in a ring, and each one's votes fade as words pass and are
 * taken back when it leaves. That works because VoteFonts and VoteStyles recompute the same shares
 * from the stored record with a negative weight. fontRanking points into fontVotes, so the two
 * must be rebuilt together.
 */
#include "ocr/recognize/recognition_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"

namespace ocr {

// Null when chosen is outside the list, which covers an empty list and a negative index.
const CharHypothesis* ChosenHypothesis(const CharRecord& record) {
  if (record.chosen < 0 || record.chosen >= static_cast<int32_t>(record.hypotheses.size())) return nullptr;
  return &record.hypotheses[record.chosen];
}

bool IsConfidentReading(const CharRecord& record) {
  const CharHypothesis* h = ChosenHypothesis(record);
  return h && !h->glyphMatches.empty() && h->shapeFit < kDistanceStrict;
}

RecognitionContext::RecognitionContext(ODocument* doc) { Reset(doc); }

// Sizes start at -1, and later tests for a value above 0 read that as not known yet. Equal ring
// indices mean an empty ring.
void RecognitionContext::Reset(ODocument* doc) {
  document = doc;
  boldVotes = regularVotes = boldCount = regularCount = italicVotes = uprightVotes = 0;
  serifCount = sansCount = serifVotes = sansVotes = 0;
  for (RingSlot& slot : recent) slot = RingSlot();
  ringStart = ringEnd = 0;
  currentFont = nullptr;
  previousBox = ORectD();
  previousSize = -1.0;
  previousWasReference = 0;
  previousRightBearing = previousLeftBearing = 0;
  lastReferenceSize = -1.0;
  scaleFactor = 1.0;
  sizeEstimate = -1.0;
  pitchCount = 0;
  pitchSum = pitchDeviation = pitchCorrection = 0;
  pitchPosition = INT32_MIN;
  monospace = 0;
  baselineSum = 0;
  baselineCount = 0;
  wordStartLine = wordStartCount = -1;
  lastBox = ORectD();
  glyphSpreads.clear();
  const int32_t fonts = DocumentFontCount(doc);
  fontVotes.assign(static_cast<size_t>(std::max(0, fonts)), FontVote());
  // The ranking starts in document order, with rank and position in agreement. Resizing fontVotes
  // later without this loop would leave dangling pointers.
  fontRanking.resize(fontVotes.size());
  for (size_t i = 0; i < fontVotes.size(); ++i) {
    fontVotes[i].rank = static_cast<int32_t>(i);
    fontRanking[i] = &fontVotes[i];
  }
}

void RecognitionContext::CopyFrom(const RecognitionContext& o) {
  document = o.document;
  boldVotes = o.boldVotes;
  regularVotes = o.regularVotes;
  boldCount = o.boldCount;
  regularCount = o.regularCount;
  italicVotes = o.italicVotes;
  uprightVotes = o.uprightVotes;
  fontVotes = o.fontVotes;
  // The pointers are moved over to this object's own votes by their index in o. Copying them as
  // they are would tie the ranking to the other context's memory. fontVotes has to be copied
  // first.
  fontRanking.resize(o.fontRanking.size());
  for (size_t i = 0; i < o.fontRanking.size(); ++i)
    fontRanking[i] = &fontVotes[static_cast<size_t>(o.fontRanking[i] - o.fontVotes.data())];
  recent = o.recent;
  ringStart = o.ringStart;
  ringEnd = o.ringEnd;
  currentFont = o.currentFont;
  previousBox = o.previousBox;
  previousSize = o.previousSize;
  previousWasReference = o.previousWasReference;
  previousRightBearing = o.previousRightBearing;
  previousLeftBearing = o.previousLeftBearing;
  lastReferenceSize = o.lastReferenceSize;
  scaleFactor = o.scaleFactor;
  sizeEstimate = o.sizeEstimate;
  serifCount = o.serifCount;
  sansCount = o.sansCount;
  serifVotes = o.serifVotes;
  sansVotes = o.sansVotes;
  pitchCount = o.pitchCount;
  pitchSum = o.pitchSum;
  pitchDeviation = o.pitchDeviation;
  pitchCorrection = o.pitchCorrection;
  pitchPosition = o.pitchPosition;
  monospace = o.monospace;
  baselineSum = o.baselineSum;
  baselineCount = o.baselineCount;
  wordStartLine = o.wordStartLine;
  wordStartCount = o.wordStartCount;
  lastBox = o.lastBox;
  glyphSpreads = o.glyphSpreads;
}

// Keeps the best example per code, slant and similar spread. Readings that are not confident, or
// that consist of several glyphs, are passed over.
void RecognitionContext::RecordGlyphSpread(const CharRecord& record, const GlyphFeatures& features) {
  const CharHypothesis* h = ChosenHypothesis(record);
  if (!h || h->glyphMatches.size() != 1 || !h->glyphMatches[0].model || !IsConfidentReading(record)) return;
  const GlyphModel& model = *h->glyphMatches[0].model;
  // Within 10 percent of the new figure: a stored 10 is near 11, as 1 is at most 1.1.
  auto near = [](float a, float b) { return std::fabs(a - b) <= 0.1f * std::fabs(b); };
  for (GlyphSpread& e : glyphSpreads) {
    if (e.code != model.code || e.italic != model.italic) continue;
    if (!near(e.spreadX, features.spreadX) || !near(e.spreadY, features.spreadY)) continue;
    // A better fit replaces the stored example and a worse or equal one changes nothing; either
    // way the search ends, so no near duplicate is added.
    if (h->shapeFit < e.score) e = GlyphSpread{model.code, model.italic, h->shapeFit, features.spreadX, features.spreadY};
    return;
  }
  glyphSpreads.push_back(GlyphSpread{model.code, model.italic, h->shapeFit, features.spreadX, features.spreadY});
}

namespace {

// One side must outweigh the other more than threefold: 2 against 7 gives marked, as 6 < 7, while
// 2 against 6 keeps both. No votes at all also gives both.
int32_t FilterOf(double plain, double marked) {
  if (3 * plain < marked) return kFilterMarked;
  if (3 * marked < plain) return kFilterPlain;
  return kFilterBoth;
}

bool IsEmptyBox(const ORectD& b) { return b.left > b.right || b.top > b.bottom; }

char16_t MatchCode(const GlyphMatch& m) { return CodeOf(m.model); }

// A match whose height cannot be trusted: a glyph whose cases differ only
// in size, read with a height penalty or before any size is known.
bool UnreliableHeight(const GlyphMatch& m, double sizeEstimate) {
  // For such shapes a height penalty above 15 percent, say 0.12 against 0.10, suggests the other
  // case.
  return m.model && m.model->shapeFlag && (m.penalizedDistance > 1.15 * m.shapeDistance || sizeEstimate <= 0);
}

// Compares the extent per unit of auxFigure of two models: 60/100 against 50/100 gives 1.2.
// Missing models and zero divisors give the neutral 1.0.
double Ratio(const GlyphModel* model, const GlyphModel* slot) {
  if (!model || !slot || model->auxFigure == 0 || slot->auxFigure == 0 || slot->extentFigure == 0) return 1.0;
  return (model->extentFigure / static_cast<double>(model->auxFigure)) /
         (slot->extentFigure / static_cast<double>(slot->auxFigure));
}

bool IsQuote(const GlyphModel* m) { return m && m->isQuoteMark; }

// Codes whose height says little about the font size.
bool IsPoorSizeCode(char16_t c) {
  static const char16_t kCodes[] = u"!\"()-/137<>IJLVXZ[\\]_cilnrtvxz{|}";
  // The search length leaves out the closing null.
  return c != 0 && std::char_traits<char16_t>::find(kCodes, sizeof(kCodes) / 2 - 1, c) != nullptr;
}

}  // namespace

// Codes whose bottom sits on the base line.
bool IsBaselineCode(char16_t c) {
  // Q is left out, as are g, j, p, q and y below, because their tails can reach under the line and
  // would pull the mean down.
  if (c >= 'A' && c <= 'Z') return c != 'Q';
  if (c >= '0' && c <= '9') return true;
  if (c >= 'a' && c <= 'f') return true;
  if (c >= 'k' && c <= 'o') return true;
  if (c >= 'r' && c <= 'x') return true;
  switch (c) {
    case '!':
    case '#':
    case '%':
    case '&':
    case ':':
    case '?':
    case 'h':
    case 'i':
    case 'z':
      return true;
    default:
      return false;
  }
}

void RecognitionContext::GetStyleFilter(int32_t& weightFilter, int32_t& slantFilter) const {
  weightFilter = FilterOf(regularVotes, boldVotes);
  slantFilter = FilterOf(uprightVotes, italicVotes);
}

int32_t RecognitionContext::GetCountedWeightFilter() const { return FilterOf(regularCount, boldCount); }

// The index comes from the pointer's offset in fontVotes. A rank out of range gives -1 and a score
// of 0.
int32_t RecognitionContext::GetRankedFont(int32_t rank, double& score) const {
  score = 0;
  if (rank < 0 || rank >= static_cast<int32_t>(fontRanking.size())) return -1;
  score = fontRanking[rank]->score;
  return static_cast<int32_t>(fontRanking[rank] - fontVotes.data());
}

FontModel* RecognitionContext::GetFamilyFontModel() const {
  if (!document) return nullptr;
  // Equal serif and sans counts, as right after Reset, fall to Arial.
  const char16_t* name = monospace ? u"Courier New" : (sansCount < serifCount ? u"Times New Roman" : u"Arial");
  return FindFontByName(document, name);
}

double RecognitionContext::MeanBaseline() const { return baselineCount > 0 ? baselineSum / baselineCount : -kNoFigure; }

// For a previous box that is not empty this is the exact opposite of the new line test in
// AddCharacter, so the two have to change together.
bool RecognitionContext::IsAfterLastCharacter(const ORectD& box, bool reverse) const {
  const ORectD& p = previousBox;
  if (IsEmptyBox(p)) return false;
  if (!reverse) return box.left >= p.left || (box.top <= p.top && box.bottom <= p.bottom);
  return box.right <= p.right || (box.top >= p.top && box.bottom >= p.bottom);
}

// The glyphs of a character share its weight: with w = 1 and two bold glyphs of three, boldVotes
// gains 2/3 and regularVotes 1/3.
void RecognitionContext::VoteStyles(double w, const CharRecord& record) {
  const CharHypothesis* h = ChosenHypothesis(record);
  if (!h) return;
  int32_t bold = 0, regular = 0, italic = 0, upright = 0, serif = 0, sans = 0;
  for (const GlyphMatch& m : h->glyphMatches) {
    if (!m.model) continue;
    (m.model->bold ? bold : regular)++;
    const char16_t c = MatchCode(m);
    // Bars look the same upright and italic, so they have no say on slant.
    if (c != '-' && c != '_') (m.model->italic ? italic : upright)++;
    const int32_t s = SerifStyle(FontOf(document, m.model));
    if (IsSerifStyle(s))
      ++serif;
    else if (IsSansStyle(s))
      ++sans;
  }
  if (int32_t n = bold + regular) {
    boldVotes += w * bold / n;
    regularVotes += w * regular / n;
    // Weight 1.0 marks a character's first vote. The bold and regular counts grow only then and
    // are not taken back when it ages, unlike the votes.
    if (w == 1.0) {
      boldCount += bold;
      regularCount += regular;
    }
  }
  if (int32_t n = italic + upright) {
    italicVotes += w * italic / n;
    uprightVotes += w * upright / n;
  }
  if (int32_t n = serif + sans) {
    serifCount += w * serif / n;
    sansCount += w * sans / n;
  }
}

// v is the change of score, r the strength of the match and w the weight behind it, of which w ==
// 1.0 marks a first vote. font must be a valid index; VoteFonts checks it.
void RecognitionContext::VoteFont(int32_t font, double v, double r, double w, bool resort) {
  FontVote& vote = fontVotes[static_cast<size_t>(font)];
  vote.score += v;
  const int32_t s = SerifStyle(DocumentFont(document, font));
  if (IsSerifStyle(s)) {
    serifVotes += v;
    if (w == 1.0) serifCount += r;
  } else if (IsSansStyle(s)) {
    sansVotes += v;
    if (w == 1.0) sansCount += r;
  }
  if (w == 1.0) vote.count += r;
  if (!resort) return;
  // Keep the ranking ordered by moving the voted record past its neighbours.
  int32_t pos = vote.rank;
  const int32_t n = static_cast<int32_t>(fontRanking.size());
  // rank is only a hint: if it does not point back at this vote, the position is searched for.
  if (pos < 0 || pos >= n || fontRanking[pos] != &vote) {
    pos = static_cast<int32_t>(std::find(fontRanking.begin(), fontRanking.end(), &vote) - fontRanking.begin());
    if (pos >= n) return;
  }
  // A negative weight can only lower the score, so the record moves down; otherwise it moves up.
  // One pass is enough as long as the other records are in order.
  if (w <= 0) {
    while (pos + 1 < n && fontRanking[pos + 1]->score > vote.score) {
      fontRanking[pos] = fontRanking[pos + 1];
      fontRanking[pos]->rank = pos;
      ++pos;
    }
  } else {
    while (pos > 0 && fontRanking[pos - 1]->score < vote.score) {
      fontRanking[pos] = fontRanking[pos - 1];
      fontRanking[pos]->rank = pos;
      --pos;
    }
  }
  fontRanking[pos] = &vote;
  vote.rank = pos;
}

void RecognitionContext::VoteFonts(const CharRecord& record, bool resort, double w) {
  const CharHypothesis* h = ChosenHypothesis(record);
  if (!h || fontVotes.empty()) return;
  // Rival readings vote too, if their fit is under twice the chosen one's and under kDistanceFair.
  const double limit = std::min(kDistanceFair, 2 * h->shapeFit);
  // A font votes once per character, with the strength of the first hypothesis that names it.
  std::vector<uint8_t> flagged(fontVotes.size(), 0);
  for (const CharHypothesis& g : record.hypotheses) {
    // The loop ends at the first hypothesis over the limit, so later ones are not looked at and
    // the order of the list matters.
    if (!(g.shapeFit < limit)) break;
    // A rival that fits better than the chosen reading counts for more: 0.08 against 0.04 gives 2.
    // A worse one still counts 1.
    const double r = g.shapeFit > 0 ? std::max(1.0, h->shapeFit / g.shapeFit) : 1.0;
    const size_t k = std::min(g.glyphMatches.size(), h->glyphMatches.size());
    for (size_t i = 0; i < k; ++i) {
      const GlyphMatch& gm = g.glyphMatches[i];
      // Only a glyph with the same code at the same place tells something about the font of the
      // chosen reading.
      if (!gm.model || MatchCode(gm) != MatchCode(h->glyphMatches[i])) continue;
      auto vote = [&](int32_t font) {
        if (font < 0 || font >= static_cast<int32_t>(fontVotes.size()) || flagged[font]) return;
        flagged[font] = 1;
        VoteFont(font, r * w, r, w, resort);
      };
      vote(FontIndexOf(gm.model));
      for (int32_t shared : gm.model->linkedFonts) {
        // A negative entry ends the list of linked fonts.
        if (shared < 0) break;
        vote(shared);
      }
    }
  }
}

void RecognitionContext::SortRanking() {
  // Stable, so fonts with equal scores keep their former order.
  std::stable_sort(fontRanking.begin(), fontRanking.end(),
                   [](const FontVote* a, const FontVote* b) { return a->score > b->score; });
  for (size_t i = 0; i < fontRanking.size(); ++i) fontRanking[i]->rank = static_cast<int32_t>(i);
}

// Returns 2 for a new line, 4 for a word gap and 6 for both; a character entering an empty ring
// gives 4. Spaces and line breaks return 0 and change nothing. snapshot, if given, is filled only
// when the result is not 0, with the state from before this character.
int32_t RecognitionContext::AddCharacter(const CharRecord& record, bool reverse, RecognitionContext* snapshot) {
  if (record.kind == kCharSpace || record.kind == kCharLineBreak) return 0;
  const CharHypothesis* h = ChosenHypothesis(record);
  static const CharHypothesis kEmpty;
  if (!h) h = &kEmpty;
  const ORectD& b = h->box;
  const std::vector<GlyphMatch>& matches = h->glyphMatches;

  const FontModel* f = currentFont ? currentFont : FindFontByName(document, u"Times New Roman");
  const bool ringEmpty = ringStart == ringEnd;

  // Reference height and size figure of the character.
  bool unreliable = false;
  // o is the font size this character suggests, a model's size factor times the measured height:
  // 1.4 times 20 pixels gives 28.
  double ratio = 1.0, height = 0, o = 0;
  if (matches.size() == 1) {
    const GlyphMatch& m = matches[0];
    const GlyphModel* s = FontSlotLike(GetFamilyFontModel(), m.model);
    if (!s) s = m.model;
    unreliable = UnreliableHeight(m, sizeEstimate);
    ratio = Ratio(m.model, s);
    height = b.bottom - b.top;
    o = s ? s->sizeFactor * height : 0;
  } else if (!matches.empty()) {
    // Size comes from the tallest well-fitting glyph whose cases differ in more than size, or from
    // the tallest glyph if there is none.
    int32_t tallest = -1, reliable = -1;
    bool allUnreliable = true;
    double sum = 0, sumAll = 0;
    int32_t n = 0;
    for (size_t i = 0; i < matches.size(); ++i) {
      const GlyphMatch& m = matches[i];
      const double hi = m.box.bottom - m.box.top;
      if (tallest < 0 || hi > matches[tallest].box.bottom - matches[tallest].box.top) tallest = static_cast<int32_t>(i);
      const bool shaped = m.model && m.model->shapeFlag;
      if (!shaped && m.shapeDistance < kDistanceGood &&
          (reliable < 0 || hi > matches[reliable].box.bottom - matches[reliable].box.top))
        reliable = static_cast<int32_t>(i);
      const bool bad = UnreliableHeight(m, sizeEstimate);
      if (!bad) allUnreliable = false;
      const GlyphModel* s = FontSlotLike(f, m.model);
      const double d = Ratio(m.model, s ? s : m.model);
      sumAll += d;
      if (!bad && !IsQuote(m.model)) {
        sum += d;
        ++n;
      }
    }
    unreliable = allUnreliable;
    // Glyphs with unreliable heights and quote marks are kept out of the mean ratio, unless
    // nothing else is there.
    ratio = n > 0 ? sum / n : sumAll / static_cast<double>(matches.size());
    const GlyphMatch& ref = matches[reliable >= 0 ? reliable : tallest];
    height = ref.box.bottom - ref.box.top;
    const GlyphModel* s = FontSlotLike(f, ref.model);
    if (!s) s = ref.model;
    o = s ? s->sizeFactor * height : 0;
  }

  const GlyphModel* first = matches.empty() ? nullptr : matches.front().model;
  const GlyphModel* last = matches.empty() ? nullptr : matches.back().model;
  const char16_t firstCode = CodeOf(first);
  // A reference character is one whose size can be relied on; its bearings are taken from the
  // models and its size is remembered for weaker characters after it.
  const bool ref = h->shapeFit < kDistanceGood && height > 6 && !unreliable && record.kind == kCharRecognised &&
                   first && !IsQuote(first) && firstCode != '-' && firstCode != '_';
  double e;
  // Picks the size for judging the space: two references in a row take the larger, so 28 then 26
  // gives 28. A weaker character borrows the size of the last reference before falling back on its
  // own.
  if (ref)
    e = previousWasReference ? std::max(previousSize, o) : o;
  else if (previousWasReference)
    e = previousSize;
  else if (lastReferenceSize > 0)
    e = lastReferenceSize;
  else if (previousSize > 0)
    e = (previousSize + o) * 0.5;
  else
    e = o;

  // Space width and bearings.
  const double spaceFactor = monospace ? 0.6 : (IsSerifStyle(SerifStyle(f)) ? 0.25 : 0.28);
  // The expected space: size 28 with the serif factor 0.25 and ratio 1 gives 7 pixels, and default
  // bearings of 1.05.
  const double w = e * spaceFactor * ratio;
  double leftBearing = 0.15 * w, rightBearing = 0.15 * w;
  if (ref) {
    const GlyphModel* fs = FontSlotLike(f, first);
    const GlyphModel* ls = FontSlotLike(f, last);
    if (!fs) fs = first;
    if (!ls) ls = last;
    const GlyphMatch& fm = matches.front();
    const GlyphMatch& lm = matches.back();
    // Bearings are scaled from model units to the glyph as measured: a bearing of 50 on a model
    // width of 500 is 2 pixels for a glyph 20 wide. Negative ones become 0.
    if (fs && fs->modelWidth > 0)
      leftBearing = std::max(0.0, fs->modelLeftBearing * (fm.box.right - fm.box.left) / fs->modelWidth);
    if (ls && ls->modelWidth > 0)
      rightBearing = std::max(0.0, (static_cast<double>(ls->modelAdvance) - ls->modelWidth - ls->modelLeftBearing) *
                                       (lm.box.right - lm.box.left) / ls->modelWidth);
  }

  // New line and word gap against the previous character.
  const ORectD& p = previousBox;
  // With no previous box these defaults stand, so the character opens both a line and a word.
  bool newLine = true, gap = false, hyphen = false;
  if (!IsEmptyBox(p)) {
    if (!reverse) {
      newLine = p.left > b.left && (b.top > p.top || p.bottom < b.bottom);
      if (newLine && !ringEmpty) {
        // The newest entry sits just before ringEnd, wrapping round at 0. When reading backwards
        // it is the new record that may end in the hyphen, since it comes earlier in the text.
        const RingSlot& prev = recent[(ringEnd + kRingSlots - 1) % kRingSlots];
        if (!prev.record.hypotheses.empty() && !prev.record.hypotheses[0].glyphMatches.empty())
          hyphen = MatchCode(prev.record.hypotheses[0].glyphMatches.back()) == '-';
      }
      // A gap needs both bearings plus half a space: right edge 100, bearings of 1 and a space of
      // 7 give 105.5, so a glyph at 106 starts a word and one at 105 does not.
      gap = previousRightBearing + p.right + leftBearing + w * 0.501 < b.left;
    } else {
      newLine = p.right < b.right && (b.top < p.top || p.bottom > b.bottom);
      if (!record.hypotheses.empty() && !record.hypotheses[0].glyphMatches.empty())
        hyphen = MatchCode(record.hypotheses[0].glyphMatches.back()) == '-';
      gap = p.left - previousLeftBearing - rightBearing - w * 0.501 > b.right;
    }
  }
  // A new line also ends the word, unless a hyphen carries it on.
  if (!gap) gap = newLine && !hyphen;

  int32_t result;
  if (ringEmpty)
    result = 4;
  else
    result = (newLine ? 2 : 0) | (gap ? 4 : 0);
  // Must precede the updates below, or the snapshot would already contain this character.
  if (result != 0 && snapshot) CopyTo(*snapshot);

  // Overwritten only now, as the gap and line tests above needed the previous character's values.
  previousBox = b;
  previousSize = o;
  previousWasReference = ref ? 255 : 0;
  previousLeftBearing = leftBearing;
  previousRightBearing = rightBearing;
  if (ref) lastReferenceSize = o;

  // The oldest character leaves a full ring.
  if (RecentCount() >= kRingSlots - 1) {
    RingSlot& oldest = recent[ringStart];
    // A slot's votes stand at 1/age, so taking off 1/age removes exactly what is left. This comes
    // before the ageing below, while the age still matches. One slot stays free, because a
    // completely full ring would look empty.
    const double weight = oldest.age > 0 ? -1.0 / oldest.age : -1.0;
    VoteFonts(oldest.record, !gap, weight);
    VoteStyles(weight, oldest.record);
    oldest = RingSlot();
    ringStart = (ringStart + 1) % kRingSlots;
  }
  // After a word gap every earlier character weighs one step less.
  if (gap) {
    for (int32_t i = ringStart; i != ringEnd; i = (i + 1) % kRingSlots) {
      RingSlot& slot = recent[i];
      if (slot.age <= 0) slot.age = 1;
      // Lowers the standing weight from 1/age to 1/(age + 1): a step from age 1 to 2 takes off
      // 0.5, the next one 1/6.
      const double change = 1.0 / (slot.age + 1) - 1.0 / slot.age;
      VoteFonts(slot.record, false, change);
      VoteStyles(change, slot.record);
      ++slot.age;
    }
  }

  // Pitch: steps between the centres of successive glyphs.
  bool present = !gap && !ringEmpty;
  const int32_t count = static_cast<int32_t>(matches.size());
  for (int32_t idx = 0; idx < count; ++idx) {
    const ORectD& m = matches[reverse ? count - 1 - idx : idx].box;
    const double c = (m.left + m.right) / 2;
    bool counted = false;
    if (present) {
      // A centre that runs against the reading direction gives no step and becomes a new starting
      // point.
      counted = reverse ? c <= pitchPosition : c >= pitchPosition;
    } else if (!IsEmptyBox(lastBox)) {
      const double g = reverse ? lastBox.left - m.right : m.left - lastBox.right;
      const double widest = std::max(m.right - m.left, lastBox.right - lastBox.left);
      const bool vertical = reverse ? m.bottom > lastBox.top : lastBox.bottom > m.top;
      // Across a word gap a step still counts if the space is narrower than the wider of the two
      // glyphs, as happens with widely set type.
      if (g > 0 && g < widest && vertical) {
        pitchPosition = static_cast<int32_t>((lastBox.left + lastBox.right) / 2);
        counted = true;
      }
    }
    if (!counted) {
      lastBox = m;
      pitchPosition = static_cast<int32_t>(c);
      present = true;
      continue;
    }
    const double step = std::fabs(c - pitchPosition);
    const int32_t k = pitchCount;
    const double oldMean = k > 0 ? pitchSum / k : 0;
    pitchSum += step;
    ++pitchCount;
    const double mean = pitchSum / pitchCount;
    const double dm = mean - oldMean;
    // Running sum of squared deviations, corrected for the shift of the mean, so no steps need
    // storing. Steps 10 and 12 give a mean of 11 and a sum of 1 + 1 = 2. pitchCorrection carries
    // the rounding left over from the plain deviations.
    pitchDeviation += k * dm * dm - 2 * dm * pitchCorrection + (step - mean) * (step - mean);
    pitchCorrection += (step - mean) - k * dm;
    // Fixed pitch needs at least six steps and a deviation within 10.5 percent of the mean step.
    monospace =
        (mean > 0 && std::sqrt(std::max(0.0, pitchDeviation) / pitchCount) / mean <= 0.105 && pitchCount > 5) ? 255 : 0;
    pitchPosition = static_cast<int32_t>(c);
  }

  RingSlot& slot = recent[ringEnd];
  slot.record = record;
  // Age 1 matches the full weight of the votes cast next; later ageing and removal rely on that.
  slot.age = 1;
  VoteFonts(record, !gap, 1.0);
  VoteStyles(1.0, record);
  ringEnd = (ringEnd + 1) % kRingSlots;
  // After a gap the votes above were cast without reordering, so the ranking is sorted once here.
  if (gap) SortRanking();

  double topScore = 0;
  currentFont = DocumentFont(document, GetRankedFont(0, topScore));

  // Size estimate from the newest words.
  const FontModel* family = GetFamilyFontModel();
  double weightSum = 0, valueSum = 0, weight = 1.0;
  int32_t seen = 0, lastAge = -1;
  bool recognisedContributed = false;
  // Walks from the newest character back. A higher age means an earlier word: it weighs a third
  // less, or ends the walk if a recognised glyph has already counted. Glyphs skipped below still
  // use up the allowance of ten, which is checked between characters.
  for (int32_t i = ringEnd; i != ringStart;) {
    i = (i + kRingSlots - 1) % kRingSlots;
    const RingSlot& s = recent[i];
    if (seen >= 10) break;
    if (lastAge >= 0 && s.age > lastAge) {
      if (recognisedContributed) break;
      weight *= 0.666666;
    }
    lastAge = s.age;
    const CharHypothesis* ch = ChosenHypothesis(s.record);
    if (!ch) continue;
    for (const GlyphMatch& m : ch->glyphMatches) {
      ++seen;
      if (!m.model || UnreliableHeight(m, sizeEstimate) || IsQuote(m.model)) continue;
      const char16_t c = MatchCode(m);
      const double hi = m.box.bottom - m.box.top;
      const GlyphModel* ns = FontSlotLike(family, m.model);
      if (!ns) ns = m.model;
      if (c == ']' || !(m.shapeDistance < kDistanceFair) || !(hi > 6) || !(ns->sizeFactor < 2.5) || IsPoorSizeCode(c))
        continue;
      // Unresolved readings count half: sizes 28 at weight 1 and 26 at 0.5 average to 41 / 1.5,
      // about 27.3.
      const double wk = s.record.kind == kCharRecognised ? weight : weight * 0.5;
      weightSum += wk;
      valueSum += wk * ns->sizeFactor * hi;
      if (s.record.kind == kCharRecognised) recognisedContributed = true;
    }
  }
  // Written after the loop, whose height tests still use the former estimate. With no usable glyph
  // the size becomes unknown again.
  sizeEstimate = weightSum > 0 ? valueSum / weightSum : -1.0;

  // Base line from glyphs that sit on it.
  if (newLine) {
    // The mean covers one line, so it starts over before the new line's first glyph is added.
    baselineSum = 0;
    baselineCount = 0;
  }
  if (record.kind == kCharRecognised) {
    for (const GlyphMatch& m : matches) {
      if (!m.model || IsQuote(m.model) || !(m.shapeDistance < kDistanceGood)) continue;
      // Marks of 6 pixels or less in both directions are too small to place the base line.
      if (!(std::max(m.box.right - m.box.left, m.box.bottom - m.box.top) > 6)) continue;
      if (!IsBaselineCode(MatchCode(m))) continue;
      baselineSum += m.box.bottom;
      ++baselineCount;
    }
  }
  return result;
}

}  // namespace ocr
