#include "engine/pdf_library_calls.h"

#include <gtest/gtest.h>

#include "app/pdf_library_session.h"
#include "pdfl/session.h"

namespace {

TEST(PdfLibraryCalls, SessionsStartAndEndTheLibraryOnTheirThread) {
  engine::InstallPdfLibraryCalls();
  ASSERT_FALSE(PDFLIsInitialized());
  {
    app::PdfLibrarySession session;
    EXPECT_EQ(session.init_result(), 0);
    EXPECT_TRUE(PDFLIsInitialized());
    // The font folder comes first, then the CMap folder; each ends with its own name.
    const auto folders = PDFLGetResourceDirs();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_NE(folders[0].find("Font"), std::string::npos) << folders[0];
    EXPECT_NE(folders[1].find("CMap"), std::string::npos) << folders[1];
  }
  EXPECT_FALSE(PDFLIsInitialized());
  app::SetPdfLibraryCalls({});
}

}  // namespace
