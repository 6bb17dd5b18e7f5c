/*
 * Turns the matches a glyph cache returned into a linked list of distinct models to try. For a
 * reading, its model gives a character and a style; that character and its lookalikes are then
 * looked up as slots in up to three fonts. Slots resolve to models, which are appended to the set
 * in the order found, so the order of matches, fonts and alternatives decides what gets in before
 * the limit ends the walk. A score below another counts as better.
 */
#include "ocr/recognize/cache_candidates.h"

#include <algorithm>
#include <set>

#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

// Ample room: the limit reaches 45 at most and is tested between readings, so 44 candidates plus
// one last reading of 31 slots make 75.
constexpr size_t kRecords = 450;
constexpr int32_t kFirstLimit = 15;
// Slots past this number are dropped, so the character as read is collected before its
// alternatives.
constexpr size_t kMostSlotsPerReading = 31;

// A mode either bars an alternative or changes the styles it is looked up in; those that only bar
// it use the style read.
enum AltMode : uint8_t {
  kSameStyle,
  kAlsoOtherWeight,    // in the style read and in the other weight
  kHeavyOnly,          // only for a glyph dense and square enough
  kTallOnly,           // only when the cached glyph is not a mere dot
  kItalicSameWeight,   // in the italic style of the weight read
  kAlsoRegularIfBold,  // also in the regular weight when read bold
};

struct Alternative {
  char16_t code;
  AltMode mode;
};

// The characters a reading is commonly confused with.
std::vector<Alternative> AlternativesOf(char16_t c) {
  // The relation is one-way and followed a single step: '8' brings in '0', but '0' does not bring
  // in '8'.
  switch (c) {
    case '0':
      return {{'o', kSameStyle}, {'O', kSameStyle}, {'D', kSameStyle}};
    case '1':
    case 'l':
      return {{'I', kAlsoOtherWeight}, {'i', kSameStyle}};
    case '8':
      return {{'a', kSameStyle}, {'0', kSameStyle}};
    case '9':
      return {{'0', kSameStyle}, {'g', kSameStyle}};
    case 'B':
      return {{'E', kSameStyle}};
    case 'c':
    case 'C':
      return {{'e', kSameStyle}, {'(', kSameStyle}};
    case 'D':
      return {{'O', kSameStyle}, {'0', kSameStyle}};
    case 'e':
      return {{'c', kAlsoOtherWeight}, {'m', kHeavyOnly}};
    case 'E':
      return {{'B', kSameStyle}, {'K', kSameStyle}};
    case 'f':
      return {{'t', kSameStyle}, {'l', kSameStyle}};
    case 'F':
      return {{'P', kSameStyle}};
    case 'g':
      return {{'9', kSameStyle}};
    case 'h':
      return {{'b', kSameStyle}};
    case 'i':
    case 'j':
      return {{'l', kAlsoOtherWeight}};
    case 'I':
      return {{'1', kAlsoRegularIfBold}, {'l', kAlsoRegularIfBold}, {'i', kSameStyle}};
    case 'L':
      return {{'l', kSameStyle}};
    case 'n':
      return {{'u', kSameStyle}, {'a', kSameStyle}, {'U', kSameStyle}};
    case 'N':
      return {{'W', kSameStyle}, {'w', kSameStyle}};
    case 'O':
      return {{'o', kSameStyle}, {'0', kSameStyle}, {'D', kSameStyle}};
    case 'o':
      return {{'n', kSameStyle}};
    case 'p':
      return {{'P', kSameStyle}};
    case 's':
      return {{'a', kSameStyle}};
    case 't':
      return {{'l', kSameStyle}};
    case 'u':
      return {{'n', kSameStyle}};
    case 'W':
      return {{'w', kSameStyle}};
    case 'a':
      return {{'g', kSameStyle}, {'s', kSameStyle}, {'e', kSameStyle}, {'n', kHeavyOnly}};
    case 'b':
      return {{'h', kSameStyle}, {'t', kSameStyle}};
    case '.':
      return {{',', kSameStyle}, {'o', kTallOnly}, {'a', kTallOnly},
              {'e', kTallOnly},  {'m', kTallOnly}, {'s', kTallOnly}};
    case ',':
      return {{'.', kSameStyle}};
    case '\'':
    case '`':
    case u'\u2018':
      return {{'.', kSameStyle}, {',', kSameStyle}};
    case ']':
      return {{'1', kSameStyle}, {'l', kSameStyle}};
    case '|':
      return {{'I', kSameStyle}, {'l', kSameStyle}};
    case '"':
      return {{'n', kItalicSameWeight}};
    default:
      return {};
  }
}

double FirstFit(const std::vector<CharHypothesis>& hs) { return hs.empty() ? kUnusableScore : hs[0].shapeFit; }

}  // namespace

int32_t SelectCandidatesFromCache(CandidateSet& set, const ODocument* document, const PageGlyphCache& cache,
                                  const std::vector<CacheMatch>& matches, const RecognitionContext& context) {
  // The set's own fresh array: nothing of an earlier selection is reused.
  set.Reserve(kRecords);
  // Reserve does not clear this field, so a pointer from an earlier selection would otherwise
  // stay.
  set.threads = nullptr;
  // Different slots, or different readings, can resolve to the same model.
  std::set<const GlyphModel*> added;
  int32_t limit = kFirstLimit;
  ModelCandidate* last = nullptr;

  std::vector<std::vector<CharHypothesis>> readings;
  readings.reserve(matches.size());
  // Fetched ahead of the walk because the stop test below looks at the next match's first reading.
  for (const CacheMatch& m : matches) readings.push_back(cache.ReadingsOf(m.entry));

  for (size_t i = 0; i < matches.size() && set.count < limit; ++i) {
    const double wi = matches[i].distance;
    const std::vector<CharHypothesis>& hs = readings[i];
    bool heavy = false;
    if (!hs.empty() && !hs[0].glyphMatches.empty()) {
      const GlyphMatch& m0 = hs[0].glyphMatches[0];
      const double bw = m0.box.right - m0.box.left, bh = m0.box.bottom - m0.box.top;
      // The sides may differ by a factor below 1.4: 20 by 15 passes (20 < 21), 22 by 15 does not.
      heavy = m0.modelFigure > 0.7 && bw < 1.4 * bh && bh < 1.4 * bw && !(bh < 0.3 * context.sizeEstimate);
    }
    const bool tall = !hs.empty() && (hs[0].box.bottom - hs[0].box.top) > 0.33 * context.sizeEstimate;
    for (size_t k = 0; k < hs.size() && set.count < limit; ++k) {
      // Adding 1 keeps the fit in play at distance 0, where the product would otherwise be 0 for
      // any reading.
      const double score = (wi + 1) * hs[k].shapeFit;
      // The first match has readings 0 to 3 free of the test, the second 0 to 2, the third 0 and
      // 1, later ones only reading 0. The casts matter: 3 - i in size_t would wrap once i passes
      // 3.
      if (static_cast<int64_t>(k) > std::max<int64_t>(0, 3 - static_cast<int64_t>(i))) {
        const double next =
            i + 1 < matches.size() ? (matches[i + 1].distance + 1) * FirstFit(readings[i + 1]) : kUnusableScore;
        if (next < score) break;
      }
      if (hs[k].glyphMatches.empty() || !hs[k].glyphMatches[0].model) continue;
      const GlyphModel* m = hs[k].glyphMatches[0].model;
      const FontModel* own = FontOf(document, m);
      // The lender's font must be set before the lookup, as style, code and the third font
      // searched are all taken from there.
      if (m->present == kSlotBorrowed) {
        own = DocumentFont(document, m->lenderFont);
        m = FontSlotLike(own, m);
        if (!m) continue;
      }
      std::vector<const FontModel*> fonts;
      auto addFont = [&fonts](const FontModel* f) {
        // A font listed twice would use up the slot allowance with repeats.
        if (f && std::find(fonts.begin(), fonts.end(), f) == fonts.end()) fonts.push_back(f);
      };
      addFont(context.currentFont);
      if (context.document) addFont(context.GetFamilyFontModel());
      addFont(own);

      const int32_t style = StyleOf(m);
      const char16_t code = CodeOf(m);
      std::vector<const GlyphModel*> slots;
      auto collect = [&](const FontModel* f, int32_t st, char16_t c) {
        const GlyphModel* slot = FontSlot(f, st, ClassOfCode(document, c));
        if (slot && slots.size() < kMostSlotsPerReading) slots.push_back(slot);
      };
      for (const FontModel* f : fonts) {
        collect(f, style, code);
        // Flips the weight and keeps the slant: style 1 becomes 3, style 2 becomes 0.
        if (code == 'I') collect(f, style ^ 2, code);
      }
      for (const Alternative& alt : AlternativesOf(code)) {
        if (alt.mode == kHeavyOnly && !heavy) continue;
        if (alt.mode == kTallOnly && !tall) continue;
        for (const FontModel* f : fonts) {
          switch (alt.mode) {
            case kItalicSameWeight:
              collect(f, style | 1, alt.code);
              break;
            case kAlsoOtherWeight:
              collect(f, style, alt.code);
              collect(f, style ^ 2, alt.code);
              break;
            case kAlsoRegularIfBold:
              collect(f, style, alt.code);
              if (style >= 2) collect(f, style & 1, alt.code);
              break;
            default:
              collect(f, style, alt.code);
              break;
          }
        }
      }
      // Makes room for the lookalikes, counted before duplicates are dropped: 9 slots raise 15 to
      // 23, and then the limit is fixed. A single slot leaves it at 15, so a later reading can
      // still raise it.
      if (limit <= kFirstLimit) limit += static_cast<int32_t>(slots.size()) - 1;
      for (const GlyphModel* slot : slots) {
        const GlyphModel* model = ResolveSlot(document, slot);
        // A model met again keeps the score of its first appearance.
        if (!model || !added.insert(model).second) continue;
        if (static_cast<size_t>(set.count) >= set.Capacity()) break;
        // Records are filled from index 0, with no dummy head as in SelectCandidateModels. Reserve
        // sized the array, so the linked pointers stay valid while the list grows.
        ModelCandidate* c = set.Record(static_cast<size_t>(set.count));
        *c = ModelCandidate();
        c->coarse = score;
        c->model = model;
        if (last)
          last->next = c;
        else
          set.head = c;
        last = c;
        ++set.count;
      }
    }
  }
  if (last) last->next = nullptr;
  // With nothing added, head and tail are both null and the result is still 0; the count tells the
  // cases apart.
  set.tail = last;
  return 0;
}

}  // namespace ocr
