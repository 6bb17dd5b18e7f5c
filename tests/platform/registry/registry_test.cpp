/*
 * Checks the file-backed registry itself: where its file lies, how keys come into being, and how
 * values survive being written and read back. A key is opened either for reading or for writing
 * and refuses the other direction, so the tests write through one key and read through a second.
 * Opening for writing creates the key, while opening for reading changes nothing. The last two
 * tests put content in place of the registry file by hand, to see what is skipped and when writing
 * is refused.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Remembers separately whether the variable was set, because an empty text is a valid old
    // value and must not be restored as unset.
    if (old) old_config_ = old, had_config_ = true;
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_config_) setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  // The result of Open is dropped on purpose: after a failure the returned key is simply not open,
  // which callers see through IsOpen or a failing call.
  static RegistryKey Key(std::u16string_view path, RegistryKey::Access access) {
    RegistryKey key;
    key.Open(RegistryRoot::kCurrentUser, path, access);
    return key;
  }

  TempFolder folder_;
  std::string old_config_;
  bool had_config_ = false;
};

constexpr auto kRead = RegistryKey::Access::kRead;
constexpr auto kWrite = RegistryKey::Access::kWrite;

TEST_F(RegistryTest, FilePathFollowsConfigFolder) {
  EXPECT_EQ(RegistryFilePath(RegistryRoot::kCurrentUser),
            folder_.path() + "/orvant-registry/HKEY_CURRENT_USER.reg");
}

TEST_F(RegistryTest, KeysExistOnlyOnceWritten) {
  EXPECT_FALSE(Key(u"Software\\Maker\\App", kRead).IsOpen());
  EXPECT_FALSE(PathExists(RegistryFilePath(RegistryRoot::kCurrentUser)));  // reading creates nothing

  // Opening for writing also creates the parents, which is why "Software" alone can be opened
  // below.
  RegistryKey app = Key(u"Software\\Maker\\App", kWrite);
  ASSERT_TRUE(app.IsOpen());
  RegistryKey sub;
  ASSERT_TRUE(sub.OpenSubKey(app, u"Mobi", kWrite));

  // Paths match without regard to case, and a backslash at either end is ignored.
  for (const char16_t* path : {u"Software", u"software\\MAKER", u"Software\\Maker\\App\\Mobi", u"\\Software\\Maker\\App\\"})
    EXPECT_TRUE(Key(path, kRead).IsOpen());
  EXPECT_FALSE(Key(u"Software\\Maker\\Other", kRead).IsOpen());
  // A subkey needs an open parent; write access does not help when the parent is closed.
  EXPECT_FALSE(RegistryKey().OpenSubKey(RegistryKey(), u"Mobi", kWrite));
}

TEST_F(RegistryTest, ValuesKeepTypeAndBytes) {
  struct Case {
    const char16_t* name;
    uint32_t type;
    std::string data;
  };
  // UTF-16 text, low byte first. The length is given because the literal contains zero bytes: six
  // plain characters take 12 bytes, the emoji's surrogate pair 4 and the terminator 2, which makes
  // 18.
  const std::string kText = std::string("C\0:\0\\\0\"\0q\0\xE9\0\x3D\xD8\x00\xDE\0\0", 18);  // C:\"q é 😀
  // Several entries do not suit their type, such as a text with an odd number of bytes or a number
  // of only two. They must come back byte for byte and not be tidied up.
  const Case cases[] = {
      {u"Number", kRegDword, std::string("\x2A\0\0\x80", 4)},
      {u"Text", kRegSz, kText},
      {u"Only terminator", kRegSz, std::string(2, '\0')},
      {u"No data", kRegSz, std::string()},
      {u"Odd bytes", kRegSz, std::string("a\0b", 3)},
      {u"Line break", kRegSz, std::string("a\0\n\0b\0\0\0", 8)},
      {u"Lone surrogate", kRegSz, std::string("\x00\xD8\0\0", 4)},
      {u"Bytes", kRegBinary, std::string("\0\xFF\x10", 3)},
      {u"Short number", kRegDword, std::string("\x01\x02", 2)},
      {u"Other type", 7, std::string("x\0\0\0", 4)},
      {u"", kRegSz, std::string("d\0\0\0", 4)},
  };
  RegistryKey writer = Key(u"Software\\Maker\\App", kWrite);
  for (const Case& c : cases) ASSERT_TRUE(writer.SetValue(c.name, c.type, c.data));

  RegistryKey reader = Key(u"Software\\Maker\\App", kRead);
  for (const Case& c : cases) {
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(reader.QueryValue(c.name, type, data)) << std::string(c.name, c.name + 3);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
}

TEST_F(RegistryTest, ReplacesByNameWithoutCase) {
  RegistryKey writer = Key(u"App", kWrite);
  ASSERT_TRUE(writer.SetDword(u"Output Format", 1));
  // Changes the type as well as the data, so the old number must be replaced as a whole.
  ASSERT_TRUE(writer.SetString(u"OUTPUT FORMAT", u"2"));
  uint32_t type = 0;
  std::string data;
  ASSERT_TRUE(Key(u"app", kRead).QueryValue(u"output format", type, data));
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(data, std::string("2\0\0\0", 4));
  std::string text;
  ASSERT_TRUE(ReadFile(RegistryFilePath(RegistryRoot::kCurrentUser), text));
  // The second search leaves out the first letter, so it would also find a later line beginning
  // with a small o. The positions agree only when both searches hit the same place.
  EXPECT_EQ(text.find("Output Format"), text.rfind("utput Format") - 1);  // one line, first name kept
}

TEST_F(RegistryTest, DirectionIsEnforced) {
  RegistryKey writer = Key(u"App", kWrite);
  ASSERT_TRUE(writer.SetDword(u"A", 1));
  uint32_t type;
  std::string data;
  // A key opened for writing cannot read even the value it has just stored.
  EXPECT_FALSE(writer.QueryValue(u"A", type, data));
  RegistryKey reader = Key(u"App", kRead);
  EXPECT_FALSE(reader.SetDword(u"A", 2));
  EXPECT_FALSE(reader.QueryValue(u"B", type, data));
  reader.Close();
  EXPECT_FALSE(reader.QueryValue(u"A", type, data));
}

TEST_F(RegistryTest, HandWrittenFileSkipsWhatItCannotRead) {
  ASSERT_TRUE(CreateDirectories(folder_.path() + "/orvant-registry"));
  // Each unreadable line is skipped by itself, and reading goes on after it: "Name" is still found
  // although it follows two of them. "Orphan" stands before the first section and so belongs to no
  // key.
  ASSERT_TRUE(WriteFileAtomic(RegistryFilePath(RegistryRoot::kCurrentUser),
                              "Orvant registry file 1\r\n"
                              "\"Orphan\"=dword:00000001\r\n"
                              "[App]\r\n"
                              "; a comment\r\n"
                              "\"Good\"=dword:0000002a\r\n"
                              "\"Bad number\"=dword:xyz\r\n"
                              "\"Unclosed=\"text\r\n"
                              "\"Name\"=\"a \\\"quoted\\\" \\\\ text\"\r\n"));
  RegistryKey app = Key(u"App", kRead);
  ASSERT_TRUE(app.IsOpen());
  uint32_t type;
  std::string data;
  ASSERT_TRUE(app.QueryValue(u"Good", type, data));
  // 0x2a is stored as four bytes, lowest first.
  EXPECT_EQ(data, std::string("\x2A\0\0\0", 4));
  ASSERT_TRUE(app.QueryValue(u"Name", type, data));
  // A backslash escapes a quote or another backslash. The unescaped text has 17 characters, and
  // with the terminator that makes 18 units or 36 bytes.
  EXPECT_EQ(data, std::string("a\0 \0\"\0q\0u\0o\0t\0e\0d\0\"\0 \0\\\0 \0t\0e\0x\0t\0\0\0", 36));
  for (const char16_t* missing : {u"Orphan", u"Bad number", u"Unclosed"})
    EXPECT_FALSE(app.QueryValue(missing, type, data));
}

TEST_F(RegistryTest, UnreadableFileIsNeverOverwritten) {
  // A folder where the file should be: nothing can be read, so nothing is written.
  ASSERT_TRUE(CreateDirectories(RegistryFilePath(RegistryRoot::kCurrentUser)));
  // Opening for writing would normally create the key, so the failure has to appear here already
  // and not only when a value is set.
  EXPECT_FALSE(Key(u"App", kWrite).IsOpen());
  EXPECT_TRUE(IsDirectory(RegistryFilePath(RegistryRoot::kCurrentUser)));
}

}  // namespace
}  // namespace platform
