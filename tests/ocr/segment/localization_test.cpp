// Region localisation on small drawn pages: lines of characters become
// text regions and dark blocks pictures, light lines on an even dark box
// or bar text, also a bar atop a frame; frames, faint ones too, keep their
// lines apart from the text around them, print touching them too; frames and
// tables, faintly ruled ones too, come through the table probe; grey print
// that breaks into specks at the ink line is still a line, and so is a
// page number alone at the foot; cancellation and tiny pages append nothing.
#include <gtest/gtest.h>

#include <utility>

#include "ocr/model/page.h"
#include "ocr/model/region_table.h"
#include "ocr/segment/localization.h"
#include "ocr/segment/table_probe_analyzer.h"

namespace {

using ocr::ORect;

class KeepState : public ocr::OProgressHandler {
 public:
  void OnStarted(ocr::OTask*) override {}
  void OnProgress(double, ocr::OTask*) override {}
  int32_t OnFinished(int32_t, ocr::OTask*) override { return ocr::kKeepState; }
};

// A white page at 100 dpi with black rectangles.
struct DrawnPage {
  DrawnPage(int w, int h) : page(nullptr) {
    page.image->Create(ocr::kFormatGrey, nullptr, w, h, ocr::OColor::Grey(255));
    page.dpiX = page.dpiY = 100;
    page.status = ocr::kPageAutorotated;
  }
  void Fill(const ORect& r, uint8_t shade = 0) {
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) page.image->Row(y)[x] = shade;
  }
  void Outline(const ORect& r, int t) {
    Fill({r.top, r.left, r.right, r.top + t - 1});
    Fill({r.bottom - t + 1, r.left, r.right, r.bottom});
    Fill({r.top, r.left, r.left + t - 1, r.bottom});
    Fill({r.top, r.right - t + 1, r.right, r.bottom});
  }
  // Lines of 8 x 12 "characters" 5 pixels apart, 20 pixels from line to line.
  void Text(int top, int left, int right, int lines, uint8_t shade = 0) {
    for (int i = 0; i < lines; ++i)
      for (int x = left; x + 7 <= right; x += 13) Fill({top + 20 * i, x, x + 7, top + 20 * i + 11}, shade);
  }
  // Runs the task; the regions' boxes in pixels by kind.
  int32_t Localize(ocr::TableProbe& probe = ocr::NoTableProbe(), bool cancel = false) {
    ocr::OLocalizePageTask task(probe);
    task.page = &page;
    task.listener = &keep;
    if (cancel) task.Cancel(false);
    const int32_t result = ocr::LocalizeRegions(task);
    state = task.state;
    return result;
  }
  std::vector<ORect> Boxes(int kind) const {
    std::vector<ORect> out;
    for (const ocr::PageRegion* r : page.regions)
      if (r->kind == kind)
        out.push_back({static_cast<int>(r->box.top * 100 + 0.5), static_cast<int>(r->box.left * 100 + 0.5),
                       static_cast<int>(r->box.right * 100 + 0.5), static_cast<int>(r->box.bottom * 100 + 0.5)});
    return out;
  }

  ocr::OPage page;
  KeepState keep;
  int32_t state = 0;
};

// `r` holds `inner` with at most `slack` pixels to spare on every side.
void ExpectAround(const ORect& r, const ORect& inner, int slack) {
  EXPECT_LE(r.top, inner.top);
  EXPECT_LE(r.left, inner.left);
  EXPECT_GE(r.right, inner.right);
  EXPECT_GE(r.bottom, inner.bottom);
  EXPECT_GE(r.top, inner.top - slack);
  EXPECT_GE(r.left, inner.left - slack);
  EXPECT_LE(r.right, inner.right + slack);
  EXPECT_LE(r.bottom, inner.bottom + slack);
}

// Every edge of `r` within `slack` of the same edge of `expected`.
void ExpectNear(const ORect& r, const ORect& expected, int slack) {
  EXPECT_NEAR(r.top, expected.top, slack);
  EXPECT_NEAR(r.left, expected.left, slack);
  EXPECT_NEAR(r.right, expected.right, slack);
  EXPECT_NEAR(r.bottom, expected.bottom, slack);
}

TEST(Localization, CharacterLinesBecomeTextAndADarkBlockAPicture) {
  DrawnPage p(800, 1000);
  p.Text(100, 100, 500, 5);  // ink rows 100..191, columns 100..495
  p.Fill({400, 300, 499, 549});
  ASSERT_EQ(p.Localize(), 0);
  EXPECT_EQ(p.page.status, ocr::kPageLocalized);
  EXPECT_EQ(p.state, ocr::kTaskDone);
  const auto text = p.Boxes(ocr::kRegionText);
  const auto pictures = p.Boxes(ocr::kRegionPicture);
  ASSERT_EQ(text.size(), 1u);
  ExpectAround(text[0], {100, 100, 495, 191}, 6);
  ASSERT_EQ(pictures.size(), 1u);
  ExpectAround(pictures[0], {400, 300, 499, 549}, 1);
  EXPECT_EQ(p.page.regions.front()->kind, ocr::kRegionText);  // text first, then pictures
}

TEST(Localization, APageNumberBetweenDashesIsALineOfText) {
  // A footer "-2-" under a paragraph: the dashes are far shorter than the
  // digit and sit below its middle, yet the three make a line. A digit-sized speck with marks that
  // are no dashes beside it (square dots, or a dash a gap away) stays out.
  const struct {
    const char* what;
    ORect before, after;  // the marks left and right of the 8 x 12 digit at 400..411, 396..403
    bool text;
  } cases[] = {{"dashes below the digit's middle", {407, 386, 391, 408}, {407, 408, 413, 408}, true},
               {"one dash after", {0, 0, -1, -1}, {405, 408, 413, 406}, true},
               {"square dots", {405, 390, 391, 406}, {405, 408, 409, 406}, false},
               {"dash a gap away", {405, 366, 371, 406}, {405, 428, 433, 406}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    p.Text(100, 100, 500, 5);  // 155 characters: enough to measure a line by
    p.Fill({400, 396, 403, 411});
    if (c.before.right >= 0) p.Fill(c.before);
    p.Fill(c.after);
    ASSERT_EQ(p.Localize(), 0);
    const auto text = p.Boxes(ocr::kRegionText);
    ASSERT_EQ(text.size(), c.text ? 2u : 1u);
    ExpectAround(text[0], {100, 100, 495, 191}, 6);
    if (c.text) ExpectAround(text[1], {400, c.before.right >= 0 ? c.before.left : 396, c.after.right, 411}, 11);
  }
}

TEST(Localization, ADigitAloneUnderTheTextIsAPageNumber) {
  // A page number at the foot with no dashes: one component, a line of its
  // own. A solid blot, a digit fainter than the print, or a digit alone
  // between two paragraphs (a label, a brace of a listing) stays out.
  const struct {
    const char* what;
    int top;  // of the 10 x 14 mark at columns 396..405
    bool solid;
    uint8_t shade;
    bool text;
  } cases[] = {{"digit at the foot", 400, false, 0, true},
               {"blot at the foot", 400, true, 0, false},
               {"faint digit at the foot", 400, false, 80, false},
               {"digit between paragraphs", 300, false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    p.Text(100, 100, 500, 5);  // 155 characters: enough to measure a line by
    const bool between = c.top < 400;
    if (between) p.Text(500, 100, 500, 5);
    const int t = c.top;
    if (c.solid) {
      p.Fill({t, 396, 405, t + 13}, c.shade);
    } else {  // a "3": three bars and the stem on their right
      for (const int bar : {0, 6, 12}) p.Fill({t + bar, 396, 405, t + bar + 1}, c.shade);
      p.Fill({t, 404, 405, t + 13}, c.shade);
    }
    ASSERT_EQ(p.Localize(), 0);
    const auto text = p.Boxes(ocr::kRegionText);
    ASSERT_EQ(text.size(), (between ? 2u : 1u) + (c.text ? 1u : 0u));
    ExpectAround(text[0], {100, 100, 495, 191}, 6);
    if (c.text) ExpectAround(text[1], {t, 396, 405, t + 13}, 6);
  }
}

TEST(Localization, DarkScannerEdgesAreNeitherTextNorPicture) {
  // Black strips down the left edge and along the top, as a scanner lid leaves them.
  DrawnPage p(800, 1000);
  p.Fill({0, 0, 14, 999});
  p.Fill({0, 0, 799, 9});
  p.Text(100, 100, 500, 5);
  ASSERT_EQ(p.Localize(), 0);
  EXPECT_TRUE(p.Boxes(ocr::kRegionPicture).empty());
  const auto text = p.Boxes(ocr::kRegionText);
  ASSERT_EQ(text.size(), 1u);
  ExpectAround(text[0], {100, 100, 495, 191}, 6);
}

TEST(Localization, GreyPrintThatFallsIntoSpecksAtTheInkLineIsStillALine) {
  // A grey listing line under black print, as a low-resolution scan blurs
  // it: at half the page's largest contrast only a speck in the core of each
  // letter is ink. Grey specks that no letter surrounds stay noise, and
  // black letters whose hairlines break off keep their line as it was.
  const struct {
    const char* what;
    uint8_t letter, core;  // shades; 255 draws nothing
    bool line;
  } cases[] = {{"grey letters with darker cores", 150, 90, true},
               {"grey specks alone", 255, 90, false},
               {"black letters", 0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    p.Text(100, 100, 500, 3);  // rows 100..151
    for (int x = 100; x + 7 <= 400; x += 13) {
      if (c.letter != 255) p.Fill({200, x, x + 7, 211}, c.letter);
      p.Fill({203, x + 3, x + 4, 204}, c.core);
    }
    ASSERT_EQ(p.Localize(), 0);
    EXPECT_TRUE(p.Boxes(ocr::kRegionPicture).empty());
    const auto text = p.Boxes(ocr::kRegionText);
    ASSERT_EQ(text.size(), c.line ? 2u : 1u);
    ExpectAround(text[0], {100, 100, 495, 151}, 6);
    // The box may stop at the letters' cores, where the page's ink ends.
    if (c.line) ExpectNear(text[1], {200, 100, 393, 211}, 6);
  }
}

TEST(Localization, CancelledOrTinyPagesGetNoRegions) {
  DrawnPage cancelled(400, 300);
  cancelled.Text(50, 50, 300, 3);
  EXPECT_EQ(cancelled.Localize(ocr::NoTableProbe(), true), -5);
  EXPECT_TRUE(cancelled.page.regions.empty());
  EXPECT_EQ(cancelled.page.status, ocr::kPageAutorotated);
  EXPECT_EQ(cancelled.state, ocr::kTaskCancelled);

  for (auto size : {std::pair<int, int>{400, 1}, {400, 10}, {10, 300}}) {
    DrawnPage tiny(size.first, size.second);
    tiny.Fill({0, 0, size.first - 1, size.second - 1});
    EXPECT_EQ(tiny.Localize(), 0) << size.first << " x " << size.second;
    EXPECT_TRUE(tiny.page.regions.empty());
    EXPECT_EQ(tiny.page.status, ocr::kPageLocalized);
  }
  // Nothing but paper: no character height to measure, and no region.
  DrawnPage blank(400, 300);
  EXPECT_EQ(blank.Localize(), 0);
  EXPECT_TRUE(blank.page.regions.empty());
}

TEST(Localization, LightTextOnAnEvenDarkBoxIsTextButOnUnevenInkStaysPicture) {
  // Code set light on a dark box: by the page's test the box is ink and its
  // letters are holes. An even box is the letters' background; the same
  // holes in blotchy ink, as a photograph has them, are not read.
  const struct {
    const char* what;
    bool even;
  } cases[] = {{"even dark box", true}, {"blotchy ink", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    p.Text(100, 100, 500, 5);
    const ORect box{400, 100, 699, 549};
    for (int y = box.top; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x) p.page.image->Row(y)[x] = c.even ? 50 : (x * 7 + y * 13) % 97;
    p.Text(420, 120, 520, 4, 230);  // light rows 420..491, columns 120..516
    ASSERT_EQ(p.Localize(), 0);
    const auto pictures = p.Boxes(ocr::kRegionPicture);
    const auto text = p.Boxes(ocr::kRegionText);
    if (c.even) {
      EXPECT_TRUE(pictures.empty());
      ASSERT_EQ(text.size(), 2u);
      // The light lines, read within the box.
      ExpectAround(text[1], {420, 120, 516, 491}, 40);
      ExpectAround({box.top - 6, box.left - 6, box.right + 6, box.bottom + 6}, text[1], 300);
    } else {
      ASSERT_EQ(pictures.size(), 1u);
      ExpectAround(pictures[0], box, 1);
      ASSERT_EQ(text.size(), 1u);
    }
  }
}

TEST(Localization, ALightNumberOnADarkBarBesideAHeadingIsReadWithTheHeading) {
  // A running head: the chapter's title, and beside it a dark bar one line
  // high that carries the page number in light print. The bar is the
  // number's background, neither a letter of the title nor a picture.
  const struct {
    const char* what;
    ORect bar;
    int headingLeft;
  } cases[] = {{"bar after the heading", {94, 330, 599, 117}, 100},
               {"bar bled off the page's edge", {94, 330, 799, 117}, 100},
               {"bar before the heading", {94, 60, 299, 117}, 330}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    p.Text(100, c.headingLeft, c.headingLeft + 200, 1);  // one line, rows 100..111
    p.Fill(c.bar, 50);
    const ORect digits{100, c.bar.left + 20, c.bar.left + 40, 111};
    p.Fill({digits.top, digits.left, digits.left + 7, digits.bottom}, 230);
    p.Fill({digits.top, digits.right - 7, digits.right, digits.bottom}, 230);
    p.Text(300, 100, 500, 5);  // the page's body
    ASSERT_EQ(p.Localize(), 0);
    EXPECT_TRUE(p.Boxes(ocr::kRegionPicture).empty());
    const auto text = p.Boxes(ocr::kRegionText);
    ASSERT_EQ(text.size(), 3u);
    bool heading = false, number = false;
    for (const ORect& t : text) {
      if (t.top > 200) continue;
      if (t.left >= c.bar.left && t.right <= c.bar.right) {
        // The number, read on the bar's inside, off its blurred edges.
        number = true;
        ExpectAround(t, digits, 600);
        EXPECT_GT(t.top, c.bar.top);
        EXPECT_LT(t.bottom, c.bar.bottom);
      } else {
        heading = true;
        ExpectAround(t, {100, c.headingLeft, c.headingLeft + 189, 111}, 6);
      }
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(number);
  }
}

TEST(Localization, AFrameUnderADarkBarOfLightPrintKeepsBothAsText) {
  // A note: a frame of thin lines whose top side is a dark bar one line high
  // with its heading in light print. Bar and frame are one ink component; the
  // heading is read on the bar and the note inside the frame. Blotchy ink in
  // place of the bar is no bar of print, and the box stays a picture. A note
  // of many lines, its box taller than a fifth of the page, is such a frame
  // too.
  const struct {
    const char* what;
    bool even;
    int bottom, lines;
  } cases[] = {{"even dark bar", true, 549, 3}, {"blotchy ink", false, 549, 3}, {"tall note", true, 659, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    const ORect box{400, 100, 699, c.bottom}, bar{400, 100, 699, 430};
    p.Outline(box, 3);
    for (int y = bar.top; y <= bar.bottom; ++y)
      for (int x = bar.left; x <= bar.right; ++x) p.page.image->Row(y)[x] = c.even ? 50 : (x * 7 + y * 13) % 97;
    p.Text(410, 120, 200, 1, 230);       // the heading, rows 410..421
    p.Text(450, 130, 650, c.lines);      // the note, from row 450, columns 130..644
    p.Text(c.bottom + 30, 100, 500, 2);  // the body below the box
    ASSERT_EQ(p.Localize(), 0);
    const auto pictures = p.Boxes(ocr::kRegionPicture);
    const auto text = p.Boxes(ocr::kRegionText);
    if (!c.even) {
      ASSERT_EQ(pictures.size(), 1u);
      ExpectAround(pictures[0], box, 1);
      continue;
    }
    EXPECT_TRUE(pictures.empty());
    bool heading = false, note = false;
    for (const ORect& t : text) {
      if (t.top >= bar.top && t.bottom <= bar.bottom) {
        // The bar is filed as one line: its region spans the heading.
        heading = true;
        EXPECT_LE(t.left, 120);
        EXPECT_GE(t.right, 192);
      } else if (t.top > bar.bottom && t.bottom < box.bottom) {
        note = true;
        ExpectAround(t, {450, 130, 644, 450 + 20 * c.lines - 9}, 6);
      }
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(note);
  }
}

TEST(Localization, AFramedLineUnderAParagraphIsABlockOfItsOwn) {
  // A command boxed by thin lines just below the sentence that introduces
  // it. Chained with that sentence, the block would hold the frame's top
  // line between the two, which reads as a line of dashes and takes the
  // framed line with it. A frame scanned from a low-resolution page is
  // fainter than the print, only its darkest specks above the page's ink
  // line: it must still be found whole, also when a line of print set close
  // under it ("continued on the next page") touches its bottom line.
  const struct {
    const char* what;
    uint8_t line, specks;
    bool printUnder;
  } cases[] = {{"dark frame", 0, 0, false},
               {"faint frame with darker specks", 150, 90, false},
               {"faint frame touched by print under it", 150, 90, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage p(800, 1000);
    p.Text(300, 100, 600, 1);  // the sentence, rows 300..311
    const ORect box{330, 90, 700, 370};
    p.Fill({box.top, box.left, box.right, box.top + 1}, c.line);
    p.Fill({box.bottom - 1, box.left, box.right, box.bottom}, c.line);
    p.Fill({box.top, box.left, box.left + 1, box.bottom}, c.line);
    p.Fill({box.top, box.right - 1, box.right, box.bottom}, c.line);
    for (int x = box.left + 20; x + 3 < box.right; x += 40) p.Fill({box.top, x, x + 3, box.top + 1}, c.specks);
    p.Text(345, 110, 300, 1);  // the framed line, rows 345..356, columns 110..295
    // The print under the frame, rows 371..382.
    if (c.printUnder) p.Text(box.bottom + 1, 500, 690, 1);
    p.Text(420, 100, 600, 2);  // the next paragraph
    ASSERT_EQ(p.Localize(), 0);
    EXPECT_TRUE(p.Boxes(ocr::kRegionPicture).empty());
    bool framed = false, under = !c.printUnder;
    for (const ORect& t : p.Boxes(ocr::kRegionText)) {
      under = under || (t.top > box.bottom - 5 && t.top <= box.bottom + 1 && t.left <= 500 && t.right >= 685);
      // No block reaches across a line of the frame.
      EXPECT_FALSE(t.top < box.top && t.bottom > box.top) << t.top << ".." << t.bottom;
      EXPECT_FALSE(t.top < box.bottom && t.bottom > box.bottom) << t.top << ".." << t.bottom;
      if (t.top > box.top && t.bottom < box.bottom) {
        framed = true;
        ExpectAround(t, {345, 110, 295, 356}, 12);
      }
    }
    EXPECT_TRUE(framed);
    EXPECT_TRUE(under);
  }
}

// Answers every wide component as a frame (its inside inset by the line)
// or as a table, as the table analysis will.
class StubProbe : public ocr::TableProbe {
 public:
  // A stand-in table: the probe only hands it on, never reads it.
  static ocr::RegionTable* table() { return reinterpret_cast<ocr::RegionTable*>(&tableMark); }
  static inline int tableMark = 0;

  explicit StubProbe(int answer) : answer_(answer) {}
  int32_t ProbeComponent(ocr::OLocalizePageTask&, ocr::RectList& others, ocr::TableList&, const ORect& r, ORect&,
                         uint8_t) override {
    others.push_back(r);
    return 0;
  }
  int32_t ProbeFramedComponent(ocr::OLocalizePageTask& task, ocr::TableList& tables, const ORect& r,
                               ORect& inner) override {
    ++framedCalls;
    if (answer_ == 1) {
      tables.push_back({r, table()});
      task.probedTables.push_back(r);
      return 1;
    }
    inner = {r.top + 4, r.left + 4, r.right - 4, r.bottom - 4};
    return 2;
  }
  void HandOver(ocr::RegionTable*, ocr::PageRegion* region) override { handedTo.push_back(region); }
  int framedCalls = 0;
  std::vector<ocr::PageRegion*> handedTo;

 private:
  int answer_;
};

TEST(Localization, FramesAreScannedFromInsideAndTablesBecomeTableRegions) {
  // A boxed paragraph: the probe's frame is scanned from inside, and so is
  // a box of thin lines the probe passes by (no probe here), rather than
  // becoming a picture that swallows the text.
  for (int answer : {0, 2, 1}) {
    DrawnPage p(800, 1000);
    p.Outline({300, 100, 599, 499}, 4);
    p.Text(330, 130, 560, 5);  // ink rows 330..421, columns 130..554
    p.Text(700, 100, 500, 3);  // ink rows 700..751 below the box
    StubProbe stub(answer);
    ASSERT_EQ(p.Localize(answer ? static_cast<ocr::TableProbe&>(stub) : ocr::NoTableProbe()), 0);
    const auto text = p.Boxes(ocr::kRegionText);
    const auto pictures = p.Boxes(ocr::kRegionPicture);
    const auto tables = p.Boxes(ocr::kRegionTable);
    SCOPED_TRACE(answer);
    if (answer != 1) {
      EXPECT_TRUE(pictures.empty());
      ASSERT_EQ(text.size(), 2u);
      ExpectAround(text[0], {330, 130, 554, 421}, 6);
      ExpectAround(text[1], {700, 100, 495, 751}, 6);
      EXPECT_EQ(stub.framedCalls, answer == 2 ? 1 : 0);  // once inside, the frame is passed over
    } else {
      EXPECT_TRUE(pictures.empty());
      ASSERT_EQ(text.size(), 1u);  // the table's content is left to the table
      ExpectAround(text[0], {700, 100, 495, 751}, 6);
      ASSERT_EQ(tables.size(), 1u);
      ExpectAround(tables[0], {300, 100, 599, 499}, 0);
      EXPECT_EQ(p.page.regions.back()->kind, ocr::kRegionTable);
      ASSERT_EQ(stub.handedTo.size(), 1u);  // the table region takes the table
      EXPECT_EQ(stub.handedTo[0], p.page.regions.back());
    }
  }
}

TEST(Localization, AFrameAroundOneLineIsScannedFromInside) {
  // A code line boxed by thin lines, as manuals set a single command: the box
  // is lower than a paragraph's frame but its line is text, not a picture.
  DrawnPage p(2400, 1000);
  p.page.dpiX = p.page.dpiY = 300;
  p.Outline({300, 100, 2099, 361}, 2);
  p.Text(325, 140, 1000, 1);  // ink rows 325..336, columns 140..996
  p.Text(500, 100, 2000, 3);
  ASSERT_EQ(p.Localize(), 0);
  EXPECT_TRUE(p.Boxes(ocr::kRegionPicture).empty());
  bool boxedLine = false;
  for (const ocr::PageRegion* r : p.page.regions) {
    const double top = r->box.top * 300, bottom = r->box.bottom * 300;
    if (r->kind == ocr::kRegionText && top > 300 && top <= 325 && bottom >= 336 && bottom < 361) boxedLine = true;
  }
  EXPECT_TRUE(boxedLine);
}

}  // namespace

// The table analysis answering the probe: a ruled 3 x 3 table with a word in
// each cell becomes one table region holding its nine cells, and the
// paragraph under it stays text. So does a table ruled in lines fainter than
// its print, as a low-resolution scan's hairlines come out enlarged, with
// only specks of them as dark as the print: traced at the lines' own
// contrast it is whole, and it stays a table even where its caption, set
// close under it, touches its bottom line.
TEST(Localization, RuledTableBecomesOneTableRegionWithItsCells) {
  const struct {
    const char* what;
    uint8_t rulings, specks;
    bool caption;
  } cases[] = {{"dark rulings", 0, 0, false}, {"faint rulings touched by the caption", 150, 90, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnPage d(1200, 900);
    d.page.dpiX = d.page.dpiY = 300;
    const int xs[] = {100, 400, 700, 1000}, ys[] = {100, 250, 400, 550};
    for (int y : ys) d.Fill({y, xs[0], xs[3] + 2, y + 2}, c.rulings);
    for (int x : xs) d.Fill({ys[0], x, x + 2, ys[3] + 2}, c.rulings);
    for (int x = xs[0] + 40; x + 4 < xs[3]; x += 90) d.Fill({ys[0], x, x + 4, ys[0] + 2}, c.specks);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) d.Text(ys[row] + 60, xs[column] + 100, xs[column] + 200, 1);
    if (c.caption) d.Text(ys[3] + 3, 120, 500, 1);
    d.Text(650, 100, 1000, 4);
    ASSERT_EQ(d.Localize(ocr::AnalyzerTableProbe()), 0);
    EXPECT_TRUE(d.Boxes(ocr::kRegionPicture).empty());
    int tables = 0;
    for (const ocr::PageRegion* r : d.page.regions) {
      if (r->kind != ocr::kRegionTable) continue;
      ++tables;
      ASSERT_TRUE(r->table);
      std::size_t cells = 0;
      for (const auto& row : r->table->rows) cells += row.cells.size();
      EXPECT_EQ(cells, 9u);
    }
    EXPECT_EQ(tables, 1);
    EXPECT_FALSE(d.Boxes(ocr::kRegionText).empty());
  }
}

// A table the page scan passed by (its ruling too broken to stop at) and the
// probe finds only further down the page: the rows it holds were collected
// as lines meanwhile. The words the first line of the paragraph above holds
// beyond the table's right edge stay in that line's block, not parted into
// blocks of a word each.
TEST(Localization, ATableFoundLateKeepsTheLinesBesideItWhole) {
  class LateTable : public ocr::TableProbe {
   public:
    int32_t ProbeComponent(ocr::OLocalizePageTask&, ocr::RectList& others, ocr::TableList& tables, const ORect& r,
                           ORect&, uint8_t) override {
      if (tables.empty()) {
        tables.push_back({{150, 90, 960, 400}, nullptr});
        return 1;
      }
      others.push_back(r);
      return 0;
    }
    int32_t ProbeFramedComponent(ocr::OLocalizePageTask&, ocr::TableList&, const ORect&, ORect&) override { return -1; }
    void HandOver(ocr::RegionTable*, ocr::PageRegion*) override {}
  } probe;
  DrawnPage d(1400, 700);
  d.page.dpiX = d.page.dpiY = 300;
  d.Text(100, 100, 1000, 1);
  d.Text(100, 1020, 1100, 1);  // words 15 pixels apart beyond the table's edge
  d.Text(100, 1120, 1200, 1);
  d.Text(120, 100, 600, 1);
  d.Text(160, 100, 900, 12);       // the table's rows, down to row 391
  d.Fill({340, 1000, 1060, 400});  // the probe meets this blot below the rows the scan took
  ASSERT_EQ(d.Localize(probe), 0);
  int text = 0;
  bool whole = false;
  for (const ocr::PageRegion* r : d.page.regions) {
    if (r->kind != ocr::kRegionText) continue;
    ++text;
    const double top = r->box.top * 300, left = r->box.left * 300, right = r->box.right * 300;
    EXPECT_LT(left, 1000) << left << "," << top;
    whole = whole || (left <= 100 && right >= 1190 && top <= 100);
  }
  EXPECT_EQ(text, 1);
  EXPECT_TRUE(whole);
}
