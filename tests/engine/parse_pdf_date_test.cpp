#include <gtest/gtest.h>

#include <ctime>

#include "../support/scoped_env.h"
#include "common/document_support.h"

namespace {

TEST(ParsePdfDate, ZonesPartsAndRejects) {
  // Dates without a zone are local time: pin it.
  test_support::ScopedEnv zone("TZ", "Europe/Berlin");
  tzset();
  struct Case {
    const char* text;
    bool ok;
    std::time_t seconds;
  };
  const Case cases[] = {
      {"D:20130305140207Z", true, 1362492127},
      {"D:20130305160207+02'00'", true, 1362492127},
      {"D:20130305093207-04'30", true, 1362492127},
      {"20130305140207Z00'00'", true, 1362492127},  // no prefix, zone written out
      {"D:20130305150207", true, 1362492127},       // local: CET is UTC+1 in March
      {"D:2013", true, 1356994800},                 // 1 January 2013, local midnight
      // The year that counts is the local one: a second before 1970 in UTC
      // is already 1970 in Berlin, a minute before 1970 there is not.
      {"D:19691231235959Z", true, -1},
      {"D:196912312359", false, 0},
      {"D:20131305", false, 0},
      {"not a date", false, 0},
      {"D:20130305140207X", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::time_t seconds = 0;
    const bool ok = engine::ParsePdfDate(c.text, &seconds);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) EXPECT_EQ(seconds, c.seconds);
  }
  std::time_t seconds = 0;
  EXPECT_FALSE(engine::ParsePdfDate(nullptr, &seconds));
}

}  // namespace
