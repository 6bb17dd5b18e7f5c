#include "ocr/output/rtf_creator.h"

#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "rtfhtml_fixture.h"

namespace ocr {
namespace {

using book_checks::Capture;
using book_checks::HasProgram;
using book_checks::Quote;
using namespace rtfhtml_fixture;

std::string Build(ODocument& document, const ORTFCreatorSettings& settings = ORTFCreatorSettings()) {
  ORTFCreator creator;
  creator.ApplySettings(settings);
  EXPECT_EQ(creator.BuildDocument(&document), 0);
  std::string text;
  EXPECT_EQ(creator.GetText(text), 0);
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RtfCreator, FixtureDocumentReadsBackWithUnrtf) {
  ASSERT_TRUE(HasProgram("unrtf")) << "unrtf is needed (see tools/packages-test.txt)";
  Fixture f = MakeDocument();
  platform::TempFolder dir;
  // A UTF-8 name with a backslash in it: one file, named as given.
  const std::string path = dir.path() + "/R\xc3\xa9sum\xc3\xa9 a\\b.rtf";
  ExportHolder holder{f.document.get()};
  // unrtf skips shapes: the text region flows.
  ORTFCreatorSettings flowing;
  flowing.pictureMode = 2;
  ASSERT_EQ(ExportRTF(holder, platform::Utf8ToUtf16(path), &flowing), 0);
  ASSERT_TRUE(platform::IsRegularFile(path));
  int status = 0;
  const std::string text = Capture("unrtf --text " + Quote(path) + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  for (const char* expected :
       {"Quarterly Report", "Tom & Jerry", "<tag> a\\b{c}", "alert", "First item", "Second item"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The list markers are the list's own, not text.
  EXPECT_EQ(text.find(". First"), std::string::npos);
}

TEST(RtfCreator, FixtureDocumentStructure) {
  Fixture f = MakeDocument();
  const std::string rtf = Build(*f.document);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0", 0), 0u);
  EXPECT_EQ(rtf.back(), '}');
  EXPECT_EQ(Count(rtf, "{") - Count(rtf, "\\{"), Count(rtf, "}") - Count(rtf, "\\}"));
  EXPECT_NE(rtf.find("\\lquote quoted\\rquote"), std::string::npos);
  EXPECT_NE(rtf.find("a\\\\b\\{c\\}"), std::string::npos);
  EXPECT_EQ(Count(rtf, "{\\*\\shppict{\\pict"), 1u);
  // Two regions: the text is a text box, beside the picture frame.
  EXPECT_EQ(Count(rtf, "{\\sp{\\sn shapeType}{\\sv 202}}"), 1u);
  EXPECT_EQ(Count(rtf, "{\\sp{\\sn shapeType}{\\sv 75}}"), 1u);
  EXPECT_NE(rtf.find("{\\pntxtb\\'B7}"), std::string::npos);
  EXPECT_NE(rtf.find("\\red200\\green0\\blue0;"), std::string::npos);
  EXPECT_NE(rtf.find("{\\cf17\\i alert}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\f0\\fs32\\b Quarterly Report}"), std::string::npos);
  // 850 x 1100 pixels at 100 dpi: 8.5 x 11 inches.
  EXPECT_NE(rtf.find("\\paperw12240\\paperh15840"), std::string::npos);
}

TEST(RtfCreator, ParagraphsLinesAndNumberedItems) {
  Fixture f = MakeDocument();
  PageRegion* text = f.page->regions[0];
  // The heading runs on into the body paragraph; the second item is "1.".
  text->lines[0].characters.pop_back();
  text->lines[0].paragraphIndex = 1;
  TextLine& numbered = text->lines[3];
  numbered.numbering.kind = 2;
  numbered.numbering.numbers = {1};
  numbered.characters[0].code = u'1';
  numbered.characters[1] = CharRecord(kCharRecognised);
  numbered.characters[1].code = u'.';
  numbered.characters.insert(numbered.characters.begin() + 2, CharRecord(kCharSpace));
  const std::string rtf = Build(*f.document);
  EXPECT_NE(rtf.find("Quarterly Report}\\line "), std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\pn\\pnlvlbody\\pnf2\\pnindent0\\pnstart1\\pndec{\\pntxta .}}"), std::string::npos);
  EXPECT_NE(rtf.find("\\cf1  Second item\\par "), std::string::npos);
}

TEST(RtfCreator, TablesWithRowSpans) {
  Fixture f = MakeDocument();
  AddTableRegion(*f.page);
  f.page->regions[0]->lines[2].numbering.kind = 1;  // a list just before the table
  const std::string rtf = Build(*f.document);
  // Three rows with text; the fourth has none and is not written.
  EXPECT_EQ(Count(rtf, "\\trowd"), 3u);
  EXPECT_EQ(Count(rtf, "\\lastrow\\row\\pard"), 1u);
  EXPECT_EQ(Count(rtf, "\\clvmgf"), 1u);
  EXPECT_EQ(Count(rtf, "\\clvmrg"), 1u);  // "North" below it is a cell of its own
  EXPECT_EQ(rtf.find("\\clmgf"), std::string::npos);
  EXPECT_EQ(rtf.find("\\clmrg"), std::string::npos);
  // The second row starts with the empty continuation of "Region".
  const size_t second = rtf.find("\\trowd", rtf.find("\\trowd") + 1);
  EXPECT_EQ(rtf.find("\\clvmrg\\clvertalc\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15"
                     "\\brdrs\\clbrdrr\\brdrw15\\brdrs\\cellx3600",
                     second),
            rtf.find("\\clvmrg", second));
  EXPECT_LT(rtf.find("\\cellx3600", second), rtf.find("\\cellx6480", second));
  // Cells hold their text, without lists and inside the table.
  const size_t table = rtf.find("\\trowd");
  EXPECT_EQ(rtf.find("\\pn", table), std::string::npos);
  EXPECT_EQ(rtf.find("{\\shp", table), std::string::npos);
  for (const char* text : {"Region", "North", "South", "Total", "15"}) {
    EXPECT_NE(rtf.find(text, table), std::string::npos) << text;
  }
  // 2 pixels of ruling at 100 dpi.
  EXPECT_NE(rtf.find("\\clbrdrt\\brdrw29\\brdrs"), std::string::npos);
}

TEST(RtfCreator, PagesBecomeSections) {
  Fixture f = MakeDocument();
  OPage* wide = f.document->AddPage();
  wide->dpiX = wide->dpiY = 300;
  wide->image->Create(kFormatGrey, nullptr, 8000, 1200, OColor::Grey(255));
  wide->status = kPageRecognized;
  OPage* unread = f.document->AddPage();
  unread->image->Create(kFormatGrey, nullptr, 10, 10, OColor::Grey(255));
  const std::string rtf = Build(*f.document);
  // The wide page: cut to 22 inches, landscape, in a section of its own; the
  // unrecognised page is left out.
  EXPECT_EQ(Count(rtf, "\\sect\\sectd\\sbkpage"), 1u);
  EXPECT_NE(rtf.find("\\lndscpsxn\\pgwsxn31680\\pghsxn5760"), std::string::npos);
}

TEST(RtfCreator, OnlyTextRegionFlowsAndMarginsHugIt) {
  Fixture f = MakeDocument();
  f.page->RemoveRegionAt(2);
  const std::string rtf = Build(*f.document);
  EXPECT_EQ(rtf.find("{\\shp"), std::string::npos);
  // The region starts at 0.5 inch (720 twips): the margin hugs it and the
  // reduced-margins setting takes a sixteenth off.
  const int32_t left = 719 - (719 >> 4);
  EXPECT_NE(rtf.find("\\marglsxn" + std::to_string(left)), std::string::npos);
}

TEST(RtfCreator, PicturesAreClippedToThePage) {
  Fixture f = MakeDocument();
  f.page->regions[1]->box = {10.0, 7.5, 9.0, 12.0};  // past the right and bottom edges
  PageRegion* outside = f.page->AddRegion();
  outside->kind = kRegionPicture;
  outside->box = {11.5, 1.0, 2.0, 12.5};  // wholly below the page
  const std::string rtf = Build(*f.document);
  EXPECT_EQ(Count(rtf, "{\\*\\shppict"), 1u);
  EXPECT_NE(rtf.find("\\picw100\\pich100\\pngblip"), std::string::npos);
  EXPECT_EQ(Count(rtf, "{\\sp{\\sn shapeType}{\\sv 75}}"), 1u);
  ORTFCreatorSettings noPictures;
  noPictures.pictureMode = 3;
  EXPECT_EQ(Build(*f.document, noPictures).find("{\\*\\shppict"), std::string::npos);
}

TEST(RtfCreator, FontFittingNeverGoesBelowOnePoint) {
  Fixture f = MakeDocument();
  PageRegion* text = f.page->regions[0];
  text->box.right = text->box.left + 0.3;  // far too narrow for any line
  for (TextStyle& style : text->styles) style.size = 2.0;
  const std::string rtf = Build(*f.document);
  for (const TextStyle& style : text->styles) EXPECT_GE(style.size, 1.0);
  EXPECT_EQ(rtf.find("\\fs0"), std::string::npos);
  EXPECT_EQ(rtf.find("\\fs1 "), std::string::npos);
  EXPECT_EQ(rtf.find("\\fs-"), std::string::npos);
}

TEST(RtfCreator, FailedBuildWritesNoFile) {
  platform::TempFolder dir;
  const std::string path = dir.path() + "/out.rtf";
  const std::u16string wide = platform::Utf8ToUtf16(path);
  {
    // A page list with a hole in it: the build fails half way.
    Fixture f = MakeDocument();
    f.document->pages.push_back(nullptr);
    ExportHolder holder{f.document.get()};
    EXPECT_LT(ExportRTF(holder, wide, nullptr), 0);
    f.document->pages.pop_back();
  }
  {
    ODocument empty;
    ExportHolder holder{&empty};
    EXPECT_LT(ExportRTF(holder, wide, nullptr), 0);
    ExportHolder none;
    EXPECT_LT(ExportRTF(none, wide, nullptr), 0);
  }
  EXPECT_FALSE(platform::PathExists(path));
  {
    Fixture f = MakeDocument();
    ExportHolder holder{f.document.get()};
    EXPECT_LT(ExportRTF(holder, platform::Utf8ToUtf16(dir.path() + "/missing/out.rtf"), nullptr), 0);
  }
  EXPECT_EQ(Capture("ls -A " + Quote(dir.path())), "");
}

}  // namespace
}  // namespace ocr
