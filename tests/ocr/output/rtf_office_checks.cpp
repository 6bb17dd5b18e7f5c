// The RTF output opened by LibreOffice: one conversion of the fixture
// document (text, styles, a list, a picture, a table) to OpenDocument, whose
// content must hold the text, one table and one image.
#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "ocr/model/document.h"
#include "ocr/output/rtf_creator.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "rtfhtml_fixture.h"

namespace ocr {
namespace {

using book_checks::Capture;
using book_checks::HasProgram;
using book_checks::Quote;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RtfOffice, LibreOfficeFindsTextOneTableAndOneImage) {
  for (const char* program : {"soffice", "unzip"}) {
    ASSERT_TRUE(HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  }
  rtfhtml_fixture::Fixture f = rtfhtml_fixture::MakeDocument();
  rtfhtml_fixture::AddTableRegion(*f.page);
  platform::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  ExportHolder holder{f.document.get()};
  ASSERT_EQ(ExportRTF(holder, platform::Utf8ToUtf16(dir.path() + "/scan.rtf"), nullptr), 0);
  int status = 0;
  const std::string log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" +
                                      dir.path() + "/profile --headless --convert-to odt --outdir out scan.rtf 2>&1",
                                  &status);
  ASSERT_EQ(status, 0) << log;
  const std::string content = Capture("unzip -p " + Quote(dir.path() + "/out/scan.odt") + " content.xml", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Count(content, "<table:table "), 1u);
  // The picture frame arrives as a shape holding one embedded picture.
  EXPECT_EQ(Count(content, "xlink:href=\"Pictures/"), 1u);
  for (const char* text : {"Quarterly Report", "Tom &amp; Jerry \xe2\x80\x98quoted\xe2\x80\x99 &lt;tag&gt; a\\b{c}",
                           "alert", "First item", "Second item", "North", "Total"}) {
    EXPECT_NE(content.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace ocr
