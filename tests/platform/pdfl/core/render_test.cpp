/*
 * Renders small generated pages into memory and checks the byte counts, single pixels and error
 * codes that come back. A drawing call with a null buffer asks only for the size, and a second
 * call with a buffer of that size does the drawing. Each test starts the library first, then opens
 * a document and a page, and ends them in the reverse order. Failures arrive as PdflError
 * exceptions, whose codes the tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/render.h"
#include "pdfl/session.h"

namespace {

// The fixture keeps one open page for its tests. dir_ is a member, so the file stays on disk until
// after TearDown has closed the document.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PDFLInit(nullptr), 0);
    // A 200 x 100 page: black on its left half, white on its right half.
    const std::string path = dir_.Write("page.pdf", pdfl_test::PagesPdf({"0 g 0 0 100 100 re f"}));
    // The path name is needed only for opening and is released right after it.
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    doc_ = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    page_ = PDDocAcquirePage(doc_, 0);
    PDPageGetFlippedMatrix(page_, &matrix_);
  }
  void TearDown() override {
    PDPageRelease(page_);
    PDDocClose(doc_);
    PDFLTerm();
  }
  // A null buffer turns the call into the size question. The result is the number of bytes for the
  // whole box.
  ASSize_t Draw(const char* space, std::vector<char>* buffer, ASInt32 size) {
    // The box is in 16.16 fixed point and covers the full page, from 0 to 200 across and from 100
    // down to 0.
    const ASFixedRect box{0, 100 * fixedOne, 200 * fixedOne, 0};
    return PDPageDrawContentsToMemory(page_, 65, &matrix_, nullptr, 0, ASAtomFromString(space), 8, &box,
                                      buffer ? buffer->data() : nullptr, size, nullptr, nullptr);
  }

  pdfl_test::TempDir dir_;
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  ASFixedMatrix matrix_{};
};

TEST_F(RenderTest, DrawsRowsOfTheRequestedLayout) {
  struct Case {
    const char* space;
    // size is the whole image and pixel the bytes per pixel: 200 pixels of 3 bytes make 600 bytes
    // a row, times 100 rows. Both row lengths are multiples of four, so these cases say nothing
    // about row padding.
    std::size_t size, pixel;
  } cases[] = {{"DeviceRGB", 600 * 100, 3}, {"DeviceGray", 200 * 100, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(Draw(c.space, nullptr, 0), c.size) << c.space;
    // The fill value is neither 0 nor 255, so a byte the drawing left alone fails the checks
    // below.
    std::vector<char> buffer(c.size, '\x7f');
    EXPECT_EQ(Draw(c.space, &buffer, static_cast<ASInt32>(buffer.size())), c.size);
    // c.size / 100 is the row length. For RGB the left sample is byte 50 * 600 + 10 * 3 = 30030
    // and the right one is byte 30450, both in the middle row.
    EXPECT_EQ(static_cast<unsigned char>(buffer[50 * (c.size / 100) + 10 * c.pixel]), 0) << c.space;     // left: black
    EXPECT_EQ(static_cast<unsigned char>(buffer[50 * (c.size / 100) + 150 * c.pixel]), 255) << c.space;  // right: white
  }
}

// An RGB drawing needs 60000 bytes and gets room for 1000. It must raise the render error and
// leave the fill bytes as they were, not draw the rows that would fit.
TEST_F(RenderTest, RefusesASmallBufferWithoutWritingIt) {
  std::vector<char> buffer(1000, '\x7f');
  try {
    Draw("DeviceRGB", &buffer, static_cast<ASInt32>(buffer.size()));
    ADD_FAILURE();
  } catch (const PdflError& e) {
    EXPECT_EQ(e.code(), pdErrRender);
  }
  EXPECT_EQ(buffer, std::vector<char>(1000, '\x7f'));
  // A colour space that is not accepted is refused at the size question, before a buffer matters.
  EXPECT_THROW(Draw("DeviceCMYK", nullptr, 0), PdflError);
}

// A page whose /Annots is a number: the PDF layer lists it, the renderer
// cannot read it. The size question fails already, so a caller trying one
// resolution after another never makes a page-sized buffer for it.
TEST(RenderUnreadablePageTest, FailsAtTheSizeQuestion) {
  ASSERT_EQ(PDFLInit(nullptr), 0);
  pdfl_test::TempDir dir;
  const std::string path = dir.Write("unreadable.pdf", pdfl_test::PagesPdf({"0 g 0 0 100 100 re f"}, "<< >>", "/Annots 7"));
  ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  PDDoc doc = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
  ASFileSysReleasePathName(nullptr, name);
  // Opening and counting must succeed, so that the error below can only come from the drawing
  // call.
  ASSERT_EQ(PDDocGetNumPages(doc), 1);
  PDPage page = PDDocAcquirePage(doc, 0);
  ASFixedMatrix matrix;
  PDPageGetFlippedMatrix(page, &matrix);
  const ASFixedRect box{0, 100 * fixedOne, 200 * fixedOne, 0};
  // Stays 0 if nothing is raised, which then fails the comparison with pdErrRender.
  ASInt32 code = 0;
  try {
    PDPageDrawContentsToMemory(page, 65, &matrix, nullptr, 0, ASAtomFromString("DeviceRGB"), 8, &box, nullptr, 0,
                               nullptr, nullptr);
  } catch (const PdflError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, pdErrRender);
  PDPageRelease(page);
  PDDocClose(doc);
  PDFLTerm();
}

TEST(RenderGiveUpTest, ADrawingPastTheBudgetOrCancelledRaisesItsOwnError) {
  ASSERT_EQ(PDFLInit(nullptr), 0);
  std::string squares;
  // Many separate fills give the renderer enough steps to look at the clock and the cancel
  // callback several times.
  for (int i = 0; i < 200; ++i) squares += "0 0 50 50 re f\n";
  pdfl_test::TempDir dir;
  const std::string path = dir.Write("squares.pdf", pdfl_test::PagesPdf({squares}));
  ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  PDDoc doc = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
  ASFileSysReleasePathName(nullptr, name);
  PDPage page = PDDocAcquirePage(doc, 0);
  ASFixedMatrix matrix;
  PDPageGetFlippedMatrix(page, &matrix);
  const ASFixedRect box{0, 100 * fixedOne, 200 * fixedOne, 0};
  std::vector<char> buffer(600 * 100);
  int asked = 0;
  // Counts its calls through the client data and says stop on the third: 1 and 2 are not above 2,
  // 3 is. It captures nothing, so it converts to a plain function pointer.
  const PDPageDrawCancelProc cancel = [](void* data) -> ASBool { return ++*static_cast<int*>(data) > 2; };
  struct Case {
    const char* name;
    double seconds;
    bool cancelled;
    ASInt32 code;  // 0: drawn
  } cases[] = {
      {"within the budget", kPDPageDrawSeconds, false, 0},
      {"past the budget", 1e-9, false, pdErrRenderTimeOut},
      {"cancelled", kPDPageDrawSeconds, true, pdErrRenderCancelled},
      {"no budget, cancelled", 0, true, pdErrRenderCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The budget is a library preference and not an argument of the drawing, so it has to be set
    // before each call.
    PDPrefSetPageDrawSeconds(c.seconds);
    asked = 0;
    ASInt32 code = 0;
    try {
      PDPageDrawContentsToMemory(page, 65, &matrix, nullptr, 0, ASAtomFromString("DeviceRGB"), 8, &box,
                                 buffer.data(), static_cast<ASInt32>(buffer.size()),
                                 c.cancelled ? reinterpret_cast<void*>(cancel) : nullptr, &asked);
    } catch (const PdflError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, c.code);
    // Exactly 3 also shows that the callback is not asked again after it said stop.
    if (c.cancelled) EXPECT_EQ(asked, 3) << "asked until it said stop";
  }
  // Puts the default back, as the last case left the budget at 0.
  PDPrefSetPageDrawSeconds(kPDPageDrawSeconds);
  PDPageRelease(page);
  PDDocClose(doc);
  PDFLTerm();
}

}  // namespace
