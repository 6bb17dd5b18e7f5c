// The ranking of scored candidates into a glyph's readings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/glyph_scoring.h"

namespace ocr {
namespace {

// One scored candidate as a case lists it; the position in the list is the order in which the
// ranking meets it.
struct Scored {
  char16_t code;
  double distance;
};

// The ranked slots as "code distance" pairs, the overflow slot included.
std::string Ranked(const std::vector<Scored>& list, int32_t keep, CandidateSet& set) {
  // Sized once, because the records keep the addresses of these elements. The models end with this
  // call, so the slots are turned into text before it returns.
  std::vector<GlyphModel> models(list.size());
  set.Reserve(list.size() + 1);
  // Record 0 is only an anchor for the linked list, so the candidates start at record 1. With an
  // empty list its link becomes null, and so does the head.
  ModelCandidate* last = set.Record(0);
  for (size_t i = 0; i < list.size(); ++i) {
    models[i].utf16 = list[i].code;
    ModelCandidate* c = set.Record(i + 1);
    *c = ModelCandidate();
    c->model = &models[i];
    c->distance = list[i].distance;
    last->next = c;
    last = c;
  }
  last->next = nullptr;
  set.head = set.Record(0)->next;
  set.count = static_cast<int32_t>(list.size());
  BuildTopList(set, keep);
  std::ostringstream out;
  for (int32_t i = 0; i < set.CountTop(); ++i)
    out << (i ? " " : "") << static_cast<char>(set.top[i]->model->utf16) << set.top[i]->distance;
  return out.str();
}

TEST(BuildTopList, OneSlotPerCodeInDistanceOrder) {
  struct Case {
    const char* what;
    std::vector<Scored> list;
    int32_t keep;
    const char* ranked;
  };
  // In the first case, with three kept, b, c and a are ranked until d at 0.2 pushes a into the
  // overflow slot. Then e at 0.6 is worse than a and is dropped, so four slots are printed.
  const Case cases[] = {
      {"sorted, the last one pushed out in the overflow slot",
       {{'a', .5}, {'b', .3}, {'c', .4}, {'d', .2}, {'e', .6}},
       3,
       "d0.2 b0.3 c0.4 a0.5"},
      {"a better candidate of a ranked code takes its place", {{'a', .5}, {'b', .3}, {'a', .1}}, 3, "a0.1 b0.3"},
      {"a worse one of a ranked code is passed over", {{'a', .2}, {'b', .3}, {'a', .25}}, 3, "a0.2 b0.3"},
      {"equal distances keep their order", {{'c', .3}, {'a', .3}, {'b', .3}}, 3, "c0.3 a0.3 b0.3"},
      {"a code back from the overflow slot, better", {{'a', .5}, {'b', .3}, {'a', .1}}, 1, "a0.1 b0.3"},
      {"a code back from the overflow slot, worse", {{'a', .5}, {'b', .3}, {'a', .6}}, 1, "b0.3 a0.5"},
      {"nothing to rank", {}, 3, ""},
  };
  // One set for all: the ranking's working table must not carry codes over.
  CandidateSet set;
  for (const Case& c : cases) EXPECT_EQ(Ranked(c.list, c.keep, set), c.ranked) << c.what;
}

}  // namespace
}  // namespace ocr
