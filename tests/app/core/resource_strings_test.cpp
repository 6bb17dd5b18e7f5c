#include "app/resource_strings.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ResourceStrings, LoadAndFormat) {
  struct Case { std::u16string got, want; };
  const Case cases[] = {
      {LoadResourceString(12), u"Could not initialize APDFL. Exiting."},
      {LoadResourceString(9999), u"???"},
      {LoadResourceString(13), u"???"},  // a number of the program whose text is not known here
      {FormatResourceString(9999, 1, u"x"), u"???"},
      {FormatResourceString(314, 5), u"5 files converted"},
      {FormatResourceString(314, 0), u"0 files converted"},
      {FormatResourceString(52, 3, 10, u"a.pdf"), u"Converting page 3/10 of file a.pdf..."},
      {FormatResourceString(53, 40, u"b.pdf"), u"Performing OCR. Recognized 40% of b.pdf..."},
      {FormatResourceString(19, u"/tmp/%1 100%% %2!d!.pdf"), u"Could not convert file /tmp/%1 100%% %2!d!.pdf"},
      {FormatResourceString(32, u"/o/a.epub"), u"/o/a.epub already exists.\nDo you want to replace it?"},
      {FormatResourceString(31, u"/o/a.epub", u"calibre"),
       u"/o/a.epub cannot be overwritten because it is open in another application (is it calibre?). "
       u"Close this application and click Retry."},
      {FormatMessageString(u"%1!d! of %2", 7, u"z"), u"7 of z"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ResourceStrings, InsertWithoutArgumentThrows) {
  EXPECT_THROW(FormatResourceString(52, 3), platform::FormatError);
  EXPECT_THROW(FormatResourceString(314, u"five"), platform::FormatError);
}

}  // namespace
}  // namespace app
