#include "layout/line_fitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

struct RunSpec {
  const char16_t* text;
  int x;
  int gap;
  bool otherFont;
};

class LineFitting : public ::testing::Test {
 protected:
  // One chained line in a main-flow block, with its descriptor.
  std::vector<PDFTextRun*> Line(const std::vector<RunSpec>& specs, int baseline = 2000) {
    std::vector<PDFTextRun*> runs;
    for (const RunSpec& s : specs) {
      PDFTextRun* r = page_.AddRun(s.text, s.x, baseline, 240, flow_, s.otherFont ? &other_ : nullptr);
      r->spacingAfter = s.gap;
      if (!runs.empty()) runs.back()->LinkNext(r);
      runs.push_back(r);
    }
    runs[0]->ComputeLineExtents(false);
    return runs;
  }

  void Prepare() {
    const RECT content{720, 720, 11520, 15120};
    layout::PrepareParagraphs(page_.Page(), &content);
  }

  layoutkit::FakeDocument doc_;
  layoutkit::PageBuilder page_{12240, 15840, &doc_};
  layoutkit::FixtureFont other_{"Other Sans"};
  PDFObjectDomain* flow_ = [this] {
    PDFObjectDomain* d = page_.AddDomain(RECT{0, 0, 12240, 15840});
    d->mainFlow = 1;
    return d;
  }();
};

std::string ScalesAndGaps(const std::vector<PDFTextRun*>& runs) {
  std::string out;
  for (const PDFTextRun* r : runs)
    out += std::to_string(r->scaleOverride) + "/" + std::to_string(r->spacingAfter) + " ";
  return out;
}

TEST_F(LineFitting, SegmentsAreFittedToTheirOwnWidths) {
  struct Case {
    const char* name;
    std::vector<RunSpec> runs;
    const char* result;  // scale/gap of each run
  } cases[] = {
      // The title is stretched to reach its leader (149 %, the rounding left
      // in its gap); the leader and the page number keep their size. A
      // segment's width ends a twip before the next one starts, hence 99 %.
      {"table of contents",
       {{u"Intro", 1000, 0, false}, {u".", 1900, 0, false}, {u".", 2020, 0, false},
        {u".", 2140, 0, false}, {u"12", 2260, 0, false}},
       "149/5 99/0 99/0 99/2 99/0 "},
      // The gaps must grow 1.95 times: glyphs stay at 100 %.
      {"gap factor within limit", {{u"ab", 1000, 20, false}, {u"cd", 1280, 0, false}},
       "100/39 100/0 "},
      // 2.95 times is beyond the limit of 2.5: the glyphs are scaled.
      {"gap factor beyond limit", {{u"ab", 1000, 20, false}, {u"cd", 1300, 0, false}},
       "108/20 108/0 "},
      // Five twips too long: the run before the next segment gives them up.
      {"small overflow", {{u"ab", 1000, 10, false}, {u"cd", 1246, 0, true}}, "100/5 99/0 "},
      // Scales of 0 or far beyond any type are clamped; the gap takes the
      // rest.
      {"no room", {{u"ab", 1000, 0, false}, {u"cd", 1000, 0, true}}, "1/-4 99/0 "},
      {"far too much room", {{u"ab", 1000, 0, false}, {u"cd", 11000, 0, true}},
       "600/8559 99/0 "},
  };
  for (const Case& c : cases) {
    LineFitting::SetUp();
    flow_->DeleteAll();
    std::vector<PDFTextRun*> runs = Line(c.runs);
    Prepare();
    EXPECT_EQ(ScalesAndGaps(runs), c.result) << c.name;
  }
}

TEST_F(LineFitting, LineOffsetsAndSpaceBeforeAreRecorded) {
  std::vector<PDFTextRun*> runs = Line({{u"abc", 1000, 0, false}});
  Prepare();
  const FLOWING_LINE_DESC& d = *runs[0]->lineExtents;
  EXPECT_EQ(d.firstIndent, 280);                      // from the content's left
  EXPECT_EQ(d.spaceBefore, 2000 - 192 - 720);         // from the content's top
  EXPECT_EQ(d.rightIndent, 11520 - (1000 + 360 + 5) - 5);  // main flow's right indent
  EXPECT_TRUE(runs[0]->baselineShiftSet);
}

TEST_F(LineFitting, LinesOfABlockThatIsNotStackedAreLeftAlone) {
  std::vector<PDFTextRun*> a = Line({{u"ab", 1000, 0, false}, {u"cd", 1600, 0, true}});
  std::vector<PDFTextRun*> b = Line({{u"ef", 5000, 0, false}});  // shares the line
  Prepare();
  EXPECT_EQ(ScalesAndGaps(a), "0/0 0/0 ");
}

}  // namespace
