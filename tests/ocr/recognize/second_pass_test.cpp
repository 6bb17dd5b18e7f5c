// The second recognition pass over one region: which characters it re-reads,
// how the page's re-reading budget limits it, how it settles what stays
// unresolved, and how it reports and judges the region. The expensive
// re-readings are stand-ins here that count their calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "model_fixture.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/model/tasks.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/second_pass.h"
#include "ocr/recognize/second_pass_rules.h"
#include "ocr/recognize/view_boxes.h"

namespace ocr {
namespace {

GlyphModel Model(char16_t code, bool quote = false) {
  GlyphModel m;
  m.code = code;
  m.isQuoteMark = quote ? 255 : 0;
  m.hasBody = quote ? 0 : 255;
  m.sizeFactor = 1.0f;
  return m;
}

// A record read as the given models, each match with shape distance `d`.
CharRecord Read(std::vector<const GlyphModel*> models, double d, int32_t kind = kCharRecognised) {
  CharRecord c(kind);
  CharHypothesis h;
  double x = 10;
  for (const GlyphModel* m : models) {
    GlyphMatch g;
    g.model = m;
    g.shapeDistance = g.penalizedDistance = d;
    g.box = ORectD{20, x, x + 8, 40};
    x += 10;
    h.glyphMatches.push_back(g);
  }
  ComputeStatistics(h);
  c.hypotheses.push_back(h);
  c.box = h.box;
  return c;
}

TEST(SecondPassRulesTest, BudgetIsFivePercentOfTheExpectedMatchesAtLeastFour) {
  const struct { int32_t expected, budget; } cases[] = {{0, 4}, {60, 4}, {99, 4}, {100, 5}, {200, 10}};
  for (const auto& c : cases) EXPECT_EQ(ReRecognitionBudget(c.expected), c.budget) << c.expected;
  EXPECT_TRUE(BudgetAllows(10, 200));  // not above the budget
  EXPECT_FALSE(BudgetAllows(11, 200));
}

TEST(SecondPassRulesTest, SuspiciousLettersByTheirSecondDistance) {
  const GlyphModel H = Model(u'H'), m = Model(u'm'), f = Model(u'f'), u = Model(u'u'), e = Model(u'e');
  const GlyphModel B = Model(u'B'), R = Model(u'R'), dot = Model(u'.', true), comma = Model(u',', true);
  RecognitionContext context(nullptr);
  const CharRecord afterF = Read({&f}, 0.05);
  const struct {
    const char* name;
    std::vector<const GlyphModel*> models;
    double distance;
    bool previousF;
    bool suspicious;
  } cases[] = {
      {"H just above 0.09775 x 0.956", {&H}, 0.0935, false, true},
      {"H just below", {&H}, 0.0934, false, false},
      {"m after f", {&m}, 0.0837, true, true},
      {"m not after f", {&m}, 0.0837, false, false},
      {"m after f, well read", {&m}, 0.0836, true, false},
      {"u above 0.10625 x 0.95", {&u}, 0.101, false, true},
      {"B above 0.1377 x 0.92", {&B}, 0.127, false, true},
      {"R below 0.09775 x 0.95", {&R}, 0.0928, false, false},
      {"a letter without a rule", {&e}, 0.16, false, false},
      {"any match of the reading fires", {&e, &H}, 0.0935, false, true},
      {"marks only, however bad", {&dot, &comma}, 0.5, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CharRecord record = Read(c.models, c.distance);
    EXPECT_EQ(IsSuspiciousCharacter(record, c.previousF ? &afterF : nullptr, context), c.suspicious);
  }
  EXPECT_FALSE(IsSuspiciousCharacter(CharRecord(kCharRecognised), nullptr, context));
}

TEST(SecondPassRulesTest, MarkOnlyReadingsAndTheSoundReadingFirst) {
  const GlyphModel dash = Model(u'-'), dot = Model(u'.', true), e = Model(u'e');
  EXPECT_TRUE(IsMarkOnlyReading(Read({&dash, &dot}, 0.2)));
  EXPECT_FALSE(IsMarkOnlyReading(Read({&dash, &e}, 0.01)));
  EXPECT_FALSE(IsMarkOnlyReading(CharRecord(kCharUnresolved)));  // nothing to test: re-segmented

  CharRecord c(kCharRecognised);
  const double fits[] = {0.12, 0.05, 0.04, 0.04};
  const int32_t poor[] = {0, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    CharHypothesis h;
    h.penalizedFit = fits[i];
    h.outlierCount = poor[i];
    h.extra[0] = i;
    c.hypotheses.push_back(h);
  }
  BringSoundReadingFirst(c);
  std::vector<int32_t> order;
  for (const CharHypothesis& h : c.hypotheses) order.push_back(h.extra[0]);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 0, 1, 2}));  // 3 beats the poor 2; the others keep their order
}

// Ink on a line 40 pixels high whose base line is at 200: what sits there
// as a comma or a period does, and what does not.
TEST(SecondPassRulesTest, MarksOnTheBaseLineAreToldFromSpecksQuotesAndLetters) {
  const struct {
    const char* name;
    ORectD box;  // top, left, right, bottom
    bool sits;
  } cases[] = {
      {"a blurred comma, its tail below the base line", {194, 100, 107, 205}, true},
      {"a period", {195, 100, 105, 200}, true},
      {"a period a pixel above the line", {194, 100, 105, 199}, true},
      {"a speck on the base line", {198, 100, 101, 200}, false},
      {"a quote, high on the line", {172, 100, 106, 183}, false},
      {"a mark above the base line", {184, 100, 106, 192}, false},
      {"a mark below the line", {201, 100, 106, 210}, false},
      {"a letter's bowl", {181, 100, 117, 200}, false},
      {"a tall stroke", {184, 100, 104, 205}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SitsOnBaseLineAsMark(c.box, 200, 40), c.sits) << c.name;
}

// The same line: what sits high on it as a quote does, and what does not.
TEST(SecondPassRulesTest, QuotesHighOnTheLineAreToldFromCommasSpecksAndStrokes) {
  const struct {
    const char* name;
    ORectD box;  // top, left, right, bottom
    bool sits;
  } cases[] = {
      {"a quote, high on the line", {172, 100, 106, 183}, true},
      {"a blurred straight quote", {170, 100, 106, 186}, true},
      {"a double quote", {172, 100, 120, 183}, true},
      {"a comma on the base line", {194, 100, 107, 205}, false},
      {"a mark just above the base line", {184, 100, 106, 192}, false},
      {"a speck", {172, 100, 101, 173}, false},
      {"a stroke taller than a quote", {165, 100, 104, 186}, false},
      {"three marks wide", {172, 100, 130, 183}, false},
      {"ink above the line", {150, 100, 106, 158}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SitsHighAsQuote(c.box, 200, 40), c.sits) << c.name;
}

// The base line beside a mark comes from the nearest well-read letters that
// stand on it: descenders, quotes, poor readings and unresolved records do
// not count, nor letters further back than the nearest four.
TEST(SecondPassRulesTest, TheBaseLineBesideAMarkIsTheNearestLettersOwn) {
  GlyphModel n = Model(u'n'), p = Model(u'p'), quote = Model(u'\'', true);
  n.utf16 = u'n';
  p.utf16 = u'p';
  quote.utf16 = u'\'';
  TextLine line;
  auto add = [&line](const GlyphModel* m, double bottom, double d = 0.05, int32_t kind = kCharRecognised) {
    CharRecord c = Read({m}, d, kind);
    c.hypotheses[0].glyphMatches[0].box.bottom = bottom;
    line.characters.push_back(c);
  };
  EXPECT_EQ(LocalBaseLine(line, 0), -1.0);
  add(&n, 150);  // the line further back, five letters away
  for (double bottom : {200, 201, 199}) add(&n, bottom);
  add(&p, 210);                           // a descender
  add(&quote, 180);                       // a quote
  add(&n, 220, 0.2);                      // a poor reading
  add(&n, 230, 0.05, kCharUnresolved);    // unresolved
  add(&n, 200);
  line.characters.emplace_back(kCharUnrecognised);  // the mark
  EXPECT_DOUBLE_EQ(LocalBaseLine(line, line.characters.size() - 1), 200.0);
}

// A mark on the base line takes only comma and period readings; one high on
// the line only quote readings.
TEST(SecondPassRulesTest, AGivenUpMarkTakesOnlyTheReadingsItsPlaceAllows) {
  const GlyphModel comma = Model(u',', true), dot = Model(u'.', true), quote = Model(u'\'', true),
                   quotes = Model(u'"', true), tilde = Model(u'~');
  auto whole = [](std::vector<std::pair<const GlyphModel*, double>> readings) {
    CharRecord w(kCharRecognised);
    for (const auto& r : readings) w.hypotheses.push_back(Read({r.first}, r.second).hypotheses[0]);
    return w;
  };
  const struct {
    const char* name;
    bool high;
    CharRecord whole;
    char16_t code;  // 0: not taken
    size_t kept;
  } cases[] = {
      {"a comma fitting worse than acceptable", false, whole({{&comma, 0.19}, {&quote, 0.2}, {&dot, 0.22}}), u',', 2},
      {"a period", false, whole({{&dot, 0.2}}), u'.', 1},
      {"a quote first", false, whole({{&quote, 0.15}, {&comma, 0.19}}), 0, 0},
      {"a comma fitting too poorly", false, whole({{&comma, 0.3}}), 0, 0},
      {"no reading", false, whole({}), 0, 0},
      {"a quote high on the line", true, whole({{&quote, 0.18}, {&comma, 0.2}, {&quotes, 0.22}}), u'\'', 2},
      {"a double quote", true, whole({{&quotes, 0.19}}), u'"', 1},
      {"a comma first, high on the line", true, whole({{&comma, 0.17}, {&quote, 0.19}}), 0, 0},
      {"a quote fitting too poorly", true, whole({{&quote, 0.3}}), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CharRecord record = Read({&tilde}, kUnusableScore, kCharUnrecognised);
    EXPECT_EQ(c.high ? TakeQuoteMark(record, c.whole) : TakeBaseLineMark(record, c.whole), c.code != 0);
    if (c.code == 0) {
      EXPECT_EQ(record.kind, kCharUnrecognised);
      EXPECT_EQ(record.hypotheses[0].glyphMatches[0].model, &tilde);
      continue;
    }
    EXPECT_EQ(record.kind, kCharRecognised);
    EXPECT_EQ(record.code, c.code);
    EXPECT_EQ(record.hypotheses.size(), c.kept);
  }
}

// A wedge read as a quote low on the line is taken as the comma of its font
// and style, one read as a comma high on the line as the quote; other
// readings and a font without the mark give nothing to take.
TEST(SecondPassRulesTest, AWedgeIsTheMarkItsPlaceMakesIt) {
  ODocument doc;
  doc.glyphModels = std::make_shared<GlyphModels>();
  doc.classMap.assign(65536, 0xFFFF);
  for (int32_t k = 0; k < kGlyphClasses; ++k) doc.classMap[testing::ClassCode(k)] = static_cast<uint16_t>(k);
  auto font = std::make_unique<FontModel>();
  font->fontIndex = 0;
  font->classCount = kGlyphClasses;
  const GlyphModel* boldQuote = &testing::HandModel(*font, 2, u'\'');
  const GlyphModel* boldComma = &testing::HandModel(*font, 2, u',');
  const GlyphModel* quote = &testing::HandModel(*font, 0, u'\'');
  const GlyphModel* backtick = &testing::HandModel(*font, 0, u'`');
  const GlyphModel* n = &testing::HandModel(*font, 0, u'n');
  const GlyphModel* italicComma = &testing::HandModel(*font, 1, u',');  // no italic quote
  doc.glyphModels->fonts.push_back(std::move(font));
  const GlyphModel* comma = FontSlot(doc.glyphModels->fonts[0].get(), 0, ClassOfCode(&doc, u','));
  ASSERT_EQ(comma, nullptr);  // the plain style has no comma: a backtick low stays
  const struct {
    const char* name;
    const GlyphModel* read;
    bool low;
    const GlyphModel* taken;  // null: nothing
  } cases[] = {
      {"a bold quote low", boldQuote, true, boldComma},
      {"a bold comma high", boldComma, false, boldQuote},
      {"a backtick low, no plain comma", backtick, true, nullptr},
      {"a comma high, no italic quote", italicComma, false, nullptr},
      {"a letter", n, true, nullptr},
      {"a quote high is no comma", quote, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CharRecord whole = Read({c.read}, 0.2);
    const CharRecord turned = c.low ? TurnedMark(whole, {u'\'', u'`', u'\u2018'}, u',', &doc)
                                    : TurnedMark(whole, {u','}, u'\'', &doc);
    if (!c.taken) {
      EXPECT_TRUE(turned.hypotheses.empty());
      continue;
    }
    ASSERT_EQ(turned.hypotheses.size(), 1u);
    EXPECT_EQ(turned.hypotheses[0].glyphMatches[0].model, c.taken);
    EXPECT_EQ(turned.hypotheses[0].shapeFit, whole.hypotheses[0].shapeFit);
    CharRecord record = Read({n}, kUnusableScore, kCharUnrecognised);
    EXPECT_TRUE(c.low ? TakeBaseLineMark(record, turned) : TakeQuoteMark(record, turned));
    EXPECT_EQ(record.code, c.low ? u',' : u'\'');
  }
}

// Neighbours whose boxes cover the same ink become one unresolved record
// when either was left unresolved; glyphs that merely touch, settled pairs,
// validated readings and spaces stay as they are.
TEST(SecondPassRulesTest, RecordsSharingTheirInkAreJoinedWhenOneIsUnresolved) {
  const GlyphModel R = Model(u'R'), A = Model(u'A'), E = Model(u'E');
  struct Case {
    const char* name;
    int32_t kindA;
    double leftA, rightA;
    int32_t kindB;
    double leftB, rightB;
    uint8_t validatedB;
    int32_t joins;
  };
  const Case cases[] = {
      {"fragment inside its neighbour", kCharUnresolved, 272, 304, kCharRecognised, 272, 328, 0, 1},
      {"unresolved neighbour over a read glyph", kCharRecognised, 272, 304, kCharUnresolved, 272, 328, 0, 1},
      {"wide run reaching into the next glyph", kCharUnresolved, 687, 760, kCharRecognised, 744, 768, 0, 1},
      {"touching glyphs", kCharUnresolved, 100, 119, kCharRecognised, 117, 137, 0, 0},
      {"both read", kCharRecognised, 272, 304, kCharRecognised, 272, 328, 0, 0},
      {"validated neighbour", kCharUnresolved, 272, 304, kCharRecognised, 272, 328, 255, 0},
      {"space", kCharUnresolved, 272, 304, kCharSpace, 272, 328, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLine line;
    CharRecord a = Read({&R}, 0.2, c.kindA), b = Read({&R, &A}, 0.05, c.kindB);
    a.box = ORectD{20, c.leftA, c.rightA, 40};
    b.box = ORectD{20, c.leftB, c.rightB, 40};
    b.validated = c.validatedB;
    line.characters = {a, b};
    EXPECT_EQ(JoinOverlappingRecords(line, 0), c.joins);
    ASSERT_EQ(line.characters.size(), 2u - c.joins);
    if (c.joins == 0) continue;
    const CharRecord& joined = line.characters[0];
    EXPECT_EQ(joined.kind, kCharUnresolved);
    EXPECT_EQ(joined.box.left, std::min(c.leftA, c.leftB));
    EXPECT_EQ(joined.box.right, std::max(c.rightA, c.rightB));
    ASSERT_FALSE(joined.hypotheses.empty());
    const bool wideB = c.rightB - c.leftB > c.rightA - c.leftA;
    EXPECT_EQ(joined.hypotheses[0].glyphMatches.size(), wideB ? 2u : 1u);  // the wider record's reading
  }

  // A chain of three shares its ink as one; records before `start` stay.
  TextLine line;
  for (double left : {300.0, 300.0, 305.0, 312.0}) {
    CharRecord r = Read({&E}, 0.2, kCharUnresolved);
    r.box = ORectD{20, left, left + 20, 40};
    line.characters.push_back(r);
  }
  EXPECT_EQ(JoinOverlappingRecords(line, 1), 2);
  ASSERT_EQ(line.characters.size(), 2u);
  EXPECT_EQ(line.characters[0].box.right, 320);
  EXPECT_EQ(line.characters[1].box.left, 300);
  EXPECT_EQ(line.characters[1].box.right, 332);
}

class Listener : public OProgressHandler {
 public:
  void OnStarted(OTask*) override { ++starts; }
  void OnProgress(double percent, OTask*) override { progress.push_back(percent); }
  int32_t OnFinished(int32_t state, OTask*) override {
    finished.push_back(state);
    return kKeepState;
  }
  int starts = 0;
  std::vector<double> progress;
  std::vector<int32_t> finished;
};

// A white 300 dpi page with one text region one inch square; the
// characters of its one line are given by the test.
struct PassFixture {
  PassFixture() {
    page = document.AddPage();
    page->dpiX = page->dpiY = 300;
    page->image->Create(2, nullptr, 900, 600, OColor::Grey(255));
    page->status = kPageRecognizing;
    task.page = page;
    task.savedPageStatus = kPageLocalized;
    region = page->AddRegion();
    region->kind = kRegionText;
    region->box = ORectD{0.5, 0.5, 2.5, 1.5};
    region->lines.emplace_back();
    region->lines[0].box = ORectD{160, 160, 700, 200};
    sub.listener = &listener;
  }
  // A character `width` pixels wide at x.
  CharRecord& Add(CharRecord c, double x, double width = 20) {
    c.box = ORectD{170, x, x + width - 1, 195};
    for (CharHypothesis& h : c.hypotheses) {
      for (GlyphMatch& g : h.glyphMatches) g.box = c.box;
      h.box = c.box;
    }
    region->lines[0].characters.push_back(c);
    return region->lines[0].characters.back();
  }
  std::vector<CharRecord>& chars() { return region->lines[0].characters; }
  int32_t Run() { return RunSecondPass(&sub, &task, region, services); }

  ODocument document;
  OPage* page = nullptr;
  PageRegion* region = nullptr;
  ORecognitionTask task;
  OSingleThreadedTask sub;
  Listener listener;
  SecondPassServices services;
  int resegments = 0, splits = 0;
};

TEST(SecondPassTest, BudgetDecidesBetweenReReadingAndSettling) {
  const GlyphModel H = Model(u'H');
  struct Case {
    const char* name;
    int32_t expected, doneBefore;
    int32_t splitResult;
    int resegments, splits;  // calls of the stand-ins
    int32_t doneAfter;
    int32_t unresolvedKind;  // what the unresolved character ends as
    int32_t share = -1;      // the job's own share of the page's budget; -1 none
  };
  const Case cases[] = {
      // 60 expected: budget 4; 5 done is above it, nothing expensive runs and
      // the unresolved character is given up (kind 1, the replacement code).
      {"budget spent", 60, 5, 0, 0, 0, 5, kCharUnrecognised},
      // 200 expected: budget 10; the doubtful H and the unresolved glyph are
      // re-segmented in the first sweep (both stay unresolved: no paths), and
      // both go through the split search of the second sweep once.
      {"budget left, split settles", 200, 0, 0, 2, 2, 2, kCharRecognised},
      // A cheap settlement (6) gives its unit back.
      {"cheap settlement", 200, 0, 6, 2, 2, 0, kCharRecognised},
      // Exactly at the budget one re-reading may still start (not above
      // it): the doubtful H takes it, and the unresolved glyph after it is
      // given up.
      {"at the budget", 200, 10, 0, 2, 1, 11, kCharUnrecognised},
      // A job with a share of the budget spends its own share only, whatever
      // the other jobs of the page have spent: with one unit the doubtful H
      // takes it and the unresolved glyph is given up; with two, both are
      // re-read though the page as a whole is far past its budget.
      {"own share of one", 200, 0, 0, 2, 1, 1, kCharUnrecognised, 1},
      {"others spent, own share left", 200, 50, 0, 2, 2, 52, kCharRecognised, 2},
      // A share of none still lets the first sweep re-segment.
      {"no share", 200, 0, 0, 2, 0, 0, kCharUnrecognised, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassFixture f;
    f.task.secondPassItemsExpected = c.expected;
    f.task.secondPassItemsDone = c.doneBefore;
    if (c.share >= 0) f.task.jobBudgets[f.region].share = c.share;
    f.services.resegment = [&f](ResegmentRequest&) {
      ++f.resegments;
      return 0;
    };
    f.services.splitSearch = [&f, &c](ImageView&, RecognitionContext&, CharRecord&) {
      ++f.splits;
      return c.splitResult;
    };
    f.Add(Read({&H}, 0.0935), 200);           // doubtful
    f.Add(CharRecord(kCharUnresolved), 240);  // unresolved, no reading at all
    f.Add(Read({&H}, 0.05), 280);             // well read
    EXPECT_EQ(f.Run(), kRecognitionDone);
    EXPECT_EQ(f.resegments, c.resegments);
    EXPECT_EQ(f.splits, c.splits);
    EXPECT_EQ(f.task.secondPassItemsDone.load(), c.doneAfter);
    ASSERT_EQ(f.chars().size(), 3u);
    EXPECT_EQ(f.chars()[1].kind, c.unresolvedKind);
    if (c.unresolvedKind == kCharUnrecognised) {
      EXPECT_EQ(f.chars()[1].code, u'~');
      EXPECT_EQ(f.chars()[1].hypotheses.size(), 1u);
    }
    EXPECT_EQ(f.chars()[2].kind, kCharRecognised);
    EXPECT_EQ(f.listener.finished, std::vector<int32_t>{kTaskDone});
    ASSERT_FALSE(f.listener.progress.empty());
    EXPECT_DOUBLE_EQ(f.listener.progress.back(), 100.0);
    for (size_t i = 1; i < f.listener.progress.size(); ++i) {
      EXPECT_GE(f.listener.progress[i], f.listener.progress[i - 1]);
    }
  }
}

TEST(SecondPassTest, WideGlyphsAreSettledAndEmptyGlyphsVanish) {
  PassFixture f;
  f.task.secondPassItemsExpected = 200;
  const GlyphModel e = Model(u'e');
  f.services.resegment = [&f](ResegmentRequest& r) {
    ++f.resegments;
    // A glyph view without columns: the character goes.
    return r.view.rectangle.right - r.view.rectangle.left < 10 ? kResegmentNoColumns : 0;
  };
  f.Add(Read({&e}, 0.15, kCharUnresolved), 100, 600);  // 600 px at 300 dpi: never re-segmented
  f.Add(CharRecord(kCharUnresolved), 870, 5);          // no columns
  f.Add(Read({&e}, 0.3, kCharUnresolved), 600, 250);   // wide, reading not acceptable
  EXPECT_EQ(f.Run(), kRecognitionDone);
  EXPECT_EQ(f.resegments, 1);
  ASSERT_EQ(f.chars().size(), 2u);
  EXPECT_EQ(f.chars()[0].kind, kCharRecognised);  // acceptable first reading: 0.15 < 0.17425
  EXPECT_EQ(f.chars()[1].kind, kCharUnrecognised);
  EXPECT_EQ(f.chars()[1].code, u'~');
}

// The first pass may leave a fragment of a letter unresolved before a
// record whose box holds the whole letter and its neighbour: the pass
// re-reads their ink once, as one glyph view, so no letter is read twice.
TEST(SecondPassTest, AFragmentInsideItsNeighbourIsReadWithIt) {
  PassFixture f;
  f.task.secondPassItemsExpected = 200;
  const GlyphModel R = Model(u'R'), A = Model(u'A');
  std::vector<int32_t> widths;
  f.services.resegment = [&](ResegmentRequest& req) {
    widths.push_back(req.view.rectangle.right - req.view.rectangle.left + 1);
    req.record.hypotheses.insert(req.record.hypotheses.begin(), Read({&R, &A}, 0.05).hypotheses[0]);
    return 3;
  };
  f.Add(Read({&R}, 0.3, kCharUnresolved), 272, 33);
  f.Add(Read({&R, &A}, 0.05), 272, 57);
  EXPECT_EQ(f.Run(), kRecognitionDone);
  EXPECT_EQ(widths, (std::vector<int32_t>{57}));
  ASSERT_EQ(f.chars().size(), 1u);
  EXPECT_EQ(f.chars()[0].kind, kCharRecognised);
  EXPECT_EQ(f.chars()[0].hypotheses[0].glyphMatches.size(), 2u);
}

TEST(SecondPassTest, ResegmentedReadingsAreAcceptedOnlyWhenTheyFit) {
  const GlyphModel r = Model(u'r'), n = Model(u'n');
  for (double fit : {0.08, 0.16}) {
    SCOPED_TRACE(fit);
    PassFixture f;
    f.task.secondPassItemsExpected = 200;
    f.services.resegment = [&](ResegmentRequest& req) {
      req.record.hypotheses.insert(req.record.hypotheses.begin(), Read({&r, &n}, fit).hypotheses[0]);
      return 3;
    };
    f.services.splitSearch = [&f](ImageView&, RecognitionContext&, CharRecord&) {
      ++f.splits;
      return -9;
    };
    f.Add(CharRecord(kCharUnresolved), 200);
    EXPECT_EQ(f.Run(), kRecognitionDone);
    ASSERT_EQ(f.chars().size(), 1u);
    // A good fit is taken in the first sweep; a poor one stays for the second,
    // where the split search finds nothing and the re-segmentation is kept
    // unresolved because its reading is acceptable (0.16 <= 0.17425).
    EXPECT_EQ(f.splits, fit < 0.1 ? 0 : 1);
    EXPECT_EQ(f.chars()[0].kind, fit < 0.1 ? kCharRecognised : kCharUnresolved);
    EXPECT_EQ(f.chars()[0].hypotheses[0].glyphMatches.size(), 2u);
  }
}

// A glyph the first pass gave up carries only the stand-in reading. When
// the split search then reads it whole acceptably (a blurred comma) but
// finds no cut, that reading is kept, not given up again behind the
// stand-in.
TEST(SecondPassTest, AnAcceptableWholeReadingIsNotHiddenByTheStandIn) {
  const GlyphModel tilde = Model(u'~'), comma = Model(u',', true);
  for (double fit : {0.125, 0.3}) {
    SCOPED_TRACE(fit);
    PassFixture f;
    f.task.secondPassItemsExpected = 200;
    f.services.resegment = [](ResegmentRequest&) { return 0; };
    f.services.splitSearch = [&](ImageView&, RecognitionContext&, CharRecord& p) {
      p.hypotheses.push_back(Read({&comma}, fit).hypotheses[0]);
      return -9;
    };
    f.Add(Read({&tilde}, kUnusableScore, kCharUnresolved), 200);
    EXPECT_EQ(f.Run(), kRecognitionDone);
    ASSERT_EQ(f.chars().size(), 1u);
    const CharRecord& c = f.chars()[0];
    ASSERT_FALSE(c.hypotheses.empty());
    if (fit < 0.17425) {  // acceptable
      EXPECT_EQ(c.kind, kCharUnresolved);
      EXPECT_EQ(c.hypotheses[0].glyphMatches[0].model, &comma);
    } else {
      EXPECT_EQ(c.code, u'~');  // nothing acceptable: given up
    }
  }
}

// A speck the split search's shape rules give up (kind 1, only the stand-in
// as its reading) stays unrecognised: made "recognised", its stand-in went
// into the book as text. A glyph the rules settle with a
// reading of its own, even a poor one, is recognised as before.
TEST(SecondPassTest, AGlyphTheSplitSearchGivesUpStaysUnrecognised) {
  const GlyphModel e = Model(u'e'), dash = Model(u'-', true);
  struct Case {
    const char* name;
    const GlyphModel* model;  // of the reading the glyph brings; null: none
    double fit;
    int32_t kind;
    int learnt;
  };
  const Case cases[] = {
      {"no reading", nullptr, 0, kCharUnrecognised, 0},
      {"a poor reading", &e, 0.3, kCharRecognised, 1},
      // A mark-only reading has no shape fit, only its glyph's distance.
      {"a dash", &dash, 0.2, kCharRecognised, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassFixture f;
    f.task.secondPassItemsExpected = 200;
    f.services.resegment = [](ResegmentRequest&) { return 0; };
    f.services.splitSearch = [](ImageView& view, RecognitionContext& context, CharRecord& p) {
      AssignUnknownChar(p, view, &context);
      return 6;
    };
    int learnt = 0;
    f.services.learnGlyphs = [&learnt](RecognitionContext&, CharRecord&) { ++learnt; };
    f.Add(c.model ? Read({c.model}, c.fit, kCharUnresolved) : CharRecord(kCharUnresolved), 200, 2);
    EXPECT_EQ(f.Run(), kRecognitionDone);
    ASSERT_EQ(f.chars().size(), 1u);
    EXPECT_EQ(f.chars()[0].kind, c.kind);
    EXPECT_EQ(learnt, c.learnt);
    EXPECT_EQ(f.task.secondPassItemsDone.load(), 0);  // a shape rule's unit is given back either way
  }
}

// A speck beside a letter read as an apostrophe or a comma leaves the line;
// real marks, and letters however small, stay. The line is 41 pixels high,
// so a speck is under 41 x 10 / 33 / 5 = 2.48 pixels both ways.
TEST(SecondPassTest, MarksReadOnSpecksLeaveTheLine) {
  const GlyphModel f = Model(u'f'), quote = Model(u'\'', true), comma = Model(u',', true), l = Model(u'l');
  struct Case {
    const char* name;
    const GlyphModel* model;
    double width, height;  // of the middle character's glyph box
    bool stays;
  };
  const Case cases[] = {
      {"apostrophe on a speck", &quote, 1, 1, false},
      {"comma on a speck", &comma, 0.6, 2.2, false},
      {"a real comma", &comma, 5.7, 8.2, true},
      {"a flat mark", &comma, 1, 3, true},
      {"a letter on a speck", &l, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassFixture fx;
    fx.Add(Read({&f}, 0.05), 200);
    CharRecord& mark = fx.Add(Read({c.model}, 0.03), 222);
    mark.hypotheses[0].glyphMatches[0].box = ORectD{180, 222, 222 + c.width, 180 + c.height};
    fx.Add(Read({&f}, 0.05), 240);
    EXPECT_EQ(fx.Run(), kRecognitionDone);
    ASSERT_EQ(fx.chars().size(), c.stays ? 3u : 2u);
    if (c.stays) EXPECT_EQ(fx.chars()[1].hypotheses[0].glyphMatches[0].model, c.model);
  }
}

// A blurred comma the first pass gave up carries only the stand-in; the split
// search reads it as a comma, but worse than acceptable, and finds no cut.
// Sitting on the base line of the letters before it, it is taken as the
// comma it reads as, instead of vanishing from the text. High on the line it
// is read again as a quote would be, and taken only when it reads as one; a
// speck is still given up unread.
TEST(SecondPassTest, AMarkOnTheBaseLineIsNotGivenUp) {
  const GlyphModel tilde = Model(u'~'), comma = Model(u',', true), quote = Model(u'\'', true);
  GlyphModel n = Model(u'n');
  n.utf16 = u'n';  // the context takes the base line from letters that stand on it
  const struct {
    const char* name;
    ORectD box;  // of the given-up glyph; the letters stand on row 195
    const GlyphModel* reads;
    int32_t kind, wholeReads;
  } cases[] = {
      {"a comma on the base line", {189, 262, 269, 200}, &comma, kCharRecognised, 1},
      {"the same ink high on the line", {166, 262, 269, 177}, &comma, kCharUnrecognised, 1},
      {"a quote high on the line", {166, 262, 269, 177}, &quote, kCharRecognised, 1},
      {"a quote on the base line", {189, 262, 269, 200}, &quote, kCharUnrecognised, 1},
      {"a speck on the base line", {194, 262, 263, 195}, &comma, kCharUnrecognised, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassFixture f;
    f.task.secondPassItemsExpected = 200;
    f.services.resegment = [](ResegmentRequest&) { return 0; };
    int wholeReads = 0;
    const auto readMark = [&](ImageView& view, CharRecord& out) {
      out = Read({c.reads}, 0.19);
      out.box = out.hypotheses[0].box = out.hypotheses[0].glyphMatches[0].box = PageBoxOf(view);
    };
    f.services.splitSearch = [&](ImageView& view, RecognitionContext&, CharRecord&) {
      CharRecord unused;
      readMark(view, unused);  // not acceptable: nothing is kept
      return -9;
    };
    f.services.readWhole = [&](ImageView& view, RecognitionContext&, CharRecord& out) {
      ++wholeReads;
      readMark(view, out);
      return 0;
    };
    f.Add(Read({&n}, 0.05), 200);
    f.Add(Read({&n}, 0.05), 230);
    CharRecord& mark = f.Add(Read({&tilde}, kUnusableScore, kCharUnresolved), 262);
    mark.box = mark.hypotheses[0].box = mark.hypotheses[0].glyphMatches[0].box = c.box;
    EXPECT_EQ(f.Run(), kRecognitionDone);
    ASSERT_EQ(f.chars().size(), 3u);
    const CharRecord& r = f.chars()[2];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(wholeReads, c.wholeReads);
    if (c.kind == kCharRecognised)
      EXPECT_EQ(r.hypotheses[0].glyphMatches[0].model, c.reads);
    else
      EXPECT_EQ(r.code, u'~');
  }
}

TEST(SecondPassTest, RegionsThatAreNotReadEndEarly) {
  {
    PassFixture f;  // a picture region
    f.region->kind = kRegionPicture;
    EXPECT_EQ(f.Run(), kRecognitionNotText);
    EXPECT_EQ(f.listener.progress, std::vector<double>{100.0});
    EXPECT_EQ(f.listener.finished, std::vector<int32_t>{kTaskDone});
    EXPECT_EQ(f.region->kind, kRegionPicture);
  }
  for (uint8_t cell : {uint8_t{0}, uint8_t{255}}) {
    PassFixture f;  // outside the page image
    f.region->box = ORectD{5, 5, 6, 6};
    f.region->tableCellFlag = cell;
    const int32_t result = f.Run();
    if (cell) {
      EXPECT_EQ(result, kRecognitionDone);  // a table cell goes on with an empty view
      EXPECT_EQ(f.listener.finished, std::vector<int32_t>{kTaskDone});
    } else {
      EXPECT_EQ(result, kRecognitionEmptyRegion);
      EXPECT_EQ(f.listener.finished, std::vector<int32_t>{kTaskFailed});
      EXPECT_EQ(f.page->status, kPageLocalized);
      EXPECT_TRUE(f.listener.progress.empty());
    }
  }
  {
    PassFixture f;  // the gate refuses the region
    f.services.wellRecognized = [](const PageRegion&) { return false; };
    bool analysed = false;
    f.services.analyzeBlock = [&](PageRegion&) { analysed = true; };
    EXPECT_EQ(f.Run(), kRecognitionNotText);
    EXPECT_EQ(f.region->kind, kRegionPicture);
    EXPECT_FALSE(analysed);
  }
  {
    PassFixture f;  // cancelled while re-segmenting
    f.task.secondPassItemsExpected = 200;
    f.services.resegment = [&f](ResegmentRequest&) {
      f.task.Cancel(false);
      return 0;
    };
    f.Add(CharRecord(kCharUnresolved), 200);
    EXPECT_EQ(f.Run(), kRecognitionCancelled);
    EXPECT_EQ(f.listener.finished, std::vector<int32_t>{kTaskCancelled});
    EXPECT_EQ(f.page->status, kPageLocalized);
  }
}

TEST(SecondPassTest, ARefusedRegionKeepsItsReadableLinesAndGivesUpTheOthersAsPictures) {
  // Lines at y 160, 210, 260 and 310; the gate refuses the region, the
  // second and third lines read badly, the fourth is empty of ink.
  const struct {
    std::vector<bool> readable;
    int32_t result;
    size_t linesKept;
    std::vector<ORectD> pictures;  // inches at 300 dpi
  } cases[] = {
      {{true, false, false, true}, kRecognitionDone, 2, {ORectD{210 / 300.0, 160 / 300.0, 700 / 300.0, 300 / 300.0}}},
      {{false, true, false, true}, kRecognitionDone, 2,
       {ORectD{160 / 300.0, 160 / 300.0, 700 / 300.0, 200 / 300.0}, ORectD{260 / 300.0, 160 / 300.0, 700 / 300.0, 300 / 300.0}}},
      {{false, false, false, false}, kRecognitionNotText, 4, {}},  // nothing readable: the region goes whole
      {{}, kRecognitionNotText, 4, {}},                            // no line judge: likewise
  };
  for (const auto& c : cases) {
    PassFixture f;
    for (double y : {210.0, 260.0, 310.0}) f.region->lines.emplace_back().box = ORectD{y, 160, 700, y + 40};
    f.region->lines[3].box = ORectD{};  // no ink: no picture of it
    f.services.wellRecognized = [](const PageRegion&) { return false; };
    if (!c.readable.empty()) f.services.readableLines = [&c](const PageRegion&) { return c.readable; };
    bool analysed = false;
    f.services.analyzeBlock = [&](PageRegion&) { analysed = true; };
    EXPECT_EQ(f.Run(), c.result);
    EXPECT_EQ(analysed, c.result == kRecognitionDone);
    EXPECT_EQ(f.region->kind, c.result == kRecognitionDone ? kRegionText : kRegionPicture);
    EXPECT_EQ(f.region->lines.size(), c.linesKept);
    f.task.PlaceLinePictures();
    ASSERT_EQ(f.page->regions.size(), 1 + c.pictures.size());
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      const PageRegion& p = *f.page->regions[i + 1];
      EXPECT_EQ(p.kind, kRegionPicture);
      EXPECT_TRUE(ORectD::IsNearlyEqual(p.box, c.pictures[i]));
    }
  }
}

TEST(SecondPassTest, ARunWithAnUnresolvedCharacterIsReChosenUnlessItsFitVetoes) {
  const GlyphModel a = Model(u'a');
  // The search stand-in promotes the second reading, eased as far as a
  // confirmed run eases it. A run it could not make pass is not offered.
  const struct {
    double fit, secondFit;  // secondFit 0: one reading only
    bool offered;
    uint8_t validated;
  } cases[] = {{0.12, 0, true, 255}, {0.15, 0, false, 0}, {0.15, 0.30, true, 255}, {0.15, 0.40, false, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fit);
    SCOPED_TRACE(k.secondFit);
    PassFixture f;
    f.task.secondPassItemsExpected = 200;
    // Re-segmented with a poor glyph in the reading: it stays unresolved.
    f.services.resegment = [&](ResegmentRequest& req) {
      CharHypothesis h = Read({&a}, 0.1).hypotheses[0];
      h.shapeFit = 0.1;
      h.penalizedFit = k.fit;
      h.outlierCount = 1;
      h.box = h.glyphMatches[0].box = req.record.box;  // read where the glyph is
      req.record.hypotheses.assign(1, h);
      if (k.secondFit > 0) {
        req.record.hypotheses.push_back(h);
        req.record.hypotheses[1].penalizedFit = k.secondFit;
      }
      return 2;
    };
    std::vector<size_t> runs;
    f.services.chooseRun = [&](std::vector<CharRecord>& run) {
      runs.push_back(run.size());
      auto& hs = run[0].hypotheses;
      if (hs.size() > 1) {
        std::swap(hs[0], hs[1]);
        hs[0].penalizedFit *= 1.0 - kMostRunEasing;
      }
      return true;
    };
    f.Add(CharRecord(kCharUnresolved), 200);
    f.Add(CharRecord(kCharUnresolved), 500);  // a word further on ends the run
    f.Run();
    EXPECT_EQ(runs, k.offered ? std::vector<size_t>{1} : std::vector<size_t>{});
    EXPECT_EQ(f.chars()[0].validated, k.validated);
    EXPECT_EQ(f.chars()[0].kind, k.validated ? kCharRecognised : kCharUnresolved);
    EXPECT_EQ(f.chars()[1].validated, 0);
  }
}

// A rule read as underscores is counted at its own page's resolution, also
// while the driver's turn is at another page: a page read ahead of its turn
// got another count than the same page read alone.
TEST(CharAssignmentTest, UnderscoresOfARuleCountAtTheirOwnPagesResolution) {
  ODocument document;
  OPage* current = document.AddPage();
  current->dpiX = current->dpiY = 600;
  OPage* own = document.AddPage();
  own->dpiX = own->dpiY = 300;
  own->image->Create(2, nullptr, 900, 600, OColor::Grey(255));
  document.currentPageNumber = 1;
  ORect rule;
  rule.top = 100;
  rule.bottom = 110;
  rule.left = 100;
  rule.right = 599;  // 500 pixels: ten glyphs of 50 pixels at 300 dpi
  ImageView view;
  ImageView::InitFromRect(rule, own->image, view);
  CharRecord record;
  AssignCharFromCode(record, view, nullptr, u'_', 0.01, own);
  ASSERT_EQ(record.hypotheses.size(), 1u);
  EXPECT_EQ(record.hypotheses[0].glyphMatches.size(), 10u);
}

}  // namespace
}  // namespace ocr
