/*
 * Compares finished strings from the formatters with expected literals. Format works on UTF-16
 * text, FormatNarrow on UTF-8, and FormatInserts places arguments by number, with an optional
 * printf conversion between exclamation marks. The tables call the formatter while the array is
 * being initialised, so an exception from one row ends that test before a single comparison. The
 * locale test changes process-wide state, which it puts back at its end.
 */
#include "platform/format.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

TEST(Format, PrintfConversions) {
  const std::u16string path = u"/home/u/My 100% file.pdf";
  struct Case { std::u16string got, want; };
  // Widths count the sign, so %05d of -42 gives -0042. %hd keeps the low 16 bits: 70000 - 65536 =
  // 4464. %.2f of 2.005 gives 2.00 because the nearest double lies just below 2.005. For %C the
  // value 0x80 is read as a Windows-1252 byte, the euro sign, while %c takes 0x20AC as a UTF-16
  // unit.
  const Case cases[] = {
      {Format(u"%d|%5d|%-5d|%05d|%+d", 42, 42, 42, -42, 7), u"42|   42|42   |-0042|+7"},
      {Format(u"%02d:%02d:%02d.%03d'%03d", 1, 2, 3, 4, 5), u"01:02:03.004'005"},
      {Format(u"%I64d %I64u %lld", int64_t{-9000000000}, uint64_t{18000000000}, 1LL << 40),
       u"-9000000000 18000000000 1099511627776"},
      {Format(u"%u %x %X %08x", -1, 255, 255, 0xBEEF), u"4294967295 ff FF 0000beef"},
      {Format(u"%d", int64_t{0x100000005}), u"5"},          // %d reads 32 bits
      {Format(u"%hd %hu", 70000, -1), u"4464 65535"},
      {Format(u"%#x %#o %.0d|", 255, 8, 0), u"0xff 010 |"},
      {Format(u"%.3lf %.2f %f %e", 3.14159, 2.005, 1.5, 12345.678), u"3.142 2.00 1.500000 1.234568e+04"},
      {Format(u"%g %g %G", 0.0001, 1e20, 1e-10), u"0.0001 1e+20 1E-10"},
      {Format(u"%8.2f|%-8.1f|%08.3f", 3.14159, -2.5, -1.5), u"    3.14|-2.5    |-001.500"},
      {Format(u"%s and %S and %hs", u"wide", std::string("narrow \xC3\xA9"), "x"), u"wide and narrow \u00e9 and x"},
      {Format(u"[%10s][%-4s][%.2s]", u"right", u"l", u"cut"), u"[     right][l   ][cu]"},
      {Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {Format(u"%c%c%C", u'A', 0x20AC, 0x80), u"A\u20AC\u20AC"},
      {Format(u"100%% %s", path), u"100% /home/u/My 100% file.pdf"},
      {Format(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 2.25), u"   1|2  |2.2"},
      {Format(u"%p", reinterpret_cast<void*>(0x12FF7C)), u"000000000012FF7C"},
      {Format(u"50%|%y%"), u"50%|%y%"},  // not a conversion: the text stands
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, NarrowFormatWritesUtf8) {
  // The plain and capital forms swap roles here: %s takes narrow text and %S wide text, the
  // reverse of Format.
  EXPECT_EQ(FormatNarrow("%s=%S %c%lc %.2f", "k", u"\u00e9", 'x', 0x20AC, 0.5), "k=\xC3\xA9 x\xE2\x82\xAC 0.50");
}

TEST(Format, NumbersIgnoreTheProcessLocale) {
  // A locale with a decimal comma, as Qt sets the user's locale at start-up;
  // it must not reach the output.
  TempFolder locales;
  ASSERT_EQ(RunProcess({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", locales.path() + "/de_DE.UTF-8"}), 0)
      << "localedef and the locale sources (package locales) are needed";
  // Must come before setlocale, which looks in LOCPATH for the locale just compiled.
  setenv("LOCPATH", locales.path().c_str(), 1);
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  // The control for this test: without proof that the comma is in force, the point expected below
  // would show nothing.
  char c_library[32];
  std::snprintf(c_library, sizeof c_library, "%.2f", 1234.5);
  EXPECT_STREQ(c_library, "1234,50");  // the C library follows the locale...
  EXPECT_EQ(Format(u"%.2f %d %g", 1234.5, 1234567, 0.25), u"1234.50 1234567 0.25");  // ...the formatter not
  EXPECT_EQ(FormatNarrow("%e", 0.5), "5.000000e-01");
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
}

TEST(Format, MismatchedArgumentsThrowInsteadOfReadingGarbage) {
  EXPECT_THROW(Format(u"%d"), FormatError);
  EXPECT_THROW(Format(u"%s", 5), FormatError);
  EXPECT_THROW(Format(u"%d", u"text"), FormatError);
  EXPECT_THROW(Format(u"%f", "text"), FormatError);
  EXPECT_THROW(Format(u"%n", 1), FormatError);
  // An insert number beyond the arguments given is an error, not an empty string.
  EXPECT_THROW(FormatInserts(u"%2", 1), FormatError);
  EXPECT_THROW(FormatInserts(u"%1!d!", u"text"), FormatError);
}

TEST(Format, NumberedInserts) {
  struct Case { std::u16string got, want; };
  // %n becomes CR LF, %b a space, and %0 ends the text, dropping what follows. Two digits are read
  // as one number, so %10 picks the tenth argument, j, rather than the first followed by a zero.
  const Case cases[] = {
      {FormatInserts(u"Converting page %1!d!/%2!d! of file %3...", 3, 10, u"a.pdf"),
       u"Converting page 3/10 of file a.pdf..."},
      {FormatInserts(u"Recognized %1!d!%% of %2", 40, u"x.pdf"), u"Recognized 40% of x.pdf"},
      {FormatInserts(u"%2 before %1", u"one", u"two"), u"two before one"},
      {FormatInserts(u"%1 %1", u"twice"), u"twice twice"},
      // Inserted text is never read as a format.
      {FormatInserts(u"Could not convert file %1", u"/tmp/%1 and %2!d!.pdf"), u"Could not convert file /tmp/%1 and %2!d!.pdf"},
      {FormatInserts(u"%1!05.1f!|%1", 2.5), u"002.5|2.5"},
      {FormatInserts(u"a%nb%tc%bd%.%!%%"), u"a\r\nb\tc d.!%"},
      {FormatInserts(u"kept%0dropped"), u"kept"},
      {FormatInserts(u"%1 files", 12), u"12 files"},
      {FormatInserts(u"%10 %1", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"), u"j a"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace platform
