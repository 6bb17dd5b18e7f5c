// Upright and turned text runs as a real page's text elements hold them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/text_run_angles.h"
#include "page_walk_helper.h"

namespace {

// Walks a page of the given text elements (one BT ... ET each, in
// Helvetica) and hands each element to check with its index.
void ForEachTextElement(const std::vector<std::string>& elements, const std::function<void(ASInt32, PDEText)>& check) {
  std::string content;
  for (const std::string& e : elements) content += e + "\n";
  pdfl_test::TempDir dir;
  walk_test::Session session;
  engine::PDFDocument document;
  ASSERT_TRUE(walk_test::OpenBytes(
      document, dir, "runs.pdf",
      pdfl_test::PagesPdf({content}, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")));
  PDPage page = PDDocAcquirePage(document.GetPDDoc(), 0);
  PDEContent walked = PDPageAcquirePDEContent(page, 0);
  EXPECT_EQ(PDEContentGetNumElems(walked), static_cast<ASInt32>(elements.size()));
  for (ASInt32 i = 0; i < PDEContentGetNumElems(walked); ++i) {
    PDEElement e = PDEContentGetElem(walked, i);
    ASSERT_EQ(PDEObjectGetType(e), kPDEText) << i;
    check(i, reinterpret_cast<PDEText>(e));
  }
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
}

TEST(TextRunAnglesTest, TurnedRunsFailTheUprightTestSkewedOnesDoNot) {
  const ASFixedMatrix identity = ASFixedIdentityMatrix;
  const ASFixedMatrix quarterTurn{0, fixedOne, -fixedOne, 0, 0, 0};
  const ASFixedMatrix halfTurn{-fixedOne, 0, 0, -fixedOne, 0, 0};
  struct Case {
    const char* what;
    std::string element;  // one BT ... ET
    const ASFixedMatrix* m;
    bool upright;
  };
  const std::string horizontal = "1 0 0 1 10 50 Tm (ab) Tj 1 0 0 1 10 70 Tm (cd) Tj ";
  const Case cases[] = {
      {"horizontal runs", "BT /F1 12 Tf " + horizontal + "ET", &identity, true},
      {"one run at 90 degrees", "BT /F1 12 Tf " + horizontal + "0 1 -1 0 100 10 Tm (up) Tj ET", &identity, false},
      {"a skewed run changes nothing", "BT /F1 12 Tf " + horizontal + "1 0 0.3 1 10 90 Tm (it) Tj ET", &identity, true},
      {"upside down", "BT /F1 12 Tf -1 0 0 -1 150 90 Tm (ud) Tj ET", &identity, false},
      {"a small tilt still counts as upright", "BT /F1 12 Tf 0.99995 0.01 -0.01 0.99995 10 10 Tm (t) Tj ET", &identity,
       true},
      {"turned by the placement", "BT /F1 12 Tf " + horizontal + "ET", &quarterTurn, false},
      {"turned twice", "BT /F1 12 Tf 0 1 -1 0 100 10 Tm (up) Tj ET", &quarterTurn, false},
      {"a half turn of a half turn", "BT /F1 12 Tf -1 0 0 -1 150 90 Tm (ud) Tj ET", &halfTurn, true},
  };
  std::vector<std::string> elements;
  for (const Case& c : cases) elements.push_back(c.element);
  ForEachTextElement(elements, [&](ASInt32 i, PDEText text) {
    EXPECT_EQ(engine::AllTextRunsUpright(text, cases[i].m), cases[i].upright) << cases[i].what;
  });
  // Runs that cannot be read say nothing against the element.
  EXPECT_TRUE(engine::AllTextRunsUpright(nullptr, &identity));
}

// The picture of turned text keeps an element's turned and skewed runs.
TEST(TextRunAnglesTest, RemovesTheUprightRunsOnly) {
  const ASFixedMatrix identity = ASFixedIdentityMatrix;
  const struct {
    std::string element;
    bool removed;
    ASInt32 left;  // runs that stay
  } cases[] = {
      {"BT /F1 12 Tf 1 0 0 1 10 50 Tm (ab) Tj 0 1 -1 0 100 10 Tm (up) Tj ET", true, 1},
      {"BT /F1 12 Tf 0 1 -1 0 100 10 Tm (up) Tj 0 1 -1 0 120 10 Tm (on) Tj ET", false, 2},
      {"BT /F1 12 Tf 1 0 0 1 10 50 Tm (ab) Tj 1 0 0.3 1 10 90 Tm (it) Tj 0 1 -1 0 100 10 Tm (up) Tj "
       "1 0 0 1 10 70 Tm (cd) Tj ET",
       true, 2},
  };
  std::vector<std::string> elements;
  for (const auto& c : cases) elements.push_back(c.element);
  ForEachTextElement(elements, [&](ASInt32 i, PDEText text) {
    EXPECT_EQ(engine::RemoveUprightTextRuns(text, &identity), cases[i].removed) << i;
    EXPECT_EQ(PDETextGetNumRuns(text), cases[i].left) << i;
    EXPECT_FALSE(engine::RemoveUprightTextRuns(text, &identity)) << i;  // nothing upright is left
  });
}

TEST(TextRunAnglesTest, ClassifiesRunMatrices) {
  EXPECT_EQ(engine::ClassifyRunMatrix({fixedOne, 0, 0, fixedOne, 0, 0}), engine::RunAngle::kUpright);
  EXPECT_EQ(engine::ClassifyRunMatrix({0, -fixedOne, fixedOne, 0, 0, 0}), engine::RunAngle::kTurned);
  EXPECT_EQ(engine::ClassifyRunMatrix({fixedOne, 0, fixedOne / 4, fixedOne, 0, 0}), engine::RunAngle::kSkewed);
  EXPECT_EQ(engine::ClassifyRunMatrix({0, 0, 0, 0, 0, 0}), engine::RunAngle::kSkewed);
  // Text mirrored left to right reads as a half turn; mirrored top to bottom
  // its baseline still runs left to right.
  EXPECT_EQ(engine::ClassifyRunMatrix({-fixedOne, 0, 0, fixedOne, 0, 0}), engine::RunAngle::kTurned);
  EXPECT_EQ(engine::ClassifyRunMatrix({fixedOne, 0, 0, -fixedOne, 0, 0}), engine::RunAngle::kUpright);
}

}  // namespace
