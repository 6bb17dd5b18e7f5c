// Look-alike ink gains its other readings: m as r + n or i + n, the i of an
// fi ligature read as l 1 I z, the whole ligature read as h, tl as fl, the
// ti ligature read as 6, and touching capitals read as n or r.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/confusable_readings.h"

namespace ocr {
namespace {

// One hand-made font whose glyphs have the given width / height proportions.
struct Pack {
  explicit Pack(bool withModels = true) {
    doc.glyphModels = std::make_shared<GlyphModels>();
    doc.classMap.assign(65536, 0xFFFF);
    for (int32_t k = 0; k < kGlyphClasses; ++k) doc.classMap[testing::ClassCode(k)] = static_cast<uint16_t>(k);
    doc.classCount = kGlyphClasses;
    auto font = std::make_unique<FontModel>();
    font->fontIndex = 0;
    font->classCount = kGlyphClasses;
    const struct {
      char16_t code;
      uint32_t width;
    } glyphs[] = {{u'm', 12}, {u'r', 6}, {u'n', 8}, {u'f', 6}, {u'i', 3}, {u'l', 3},
                  {u't', 5},  {u'1', 5}, {u'I', 3}, {u'z', 6}, {u'e', 7}, {u'h', 8}, {u'c', 6},
                  {u'6', 7}, {u'2', 7}, {u'T', 7}, {u'A', 8}, {u'E', 7}};
    for (const auto& g : glyphs) {
      if (!withModels && g.code != u'm' && g.code != u't' && g.code != u'1') continue;
      GlyphModel& m = testing::HandModel(*font, 0, g.code);
      m.code = g.code;
      m.modelWidth = m.inkWidth = g.width;
      m.modelHeight = m.inkHeight = 10;
      m.referenceX = g.width / 2.0f;
      m.referenceY = 5;
      m.modelFigure = 0.5f;
      m.extentFigure = 2;
    }
    doc.glyphModels->fonts.push_back(std::move(font));
  }
  const GlyphModel* Model(char16_t code) const { return &doc.glyphModels->fonts[0]->Slot(0, code - 0x21); }
  ODocument doc;
};

GlyphMatch Match(const GlyphModel* model, double left, double right, double distance = 0.05) {
  GlyphMatch m;
  m.model = model;
  m.box = ORectD{0, left, right, 10};
  m.shapeDistance = distance;
  m.penalizedDistance = distance + 0.01;
  m.modelFigure = 0.5f;
  return m;
}

CharRecord Reading(std::vector<GlyphMatch> matches) {
  CharRecord c(kCharRecognised);
  CharHypothesis h;
  h.glyphMatches = std::move(matches);
  ComputeStatistics(h);
  c.hypotheses.push_back(h);
  return c;
}

std::u16string Codes(const CharHypothesis& h) {
  std::u16string s;
  for (const GlyphMatch& m : h.glyphMatches) s += static_cast<char16_t>(m.model ? m.model->code : u'?');
  return s;
}

std::vector<std::u16string> Readings(const CharRecord& c) {
  std::vector<std::u16string> out;
  for (const CharHypothesis& h : c.hypotheses) out.push_back(Codes(h));
  return out;
}

PageRegion OneLine(std::vector<CharRecord> characters) {
  PageRegion region;
  region.kind = kRegionText;
  region.lines.emplace_back();
  region.lines[0].characters = std::move(characters);
  return region;
}

TEST(ConfusableReadingsTest, AnMGainsRPlusNSplitWhereTheirWidthsMeet) {
  Pack pack;
  PageRegion region = OneLine({Reading({Match(pack.Model(u'm'), 0, 20)})});
  AddConfusableReadings(&pack.doc, region);
  const CharRecord& c = region.lines[0].characters[0];
  ASSERT_EQ(Readings(c), (std::vector<std::u16string>{u"m", u"rn", u"in"}));
  const auto& rn = c.hypotheses[1].glyphMatches;
  // r from the left edge: 10 x 6/10 = 6; n from the right: 20 - 8 = 12.
  EXPECT_DOUBLE_EQ(rn[0].box.right, 9.0);
  EXPECT_DOUBLE_EQ(rn[1].box.left, 9.0);
  EXPECT_DOUBLE_EQ(rn[0].box.left, 0.0);
  EXPECT_DOUBLE_EQ(rn[1].box.right, 20.0);
  EXPECT_DOUBLE_EQ(rn[0].shapeDistance, 0.05 * 1.05);
  EXPECT_DOUBLE_EQ(rn[1].penalizedDistance, 0.06 * 1.05);
  EXPECT_EQ(c.hypotheses[0].glyphMatches.size(), 1u);  // the m reading stays as it was
}

// "runnmg", "makmg": an "in" whose stems touch reads as m. Split in two,
// the m's ink would lower the mean of a reading whose other glyphs fit
// worse; the new reading is held to the m reading's fit.
TEST(ConfusableReadingsTest, AnMMayBeIPlusNHeldToTheFitOfTheM) {
  Pack pack;
  PageRegion region = OneLine({Reading({Match(pack.Model(u'm'), 0, 20), Match(pack.Model(u'e'), 20, 27, 0.1)})});
  AddConfusableReadings(&pack.doc, region);
  const CharRecord& c = region.lines[0].characters[0];
  ASSERT_EQ(Readings(c), (std::vector<std::u16string>{u"me", u"rne", u"ine"}));
  const auto& ine = c.hypotheses[2].glyphMatches;
  // i from the left edge: 10 x 3/10 = 3; n from the right: 20 - 8 = 12.
  EXPECT_DOUBLE_EQ(ine[0].box.right, 7.5);
  EXPECT_DOUBLE_EQ(ine[1].box.left, 7.5);
  EXPECT_EQ(ine[0].box.top, 0.0);  // no f above: the m's own top
  EXPECT_DOUBLE_EQ(ine[1].shapeDistance, 0.05 * 1.05);
  for (double CharHypothesis::*fit : {&CharHypothesis::shapeFit, &CharHypothesis::penalizedFit,
                                      &CharHypothesis::shapeFitAll, &CharHypothesis::penalizedFitAll})
    EXPECT_GE(c.hypotheses[2].*fit, c.hypotheses[0].*fit * 1.05 - 1e-12);
}

// "freedorn", "pararneter": an m cut after its first stem reads as "rn" as
// well as or better than as "m". The joined reading is held to the pair's
// fit and is not split again.
TEST(ConfusableReadingsTest, AnRBeforeAnNMayBeAnMHeldToTheFitOfThePair) {
  Pack pack;
  PageRegion region = OneLine({Reading({Match(pack.Model(u'r'), 0, 8), Match(pack.Model(u'n'), 8, 20, 0.06),
                                        Match(pack.Model(u'e'), 20, 27, 0.1)})});
  AddConfusableReadings(&pack.doc, region);
  const CharRecord& c = region.lines[0].characters[0];
  ASSERT_EQ(Readings(c), (std::vector<std::u16string>{u"rne", u"me"}));
  const GlyphMatch& m = c.hypotheses[1].glyphMatches[0];
  EXPECT_EQ(m.box.left, 0.0);
  EXPECT_EQ(m.box.right, 20.0);
  for (double CharHypothesis::*fit : {&CharHypothesis::shapeFit, &CharHypothesis::penalizedFit,
                                      &CharHypothesis::shapeFitAll, &CharHypothesis::penalizedFitAll})
    EXPECT_GE(c.hypotheses[1].*fit, c.hypotheses[0].*fit * 1.05 - 1e-12);
}

TEST(ConfusableReadingsTest, LigatureAndLookAlikePairs) {
  Pack pack;
  const struct {
    std::u16string read;
    std::vector<std::u16string> expected;
  } cases[] = {
      {u"fl", {u"fl", u"fi"}}, {u"f1", {u"f1", u"fi"}},        {u"fI", {u"fI", u"fi"}},
      {u"fz", {u"fz", u"fi"}}, {u"tI", {u"tI", u"fl", u"fi"}},  // the new "fl" is walked in turn, {u"ti", {u"ti"}},
                                                                // {u"te", {u"te"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.read.begin(), c.read.end()));
    PageRegion region =
        OneLine({Reading({Match(pack.Model(c.read[0]), 0, 6), Match(pack.Model(c.read[1]), 6, 10, 0.08)})});
    AddConfusableReadings(&pack.doc, region);
    const CharRecord& r = region.lines[0].characters[0];
    EXPECT_EQ(Readings(r), c.expected);
    if (c.expected.size() == 2 && c.read[0] == u'f') {
      const GlyphMatch& f = r.hypotheses[1].glyphMatches[0];
      EXPECT_EQ(f.box.right, 6.0);  // the f is unchanged
      EXPECT_EQ(f.shapeDistance, 0.05);
      EXPECT_DOUBLE_EQ(r.hypotheses[1].glyphMatches[1].shapeDistance, 0.08 * 1.05);
    }
  }
}

// "dehned", "hles", "specihc": the fi ligature has no model and reads as h.
TEST(ConfusableReadingsTest, AnHMayBeTheFiLigature) {
  Pack pack;
  PageRegion region = OneLine({Reading({Match(pack.Model(u'h'), 0, 12), Match(pack.Model(u'c'), 12, 18, 0.1)})});
  AddConfusableReadings(&pack.doc, region);
  const CharRecord& c = region.lines[0].characters[0];
  ASSERT_EQ(Readings(c), (std::vector<std::u16string>{u"hc", u"fic"}));
  const auto& fic = c.hypotheses[1].glyphMatches;
  // f from the left edge: 10 x 6/10 = 6; i from the right: 12 - 3 = 9.
  EXPECT_DOUBLE_EQ(fic[0].box.right, 7.5);
  EXPECT_DOUBLE_EQ(fic[1].box.left, 7.5);
  EXPECT_DOUBLE_EQ(fic[1].box.right, 12.0);
  EXPECT_DOUBLE_EQ(fic[1].shapeDistance, 0.05 * 1.05);
  EXPECT_EQ(fic[2].box.left, 12.0);  // the c is untouched
  // Split in two, the h's ink would lower the mean of a reading whose c
  // fits worse; the new reading is held to the h reading's fit.
  for (double CharHypothesis::*fit : {&CharHypothesis::shapeFit, &CharHypothesis::penalizedFit,
                                      &CharHypothesis::shapeFitAll, &CharHypothesis::penalizedFitAll})
    EXPECT_GE(c.hypotheses[1].*fit, c.hypotheses[0].*fit * 1.05 - 1e-12);
}

// "no6ces", "Ar6s6c": the ti ligature has no model and reads as 6. Between
// letters, of its own reading or its neighbours', the 6 may be "ti", held
// to the fit of the 6; elsewhere it stays a figure.
TEST(ConfusableReadingsTest, ASixBesideALetterMayBeTheTiLigature) {
  Pack pack;
  auto word = [&](std::u16string codes) {
    std::vector<GlyphMatch> ms;
    for (size_t k = 0; k < codes.size(); ++k) ms.push_back(Match(pack.Model(codes[k]), 7.0 * k, 7.0 * k + 7, 0.05));
    return Reading(ms);
  };
  const struct {
    std::vector<std::u16string> line;  // the records; u" " is a space
    size_t record;                     // the one holding the 6
    std::vector<std::u16string> expected;
  } cases[] = {
      {{u"e6c"}, 0, {u"e6c", u"etic"}},
      {{u"r", u"6", u"c"}, 1, {u"6", u"ti"}},
      {{u"r6", u"c"}, 0, {u"r6", u"rti"}},
      // "6 Gri", "Page 6", "Paragraph 6,": a letter on one side only.
      {{u"6", u"e"}, 0, {u"6"}},
      {{u"r", u"6"}, 1, {u"6"}},
      {{u"r", u"6", u"2"}, 1, {u"6"}},
      {{u"26"}, 0, {u"26"}},
      {{u"6"}, 0, {u"6"}},
      {{u"r", u" ", u"6", u" ", u"c"}, 2, {u"6"}},
  };
  for (const auto& t : cases) {
    std::vector<CharRecord> records;
    std::string trace;
    for (const std::u16string& r : t.line) {
      records.push_back(r == u" " ? CharRecord(kCharSpace) : word(r));
      trace += std::string(r.begin(), r.end()) + "|";
    }
    SCOPED_TRACE(trace);
    PageRegion region = OneLine(records);
    AddConfusableReadings(&pack.doc, region);
    const CharRecord& c = region.lines[0].characters[t.record];
    ASSERT_EQ(Readings(c), t.expected);
    if (t.expected.size() < 2) continue;
    for (double CharHypothesis::*fit : {&CharHypothesis::shapeFit, &CharHypothesis::penalizedFit,
                                        &CharHypothesis::shapeFitAll, &CharHypothesis::penalizedFitAll})
      EXPECT_GE(c.hypotheses[1].*fit, c.hypotheses[0].*fit * 1.05 - 1e-12);
  }
  // A 6 of a poorer reading stays a 6: "name)" became "ramtil" when the 6
  // of some poor reading "ram6l" could turn into "ti".
  CharRecord two = word(u"eee");
  two.hypotheses.push_back(word(u"e6c").hypotheses[0]);
  PageRegion region = OneLine({two});
  AddConfusableReadings(&pack.doc, region);
  EXPECT_EQ(Readings(region.lines[0].characters[0]), (std::vector<std::u16string>{u"eee", u"e6c"}));
}

// "WARRANnES", "FrTNESS": small capitals touching at their bars read as one
// lower-case letter. Between capitals and as tall as they are, an n may be
// "TI", "IT" or "T" and an r may be "I", each held to the fit of the letter
// read; an x-height letter or one beside a lower-case letter stays as read.
TEST(ConfusableReadingsTest, ALowerCaseLetterAtCapitalHeightMayBeCapitals) {
  Pack pack;
  const struct {
    std::u16string read;  // the middle glyph is examined
    double height;        // of the middle glyph; the others are 10 tall
    std::vector<std::u16string> expected;
  } cases[] = {
      {u"AnE", 10, {u"AnE", u"ATIE", u"AITE", u"ATE"}},
      {u"ArE", 9, {u"ArE", u"AIE"}},
      {u"AnE", 7, {u"AnE"}},  // an x-height n
      {u"AnT", 8, {u"AnT"}},
      {u"enE", 10, {u"enE"}},  // beside a lower-case letter
      {u"Ane", 10, {u"Ane"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.read.begin(), t.read.end()) + " " + std::to_string(t.height));
    std::vector<GlyphMatch> ms;
    for (size_t k = 0; k < t.read.size(); ++k) ms.push_back(Match(pack.Model(t.read[k]), 8.0 * k, 8.0 * k + 8));
    ms[1].box.top = 10 - t.height;
    PageRegion region = OneLine({Reading(ms)});
    AddConfusableReadings(&pack.doc, region);
    const CharRecord& c = region.lines[0].characters[0];
    ASSERT_EQ(Readings(c), t.expected);
    for (size_t h = 1; h < c.hypotheses.size(); ++h) {
      EXPECT_EQ(c.hypotheses[h].glyphMatches.back().box.left, 16.0);  // the right capital is untouched
      for (double CharHypothesis::*fit : {&CharHypothesis::shapeFit, &CharHypothesis::penalizedFit,
                                          &CharHypothesis::shapeFitAll, &CharHypothesis::penalizedFitAll})
        EXPECT_GE(c.hypotheses[h].*fit, c.hypotheses[0].*fit * 1.05 - 1e-12);
    }
  }
  // The capitals may be the neighbouring records' readings.
  PageRegion region = OneLine({Reading({Match(pack.Model(u'A'), 0, 8)}), Reading({Match(pack.Model(u'r'), 8, 16)}),
                               Reading({Match(pack.Model(u'E'), 16, 24)})});
  AddConfusableReadings(&pack.doc, region);
  EXPECT_EQ(Readings(region.lines[0].characters[1]), (std::vector<std::u16string>{u"r", u"I"}));
  // A poorer reading's n stays as read.
  CharRecord two = Reading({Match(pack.Model(u'A'), 0, 8), Match(pack.Model(u'E'), 8, 16)});
  two.hypotheses.push_back(
      Reading({Match(pack.Model(u'A'), 0, 8), Match(pack.Model(u'n'), 8, 16), Match(pack.Model(u'E'), 16, 24)})
          .hypotheses[0]);
  PageRegion poorer = OneLine({two});
  AddConfusableReadings(&pack.doc, poorer);
  EXPECT_EQ(Readings(poorer.lines[0].characters[0]), (std::vector<std::u16string>{u"AE", u"AnE"}));
}

TEST(ConfusableReadingsTest, AnMUnderTheHookOfAnFMayBeIPlusN) {
  Pack pack;
  for (double left : {4.0, 6.0, 8.0}) {
    SCOPED_TRACE(left);
    CharRecord f = Reading({Match(pack.Model(u'f'), 0, 6)});
    f.hypotheses[0].glyphMatches[0].box.top = -2;  // the f rises above the m
    PageRegion region = OneLine({f, Reading({Match(pack.Model(u'm'), left, left + 20)})});
    AddConfusableReadings(&pack.doc, region);
    const CharRecord& m = region.lines[0].characters[1];
    // Under the hook the i takes the f's top; elsewhere the m's own.
    ASSERT_EQ(Readings(m), (std::vector<std::u16string>{u"m", u"rn", u"in"}));
    EXPECT_EQ(m.hypotheses[2].glyphMatches[0].box.top, left < 6.0 ? -2.0 : 0.0);
  }
}

TEST(ConfusableReadingsTest, NothingWithoutAReplacementModelOrAReading) {
  Pack pack(false);  // no r, n, f, l or i model anywhere
  PageRegion region = OneLine({Reading({Match(pack.Model(u'm'), 0, 20)}), CharRecord(kCharSpace),
                               Reading({Match(pack.Model(u't'), 0, 6), Match(pack.Model(u'1'), 6, 9)})});
  AddConfusableReadings(&pack.doc, region);
  EXPECT_EQ(region.lines[0].characters[0].hypotheses.size(), 1u);
  EXPECT_TRUE(region.lines[0].characters[1].hypotheses.empty());
  EXPECT_EQ(region.lines[0].characters[2].hypotheses.size(), 1u);  // no f or l model for "t1"
}

TEST(ConfusableReadingsTest, RunsOfMAreBoundedByTheBudget) {
  Pack pack;
  std::vector<GlyphMatch> ms;
  for (int i = 0; i < 7; ++i) ms.push_back(Match(pack.Model(u'm'), 20.0 * i, 20.0 * i + 19));
  PageRegion region = OneLine({Reading(ms)});
  AddConfusableReadings(&pack.doc, region);
  // Every reading adds two per m it holds: unbounded, seven m's would
  // unfold into over a million readings. The walk visits 1001 of them at most.
  const size_t n = region.lines[0].characters[0].hypotheses.size();
  EXPECT_GT(n, 1001u);
  EXPECT_LE(n, 1u + 2u * 7u * 1001u);
}

}  // namespace
}  // namespace ocr
