// The walked text of `pdfmodel-tool walk` against poppler's pdftotext, which
// must be installed: font fixtures made here must give the same text, and
// real manuals from Debian documentation packages (fetched with
// `apt-get download`, so the test needs the network) must match at 99 % of
// the characters of every page, with a run at the start of every word that
// `pdftotext -bbox` finds, within 20 twips.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/book_checks.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"

namespace {

using pdfl_test::Obj;
using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

using book_checks::Capture;
using book_checks::HasProgram;

struct WalkRun {
  int x = 0, y = 0;
  std::u16string text;
};

// The text runs of `pdfmodel-tool walk`.
std::vector<WalkRun> WalkRuns(const std::string& pdf, int page) {
  int status = 0;
  const std::string out =
      Capture(std::string("'") + PDFMODEL_TOOL + "' walk '" + pdf + "' " + std::to_string(page), &status);
  EXPECT_EQ(status, 0) << pdf << " page " << page;
  std::vector<WalkRun> runs;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("text ", 0) != 0) continue;
    WalkRun run;
    std::istringstream fields(line.substr(5));
    std::string size, direction;
    fields >> run.x >> run.y >> size >> direction;
    std::size_t quote = line.find('"');
    std::string text;
    for (std::size_t i = quote + 1; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text += line[i];
    }
    run.text = platform::Utf8ToUtf16(text);
    runs.push_back(run);
  }
  return runs;
}

// White space goes; the clean-ups the converter makes of every character
// (ligatures spelt out, minus and soft hyphen as hyphens) are made on both
// sides so that only real differences count.
std::u32string Normalise(const std::u16string& text) {
  std::u32string out;
  const std::string utf8 = platform::Utf16ToUtf8(text);
  std::u16string units = text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200F) || c == 0x3000 || c == 0x2028 || c == 0x2029 ||
        c == 0x202F || c == 0x205F || c == 0x85)
      continue;
    static const char32_t* const kLigatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl"};
    if (c >= 0xFB00 && c <= 0xFB04) {
      out += kLigatures[c - 0xFB00];
    } else if (c == 0x2212 || c == 0xAD) {
      out += U'-';
    } else if (c == 0x2BC) {
      out += U'\'';
    } else {
      out += c;
    }
  }
  return out;
}

std::u32string WalkedText(const std::vector<WalkRun>& runs) {
  std::u16string all;
  for (const WalkRun& r : runs) all += r.text;
  return Normalise(all);
}

std::u32string PdftotextRaw(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  return Normalise(platform::Utf8ToUtf16(Capture("pdftotext -raw -f " + p + " -l " + p + " '" + pdf + "' -")));
}

// The raw text of every page in one pdftotext run (it ends each page with a
// form feed): one process instead of one a page keeps the manuals cheap
// under the sanitizers.
std::vector<std::u32string> PdftotextRawPages(const std::string& pdf) {
  const std::string all = Capture("pdftotext -raw '" + pdf + "' -");
  std::vector<std::u32string> pages;
  std::size_t start = 0;
  for (std::size_t feed = all.find('\f'); feed != std::string::npos; feed = all.find('\f', start)) {
    pages.push_back(Normalise(platform::Utf8ToUtf16(all.substr(start, feed - start))));
    start = feed + 1;
  }
  return pages;
}

struct WordBox {
  double x = 0, top = 0, bottom = 0;
  std::string text;
};

// The words of `pdftotext -bbox` for every page, read by hand: std::regex
// crawls in the unoptimised sanitizer build.
std::vector<std::vector<WordBox>> PdftotextWordPages(const std::string& pdf) {
  const std::string xml = Capture("pdftotext -bbox '" + pdf + "' -");
  // The number after `name="` when it is digits and points only.
  auto number = [&](std::size_t& at, const std::string& name, double* value) {
    const std::string key = name + "=\"";
    if (xml.compare(at, key.size(), key) != 0) return false;
    at += key.size();
    const std::size_t end = xml.find_first_not_of("0123456789.", at);
    if (end == at || end == std::string::npos || xml[end] != '"') return false;
    if (value) *value = std::stod(xml.substr(at, end - at));
    at = end + 2;  // past the quote and the space or '>'
    return true;
  };
  std::vector<std::vector<WordBox>> pages;
  std::size_t read = 0;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 6, "<page ") == 0) {
      pages.emplace_back();
      continue;
    }
    if (xml.compare(at, 6, "<word ") != 0 || pages.empty()) continue;
    std::size_t p = at + 6;
    WordBox w;
    if (!number(p, "xMin", &w.x) || !number(p, "yMin", &w.top) || !number(p, "xMax", nullptr) ||
        !number(p, "yMax", &w.bottom) || xml[p - 1] != '>')
      continue;
    const std::size_t close = xml.find('<', p);
    if (close == std::string::npos || xml.compare(close, 7, "</word>") != 0) continue;
    w.text = xml.substr(p, close - p);
    pages.back().push_back(w);
    ++read;
  }
  // A word this reader skipped would go unchecked.
  std::size_t elements = 0;
  for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) ++elements;
  EXPECT_EQ(read, elements);
  return pages;
}

// Whether the edit distance of a and b is at most limit. Only the band of
// cells within limit of the diagonal can stay under it, which keeps long
// pages cheap in the sanitizer build.
bool WithinEditDistance(const std::u32string& a, const std::u32string& b, std::size_t limit) {
  const std::size_t over = limit + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return false;
  std::vector<std::size_t> previous(b.size() + 1, over), current(b.size() + 1, over);
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > limit ? i - limit : 1, to = std::min(b.size(), i + limit);
    // Cells just outside the band read as over the limit.
    current[from - 1] = i <= limit ? i : over;
    if (to + 1 <= b.size()) current[to + 1] = over;
    for (std::size_t j = from; j <= to; ++j)
      current[j] = std::min({over, previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
    std::swap(previous, current);
  }
  return previous[b.size()] <= limit;
}

int PageCount(const std::string& pdf) {
  std::smatch m;
  const std::string info = Capture("pdfinfo '" + pdf + "'");
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
}

class WalkTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HasProgram("pdftotext") && HasProgram("pdfinfo")) << "poppler-utils (pdftotext) is needed";
  }
  pdfl_test::TempDir dir_;
};

const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
    "1 begincodespacerange <0000> <FFFF> endcodespacerange "
    "3 beginbfchar <0003> <0048> <0004> <0069> <0005> <00DF> endbfchar endcmap end end";

TEST_F(WalkTextTest, FontFixturesGiveTheTextOfPdftotext) {
  struct Fixture {
    const char* name;
    std::string pdf;
  };
  const std::string f1 = "<< /Font << /F1 5 0 R >> >>";
  const Fixture fixtures[] = {
      {"standard 14 without widths",
       SinglePagePdf("BT /F1 12 Tf 10 50 Td (Caf\xE9 na\xEFve \x93quoted\x94 \x80) Tj ET", f1,
                     {Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")})},
      {"WinAnsi TrueType with widths",
       SinglePagePdf("BT /F1 12 Tf 10 50 Td (Sch\xF6ne Gr\xFC\xDF\x65) Tj ET", f1,
                     {Obj("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 32 "
                          "/LastChar 255 /Widths [" +
                          [] {
                            std::string w;
                            for (int i = 32; i <= 255; ++i) w += "556 ";
                            return w;
                          }() +
                          "] >>")})},
      {"Differences with uni and afii names",
       SinglePagePdf(
           "BT /F1 12 Tf 10 50 Td <0102030420> Tj ET", f1,
           {Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                "/BaseEncoding /WinAnsiEncoding /Differences [1 /uni0416 /afii10017 /uni20AC /Euro] >> >>")})},
      {"Identity-H with ToUnicode",
       SinglePagePdf("BT /F1 12 Tf 10 50 Td <000300040005> Tj ET", f1,
                     {Obj("<< /Type /Font /Subtype /Type0 /BaseFont /Fixture /Encoding /Identity-H "
                          "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>"),
                      Obj("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Fixture /CIDSystemInfo << /Registry "
                          "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 >>"),
                      Stream("<< >>", kToUnicode)})},
      {"symbol font", SinglePagePdf("BT /F1 12 Tf 10 50 Td (abgp) Tj ET", f1,
                                    {Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>")})},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::string path = dir_.Write("fixture.pdf", f.pdf);
    const std::u32string walked = WalkedText(WalkRuns(path, 1));
    const std::u32string expected = PdftotextRaw(path, 1);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(walked == expected) << platform::Utf16ToUtf8(std::u16string(walked.begin(), walked.end())) << " vs "
                                    << platform::Utf16ToUtf8(std::u16string(expected.begin(), expected.end()));
  }
}

TEST_F(WalkTextTest, BadRequestsFailClearly) {
  const std::string one = dir_.Write("one.pdf", SinglePagePdf("", "<< >>"));
  const std::string junk = dir_.Write("junk.pdf", "not a PDF at all");
  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"walk '" + one + "' 1", 0},  {"walk '" + one + "' 2", 1},
      {"walk '" + junk + "' 1", 1}, {"walk '" + dir_.path() + "/missing.pdf' 1", 1},
      {"walk '" + one + "' 0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    int status = 0;
    const std::string out = Capture(std::string("'") + PDFMODEL_TOOL + "' " + c.args + " 2>/dev/null", &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    if (c.status == 0) {
      EXPECT_EQ(out, "page 4000 2000\n");
    }
  }
}

TEST_F(WalkTextTest, RealManualsMatchPdftotext) {
  struct Manual {
    const char* package;
    const char* file;
  };
  const Manual manuals[] = {
      {"glpk-doc", "usr/share/doc/glpk-doc/cnfsat.pdf"},   // dvipdfmx, Type 1C builtin encodings
      {"ddd-doc", "usr/share/doc/ddd/ddd-themes.pdf.gz"},  // pdfTeX, Type 1 custom encodings
  };
  for (const Manual& manual : manuals) {
    SCOPED_TRACE(manual.file);
    std::string log;
    const std::string pdf = book_checks::FetchManual(dir_.path(), manual.package, manual.file, &log);
    ASSERT_FALSE(pdf.empty()) << log;
    const int pages = PageCount(pdf);
    ASSERT_GT(pages, 0);
    const std::vector<std::u32string> texts = PdftotextRawPages(pdf);
    const std::vector<std::vector<WordBox>> boxes = PdftotextWordPages(pdf);
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(pages));
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(pages));
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const std::vector<WalkRun> runs = WalkRuns(pdf, page);
      const std::u32string& expected = texts[page - 1];
      EXPECT_TRUE(WithinEditDistance(WalkedText(runs), expected, expected.size() / 100))
          << "more than 1 % of " << expected.size() << " characters differ";

      // Every word that pdftotext places starts at a run of its first
      // character: same x within 20 twips, baseline inside the word's box.
      std::vector<std::u32string> firsts;
      for (const WalkRun& r : runs) firsts.push_back(Normalise(r.text).substr(0, 1));
      int words = 0, placed = 0;
      for (const WordBox& w : boxes[page - 1]) {
        ++words;
        const double x = w.x * 20, top = w.top * 20, bottom = w.bottom * 20;
        const std::u32string first = Normalise(platform::Utf8ToUtf16(w.text)).substr(0, 1);
        bool found = false;
        for (std::size_t r = 0; r < runs.size() && !found; ++r)
          found = std::fabs(runs[r].x - x) <= 20 && runs[r].y >= top - 20 && runs[r].y <= bottom + 20 &&
                  (first.empty() || first[0] == U'&' || firsts[r] == first);
        placed += found ? 1 : 0;
      }
      EXPECT_EQ(placed, words);
    }
  }
}

}  // namespace
