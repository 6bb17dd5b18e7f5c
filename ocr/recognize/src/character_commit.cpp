// Committing characters one by one and re-reading each finished run of
// them as a word. Glyph samples reach the page glyph cache twice: at once
// when a glyph matched well, and when its word is validated.
#include "ocr/recognize/character_commit.h"

#include <utility>
#include <vector>

#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/component_grouping.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {
namespace {

constexpr double kSampleFloor = 0.01;

struct Position {
  int32_t line = -1;
  int32_t index = 0;
};

PageGlyphCache* CacheOf(WordReadingTask& task) { return task.glyphs ? task.glyphs->cache : nullptr; }

void AppendToLastLine(PageRegion& region, CharRecord&& record) {
  TextLine& line = region.lines.back();
  ORectD::Union(record.box, line.box);
  line.characters.push_back(std::move(record));
}

// Teaches the cache the sample of `record` as read, its readings first
// promoted to the model it is taken for.
void TeachSample(WordReadingTask& task, CharRecord& record, const GlyphModel* model, bool count) {
  if (model) PromoteHypothesisOfModel(record.hypotheses, model);
  if (count) task.runsReclassified.fetch_add(1);
  if (PageGlyphCache* cache = CacheOf(task)) cache->Add(record.glyphSample, record.hypotheses);
}

// The characters from `from` up to the end position (exclusive), across lines.
std::vector<CharRecord> CopyElementRange(const PageRegion& region, Position from, Position to) {
  std::vector<CharRecord> out;
  for (int32_t l = from.line; l <= to.line && l < static_cast<int32_t>(region.lines.size()); ++l) {
    const auto& chars = region.lines[l].characters;
    const int32_t a = l == from.line ? from.index : 0;
    const int32_t b = l == to.line ? std::min<int32_t>(to.index, chars.size()) : static_cast<int32_t>(chars.size());
    for (int32_t i = a; i < b; ++i) out.push_back(chars[i]);
  }
  return out;
}

// Writes the re-read copies back over their places, checks the ink under
// punctuation readings and drops characters left without a glyph.
void RevalidateElementRange(PageRegion& region, Position from, Position to, std::vector<CharRecord>* copies,
                            OPage* page) {
  size_t next = 0;
  const double limit = region.view.lineHeight > 0 ? region.view.lineHeight : 0.0;
  for (int32_t l = from.line; l <= to.line && l < static_cast<int32_t>(region.lines.size()); ++l) {
    auto& chars = region.lines[l].characters;
    const int32_t a = l == from.line ? from.index : 0;
    int32_t b = l == to.line ? std::min<int32_t>(to.index, chars.size()) : static_cast<int32_t>(chars.size());
    for (int32_t i = a; i < b; ++i) {
      if (copies && next < copies->size()) chars[i] = std::move((*copies)[next++]);
      if (CheckGlyphInk(&region.view, chars[i], page, nullptr, limit) == 2) {
        ComputeStatistics(chars[i].hypotheses[chars[i].chosen]);
      }
      const CharHypothesis* h = ChosenHypothesis(chars[i]);
      if (h && h->glyphMatches.empty()) {
        chars.erase(chars.begin() + i);
        --i;
        --b;
      }
    }
  }
}

// The letters whose fair limit is tightened: they are often a misread of
// a neighbour of similar shape.
double FairFactor(const GlyphMatch& m) {
  const char16_t c = CodeOf(m.model);
  if (c == u'B' || c == u'R') return 0.95;
  if (c == u'H') return kDistanceGood / kDistanceFair;
  return 1.0;
}

// The first badly fitting match of line g from `u` on: its penalised
// distance is renewed and, in the first pass, its character is sent back.
bool SendBackBadFit(WordReadingTask& task, TextLine& line, int32_t u, const RecognitionContext& context) {
  for (size_t i = u; i < line.characters.size(); ++i) {
    CharRecord& ch = line.characters[i];
    if (ch.hypotheses.empty()) continue;
    CharHypothesis& h = ch.hypotheses[0];
    for (size_t j = 0; j < h.glyphMatches.size(); ++j) {
      GlyphMatch& m = h.glyphMatches[j];
      if (!FitsBadly(m)) continue;
      m.penalizedDistance =
          GlyphHeightPenalty(h, static_cast<int32_t>(j), context, false) + m.shapeDistance - m.adjustment;
      ComputeStatistics(h);
      if (task.pass == 1) ch.kind = kCharUnresolved;
      return true;
    }
  }
  return false;
}

void Validate(WordReadingTask& task, TextLine& line, int32_t u) {
  for (size_t i = u; i < line.characters.size(); ++i) {
    CharRecord& ch = line.characters[i];
    const CharHypothesis* c = ChosenHypothesis(ch);
    if (ch.glyphSample) {
      if (c && c->shapeFit < kDistanceFair && !ch.hypotheses[0].glyphMatches.empty()) {
        TeachSample(task, ch, ch.hypotheses[0].glyphMatches[0].model, true);
        ch.glyphSample.reset();
      }
    } else if (!ch.hypotheses.empty()) {
      CharHypothesis& first = ch.hypotheses[0];
      for (GlyphMatch& m : first.glyphMatches) {
        CharRecord* sub = SubRecordOf(first, m);
        if (!sub || !(m.shapeDistance > kSampleFloor && m.shapeDistance < kDistanceFair)) continue;
        if (sub->glyphSample) {
          TeachSample(task, *sub, m.model, true);
          sub->glyphSample.reset();
        }
        ClearSubRecord(m);
      }
    }
    ch.validated = 255;
    ch.kind = kCharRecognised;
  }
}

// Two letters printed so close that their ink joins ("cl", "ol") can
// match one letter ("d") with a fit that is only middling, and then spell a
// word as well. Their ink is much wider than that letter at its height.
// Stems ('l', 'i') are left out: a pixel more or less is a large share of
// their width.
bool JoinedPairLikely(const GlyphMatch& m) {
  const GlyphModel* z = m.model;
  if (!IsOrdinaryGlyph(z) || z->isQuoteMark || !(m.shapeDistance > kDistanceStrict * 0.956)) return false;
  const double w = m.box.right - m.box.left, h = m.box.bottom - m.box.top;
  if (!(w > 0) || !(h > 0)) return false;
  const double expected = ModelWidthAtHeight(z, h);
  return expected > 0 && expected >= 0.25 * h && w > 1.2 * expected;
}

}  // namespace

bool FitsBadly(const GlyphMatch& m) {
  return FairFactor(m) * kDistanceFair < m.shapeDistance || 1.34 * m.shapeDistance < m.penalizedDistance ||
         JoinedPairLikely(m);
}

int32_t CommitCharacter(WordReadingTask& task, CharRecord& record, PageRegion* region, RecognitionContext* context,
                        bool lineEnd, RecognitionContext* saved, bool learn) {
  const bool hasReadings = !record.hypotheses.empty();
  if (learn && hasReadings) {
    const CharHypothesis* c = ChosenHypothesis(record);
    if (record.glyphSample) {
      if (c && c->shapeFit < kDistanceGood) {
        if (PageGlyphCache* cache = CacheOf(task)) cache->Add(record.glyphSample, record.hypotheses);
      }
    } else {
      const CharHypothesis& first = record.hypotheses[0];
      for (const GlyphMatch& m : first.glyphMatches) {
        CharRecord* sub = SubRecordOf(first, m);
        if (sub && sub->glyphSample && m.shapeDistance > kSampleFloor && m.shapeDistance < kDistanceGood) {
          TeachSample(task, *sub, m.model, false);
        }
      }
    }
  }

  int32_t result = kCommitAppended;
  bool appended = false;
  const bool hasLines = region && !region->lines.empty();
  if (hasReadings && context) {
    const int32_t r = context->AddCharacter(record, false, saved);
    if (r == 4 || r == 6 || lineEnd) {
      const int32_t g = region ? static_cast<int32_t>(region->lines.size()) - 1 : -1;
      int32_t size = g >= 0 ? static_cast<int32_t>(region->lines[g].characters.size()) : 0;
      bool notHyphen = true;
      if (lineEnd) {
        if (saved) *saved = *context;
        const auto& ms = record.hypotheses[0].glyphMatches;
        notHyphen = ms.empty() || CodeOf(ms[0].model) != u'-';
        if (hasLines) {
          AppendToLastLine(*region, std::move(record));
          appended = true;
          ++size;
        }
      }
      const Position mark{context->wordStartLine, context->wordStartCount};
      const Position end{g, size};
      const bool markInside = mark.line >= 0 && g >= 0 && mark.line <= g && mark.index >= 0 &&
                              mark.index <= static_cast<int32_t>(region->lines[mark.line].characters.size());
      if (markInside && (mark.line != end.line || mark.index != end.index)) {
        bool chosen = false;
        std::vector<CharRecord> copies;
        if (notHyphen && task.judge) {
          if (mark.line == g) {
            auto& chars = region->lines[g].characters;
            chosen = ChooseBestHypotheses(*task.judge, false, chars.data() + mark.index, chars.data() + chars.size());
          } else {
            copies = CopyElementRange(*region, mark, end);
            chosen = ChooseBestHypotheses(*task.judge, false, copies.data(), copies.data() + copies.size());
          }
        }
        if (!chosen) {
          result = kCommitRejected;
        } else {
          OPage* page = task.glyphs ? task.glyphs->page : nullptr;
          RevalidateElementRange(*region, mark, end, mark.line == g ? nullptr : &copies, page);
          TextLine& line = region->lines[g];
          const int32_t u = mark.line == g ? mark.index : 0;
          if (SendBackBadFit(task, line, u, *context)) {
            result = kCommitRejected;
          } else {
            Validate(task, line, u);
            result = kCommitValidated;
          }
        }
      }
      if (lineEnd && notHyphen) {
        context->wordStartLine = g + 1;
        context->wordStartCount = 0;
      } else if (!lineEnd) {
        context->wordStartLine = g;
        context->wordStartCount = size;
      }
    }
  }
  if (!appended && hasLines) AppendToLastLine(*region, std::move(record));
  return result;
}

}  // namespace ocr
