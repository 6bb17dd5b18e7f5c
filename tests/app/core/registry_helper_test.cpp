/*
 * Stores values in a registry kept in a temporary folder and reads them back through
 * CRegistryHelper. Its Exchange calls work in both directions: the flag given to the constructor
 * decides whether a call writes the variable or fills it. On a missing value, or one of the wrong
 * type or size, they answer false and leave the variable alone, which the tests check by giving it
 * a known start value.
 */
#include "app/registry_helper.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/files.h"
#include "test_support.h"

namespace app {
namespace {

using platform::RegistryRoot;

class RegistryHelperTest : public ::testing::Test {
 protected:
  // Writes the bytes as they are, so a test can store malformed values such as a DWORD of one
  // byte.
  void Store(std::u16string_view name, uint32_t type, const std::string& data) {
    platform::RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, u"Test", platform::RegistryKey::Access::kWrite));
    ASSERT_TRUE(key.SetValue(name, type, data));
  }

  platform::TempFolder folder_;
  testing::ScopedEnv config_{"XDG_CONFIG_HOME", folder_.path().c_str()};
};

TEST_F(RegistryHelperTest, NumbersReadFromDwordOrText) {
  struct Case {
    const char16_t* name;
    uint32_t type;
    std::string data;
    bool ok;
    int value;  // after reading into 99
  };
  // Text is UTF-16 with the low byte first and a closing zero, hence the explicit lengths. The
  // literals are split because \0 followed by a digit would be read as one octal escape. The
  // number in "too big" is 4294967296, or 2 to the power of 32. Reading stops at the first
  // non-digit, so 3x gives 3.
  const Case cases[] = {
      {u"dword", platform::kRegDword, std::string("\x05\0\0\0", 4), true, 5},
      {u"all ones", platform::kRegDword, std::string(4, '\xFF'), true, -1},
      {u"text", platform::kRegSz, std::string("1\0" "2\0\0\0", 6), true, 12},
      {u"blank plus", platform::kRegSz, std::string(" \0+\0" "7\0\0\0", 8), true, 7},
      {u"trailing junk", platform::kRegSz, std::string("3\0x\0\0\0", 6), true, 3},
      {u"no digits", platform::kRegSz, std::string("x\0\0\0", 4), false, 99},
      {u"too big", platform::kRegSz, std::string("4\0" "2\0" "9\0" "4\0" "9\0" "6\0" "7\0" "2\0" "9\0" "6\0\0\0", 22), false, 99},
      {u"binary", platform::kRegBinary, std::string("\x05\0\0\0", 4), false, 99},
      {u"short dword", platform::kRegDword, std::string("\x05", 1), false, 99},
  };
  for (const Case& c : cases) Store(c.name, c.type, c.data);
  CRegistryHelper reader(u"Test", RegistryRoot::kCurrentUser, false);
  ASSERT_TRUE(reader.IsOpen());
  for (const Case& c : cases) {
    int value = 99;
    // The message takes the first four characters, so a name in the table must not be shorter than
    // that.
    EXPECT_EQ(reader.ExchangeInt(c.name, &value), c.ok) << std::string(c.name, c.name + 4);
    EXPECT_EQ(value, c.value) << std::string(c.name, c.name + 4);
  }
  bool flag = false;
  EXPECT_TRUE(reader.ExchangeBool(u"text", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(reader.ExchangeBool(u"no digits", &flag));
  EXPECT_TRUE(flag);
  int missing = 4;
  EXPECT_FALSE(reader.ExchangeDword(u"missing", &missing));
  EXPECT_EQ(missing, 4);
}

TEST_F(RegistryHelperTest, WrittenValuesReadBack) {
  struct Record {
    int number = 0;
    bool flag = false;
    std::u16string text;
    char bytes[3] = {0, 0, 0};
  };
  // One function serves for writing and reading, so the names and types cannot drift apart; &&
  // stops at the first failure.
  auto exchange = [](CRegistryHelper& h, Record& r) {
    return h.ExchangeInt(u"Number", &r.number) && h.ExchangeBool(u"Flag", &r.flag) &&
           h.ExchangeString(u"Text", &r.text) && h.ExchangeBinary(u"Bytes", r.bytes, sizeof r.bytes);
  };
  Record saved;
  saved.number = -3;
  saved.flag = true;
  saved.text = u"caf\u00e9";
  std::memcpy(saved.bytes, "\x01\x00\x02", 3);
  CRegistryHelper writer(u"Test", RegistryRoot::kCurrentUser, true);
  ASSERT_TRUE(writer.IsWriting());
  ASSERT_TRUE(exchange(writer, saved));

  Record loaded;
  CRegistryHelper reader(u"Test", RegistryRoot::kCurrentUser, false);
  ASSERT_TRUE(exchange(reader, loaded));
  EXPECT_EQ(loaded.number, -3);
  EXPECT_TRUE(loaded.flag);
  EXPECT_EQ(loaded.text, u"caf\u00e9");
  EXPECT_EQ(std::memcmp(loaded.bytes, "\x01\x00\x02", 3), 0);

  char wrong_size[2] = {7, 7};
  EXPECT_FALSE(reader.ExchangeBinary(u"Bytes", wrong_size, sizeof wrong_size));
  EXPECT_EQ(wrong_size[0], 7);
  std::u16string text = u"kept";
  EXPECT_FALSE(reader.ExchangeString(u"Number", &text));  // not REG_SZ
  EXPECT_EQ(text, u"kept");
}

TEST_F(RegistryHelperTest, KeyThatDidNotOpenExchangesNothing) {
  CRegistryHelper reader(u"Missing", RegistryRoot::kCurrentUser, false);
  CRegistryHelper sub;
  // A sub-key of a key that did not open must stay closed too.
  reader.OpenSubKey(sub, u"Mobi");
  int number = 1;
  std::u16string text = u"t";
  for (CRegistryHelper* h : {&reader, &sub}) {
    EXPECT_FALSE(h->IsOpen());
    EXPECT_FALSE(h->ExchangeInt(u"Number", &number));
    EXPECT_FALSE(h->ExchangeString(u"Text", &text));
  }
  // Trying to read must not create the registry's file either.
  EXPECT_FALSE(platform::PathExists(platform::RegistryFilePath(RegistryRoot::kCurrentUser)));
}

}  // namespace
}  // namespace app
