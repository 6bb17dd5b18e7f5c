#include "writers/html_escape.h"

#include <gtest/gtest.h>

namespace {

// The text, title, author and subject escaping of both books' markup.
TEST(HtmlEscapeText, MarkupControlsAndWideCharacters) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"", ""},
      {u"a\"b&c<d>e", "a&quot;b&amp;c&lt;d&gt;e"},
      {u"&amp;", "&amp;amp;"},  // already escaped text is escaped again
      {u"\t\n \u0001x", "    x"},
      {std::u16string(1, u'\0') + u"y", " y"},
      {u"\u2019\u00e9\u00a0", "&#8217;&#233;&#160;"},
      {u"\U0001F600", "  "},  // a surrogate pair is two spaces
      {u"\xDC00z\xD800", " z "},  // lone surrogates too
      {u"\uFFFE\uFFFF\uFFFD", "  &#65533;"},
      {u"\u007f~'", "\x7f~'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, html::EscapeText(c.in));
}

}  // namespace
