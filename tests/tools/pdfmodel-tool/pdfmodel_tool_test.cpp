// pdfmodel-tool against goldens and against poppler's own tools (pdfinfo,
// pdfimages, pdftoppm), which must be installed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "filter_fixtures.h"
#include "png_reader.h"

namespace {

// Runs the built tool through the shell and judges its four commands, info, tree, images and
// render, by exit status, error text and output. Expected results come from golden files, from
// poppler's tools run on the same PDF, or from known sample values. Every run goes through one
// helper that captures both streams in files inside the test's temporary folder, and comparisons
// start only once the run has the expected status. Poppler's text and images are first reduced to
// a form both sides share, so that differences of layout or file naming do not count.
const std::string kTool = PDFMODEL_TOOL;
const std::string kData = std::string(ORVANT_TEST_DATA_DIR) + "/tools/pdfmodel-tool/data";

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns one folder for the life of the object and deletes it with everything in it at the end.
// mkdtemp replaces the six X's in place, so the pattern is a mutable string and is copied to the
// member only after the call succeeds.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pdfmodel-tool-test-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    // The overload taking an error code does not throw on a failed removal, which matters inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Result {
  int status;  // exit code, or 128 + signal
  std::string out, err;
};

// The redirections are appended to the text, so in a list of commands they would cover only the
// last one. Each call overwrites the same two files, so both are read back before returning.
Result Shell(const std::string& command, const TempDir& dir) {
  const std::string out = dir.path() + "/stdout", err = dir.path() + "/stderr";
  const int raw = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
  // A crash shows up as 128 or more by either route: the shell reports a child killed by signal 11
  // as exit code 139, and if the shell process itself ends by that signal, the sum here is 139
  // too.
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return {status, ReadFile(out), ReadFile(err)};
}

// Adds quotes without escaping, so the text must not contain a single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Lines about pages and boxes, whitespace collapsed.
std::set<std::string> PageLines(const std::string& text) {
  // A set makes the comparison independent of the order of lines, and repeated lines count once.
  std::set<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // "Pages:" must start the line, while the other three may stand anywhere in it, since a page
    // number can come before them.
    if (line.rfind("Pages:", 0) != 0 && line.find(" rot:") == std::string::npos &&
        line.find("MediaBox:") == std::string::npos && line.find("CropBox:") == std::string::npos)
      continue;
    // Rejoining the words with single spaces turns "Page    1 rot:  90" into "Page 1 rot: 90", so
    // column padding does not matter.
    std::istringstream words(line);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    lines.insert(joined);
  }
  return lines;
}

class PdfmodelToolTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(PdfmodelToolTest, TreeMatchesGoldens) {
  struct Case {
    const char* file;
    int page;
    const char* golden;
  } cases[] = {
      {"clips.pdf", 1, "clips-1.tree"},     {"marked.pdf", 1, "marked-1.tree"},
      {"text.pdf", 1, "text-1.tree"},       {"shadings.pdf", 1, "shadings-1.tree"},
      {"inline.pdf", 1, "inline-1.tree"},   {"images.pdf", 1, "images-1.tree"},
      {"rotate.pdf", 2, "rotate-2.tree"},   {"type3.pdf", 1, "type3-1.tree"},
      {"vertical.pdf", 1, "vertical-1.tree"},
  };
  for (const Case& c : cases) {
    const Result r = Shell(kTool + " tree " + Quote(kData + "/" + c.file) + " " + std::to_string(c.page), dir_);
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_EQ(r.out, ReadFile(kData + "/" + c.golden)) << c.file;
  }
}

TEST_F(PdfmodelToolTest, InfoAgreesWithPdfinfo) {
  ASSERT_TRUE(WriteFilterFixtures(dir_.path()));
  for (const std::string& path : {kData + "/rotate.pdf", kData + "/text.pdf", kData + "/clips.pdf",
                                  dir_.path() + "/jpx.pdf"}) {
    const Result ours = Shell(kTool + " info " + Quote(path), dir_);
    ASSERT_EQ(ours.status, 0) << ours.err;
    // Given a page range, pdfinfo prints the size, rotation and boxes page by page; the high last
    // page covers the whole document.
    const Result theirs = Shell("pdfinfo -box -f 1 -l 1000 " + Quote(path), dir_);
    ASSERT_EQ(theirs.status, 0) << "pdfinfo is required: " << theirs.err;
    EXPECT_EQ(PageLines(ours.out), PageLines(theirs.out)) << path;
    // Two empty sets would also be equal, so this floor makes sure there was something to compare.
    EXPECT_GE(PageLines(ours.out).size(), 4u) << path;
  }
}

// The rows of pdfimages -list that are pictures of their own (not soft masks).
std::vector<std::vector<std::string>> ListedImages(const std::string& listing) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    // The heading row drops out here because its third word is "type", and soft masks because
    // theirs is "smask".
    if (w.size() > 6 && (w[2] == "image" || w[2] == "stencil")) rows.push_back(w);
  }
  return rows;
}

TEST_F(PdfmodelToolTest, ImagesDecodeToThePixelsOfPdfimages) {
  ASSERT_TRUE(WriteFilterFixtures(dir_.path()));
  struct Case {
    std::string path;
    // A negative value means that only the number and sizes of the images are compared.
    double meanTolerance;  // average difference per sample
    int maxTolerance;
  } cases[] = {
      {kData + "/images.pdf", 0, 0},          {kData + "/inline.pdf", 0, 0},
      {dir_.path() + "/ccitt-g4.pdf", 0, 0},   {dir_.path() + "/jbig2.pdf", 0, 0},
      {dir_.path() + "/dct-rgb.pdf", 1, 8},    {dir_.path() + "/jpx.pdf", 0, 0},
      // pdfimages leaves Adobe's inverted CMYK inverted: sizes only (the
      // pixels are checked against the picture below).
      {dir_.path() + "/dct-cmyk.pdf", -1, -1},
  };
  int caseNumber = 0;
  for (const Case& c : cases) {
    // The folder number is the case's position in the table, and the checks after the loop rely on
    // it: ours0 is images.pdf and ours6 is dct-cmyk.pdf. Reordering the cases means changing those
    // paths.
    const std::string ours = dir_.path() + "/ours" + std::to_string(caseNumber);
    const std::string theirs = dir_.path() + "/theirs" + std::to_string(caseNumber++);
    std::filesystem::create_directory(ours);
    std::filesystem::create_directory(theirs);
    const Result r = Shell(kTool + " images " + Quote(c.path) + " " + Quote(ours), dir_);
    ASSERT_EQ(r.status, 0) << c.path << ": " << r.err;
    const Result list = Shell("pdfimages -list " + Quote(c.path), dir_);
    ASSERT_EQ(list.status, 0) << "pdfimages is required";
    ASSERT_EQ(Shell("pdfimages -png " + Quote(c.path) + " " + Quote(theirs + "/img"), dir_).status, 0);
    std::vector<std::string> ourFiles;
    for (const auto& e : std::filesystem::directory_iterator(ours)) ourFiles.push_back(e.path().string());
    // Directory iteration has no defined order; sorting by name lets file i be paired with listed
    // row i.
    std::sort(ourFiles.begin(), ourFiles.end());
    const auto listed = ListedImages(list.out);
    ASSERT_EQ(ourFiles.size(), listed.size()) << c.path;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      RgbImage a, b;
      ASSERT_TRUE(ReadPngAsRgb(ourFiles[i], &a));
      char name[32];
      // The number comes from the listing, not from i, because pdfimages also numbers the soft
      // masks left out of the rows. With a mask at 1 between two images, the second image is
      // img-002.png.
      std::snprintf(name, sizeof name, "/img-%03d.png", std::stoi(listed[i][1]));
      ASSERT_TRUE(ReadPngAsRgb(theirs + name, &b)) << name;
      ASSERT_EQ(a.width, b.width) << c.path << " image " << i;
      ASSERT_EQ(a.height, b.height) << c.path << " image " << i;
      if (listed[i][7] == "16" || c.meanTolerance < 0) continue;  // checked below
      ASSERT_EQ(a.pixels.size(), b.pixels.size());
      double sum = 0;
      int worst = 0;
      for (std::size_t k = 0; k < a.pixels.size(); ++k) {
        const int d = std::abs(a.pixels[k] - b.pixels[k]);
        sum += d;
        worst = std::max(worst, d);
      }
      EXPECT_LE(sum / static_cast<double>(a.pixels.size()), c.meanTolerance) << c.path << " image " << i;
      EXPECT_LE(worst, c.maxTolerance) << c.path << " image " << i;
    }
  }
  // Adobe CMYK comes back as the picture that was encoded.
  RgbImage cmyk;
  ASSERT_TRUE(ReadPngAsRgb(dir_.path() + "/ours6/img-001-000.png", &cmyk));
  const std::vector<unsigned char> picture = FixtureSamples(4);
  double cmykError = 0;
  // The expected colour is (255 - ink) * (255 - black) / 255 for each channel: ink 55 with black
  // 155 gives 200 * 100 / 255 = 78. The mean error may reach 3 because JPEG is lossy.
  for (int p = 0; p < kFixtureWidth * kFixtureHeight; ++p)
    for (int k = 0; k < 3; ++k)
      cmykError += std::abs(cmyk.pixels[p * 3 + k] - (255 - picture[p * 4 + k]) * (255 - picture[p * 4 + 3]) / 255);
  EXPECT_LE(cmykError / (kFixtureWidth * kFixtureHeight * 3), 3.0);
  // 16-bit samples keep all their bits.
  RgbImage deep;
  ASSERT_TRUE(ReadPngRaw(dir_.path() + "/ours0/img-001-001.png", &deep));
  EXPECT_EQ(deep.bitDepth, 16);
  // Twelve samples of two bytes, high byte first as PNG stores them. The last three have differing
  // low bytes, such as 0x12 0x34, which a reduction to 8 bits would lose.
  const std::vector<std::uint8_t> expected = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0,
                                              0, 0, 0, 0, 0xff, 0xff, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc};
  EXPECT_EQ(deep.pixels, expected);
}

TEST_F(PdfmodelToolTest, RenderHasTheSizeAndPixelsOfPdftoppm) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"rotate.pdf", 2}, {"rotate.pdf", 3}, {"text.pdf", 1}, {"shadings.pdf", 1}};
  for (const Case& c : cases) {
    const std::string path = kData + "/" + c.file, ours = dir_.path() + "/ours.png", theirs = dir_.path() + "/theirs";
    const Result r = Shell(kTool + " render " + Quote(path) + " " + std::to_string(c.page) + " --dpi 300 " + Quote(ours), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = std::to_string(c.page);
    // With -singlefile, pdftoppm adds no page number, so the result is exactly theirs.png.
    ASSERT_EQ(Shell("pdftoppm -cropbox -r 300 -png -singlefile -f " + page + " -l " + page + " " + Quote(path) + " " + Quote(theirs),
                  dir_).status,
              0)
        << "pdftoppm is required";
    RgbImage a, b;
    ASSERT_TRUE(ReadPngAsRgb(ours, &a));
    ASSERT_TRUE(ReadPngAsRgb(theirs + ".png", &b));
    ASSERT_EQ(a.width, b.width) << c.file << " " << c.page;
    ASSERT_EQ(a.height, b.height) << c.file << " " << c.page;
    std::size_t differing = 0;
    // Counts colour samples, not pixels, that are off by more than 16. One in a thousand may be,
    // so 300000 samples allow 300.
    for (std::size_t k = 0; k < a.pixels.size(); ++k) differing += std::abs(a.pixels[k] - b.pixels[k]) > 16;
    EXPECT_LE(differing, a.pixels.size() / 1000) << c.file << " " << c.page;
  }
}

TEST_F(PdfmodelToolTest, BadInputGivesAClearErrorNeverACrash) {
  const std::string good = ReadFile(kData + "/rotate.pdf");
  const std::string garbage = dir_.path() + "/garbage.pdf", truncated = dir_.path() + "/truncated.pdf";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // tool runs.
  std::ofstream(garbage) << std::string(500, '#');
  std::ofstream(truncated) << good.substr(0, good.size() / 3);
  const std::string encrypted = dir_.path() + "/encrypted.pdf";
  ASSERT_EQ(Shell("qpdf --encrypt secret owner 256 -- " + Quote(kData + "/text.pdf") + " " + Quote(encrypted), dir_).status,
            0)
      << "qpdf is required";
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"info /nonexistent/file.pdf", 1, "could not be found"},
      {"info " + Quote(garbage), 1, "damaged"},
      {"tree " + Quote(kData + "/rotate.pdf") + " 9", 1, "no page 9"},
      {"info " + Quote(encrypted), 1, "password"},
      {"info " + Quote(encrypted) + " --password wrong", 1, "password"},
      {"info " + Quote(encrypted) + " --password secret", 0, ""},
      {"render " + Quote(kData + "/rotate.pdf") + " 1 " + Quote(dir_.path() + "/x.png"), 2, "usage"},
  };
  for (const Case& c : cases) {
    const Result r = Shell(kTool + " " + c.args, dir_);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    // An empty message is found in any text, so the row that succeeds is judged by its status
    // alone.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // A truncated file may be repaired or refused, so neither result is required: only that no
  // signal ended the run and that a failure says something.
  for (const char* command : {"info", "tree", "images", "render"}) {
    std::string args = std::string(command) + " " + Quote(truncated);
    if (std::string(command) == "tree") args += " 1";
    if (std::string(command) == "images") args += " " + Quote(dir_.path());
    if (std::string(command) == "render") args += " 1 --dpi 72 " + Quote(dir_.path() + "/t.png");
    const Result r = Shell(kTool + " " + args, dir_);
    EXPECT_LT(r.status, 128) << args << " crashed";
    if (r.status != 0) {
      EXPECT_FALSE(r.err.empty()) << args;
    }
  }
}

}  // namespace
