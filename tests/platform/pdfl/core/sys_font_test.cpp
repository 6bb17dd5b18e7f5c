// System fonts over a private font folder: every installed face is
// enumerated once with its PDF attributes and its Windows description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"
#include "pdfl/sys_font.h"

namespace {

// What Collect keeps of one face. Both parts are copies, so they can be read after the enumeration
// is over.
struct Seen {
  PDEFontAttrs attrs;
  LOGFONTA lf;
};

// Files each face under its PostScript name in the map passed as client data. A second face of the
// same name would replace the first. Returning true asks for the next face.
ASBool Collect(PDSysFont font, void* clientData) {
  Seen seen;
  PDSysFontGetAttrs(font, &seen.attrs, sizeof seen.attrs);
  PDSysFontPlatData* data = PDSysFontAcquirePlatformData(font);
  // The structure is copied before the platform data is released, since the pointer must not be
  // used after that.
  seen.lf = *data->lf;
  PDSysFontReleasePlatformData(font, data);
  (*static_cast<std::map<std::string, Seen>*>(clientData))[ASAtomGetString(seen.attrs.name)] = seen;
  return true;
}

ASBool StopAtFirst(PDSysFont, void* clientData) {
  ++*static_cast<int*>(clientData);
  return false;
}

// Copies three known fonts into a folder of its own and points the library at it, so the result
// does not depend on what else is installed.
TEST(SysFontTest, InstalledFacesBecomeSystemFonts) {
  pdfl_test::TempDir fonts;
  for (const char* file : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf"}) {
    const std::string bytes = pdfl_test::ReadFile(file);
    // ReadFile gives an empty string for a missing file, so this is where an absent font package
    // shows.
    ASSERT_FALSE(bytes.empty()) << file << " (fonts-liberation2 and fonts-dejavu-core are needed)";
    // The part after the last slash is the file name, such as DejaVuSansMono.ttf.
    fonts.Write(std::strrchr(file, '/') + 1, bytes);
  }
  // The variable is set before PDFLInit, so it is in place whenever the library looks for it.
  ASSERT_EQ(setenv("ORVANT_FONTS_DIR", fonts.path().c_str(), 1), 0);
  ASSERT_EQ(PDFLInit(nullptr), 0);
  std::map<std::string, Seen> seen;
  PDEnumSysFonts(Collect, &seen);

  struct Case {
    const char* postscriptName;
    const char* faceName;
    ASInt32 weight;
    bool italic;
    ASUns8 pitchAndFamily;
    ASUns32 flags;  // descriptor flags expected set
  };
  // The Liberation face is expected under Arial names. In the pitch byte the low digit is 1 for
  // fixed and 2 for variable pitch, and the high digit is the family: 0x31 is fixed pitch and
  // modern. In the flags, 1 is fixed pitch, 2 serif, 32 nonsymbolic and 64 italic.
  const Case cases[] = {
      {"Arial-BoldMT", "Arial", 700, false, 0x22, 32},
      {"DejaVuSansMono", "DejaVu Sans Mono", 400, false, 0x31, 32 | 1},
      {"DejaVuSerif-Italic", "DejaVu Serif", 400, true, 0x12, 32 | 64 | 2},
  };
  for (const Case& c : cases) {
    auto it = seen.find(c.postscriptName);
    ASSERT_NE(it, seen.end()) << c.postscriptName;
    const Seen& s = it->second;
    EXPECT_STREQ(s.lf.lfFaceName, c.faceName) << c.postscriptName;
    EXPECT_STREQ(ASAtomGetString(s.attrs.platformName), c.faceName) << c.postscriptName;
    EXPECT_EQ(s.lf.lfWeight, c.weight) << c.postscriptName;
    EXPECT_EQ(s.lf.lfItalic != 0, c.italic) << c.postscriptName;
    EXPECT_EQ(s.lf.lfPitchAndFamily, c.pitchAndFamily) << c.postscriptName;
    // Only the listed bits are required; others may be set as well.
    EXPECT_EQ(s.attrs.flags & c.flags, c.flags) << c.postscriptName;
    EXPECT_STREQ(ASAtomGetString(s.attrs.type), "TrueType");
    EXPECT_EQ(s.attrs.cantEmbed, 0) << c.postscriptName;
    // Metrics in thousandths: a box around the ascent, a sane cap height.
    EXPECT_GT(s.attrs.ascent, 600) << c.postscriptName;
    EXPECT_LT(s.attrs.descent, 0) << c.postscriptName;
    // The box is in fixed point and the ascent a whole number, so the ascent is scaled before
    // comparing.
    EXPECT_GE(s.attrs.fontBBox.top, s.attrs.ascent * fixedOne) << c.postscriptName;
    EXPECT_GT(s.attrs.capHeight, 500) << c.postscriptName;
    EXPECT_LT(s.attrs.capHeight, s.attrs.ascent) << c.postscriptName;
  }
  // A face leaning to the right has a negative angle. The loop has already proved the entry
  // exists, so [] does not create an empty one.
  EXPECT_LT(seen["DejaVuSerif-Italic"].attrs.italicAngle, 0);

  int calls = 0;
  PDEnumSysFonts(StopAtFirst, &calls);
  EXPECT_EQ(calls, 1);  // the callback ends the enumeration

  // Stays 0 unless the call with a null font raises, and 0 fails the check after the handler.
  ASInt32 error = 0;
  DURING
    PDSysFontGetAttrs(nullptr, nullptr, 0);
  HANDLER
    error = ERRORCODE;
  END_HANDLER
  EXPECT_NE(error, 0);
  PDFLTerm();
}

}  // namespace
