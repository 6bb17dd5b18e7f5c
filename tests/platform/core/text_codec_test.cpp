#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextCodec, Utf8RoundTripsEveryPlane) {
  const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf16ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(TextCodec, InvalidUtf8BecomesReplacement) {
  struct Case { std::string in; std::u16string out; };
  const Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},                // byte that never starts a sequence
      {"a\xC3", u"a\uFFFD"},                     // truncated at the end
      {"\xE2\x82" "x", u"\uFFFDx"},              // truncated before an ASCII byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},             // overlong lead bytes are never valid
      {"\xE0\x80\xAF", u"\uFFFD"},               // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD"},               // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},           // above U+10FFFF
      {"\x80\x80", u"\uFFFD\uFFFD"},             // stray continuations
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(TextCodec, LoneSurrogatesBecomeReplacementInUtf8) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

// A file name is given back byte for byte, whatever the bytes; shown as text
// its bytes that are not UTF-8 become U+FFFD.
TEST(TextCodec, PathBytesRoundTrip) {
  const std::string names[] = {
      "caf\xE9.epub",                 // Latin-1
      "a\xC3",                        // truncated at the end
      "\xE2\x82x",                   // truncated before an ASCII byte
      "\xC0\xAF\xED\xA0\x80",         // overlong, encoded surrogate
      "\xF0\x9F\x98\x80\xF4\x90\x80\x80",  // a valid pair, then above U+10FFFF
      "\xED\xB2\x80",                 // the UTF-8 of an escaping surrogate itself
      "plain/\xC3\xA9t\xC3\xA9.pdf",  // valid UTF-8 stays text
  };
  for (const std::string& name : names) {
    EXPECT_EQ(Utf16ToPath(PathToUtf16(name)), name) << name;
  }
  EXPECT_EQ(PathToUtf16("plain/\xC3\xA9t\xC3\xA9.pdf"), u"plain/\u00e9t\u00e9.pdf");
  EXPECT_EQ(Utf16ToUtf8(PathToUtf16("caf\xE9")), "caf\xEF\xBF\xBD");
  // Every byte value, one after another, survives.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToPath(PathToUtf16(all)), all);
}

TEST(TextCodec, Cp1252RoundTripsAllBytes) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
  EXPECT_EQ(Cp1252ToUtf16("\x80\x9F\xE9"), u"\u20AC\u0178\u00E9");
}

TEST(TextCodec, Cp1252ReplacesUnmappable) {
  EXPECT_EQ(Utf16ToCp1252(u"\u20ACx\u4E2D\U0001F600"), "\x80x??");
  EXPECT_EQ(Utf16ToCp1252(u"\u0100", '_'), "_");
  EXPECT_EQ(Cp1252ByteFor(u'\u2122'), 0x99);
  EXPECT_EQ(Cp1252ByteFor(u'\u0100'), -1);
}

}  // namespace
}  // namespace platform
