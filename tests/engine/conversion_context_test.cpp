// Each conversion works with its own context: its stop flag, its clock and
// its GUIDs, whatever other conversions or the process-wide sources do.
#include "engine/conversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "../support/book_checks.h"
#include "engine/pdf_library_session.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"

namespace {

// Two pages, so that a stop after the first still leaves work undone.
std::string TwoPagePdf() {
  return pdfl_test::PagesPdf({"BT /F1 12 Tf 10 50 Td (First page) Tj ET", "BT /F1 12 Tf 10 50 Td (Second page) Tj ET"},
                             "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

// A last page of 0 means up to the end of the document.
const engine::PageRange kWholeDocument{1, 0};

// Goes through unsigned char so that bytes from 0x80 up do not turn negative before they are
// shifted and joined.
unsigned Byte(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); }

class ConversionContextTest : public ::testing::Test {
 protected:
  void SetUp() override { input_ = platform::Utf8ToUtf16(dir_.Write("in.pdf", TwoPagePdf())); }
  // The context is set before the file is opened. A failed opening is only recorded, since an
  // ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<engine::ConversionDocument> Open(const engine::ConversionContext& context) {
    std::unique_ptr<engine::ConversionDocument> document = engine::CreateRealConversionDocument(1);
    document->SetContext(context);
    EXPECT_TRUE(document->Open(input_));
    return document;
  }
  std::u16string Output(const char* name) const { return platform::Utf8ToUtf16(dir_.path() + "/" + name); }

  // Declared first, so it is there before a test opens a document and is destroyed after the other
  // members.
  engine::PdfLibrarySession session_{{}};
  pdfl_test::TempDir dir_;
  std::u16string input_;
};

// Both documents are open at the same time in one process, so a flag shared between them would end
// B's conversion too.
TEST_F(ConversionContextTest, AStopEndsOnlyTheConversionWhoseFlagIsRaised) {
  std::atomic<bool> stopA{false}, stopB{false};
  engine::ConversionContext a, b;
  a.stop = &stopA;
  b.stop = &stopB;
  int pagesA = 0;
  // A's Stop is pressed while its first page is reported.
  a.progress = [&](int done, int, int) {
    // Only the flag is raised; the callback still answers true, so the stop cannot have come from
    // its answer.
    if (done == 1) stopA = true;
    pagesA = done;
    return true;
  };
  const auto documentA = Open(a);
  const auto documentB = Open(b);
  EXPECT_FALSE(documentA->Convert(sink::kOutputEpub, Output("a.epub"), 1, &kWholeDocument));
  EXPECT_EQ(pagesA, 1);
  EXPECT_TRUE(documentB->Convert(sink::kOutputEpub, Output("b.epub"), 1, &kWholeDocument));
}

TEST_F(ConversionContextTest, TheContextsClockAndGuidsDateAndNameTheBook) {
  platform::ManualClock processClock;
  processClock.SetWallMicroseconds(int64_t{1262304000} * 1000000);  // 2010-01-01
  // The process-wide clock says 2010 and the context's 2001, so a date taken from the wrong one
  // shows.
  platform::SetClock(&processClock);
  platform::ManualClock clock;
  const int64_t seconds = 993816000;  // 2001-06-29 12:00 UTC
  clock.SetWallMicroseconds(seconds * 1000000);
  engine::ConversionContext context;
  context.clock = &clock;
  context.newGuid = [] {
    platform::Guid guid;
    guid.data1 = 0x0123ABCD;
    return guid;
  };
  const auto document = Open(context);
  const bool epub = document->Convert(sink::kOutputEpub, Output("book.epub"), 1, &kWholeDocument);
  const bool mobi = document->Convert(sink::kOutputMobi, Output("book.mobi"), 1, &kWholeDocument);
  // Put back before the first ASSERT that could leave the test, or the process would keep a
  // pointer to a local clock.
  platform::SetClock(nullptr);
  ASSERT_TRUE(epub && mobi);

  const std::string opf =
      book_checks::Capture("unzip -p " + book_checks::Quote(dir_.path() + "/book.epub") + " OEBPS/content.opf");
  EXPECT_NE(opf.find("0123ABCD-0000-0000-0000-000000000000"), std::string::npos) << opf;
  // The first entry's DOS date: the year counts from 1980.
  const std::string zip = pdfl_test::ReadFile(dir_.path() + "/book.epub");
  // The date is a little-endian 16-bit word with the year in its top seven bits: 2001 is stored as
  // 21.
  EXPECT_EQ(((Byte(zip, 12) | Byte(zip, 13) << 8) >> 9) + 1980, 2001u);
  // The Palm database header's creation time, big-endian seconds.
  const std::string book = pdfl_test::ReadFile(dir_.path() + "/book.mobi");
  const unsigned created = Byte(book, 36) << 24 | Byte(book, 37) << 16 | Byte(book, 38) << 8 | Byte(book, 39);
  // The header is expected to count from 1970, like the clock, with no shift to another epoch.
  EXPECT_EQ(created, static_cast<unsigned>(seconds));
}

}  // namespace
