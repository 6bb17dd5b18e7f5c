// Page statistics and the orientation retry, through whole runs whose
// stand-in recognition gives chosen counts per attempt (0 upright, then one
// per quarter turn).
#include <cstring>

#include "driver_fixture.h"
#include "imagekit/image.h"
#include "ocr/model/page.h"

namespace ocr_test {
namespace {

using ocr::DocumentJob;

FakePagePlan Counts(int recognised, int validated, int suspicious, int wordLength, int pictures) {
  FakePagePlan plan;
  plan.recognised = recognised;
  plan.validated = validated;
  plan.suspicious = suspicious;
  plan.wordLength = wordLength;
  plan.pictureRegions = pictures;  // one text region of 5 square inches, pictures of 1
  return plan;
}

class PageProcessing : public DriverFixture {
 protected:
  // Runs one page with the orientation retry allowed: it recognises as
  // `upright`, then as each of `turns` in turn and as `otherwise` after them.
  void RunTurns(FakeStages& stages, const FakePagePlan& upright, const std::vector<FakePagePlan>& turns,
                const FakePagePlan& otherwise) {
    files_.clear();
    MakePages(1);
    params_.rotationAllowed = 1;
    stages.plan = [&upright, &turns, &otherwise](int, int attempt) {
      if (attempt == 0) return upright;
      if (attempt - 1 < static_cast<int>(turns.size())) return turns[attempt - 1];
      return otherwise;
    };
    DocumentJob job(&stages);
    EXPECT_EQ(job.Run(&params_), 0);  // a page that recognised upright is kept either way
  }
};

TEST_F(PageProcessing, StatisticsOfAPage) {
  MakePages(1);
  stages_.plan = [](int, int) {
    FakePagePlan plan = Counts(25, 20, 5, 5, 3);
    plan.skewDegrees = -1.26;
    return plan;
  };
  DocumentJob job(&stages_);
  ASSERT_EQ(job.Run(&params_), 0);
  EXPECT_EQ(params_.skew10, -12);  // -12.6 + 0.5, fraction dropped
  EXPECT_EQ(params_.textRegions, 1);
  EXPECT_EQ(params_.pictureRegions, 3);
  EXPECT_EQ(params_.textArea1000, 625);
  EXPECT_EQ(params_.pictureArea1000, 375);
  EXPECT_EQ(params_.recognisedChars, 25);
  EXPECT_EQ(params_.characterRecords, 29);  // four spaces between five words
  EXPECT_EQ(params_.validatedChars, 20);
  EXPECT_EQ(params_.words, 5);
  EXPECT_EQ(params_.averageWordLength10, 50);
  EXPECT_EQ(params_.suspicionRatio10, 2);
}

TEST(TextStatistics, AnUnrecognisedGlyphSplitsAWord) {
  ocr::PageRegion region;
  ocr::TextLine line;
  for (int kind : {2, 2, 1, 2, 3, 2}) {
    ocr::CharRecord c(kind);
    c.code = u'-';
    line.characters.push_back(c);
  }
  region.lines.push_back(line);
  const ocr::TextStatistics s = region.CountTextStatistics();
  EXPECT_EQ(s.elements, 6);
  EXPECT_EQ(s.recognised, 4);
  EXPECT_EQ(s.suspicious, 4);
  EXPECT_EQ(s.words, 3);
  EXPECT_EQ(s.wordLength, 4);
}

struct RetryCase {
  const char* name;
  FakePagePlan upright;
  std::vector<FakePagePlan> turns;  // what each quarter turn recognises
  int32_t retries;
  int32_t quarterTurns;
};

TEST_F(PageProcessing, OrientationRetryTable) {
  const FakePagePlan good = Counts(40, 40, 0, 5, 0);
  const FakePagePlan poor = Counts(5, 1, 0, 5, 0);
  // First turn: nothing wrong with suspicion, area or validation, but words
  // of one letter; still accepted at once.
  const FakePagePlan acceptedAtOnce = Counts(16, 16, 0, 1, 0);
  const RetryCase cases[] = {
      {"good page is not retried", Counts(25, 20, 5, 5, 3), {}, 0, 0},
      {"few characters are retried", Counts(10, 5, 0, 5, 0), {good}, 1, 1},
      {"poor quality forgiven by area and words", Counts(24, 5, 0, 3, 15), {}, 0, 0},
      {"first turn accepted at once", Counts(10, 5, 0, 5, 0), {acceptedAtOnce}, 1, 1},
      {"second turn", Counts(10, 5, 0, 5, 0), {poor, good}, 2, 3},
      {"all turns refused", Counts(10, 5, 0, 5, 0), {poor, poor, poor}, 3, 2},
      // Leader dots turned over read as quote marks: no suspicion, yet far
      // fewer confirmed words than the page had upright.
      {"turn confirming fewer words refused", Counts(100, 30, 0, 1, 0), {Counts(100, 16, 0, 5, 0)}, 3, 2},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStages stages;
    RunTurns(stages, c.upright, c.turns, poor);
    EXPECT_EQ(params_.retriesRun, c.retries);
    EXPECT_EQ(params_.retryQuarterTurns, c.quarterTurns);
  }
}

// Every turn resamples the image (the turn and its straightening), so a page
// recognised again after three refused turns would read a blurred copy: the
// page keeps its first reading and the image that reading was made on.
TEST_F(PageProcessing, RefusedTurnsLeaveThePageAsFirstRead) {
  struct Case {
    const char* name;
    FakePagePlan upright;
    size_t regions;  // on the page at the end
    int textRegions, pictureRegions, recognised;
  };
  FakePagePlan withoutText;  // a poor page, retried by force, then kept as one picture
  withoutText.textRegions = 0;
  withoutText.pictureRegions = 1;
  FakePagePlan doubtful = Counts(10, 5, 0, 5, 2);  // too few characters: retried
  doubtful.skewDegrees = 1.5;
  const Case cases[] = {
      {"no text upright", withoutText, 1, 0, 1, 0},
      {"doubtful text upright", doubtful, 3, 1, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_.clear();
    MakePages(2, 60, 40);
    imagekit::Image original;
    {
      std::string bytes;
      ASSERT_TRUE(platform::ReadFile(files_[0], bytes));
      ASSERT_TRUE(
          original.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), imagekit::ImageType::Png));
    }
    params_.rotationAllowed = 1;
    FakeStages stages;
    stages.plan = [&c](int page, int attempt) {
      if (page == 2) return FakePagePlan();
      if (attempt == 0) return c.upright;
      FakePagePlan poor = Counts(5, 1, 0, 5, 4);
      poor.skewDegrees = 2.0;
      return poor;
    };
    DocumentJob job(&stages);
    EXPECT_EQ(job.Run(&params_), 0);  // one poor page of two is forgiven
    EXPECT_EQ(params_.retriesRun, 3);
    EXPECT_EQ(params_.retryQuarterTurns, 2);
    EXPECT_EQ(stages.recognitionAttempts[1], 4);  // upright and three turns, no fifth reading
    const ocr::OPage& page = *job.document.pages[0];
    ASSERT_EQ(page.image->width, 60);
    ASSERT_EQ(page.image->height, 40);
    for (int y = 0; y < 40; ++y) ASSERT_EQ(std::memcmp(page.image->Row(y), original.Row(y), 60), 0) << "row " << y;
    ASSERT_EQ(page.regions.size(), c.regions);
    int text = 0, pictures = 0, recognised = 0;
    for (const ocr::PageRegion* region : page.regions) {
      if (region->kind == ocr::kRegionText) ++text;
      if (region->kind == ocr::kRegionPicture) ++pictures;
      recognised += region->CountTextStatistics().recognised;
    }
    EXPECT_EQ(text, c.textRegions);
    EXPECT_EQ(pictures, c.pictureRegions);
    EXPECT_EQ(recognised, c.recognised);
  }
}

// A page turned across its lines breaks into hundreds of small text regions;
// such a turn is refused without being recognised, unless the page read as
// it came already broke into as many.
TEST_F(PageProcessing, TurnsReadAcrossTheLinesAreNotRecognised) {
  struct Case {
    const char* name;
    int uprightRegions;
    int turnedRegions;
    int attempts;  // recognitions of the page
  };
  const Case cases[] = {
      {"a few blocks upright, fragments turned", 5, 150, 1},
      {"fragments upright and turned", 60, 150, 4},
      {"up to the limit turned", 5, 100, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_.clear();
    MakePages(1);
    params_.rotationAllowed = 1;
    FakeStages stages;
    stages.plan = [&c](int, int attempt) {
      FakePagePlan plan = Counts(2, 1, 0, 5, 0);  // too few characters: retried
      plan.textRegions = attempt == 0 ? c.uprightRegions : c.turnedRegions;
      plan.recognised = attempt == 0 ? 2 : 0;
      return plan;
    };
    DocumentJob job(&stages);
    EXPECT_EQ(job.Run(&params_), 0);
    EXPECT_EQ(stages.recognitionAttempts[1], c.attempts);
    EXPECT_EQ(params_.retriesRun, 3);
    EXPECT_EQ(params_.retryQuarterTurns, 2);
    EXPECT_EQ(params_.textRegions, c.uprightRegions);  // the first reading is kept
  }
}

// A page already upright reads as noise in every turn. A turn of a page of
// several text blocks is first read on its first blocks, a quarter of its
// text; only a sample that validates at least half the first reading's
// share of its characters leads to reading the turn whole.
TEST_F(PageProcessing, TurnsAreFirstReadOnASample) {
  struct Case {
    const char* name;
    FakePagePlan upright;
    std::vector<FakePagePlan> readings;  // each recognition after the upright one, in order
    int attempts;                        // recognitions of the page
    int blocksRead;                      // text blocks recognised over all of them
    int validated;                       // of the reading kept
  };
  // Eight blocks of 60 characters, all confirmed, in words of two letters:
  // doubtful, so the turns are tried.
  auto blocks = [](int recognised, int validated, int wordLength) {
    FakePagePlan plan = Counts(recognised, validated, 0, wordLength, 0);
    plan.textRegions = 8;
    return plan;
  };
  const FakePagePlan upright = blocks(60, 60, 2), noise = blocks(60, 3, 2);
  const FakePagePlan readable = blocks(60, 45, 5), better = blocks(80, 80, 5);
  const FakePagePlan fewUpright = blocks(40, 40, 2);  // a quarter of it too few characters to judge
  FakePagePlan oneBlock = upright;                    // its sample would be the whole page
  oneBlock.textRegions = 1;
  oneBlock.recognised = oneBlock.validated = 480;
  FakePagePlan oneBlockNoise = noise;
  oneBlockNoise.textRegions = 1;
  const Case cases[] = {
      {"every sample reads worse", upright, {noise, noise, noise}, 4, 8 + 3 * 2, 480},
      {"a sample reads well: the turn is read whole", upright, {readable, better}, 3, 8 + 2 + 8, 640},
      {"few characters upright: turns read whole", fewUpright, {noise, noise, noise}, 4, 8 + 3 * 8, 320},
      {"a sample of every block is the turn's reading", oneBlock, {oneBlockNoise, oneBlockNoise, oneBlockNoise}, 4,
       1 + 3, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStages stages;
    RunTurns(stages, c.upright, c.readings, noise);
    EXPECT_EQ(stages.recognitionAttempts[1], c.attempts);
    EXPECT_EQ(static_cast<int>(stages.FinishOrder().size()), c.blocksRead);
    EXPECT_EQ(params_.validatedChars, c.validated);
    EXPECT_EQ(params_.textRegions, c.upright.textRegions);  // no sample is left as the reading
  }
}

}  // namespace
}  // namespace ocr_test
