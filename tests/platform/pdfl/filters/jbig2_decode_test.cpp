#include "pdfl/filters/jbig2_decode.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixture_encoders.h"

using namespace pdfl::filters;
using fixtures::Bytes;

namespace {

constexpr int kWidth = 29;
constexpr int kHeight = 17;

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One segment of an embedded JBIG2 stream: header (number, type, no referred
// segments, page 1, data length) and data.
void Segment(Bytes& out, std::uint32_t number, std::uint8_t type, const Bytes& data) {
  Put32(out, number);
  out.push_back(type);
  out.push_back(0);  // no referred-to segments
  out.push_back(1);  // page association
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

Bytes PageInformation() {
  Bytes d;
  Put32(d, kWidth);
  Put32(d, kHeight);
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(0);  // flags: default pixel 0 (white)
  d.push_back(0), d.push_back(0);  // not striped
  return d;
}

// An immediate lossless generic region covering the page, MMR coded: its
// data is the Group 4 coding of the bitmap (1 = black in both).
Bytes GenericRegion(const Bytes& mmr) {
  Bytes d;
  Put32(d, kWidth);
  Put32(d, kHeight);
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(0);  // combination operator OR
  d.push_back(1);  // MMR
  d.insert(d.end(), mmr.begin(), mmr.end());
  return d;
}

constexpr std::uint8_t kPageInformation = 48, kImmediateLosslessGenericRegion = 39, kEndOfPage = 49;

bool IsInverseOf(const DecodedImage& img, const Bytes& picture) {
  const std::size_t rowBytes = (kWidth + 7) / 8;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int black = (picture[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
      const int got = (img.Row(y)[x / 8] >> (7 - x % 8)) & 1;
      if (got != 1 - black) return false;
    }
  return true;
}

bool AllWhite(const DecodedImage& img, int fromRow) {
  for (int y = fromRow; y < img.height; ++y)
    for (std::size_t i = 0; i < img.rowBytes; ++i)
      if (img.Row(y)[i] != 0xFF) return false;
  return true;
}

}  // namespace

TEST(DecodeJbig2, DecodesAPageWithAndWithoutGlobals) {
  const Bytes picture = fixtures::MakeBilevelPicture(kWidth, kHeight);
  const Bytes mmr = fixtures::EncodeFax(picture, kWidth, kHeight, "g4");

  Bytes whole;
  Segment(whole, 0, kPageInformation, PageInformation());
  Segment(whole, 1, kImmediateLosslessGenericRegion, GenericRegion(mmr));
  Segment(whole, 2, kEndOfPage, {});

  // The same page with its page information moved into the globals stream.
  Bytes globals, page;
  Segment(globals, 0, kPageInformation, PageInformation());
  Segment(page, 1, kImmediateLosslessGenericRegion, GenericRegion(mmr));
  Segment(page, 2, kEndOfPage, {});

  Jbig2Params p;
  p.width = kWidth;
  p.height = kHeight;
  const DecodedImage plain = DecodeJbig2(whole.data(), whole.size(), p);
  EXPECT_EQ(plain.components, 1);
  EXPECT_EQ(plain.bitsPerComponent, 1);
  EXPECT_EQ(plain.rowsDecoded, kHeight);
  EXPECT_TRUE(IsInverseOf(plain, picture));

  p.globals = globals.data();
  p.globalsSize = globals.size();
  const DecodedImage withGlobals = DecodeJbig2(page.data(), page.size(), p);
  EXPECT_TRUE(IsInverseOf(withGlobals, picture));

  // Without its globals the page has nothing to draw on: a blank image.
  p.globals = nullptr;
  p.globalsSize = 0;
  const DecodedImage withoutGlobals = DecodeJbig2(page.data(), page.size(), p);
  EXPECT_EQ(withoutGlobals.pixels.size(), plain.pixels.size());
  EXPECT_TRUE(AllWhite(withoutGlobals, 0));
}

TEST(DecodeJbig2, ShortOrBrokenDataGivesTheDeclaredSizeFilledWhite) {
  const Bytes picture = fixtures::MakeBilevelPicture(kWidth, kHeight);
  const Bytes mmr = fixtures::EncodeFax(picture, kWidth, kHeight, "g4");
  Bytes stream;
  Segment(stream, 0, kPageInformation, PageInformation());
  Segment(stream, 1, kImmediateLosslessGenericRegion, GenericRegion(mmr));

  Jbig2Params p;
  p.width = kWidth;
  p.height = kHeight + 5;  // the dictionary claims five rows more than the page has
  const DecodedImage taller = DecodeJbig2(stream.data(), stream.size(), p);
  ASSERT_EQ(taller.pixels.size(), static_cast<std::size_t>(kHeight + 5) * taller.rowBytes);
  EXPECT_EQ(taller.rowsDecoded, kHeight);
  EXPECT_TRUE(AllWhite(taller, kHeight));

  for (std::size_t cut : {std::size_t{3}, std::size_t{20}, stream.size() - 4}) {
    const DecodedImage img = DecodeJbig2(stream.data(), cut, p);
    EXPECT_EQ(img.pixels.size(), taller.pixels.size()) << "cut at " << cut;
  }
  // A last segment that claims two gigabytes it does not have: decoding
  // ends with the data instead of skipping the missing bytes one by one.
  Bytes claiming = stream;
  Segment(claiming, 2, kEndOfPage, {});
  claiming.resize(claiming.size() - 4);
  Put32(claiming, 0x7FFFFFFF);
  claiming.push_back(0);
  const DecodedImage claimed = DecodeJbig2(claiming.data(), claiming.size(), p);
  EXPECT_EQ(claimed.rowsDecoded, kHeight);
  EXPECT_TRUE(IsInverseOf(claimed, picture));

  const Bytes garbage(100, 0xC3);
  EXPECT_EQ(DecodeJbig2(garbage.data(), garbage.size(), p).pixels.size(), taller.pixels.size());

  Jbig2Params huge;
  huge.width = 60000;
  huge.height = 60000;
  EXPECT_THROW(DecodeJbig2(stream.data(), stream.size(), huge), FilterError);
}

TEST(DecodeJbig2, RefusesSegmentsThatDeclareHugeBitmaps) {
  // The image dictionary is small; the segments themselves ask for more.
  auto page = [](std::uint32_t w, std::uint32_t h) {
    Bytes d;
    Put32(d, w);
    Put32(d, h);
    Put32(d, 0), Put32(d, 0);
    d.push_back(0), d.push_back(0), d.push_back(0);
    return d;
  };
  // A custom Huffman table from 0 to 2^31 - 1 whose lines run out at once:
  // read on as 1-bits, its lines would cover 2 values each, a billion lines.
  const Bytes endlessTable = {0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  Bytes patternDictionary = {0x01, 0x03, 0x11};  // MMR, 3 x 17 patterns...
  Put32(patternDictionary, 0x01FFC400);             // ...33 million of them
  struct Case {
    const char* name;
    std::uint8_t type;
    Bytes data;
    bool inGlobals;
  } cases[] = {
      {"page", kPageInformation, page(60000, 60000), false},
      {"page in globals", kPageInformation, page(1u << 20, 1u << 20), true},
      {"region", kImmediateLosslessGenericRegion, GenericRegion({}), false},
      {"pattern dictionary", 16, patternDictionary, false},
      {"code table", 53, endlessTable, false},
  };
  // The region case: a region header of 40000 x 40000 on a small page.
  cases[2].data[0] = 0, cases[2].data[1] = 0, cases[2].data[2] = 0x9C, cases[2].data[3] = 0x40;
  cases[2].data[4] = 0, cases[2].data[5] = 0, cases[2].data[6] = 0x9C, cases[2].data[7] = 0x40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes segment;
    Segment(segment, 0, c.type, c.data);
    Jbig2Params p;
    p.width = kWidth;
    p.height = kHeight;
    const Bytes plain = {0, 0, 0, 9, kEndOfPage, 0, 1, 0, 0, 0, 0};
    const Bytes& data = c.inGlobals ? plain : segment;
    if (c.inGlobals) {
      p.globals = segment.data();
      p.globalsSize = segment.size();
    }
    EXPECT_THROW(DecodeJbig2(data.data(), data.size(), p), FilterError);
  }
}

// A page and an immediate MMR generic region of 24 x 16 whose coded data
// (a few bytes of a damaged file's text) sends the decoder round a loop that
// never ends.
const Bytes kLoopingMmrStream = {
    0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x18, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x27, 0x00, 0x01, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x72, 0x65, 0x61, 0x6d, 0x0a,
};

TEST(DecodeJbig2, MmrDataThatLoopsTheDecoderIsGivenUp) {
  // The decoding is given up with an error instead of hanging the conversion.
  const Bytes& stream = kLoopingMmrStream;
  Jbig2Params p;
  p.width = 24;
  p.height = 16;
  EXPECT_THROW(DecodeJbig2(stream.data(), stream.size(), p), FilterError);
  // A good stream still decodes through the same path.
  Bytes good;
  Segment(good, 0, kPageInformation, PageInformation());
  Segment(good, 1, kEndOfPage, {});
  Jbig2Params q;
  q.width = kWidth;
  q.height = kHeight;
  EXPECT_EQ(DecodeJbig2(good.data(), good.size(), q).rowsDecoded, kHeight);
}

// The pids of this process's children (every thread's).
static std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return pids;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/children");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
  }
  closedir(tasks);
  return pids;
}

TEST(DecodeJbig2, DecoderChildDiesWithItsConverter) {
  // This process adopts the orphans of its children, so a decoder left
  // behind by a killed converter would come to it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t converter = fork();
  ASSERT_GE(converter, 0);
  if (converter == 0) {
    Jbig2Params p;
    p.width = 24;
    p.height = 16;
    try {
      DecodeJbig2(kLoopingMmrStream.data(), kLoopingMmrStream.size(), p);
    } catch (...) {
    }
    _exit(0);
  }
  // Wait for the converter's decoder child, then kill the converter hard.
  const auto decoderStarted = [converter] {
    std::ifstream in("/proc/" + std::to_string(converter) + "/task/" + std::to_string(converter) + "/children");
    pid_t pid = 0;
    return static_cast<bool>(in >> pid);
  };
  for (int i = 0; i < 500 && !decoderStarted(); ++i) usleep(10000);
  EXPECT_TRUE(decoderStarted());
  kill(converter, SIGKILL);
  waitpid(converter, nullptr, 0);
  // The orphaned decoder must end by itself, at once.
  bool left = true;
  for (int i = 0; i < 300 && left; ++i) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    left = !Children().empty();
    if (left) usleep(10000);
  }
  for (pid_t pid : Children()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_FALSE(left) << "a decoder child outlived its converter";
}

TEST(DecodeJbig2, FailedDecodesSpendTheBudgetsAndASpentOneRefusesAtOnce) {
  Jbig2Budget page(0.3), document(100);
  Jbig2Params p;
  p.width = 24;
  p.height = 16;
  p.pageBudget = &page;
  p.documentBudget = &document;
  // The looping stream is given up when the page's budget ends, not after
  // its own longer limit, and its time is spent from both budgets.
  EXPECT_THROW(DecodeJbig2(kLoopingMmrStream.data(), kLoopingMmrStream.size(), p), FilterError);
  EXPECT_LE(page.Left(), 0.0);
  EXPECT_LT(document.Left(), 100 - 0.2);
  // Spent: the next one is refused without a decoder.
  try {
    DecodeJbig2(kLoopingMmrStream.data(), kLoopingMmrStream.size(), p);
    ADD_FAILURE() << "decoded";
  } catch (const FilterError& e) {
    EXPECT_NE(std::string(e.what()).find("spent"), std::string::npos) << e.what();
  }
  // A good stream costs nothing, whatever is left.
  page.Reset(5);
  Bytes good;
  Segment(good, 0, kPageInformation, PageInformation());
  Segment(good, 1, kEndOfPage, {});
  Jbig2Params q = p;
  q.width = kWidth;
  q.height = kHeight;
  EXPECT_EQ(DecodeJbig2(good.data(), good.size(), q).rowsDecoded, kHeight);
  EXPECT_EQ(page.Left(), 5.0);
}
