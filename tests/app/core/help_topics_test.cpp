/*
 * Checks the path HelpPathForContext builds from a dialog's context data: the low 16 bits pick a
 * page, which is appended to the help file's path, and numbers without a page give the file alone.
 */
#include "app/help_topics.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(HelpTopics, DialogsWithTheirOwnPageOpenItOthersTheFile) {
  const std::u16string file = HelpFilePath();
  EXPECT_NE(file.find(u"/Orvant PDF To EPUB Converter.chm"), std::u16string::npos);
  struct Case {
    uint32_t data;
    const char16_t* topic;
  };
  const Case cases[] = {
      {35, u"::/advanced.htm"}, {0x20000 | 60, u"::/advanced.htm"},  // only the low 16 bits count
      {87, u"::/pdfprops.htm"}, {89, u"::/pdfprops.htm"},
      {36, u""},                {102, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(HelpPathForContext(c.data), file + c.topic);
  }
}

}  // namespace
}  // namespace app
