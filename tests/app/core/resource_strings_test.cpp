#include "app/resource_strings.h"

#include <gtest/gtest.h>

#include "app/resource_library.h"

namespace app {
namespace {

TEST(ResourceStrings, LoadAndFormat) {
  struct Case { std::u16string got, want; };
  // Inserted text is not searched for inserts again, so the path with %1 and %2!d! in it comes out
  // unchanged. For an unknown number the arguments are ignored.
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
  // Text 52 needs three arguments and gets one; the next call passes a string where the insert
  // asks for a number.
  EXPECT_THROW(FormatResourceString(52, 3), platform::FormatError);
  EXPECT_THROW(FormatResourceString(314, u"five"), platform::FormatError);
}


// A resource library from the program's folder answers for every text while
// it lives; one that cannot be loaded leaves the program's own texts.
TEST(ResourceStrings, ResourceLibraryIsTheSourceWhileItLives) {
  {
    ResourceLibrary missing(u"libNoSuchResources.so");
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(LoadResourceString(314), u"%1!d! files converted");
  }
  {
    // This library knows text 19 alone, so 314 has no text until the block ends and the program's
    // own texts answer again.
    ResourceLibrary german(u"libOrvantResourcesStandIn.so");
    ASSERT_TRUE(german.loaded());
    EXPECT_EQ(FormatResourceString(19, u"a.pdf"), u"Datei a.pdf nicht umgewandelt");
    EXPECT_EQ(LoadResourceString(314), u"???");  // the library lacks it
  }
  EXPECT_EQ(FormatResourceString(314, 2), u"2 files converted");
}

TEST(ResourceStrings, MessageBufferHoldsTheFilledText) {
  MessageBuffer holder;
  FormatMessageBuffer(holder, u"%1!d!%% of %2", 40, u"b.pdf");
  ASSERT_NE(holder.text, nullptr);
  // The length, 12 here, leaves out the closing zero that follows the text.
  EXPECT_EQ(std::u16string(holder.text.get(), holder.length), u"40% of b.pdf");
  EXPECT_EQ(holder.text[holder.length], 0);
  EXPECT_THROW(FormatMessageBuffer(holder, u"%1!d!", u"x"), platform::FormatError);
  EXPECT_EQ(std::u16string(holder.text.get()), u"40% of b.pdf");  // a failed fill keeps the old text
}

}  // namespace
}  // namespace app
