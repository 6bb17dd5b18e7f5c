// Scanned lines in faces the language pack was not made from, read by the
// built plug-in with its rendered pack and the en_US dictionary: a readable
// line reaches the text instead of being given up as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

const char* const kLatinModern = "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf";
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A data folder with the pack the build renders and the system's dictionary.
bool MakeDataFolder(const std::string& lib) {
  std::string pack;
  return platform::CreateDirectories(lib + "/OCR_Languages") &&
         platform::ReadFile(ORVANT_BINARY_DIR "/OCR_Languages/English.lpck", pack) &&
         platform::WriteFileAtomic(lib + "/OCR_Languages/English.lpck", pack) &&
         std::system(("mkdir -p " + Quote(lib + "/Dictionary") + " && ln -s /usr/share/hunspell/en_US.aff " +
                      "/usr/share/hunspell/en_US.dic " + Quote(lib + "/Dictionary/"))
                         .c_str()) == 0;
}

// The plug-in's text of one page image, or "" when the run fails.
std::string ReadPage(const std::string& lib, const std::string& page, const std::string& tmp) {
  const std::string out = tmp + "/page.txt";
  const std::string command = "TMPDIR=" + Quote(tmp) + " " + Quote(ORVANT_OCR_HOST) + " --plugin " +
                              Quote(ORVANT_OCR_PLUGIN) + " --format 3 --libdir " + Quote(lib) + " --output " +
                              Quote(out) + " --pages " + Quote(page) + " >/dev/null 2>&1";
  std::string text;
  if (std::system(command.c_str()) != 0 || !platform::ReadFile(out, text)) return "";
  return text;
}

// ImageMagick's page at `dpi`, at least `height` pixels high: the lines
// 80 px apart at 300 dpi (the same on paper at any resolution) in 10 pt
// type, in `ink` over what `backdrop` draws, then the degradations (seeded,
// so that the noise is the same every run).
std::string MakePage(const std::string& font, const std::vector<std::string>& lines, const std::string& backdrop,
                     const std::string& ink, const std::string& degrade, const std::string& page, size_t height,
                     int dpi) {
  const size_t step = 80 * static_cast<size_t>(dpi) / 300;
  const size_t h = std::max(height, step * lines.size() + step);
  const std::string density = " -density " + std::to_string(dpi);
  std::string command = "convert -seed 1 -size " + std::to_string(1700 * dpi / 300) + "x" + std::to_string(h) +
                        " xc:white " + backdrop + " -fill " + Quote(ink) + density + " -pointsize 10 -font " +
                        Quote(font);
  for (size_t i = 0; i < lines.size(); ++i)
    command += " -annotate +" + std::to_string(step * 3 / 4) + "+" + std::to_string(step * (i + 1)) + " " +
               Quote(lines[i]);
  const std::string scan = page + ".jpg";
  return command + " " + degrade + " -colorspace Gray -depth 8 -units PixelsPerInch" + density + " " + Quote(scan) +
         " && convert " + Quote(scan) + " -units PixelsPerInch" + density + " " + Quote(page);
}

const std::vector<std::string> kContentsLines = {
    "6.1   Pre-gridded Data . . . . . . . . . . . . . . . . . . . . . . . . . 23",
    "6.1.1   Simple example . . . . . . . . . . . . . . . . . . . . . . . . . 23",
    "6.1.2   Complicated example . . . . . . . . . . . . . . . . . . . . . 24",
    "6.2   Ungridded data . . . . . . . . . . . . . . . . . . . . . . . . . . 25"};

TEST(ScannedText, ReadableLinesAreNotGivenUpAsPictures) {
  const struct {
    const char* what;
    const char* font;
    std::vector<std::string> lines;
    size_t height;         // of the page, when more than the lines need
    const char* backdrop;  // drawn under the lines
    const char* ink;
    const char* degrade;
    const char* expected;  // found in the text of the line that went missing
    int dpi;
  } cases[] = {
      // A contents list in 10 pt Latin Modern, blurred, noisy, turned and
      // stored as JPEG: its letters and leader dots match the pack's faces
      // only fairly, yet the third entry is a line of text.
      {"contents list with dot leaders",
       kLatinModern,
       kContentsLines,
       0,
       "",
       "black",
       "-rotate 1.5 -blur 0x1.4 -attenuate 0.4 +noise Gaussian -quality 60",
       "6.1.2",
       300},
      // The same list scanned at 200 dpi: its 10 pt lines are low in pixels
      // but are no small print, and read as they are.
      {"contents list at 200 dpi",
       kLatinModern,
       kContentsLines,
       0,
       "",
       "black",
       "-rotate 1.5 -blur 0x0.5 -attenuate 0.4 +noise Gaussian -quality 60",
       "Complicated example",
       200},
      // Code set light on a dark box with rounded corners: the box is the
      // lines' background, not a picture.
      {"light code on a dark box",
       kDejaVuMono,
       {"stroke_axis", "fill_polygon [50, 150], [250, 50]"},
       // A box less than a fifth of the page high, as on a printed page.
       1100,
       "-fill '#333333' -draw 'roundrectangle 30,20 1300,220 14,14'",
       "#eeeeee",
       "-rotate 0.3 -blur 0x0.8 -attenuate 0.3 +noise Gaussian -quality 75",
       "[250, 50]",
       300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TempFolder dir;
    ASSERT_TRUE(dir.ok());
    const std::string lib = dir.path() + "/lib";
    ASSERT_TRUE(MakeDataFolder(lib)) << "the built pack and hunspell-en-us are needed";
    const std::string page = dir.path() + "/page.png";
    ASSERT_EQ(std::system(MakePage(c.font, c.lines, c.backdrop, c.ink, c.degrade, page, c.height, c.dpi).c_str()), 0)
        << "ImageMagick, fonts-lmodern and fonts-dejavu-core are needed";
    const std::string text = ReadPage(lib, page, dir.path());
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

}  // namespace
