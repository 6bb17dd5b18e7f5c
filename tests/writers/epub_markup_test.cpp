/*
 * Pins down, with literal pairs of input and output, how link targets are escaped for an attribute
 * and font names for a quoted CSS string.
 */
#include "writers/epub_markup.h"

#include <gtest/gtest.h>

namespace {

TEST(EpubEscapeHref, AttributeSafeAndUriSafe) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://x.org/?a=1&b=2", "http://x.org/?a=1&amp;b=2"},
      {"http://x.org/\"><script>", "http://x.org/&quot;&gt;&lt;script&gt;"},
      {"http://x.org/a b", "http://x.org/a%20b"},
      {"http://x.org/\xC3\xA9\x01", "http://x.org/%C3%A9%01"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, epub::EscapeHref(c.in));
}

TEST(EpubEscapeCssString, QuotesBackslashesAndNonAscii) {
  EXPECT_EQ("Times New Roman", epub::EscapeCssString("Times New Roman"));
  EXPECT_EQ("A\\22 B\\5c C", epub::EscapeCssString("A\"B\\C"));
  // The bytes are read as Windows-1252, so 0x92 becomes U+2019. A space ends each hex escape,
  // hence two spaces before "Sans": one closes the escape and one is real.
  EXPECT_EQ("Caf\\e9  Sans\\2019 ", epub::EscapeCssString("Caf\xE9 Sans\x92"));
}

}  // namespace
