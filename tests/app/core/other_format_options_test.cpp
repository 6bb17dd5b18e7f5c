/*
 * Checks how option records pass through the registry and how dialog text passes into record
 * fields. The first test writes default-constructed records under one shared key in a temporary
 * configuration folder, reads the stored values back through a separate key handle and compares
 * them as a map. It then writes a changed record and loads it into a fresh one. The second test
 * needs no registry: it calls the exchange functions directly, where the last argument picks the
 * direction, true from text to record and false back.
 */
#include "app/other_format_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "test_support.h"

namespace app {
namespace {

constexpr char16_t kKey[] = u"Software\\Tarnwick\\Other Formats";

// Writes a record, then reads every value name and DWORD back from the key.
std::map<std::u16string, uint32_t> Written(const std::function<void(CRegistryHelper&)>& exchange) {
  {
    // The inner block destroys the writer before the key is opened for reading, so the values read
    // are those that outlive it.
    CRegistryHelper writer(kKey, platform::RegistryRoot::kCurrentUser, true);
    EXPECT_TRUE(writer.IsOpen());
    exchange(writer);
  }
  platform::RegistryKey key;
  EXPECT_TRUE(key.Open(platform::RegistryRoot::kCurrentUser, kKey, platform::RegistryKey::Access::kRead));
  std::map<std::u16string, uint32_t> values;
  std::u16string name;
  for (uint32_t i = 0; key.EnumValueName(i, name); ++i) {
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(key.QueryValue(name, type, data));
    EXPECT_EQ(type, platform::kRegDword) << platform::Utf16ToUtf8(name);
    uint32_t number = 0;
    // Copies at most four bytes into a number that starts at zero, so a value shorter than a DWORD
    // cannot cause a read past its end.
    std::copy_n(data.data(), std::min<size_t>(4, data.size()), reinterpret_cast<char*>(&number));
    values[name] = number;
  }
  return values;
}

TEST(OtherFormatOptions, DefaultsAreWrittenUnderTheirNamesAndReadBack) {
  platform::TempFolder folder;
  testing::ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());
  struct Case {
    const char* record;
    std::function<void(CRegistryHelper&)> write_defaults;
    std::map<std::u16string, uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"html",
       [](CRegistryHelper& r) { HtmlOptions().Exchange(r); },
       {{u"Auto Rotate Page Html", 1}, {u"Show Html", 1}, {u"Html Export Option", 0}, {u"BkImage", 1}}},
      {"rtf",
       [](CRegistryHelper& r) { RtfOptions().Exchange(r); },
       {{u"Auto Rotate Page Rtf", 1}, {u"Perform OCR Rtf", 0}, {u"Show Rtf", 0}, {u"Rtf Export Option", 1}}},
      {"jpeg",
       [](CRegistryHelper& r) { JpegOptions().Exchange(r); },
       {{u"Show Jpeg", 1},
        {u"Jpeg Level", 6},
        {u"Progressive", 0},
        {u"Grayscale", 0},
        {u"Disable Color Subsampling", 0},
        {u"Optimized", 0},
        {u"Jpeg Resolution", 2}}},
      {"powerpoint",
       [](CRegistryHelper& r) { PowerPointOptions().Exchange(r); },
       {{u"Ppt Orientation", 0},
        {u"Ppt Mouse Click", 1},
        {u"Ppt Auto After", 0},
        {u"Ppt Show", 1},
        {u"Ppt Color", 0},
        {u"Ppt Time", 1}}},
      {"tiff",
       [](CRegistryHelper& r) { TiffOptions().Exchange(r); },
       {{u"Show Tiff", 1}, {u"Tiff Level", 2}, {u"Tiff Resolution", 2}, {u"Multi-Page TIFF", 0}}},
      {"excel",
       [](CRegistryHelper& r) { ExcelOptions().Exchange(r); },
       {{u"Show Excel", 1},
        {u"Excel Export Sheet", 1},
        {u"Excel Line Up Tables", 0},
        {u"Excel Keep Images", 1},
        {u"Excel Keep Content", 1},
        {u"Excel Perform OCR", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    {
      platform::RegistryKey parent;
      ASSERT_TRUE(parent.Open(platform::RegistryRoot::kCurrentUser, u"Software\\Tarnwick",
                              platform::RegistryKey::Access::kWrite));
      // The records share this key, so values left by the case before would turn up as extra
      // entries in the next map.
      parent.DeleteSubKey(u"Other Formats");
    }
    // Comparing whole maps also catches a misspelt or surplus value name, not just a wrong number.
    EXPECT_EQ(Written(c.write_defaults), c.expected);
  }

  // A stored value reaches its own field only.
  {
    CRegistryHelper writer(kKey, platform::RegistryRoot::kCurrentUser, true);
    ExcelOptions changed;
    // Two different values, both unlike the default of 0, would reveal fields that swap or share a
    // value name.
    changed.perform_ocr = 1;
    changed.line_up_tables = 7;
    changed.Exchange(writer);
  }
  CRegistryHelper reader(kKey, platform::RegistryRoot::kCurrentUser, false);
  ExcelOptions loaded;
  loaded.Exchange(reader);
  EXPECT_EQ(loaded.perform_ocr, 1);
  EXPECT_EQ(loaded.line_up_tables, 7);
  EXPECT_EQ(loaded.keep_images, 1);
  EXPECT_EQ(loaded.export_sheet, 1);
}

TEST(OptionExchanges, NumberTextAndNarrowText) {
  // Leading spaces and a sign are accepted, reading stops at the first character that is no digit,
  // and numbers too large for an int stop at its limits: "  -7 pages" gives -7 and "99999999999"
  // gives INT_MAX.
  struct Case {
    std::u16string text;
    int number;
  } const cases[] = {{u"42", 42},
                     {u"  -7 pages", -7},
                     {u"+3", 3},
                     {u"abc", 0},
                     {u"", 0},
                     {u"99999999999", INT_MAX},
                     {u"-99999999999", INT_MIN}};
  for (const Case& c : cases) {
    std::u16string dialog = c.text;
    // Starts at 123 so that the 0 expected for "abc" and for empty text proves a write, not a
    // field left alone.
    int record = 123;
    ExchangeIntText(dialog, record, true);
    EXPECT_EQ(record, c.number) << platform::Utf16ToUtf8(c.text);
  }
  std::u16string dialog;
  int record = -15;
  ExchangeIntText(dialog, record, false);
  EXPECT_EQ(dialog, u"-15");

  // The accented letter is one UTF-16 unit but two UTF-8 bytes, the emoji two units and four
  // bytes, so a unit-by-unit copy would fail here.
  std::u16string wide = u"Caf\u00e9 \U0001F600";
  std::string narrow;
  ExchangeNarrowString(wide, narrow, true);
  EXPECT_EQ(narrow, "Caf\xc3\xa9 \xf0\x9f\x98\x80");
  std::u16string back;
  ExchangeNarrowString(back, narrow, false);
  EXPECT_EQ(back, wide);
}

}  // namespace
}  // namespace app
