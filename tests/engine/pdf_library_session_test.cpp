#include "engine/pdf_library_session.h"

#include <gtest/gtest.h>

#include "pdfl/session.h"

namespace {

TEST(PdfLibrarySession, StartsAndEndsTheLibraryOnItsThreadWithTheFoldersGiven) {
  ASSERT_FALSE(PDFLIsInitialized());
  {
    engine::PdfLibrarySession session({u"/opt/orvant/Font", u""});
    EXPECT_EQ(session.init_result(), 0);
    EXPECT_TRUE(PDFLIsInitialized());
    // The font folder first, then the CMap folder; one that could not be
    // built stays an empty entry.
    EXPECT_EQ(PDFLGetResourceDirs(), (std::vector<std::string>{"/opt/orvant/Font", ""}));
  }
  EXPECT_FALSE(PDFLIsInitialized());
}

}  // namespace
