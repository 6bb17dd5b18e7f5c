// The same scan gives the same text however many workers read it and
// however they are paced: the real stages of the plug-in, on a noisy page
// of six blocks in two faces whose jobs run side by side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "ocr/api/document_job.h"
#include "ocr/api/entry_points.h"
#include "ocr/model/threading.h"
#include "ocr_api/ocr_abi.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "support/scoped_env.h"

namespace {

// Renders one noisy page with ImageMagick, reads it fifteen times through the plug-in's stages,
// five times each for one, two and eight workers, and expects identical bytes. FixedSystem carries
// the worker count into the job as its processor count. Run plays the caller: the job asks its
// PageImage callback for the page and gets a fresh copy. ReadPage joins the two in a DocumentJob
// and returns the text written, which the test compares with the first one read. The runs share
// the copy's path and the output path, so they must go one after another.
class FixedSystem : public ocr::OSystemAnalyzer {
 public:
  explicit FixedSystem(int processors) { processorCount = processors; }
};

struct Run {
  std::string page;  // the plug-in deletes the file it is handed: a copy each time
  std::string copy;
  std::u16string copyPath;

  static uint8_t PageImage(void* context, char16_t* buffer, int32_t length, int32_t index, uint8_t) {
    auto* run = static_cast<Run*>(context);
    std::string bytes;
    if (index != 0 || !platform::ReadFile(run->page, bytes) || !platform::WriteFileAtomic(run->copy, bytes)) return 0;
    // The terminator needs a place too: a path of 20 units is refused at length 20 and fits at 21.
    if (static_cast<int32_t>(run->copyPath.size()) >= length) return 0;
    std::copy(run->copyPath.begin(), run->copyPath.end(), buffer);
    buffer[run->copyPath.size()] = u'\0';
    return 1;
  }
  static uint8_t Progress(int32_t, void*) { return 1; }
};

std::string MakePage(const std::string& path) {
  const std::string serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  const std::string sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const char* texts[] = {
      "The licenses for most software and other practical works are designed to take away your freedom to share "
      "and change the works.",
      "When we speak of free software, we are referring to freedom, not price. You may charge for them if you wish.",
      "Finally, every program is threatened constantly by software patents. States should not allow patents to "
      "restrict development.",
      "Each licensee is addressed as you. Licensees and recipients may be individuals or organizations of any kind.",
      "To modify a work means to copy from or adapt all or part of the work in a fashion requiring copyright "
      "permission.",
      "A covered work means either the unmodified Program or a work based on the Program, and its source code.",
  };
  const int points[] = {10, 9, 11, 10, 9, 11};
  std::string rows[2];
  // Three blocks go in each row and the face alternates, so with these sizes 9, 10 and 11 points
  // each occur once in serif and once in sans.
  for (int i = 0; i < 6; ++i) {
    rows[i / 3] += " \\( -size 700x420 -background white -font " + std::string(i % 2 ? sans : serif) + " -pointsize " +
                   std::to_string(points[i]) + " 'caption:" + texts[i] + "' \\)";
  }
  // Two rows of three 700x420 captions make 2100x840, and the border brings that to 2220x960
  // before the slight turn. The fixed seed keeps the noise the same from one test run to the next.
  return "convert -density 300 -units PixelsPerInch \\( " + rows[0] + " +append \\) \\( " + rows[1] +
         " +append \\) -append -bordercolor white -border 60 -rotate 0.6 -seed 7 -attenuate 0.8 +noise Gaussian "
         "-blur 0x1 -colorspace Gray -depth 8 '" +
         path + "'";
}

// The text of one run of the page on `workers` workers.
std::string ReadPage(const std::string& folder, const std::string& page, int workers) {
  // The last two members must name the same file: the bytes are written through one and the job is
  // told the other.
  Run run{page, folder + "/page-copy.png", platform::Utf8ToUtf16(folder + "/page-copy.png")};
  const std::u16string lib = platform::Utf8ToUtf16(folder + "/lib/");
  const std::string out = folder + "/out.txt";
  const std::u16string output = platform::Utf8ToUtf16(out);
  DocumentParams params{};
  // The record holds bare pointers into these strings and to `run`, so all of them have to outlive
  // job.Run.
  params.outputPath = output.c_str();
  params.libDir = lib.c_str();
  params.format = 3;  // text
  params.firstPage = 0;
  params.endPage = 1;
  params.callbackContext = &run;
  params.pageImage = &Run::PageImage;
  params.progress = &Run::Progress;
  params.images = 1;
  ocr::DocumentJob job(ocr::PluginStages(), std::make_unique<FixedSystem>(workers));
  job.consoleOutput = 0;
  job.progressFileOutput = 0;
  job.logEnabled = 255;
  std::string text;
  // A failed run yields a marker rather than an empty string, so it counts as a text of its own;
  // if every run failed alike, its 9 characters would still miss the 300 asked for below.
  if (job.Run(&params) != 0 || !platform::ReadFile(out, text)) return "(no text)";
  // Removed so that a later run which writes nothing cannot pass off this run's text as its own.
  std::remove(out.c_str());
  return text;
}

TEST(SameText, OneTwoAndEightWorkersReadTheSameScanByteForByte) {
  platform::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  test_support::ScopedEnv tmp("TMPDIR", dir.path().c_str());
  const std::string lib = dir.path() + "/lib";
  std::string pack;
  ASSERT_TRUE(platform::CreateDirectories(lib + "/OCR_Languages") && platform::CreateDirectories(lib + "/Dictionary"));
  ASSERT_TRUE(platform::ReadFile(ORVANT_BINARY_DIR "/OCR_Languages/English.lpck", pack));
  ASSERT_TRUE(platform::WriteFileAtomic(lib + "/OCR_Languages/English.lpck", pack));
  ASSERT_EQ(std::system(("cp /usr/share/hunspell/en_US.aff /usr/share/hunspell/en_US.dic '" + lib + "/Dictionary/'")
                            .c_str()),
            0)
      << "hunspell-en-us";
  const std::string page = dir.path() + "/page.png";
  ASSERT_EQ(std::system(MakePage(page).c_str()), 0);

  std::map<std::string, int> texts;  // each text read, and how often
  std::string first;
  for (int workers : {1, 2, 8}) {
    for (int run = 0; run < 5; ++run) {
      const std::string text = ReadPage(dir.path(), page, workers);
      ++texts[text];
      // The first single-worker run becomes the reference for the other fourteen.
      if (first.empty()) first = text;
      EXPECT_EQ(text, first) << workers << " workers, run " << run + 1;
    }
  }
  // One key means all runs agreed; otherwise the counts show how the readings split.
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_GT(first.size(), 300u) << first;  // the page was read, not refused
}

}  // namespace
