#include "gdi/font_enumerator.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "font_folder.h"

namespace {

using gdi::CFontEnumerator;
using gdi::WINDOWS_FONT;
using gdi_test::FontFolder;

class FontEnumeratorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string lib = gdi_test::kLiberation, dv = gdi_test::kDejaVu, cx = gdi_test::kCrosextra;
    folder_ = new FontFolder({lib + "LiberationSans-Regular.ttf", lib + "LiberationSans-Bold.ttf",
                              lib + "LiberationSans-Italic.ttf", lib + "LiberationSans-BoldItalic.ttf",
                              lib + "LiberationSerif-Regular.ttf", lib + "LiberationMono-Regular.ttf",
                              dv + "DejaVuSans.ttf", dv + "DejaVuSans-Bold.ttf", dv + "DejaVuSans-ExtraLight.ttf",
                              dv + "DejaVuSans-Oblique.ttf", dv + "DejaVuSans-BoldOblique.ttf",
                              cx + "Carlito-Regular.ttf"});
    folder_->Use();
    fonts_ = new CFontEnumerator;
    fonts_->Enumerate();
  }
  static void TearDownTestSuite() {
    delete fonts_;
    delete folder_;
  }
  static const WINDOWS_FONT* ByPostScriptName(const std::string& name) {
    for (const WINDOWS_FONT& f : fonts_->faces()) {
      if (f.postscript_name == name) return &f;
    }
    return nullptr;
  }
  static FontFolder* folder_;
  static CFontEnumerator* fonts_;
};

FontFolder* FontEnumeratorTest::folder_ = nullptr;
CFontEnumerator* FontEnumeratorTest::fonts_ = nullptr;

TEST_F(FontEnumeratorTest, ReadsOneRecordPerFaceWithNamesStyleAndMetrics) {
  // 12 files, 12 faces, plus the Windows names of the 7 stand-in faces.
  EXPECT_EQ(fonts_->faces().size(), 19u);
  const WINDOWS_FONT* bold = ByPostScriptName("LiberationSans-Bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->family_name, "Liberation Sans");
  EXPECT_EQ(bold->full_name, "Liberation Sans Bold");
  EXPECT_EQ(bold->full_name_no_spaces, "LiberationSansBold");
  EXPECT_EQ(bold->device_face_name, "LiberationSans");
  EXPECT_EQ(bold->weight, 700);
  EXPECT_EQ(bold->width_class, 5);
  EXPECT_TRUE(bold->bold_by_style_name);
  EXPECT_FALSE(bold->italic);
  EXPECT_EQ(bold->units_per_em, 2048);
  EXPECT_GT(bold->win_ascent, 0);
  EXPECT_LT(bold->win_descent, 0);
  EXPECT_GE(bold->external_leading, 0);
  // The highest code-page bit Windows names a character set for wins:
  // Vietnamese (bit 8) among Latin 1, Latin 2, Cyrillic, Greek, Turkish, Baltic.
  EXPECT_EQ(bold->charset, 163);
  EXPECT_EQ(bold->panose[0], 2);
  EXPECT_EQ(bold->file_path, folder_->path() + "/LiberationSans-Bold.ttf");

  const WINDOWS_FONT* italic = ByPostScriptName("LiberationSans-Italic");
  ASSERT_NE(italic, nullptr);
  EXPECT_TRUE(italic->italic);
  EXPECT_TRUE(italic->italic_by_style_name);
  EXPECT_FALSE(italic->bold_by_style_name);
  EXPECT_EQ(ByPostScriptName("DejaVuSans-ExtraLight")->weight, 200);
}

TEST_F(FontEnumeratorTest, StandInFacesAnswerUnderWindowsNames) {
  int index = -1;
  const char* path = fonts_->FindByPostScriptName("Arial-BoldMT", &index);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), folder_->path() + "/LiberationSans-Bold.ttf");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ByPostScriptName("Arial-BoldItalicMT")->full_name, "Arial Bold Italic");
  EXPECT_EQ(ByPostScriptName("TimesNewRomanPSMT")->family_name, "Times New Roman");
  EXPECT_EQ(ByPostScriptName("TimesNewRomanPSMT")->device_face_name, "TimesNewRoman");
  EXPECT_EQ(ByPostScriptName("CourierNewPSMT")->family_name, "Courier New");
  EXPECT_EQ(ByPostScriptName("Calibri")->family_name, "Calibri");
  EXPECT_EQ(fonts_->FindByPostScriptName("Cambria", &index), nullptr);  // no Caladea in the folder
  EXPECT_EQ(fonts_->FindByPostScriptName("arial-boldmt", &index), nullptr);  // exact comparison
}

TEST_F(FontEnumeratorTest, BestFaceFollowsThePassesAndStages) {
  struct Case {
    const char* name;
    int weight, width_class;
    bool italic, style_only;
    const char* postscript;  // expected face, null for none
  };
  const Case cases[] = {
      // Pass C: "Arial" + "MT"/"-" with weight 700 upright is Arial-BoldMT alone.
      {"Arial", 700, 0, false, false, "Arial-BoldMT"},
      {"Arial", 400, 0, true, false, "Arial-ItalicMT"},
      // Pass A: the exact PostScript name, whatever the weight asked.
      {"LiberationSans-Bold", 0, 0, false, false, "LiberationSans-Bold"},
      // Pass B: the full name without spaces.
      {"LiberationSansBoldItalic", 700, 0, true, false, "LiberationSans-BoldItalic"},
      // Pass D on the device face name; style-only skips the name passes.
      {"TimesNewRoman", 400, 5, false, true, "TimesNewRomanPSMT"},
      {"Calibri", 0, 0, false, false, "Calibri"},
      // Relaxed stage: closest weight, then the asked slant.
      // (ExtraLight is a family of its own by name 1, so Book is closest to 250.)
      {"DejaVuSans", 250, 0, false, true, "DejaVuSans"},
      {"DejaVuSans", 650, 0, true, true, "DejaVuSans-BoldOblique"},
      {"DejaVuSans", 900, 0, false, true, "DejaVuSans-Bold"},
      // Relaxed stage, one face of the family: taken whatever the style.
      {"CourierNew", 700, 0, true, true, "CourierNewPSMT"},
      {"NoSuchFamily", 400, 0, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.weight));
    bool found = true;
    WINDOWS_FONT out;
    const char* family = fonts_->FindBestFace(c.name, c.weight, c.width_class, c.italic, c.style_only, &found, &out);
    if (!c.postscript) {
      EXPECT_FALSE(found);
      EXPECT_EQ(family, nullptr);
      continue;
    }
    ASSERT_TRUE(found);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(out.postscript_name, c.postscript);
    EXPECT_EQ(std::string(family), out.family_name);
  }
}

TEST_F(FontEnumeratorTest, AdjusterSeesEveryFaceAndClearEmpties) {
  CFontEnumerator fonts;
  int seen = 0;
  fonts.Enumerate([&seen](WINDOWS_FONT* f) {
    ++seen;
    if (f->postscript_name == "DejaVuSans") f->width_class = 3;
  });
  EXPECT_EQ(seen, 19);
  bool found = false;
  WINDOWS_FONT out;
  fonts.FindBestFace("DejaVuSans", 400, 3, false, true, &found, &out);
  EXPECT_TRUE(found);
  EXPECT_EQ(out.postscript_name, "DejaVuSans");
  fonts.Enumerate();  // a second call keeps the list
  EXPECT_EQ(fonts.faces().size(), 19u);
  fonts.Clear();
  EXPECT_TRUE(fonts.faces().empty());
  EXPECT_EQ(fonts.FindBestFace("Arial", 0, 0, false, false, &found, &out), nullptr);
  EXPECT_FALSE(found);
}

// A list asked to be built on first use is built, with its adjuster, by the
// first question, or by Enumerate on another thread while others ask: no
// question sees it half built or unadjusted.
TEST_F(FontEnumeratorTest, QuestionsBeforeTheListIsBuiltGetTheBuiltList) {
  const auto widen = [](WINDOWS_FONT* f) {
    if (f->postscript_name == "DejaVuSans") f->width_class = 3;
  };
  for (const bool builder : {false, true}) {
    SCOPED_TRACE(builder ? "built by Enumerate on another thread" : "built by the first question");
    CFontEnumerator fonts;
    fonts.EnumerateOnFirstUse(widen);
    std::thread build;
    if (builder) build = std::thread([&fonts] { fonts.Enumerate(); });
    int index = -1;
    EXPECT_NE(fonts.FindByPostScriptName("LiberationSerif", &index), nullptr);
    bool found = false;
    WINDOWS_FONT out;
    fonts.FindBestFace("DejaVuSans", 400, 3, false, true, &found, &out);
    EXPECT_TRUE(found);
    EXPECT_EQ(fonts.faces().size(), 19u);
    if (build.joinable()) build.join();
    fonts.Clear();
    EXPECT_TRUE(fonts.faces().empty()) << "Clear forgets the request";
  }
}

TEST(WindowsFontTables, WeightNamesAndCharsets) {
  EXPECT_EQ(gdi::WeightFromPostScriptWeightName("bold  "), 700);
  EXPECT_EQ(gdi::WeightFromPostScriptWeightName("Extra Bold"), 800);
  EXPECT_EQ(gdi::WeightFromPostScriptWeightName("ExtraBlack"), 1000);
  EXPECT_EQ(gdi::WeightFromPostScriptWeightName("Roman"), 0);
  EXPECT_EQ(gdi::CharsetForCodePageBit(2), 204);
  EXPECT_EQ(gdi::CharsetForCodePageBit(31), 2);
  EXPECT_EQ(gdi::CharsetForCodePageBit(12), 1);
}

}  // namespace
