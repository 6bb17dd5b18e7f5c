/*
 * Checks a registry wrapper whose reads can also write: when a value is missing or unusable, the
 * default passed to the read is returned and usually stored. The fixture points the configuration
 * folder at a temporary one, so each test starts with an empty registry file location. Its helpers
 * look at the same keys through the plain RegistryKey class, which shows what was really stored
 * instead of what the wrapper reports. The remaining tests cover buffer sizes, enumeration,
 * copying, read-only keys and deleting whole trees.
 */
#include "platform/cvo_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

constexpr RegistryRoot kRoot = RegistryRoot::kLocalMachine;

class CVORegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate the pointer. The flag tells a variable that
    // was not set from one set to an empty text, so TearDown can restore either state.
    if (old) old_config_ = old, had_config_ = true;
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_config_)
      setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // The stored type and bytes of a value, read past the wrapper.
  static bool Stored(const char16_t* path, std::u16string_view name, uint32_t& type, std::string& data) {
    RegistryKey key;
    return key.Open(kRoot, path, RegistryKey::Access::kRead) && key.QueryValue(name, type, data);
  }
  // Opens for reading only, so that asking about a key does not create it.
  static bool KeyExists(const char16_t* path) { return RegistryKey().Open(kRoot, path, RegistryKey::Access::kRead); }
  // An administrator's hand-written registry file.
  void WriteHive(const std::string& text) {
    // The folder is created here because no key may have been written yet.
    ASSERT_TRUE(CreateDirectories(folder_.path() + "/orvant-registry"));
    ASSERT_TRUE(WriteFileAtomic(RegistryFilePath(kRoot), "Orvant registry file 1\n" + text));
  }

  TempFolder folder_;
  std::string old_config_;
  bool had_config_ = false;
};

TEST_F(CVORegistryTest, ReadDwordFillsInDefaults) {
  // The last argument asks for the key to be created when it is absent; with false, a missing key
  // leaves the wrapper closed.
  CVORegistry key(kRoot, u"Soft\\A", true);
  ASSERT_TRUE(key.IsOpen());
  EXPECT_EQ(key.disposition(), CVORegistry::kCreatedNewKey);
  ASSERT_TRUE(key.WriteString(u"Long", u"text"));
  // Binary values of up to four bytes serve as numbers, lowest byte first: 1, 2, 3, 4 reads as
  // 0x04030201. The stored type stays binary.
  const uint8_t four[4] = {1, 2, 3, 4};
  ASSERT_TRUE(key.WriteBinary(u"Four", four, 4));
  // A shorter value is filled up with zero bytes, so these two give 0x1234.
  const uint8_t two[2] = {0x34, 0x12};
  ASSERT_TRUE(key.WriteBinary(u"Two", two, 2));

  struct Case {
    const char16_t* name;
    // 0xDEF0 is the one default in this table that is returned without being stored.
    uint32_t defaultValue;
    uint32_t expected;
    bool storedAfter;
    uint32_t storedType;
  } cases[] = {
      {u"Missing", 5, 5, true, kRegDword},        {u"NoStore", 0xDEF0, 0xDEF0, false, 0},
      {u"Long", 7, 7, true, kRegDword},  // a text of 10 bytes counts as missing and is replaced
      {u"Four", 9, 0x04030201, true, kRegBinary}, {u"Two", 9, 0x1234, true, kRegBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    // Has to run before Stored, because the read itself may write the value that Stored then looks
    // up.
    EXPECT_EQ(key.ReadDWORD(c.name, c.defaultValue), c.expected);
    uint32_t type = 0;
    std::string data;
    EXPECT_EQ(Stored(u"Soft\\A", c.name, type, data), c.storedAfter);
    if (c.storedAfter) {
      EXPECT_EQ(type, c.storedType);
    }
  }
  // The null name is the unnamed value, for reading and deleting alike.
  EXPECT_EQ(key.ReadDWORD(nullptr, 3), 3u);
  // The value is there because the read above stored its default of 3.
  EXPECT_TRUE(key.HasValue(u""));
  EXPECT_TRUE(key.DeleteValue(nullptr));
  EXPECT_FALSE(key.HasValue(u""));
  // Writing by null name is refused, even though the read above could store a default that way.
  EXPECT_FALSE(key.WriteDWORD(nullptr, 1));
}

TEST_F(CVORegistryTest, ReadStringFillsInDefaults) {
  CVORegistry key(kRoot, u"Soft\\S", true);
  // With a null default there is nothing to store, so the result is empty and the value stays
  // missing.
  EXPECT_EQ(key.ReadString(u"Missing", nullptr), u"");
  EXPECT_FALSE(key.HasValue(u"Missing"));
  EXPECT_EQ(key.ReadString(u"Abc", u"abc"), u"abc");
  uint32_t type = 0;
  std::string data;
  ASSERT_TRUE(Stored(u"Soft\\S", u"Abc", type, data));
  EXPECT_EQ(type, kRegSz);
  // Three letters and the terminator, at two bytes each.
  EXPECT_EQ(data.size(), 8u);
  // Unlike ReadDWORD, a null name gives an empty text here and not the default.
  EXPECT_EQ(key.ReadString(nullptr, u"abc"), u"");
  EXPECT_FALSE(key.WriteString(u"X", nullptr));
  // A stored text holding a NUL reads up to it.
  const char16_t inner[] = u"ab\0cd";
  // sizeof counts bytes and includes the final terminator: six units make 12 bytes. The text is
  // readable although its type is binary.
  ASSERT_TRUE(key.WriteBinary(u"Nul", inner, sizeof inner));
  EXPECT_EQ(key.ReadString(u"Nul", u"zz"), u"ab");
}

TEST_F(CVORegistryTest, ReadBinaryNeverWritesPastTheBuffer) {
  CVORegistry key(kRoot, u"Soft\\B", true);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(key.WriteBinary(u"Six", bytes, 6));
  EXPECT_FALSE(key.WriteBinary(u"Null", nullptr, 4));

  uint32_t size = 0;
  // A null buffer asks only for the size.
  EXPECT_TRUE(key.ReadBinary(u"Six", nullptr, &size));
  EXPECT_EQ(size, 6u);
  uint8_t small[5] = {9, 9, 9, 9, 9};
  // The buffer has five bytes but only four are offered, so the fifth acts as a guard that must
  // still hold 9 afterwards. The refused call reports the needed size through the same variable.
  size = 4;
  EXPECT_FALSE(key.ReadBinary(u"Six", small, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(small[4], 9);
  uint8_t room[8] = {};
  size = sizeof room;
  ASSERT_TRUE(key.ReadBinary(u"Six", room, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(room[5], 6);
}

TEST_F(CVORegistryTest, EnumerationSharesOneCursor) {
  CVORegistry key(kRoot, u"Soft\\E", true);
  std::u16string name = u"kept";
  // On failure this call leaves the name alone, whereas GetFirstSubKey below clears it.
  EXPECT_FALSE(key.GetFirstValueName(name));
  EXPECT_EQ(name, u"kept");
  EXPECT_FALSE(key.GetFirstSubKey(name));
  EXPECT_EQ(name, u"");

  // The key "deep" lies one level further down and must not turn up when the direct subkeys of E
  // are listed.
  for (const char16_t* sub : {u"Soft\\E\\k0", u"Soft\\E\\k1", u"Soft\\E\\k2", u"Soft\\E\\k3", u"Soft\\E\\k1\\deep"})
    ASSERT_TRUE(CVORegistry(kRoot, sub, true).IsOpen());
  for (const char16_t* value : {u"v0", u"v1"}) ASSERT_TRUE(key.WriteDWORD(value, 1));

  ASSERT_TRUE(key.GetFirstSubKey(name));
  EXPECT_EQ(name, u"k0");
  ASSERT_TRUE(key.GetNextValueName(name));  // moves the shared cursor to 1
  EXPECT_EQ(name, u"v1");
  // The value call moved the cursor from 0 to 1, so this step goes to 2 and k1 is skipped.
  ASSERT_TRUE(key.GetNextSubKey(name));
  EXPECT_EQ(name, u"k2");
  ASSERT_TRUE(key.GetSubKey(name, 3));
  EXPECT_EQ(name, u"k3");
  // Fails because GetSubKey also set the cursor to 3, the last subkey; had it stayed at 2, this
  // call would return k3.
  EXPECT_FALSE(key.GetNextSubKey(name));
  EXPECT_EQ(name, u"");
}

TEST_F(CVORegistryTest, OpenCopyAndClose) {
  CVORegistry missing(kRoot, u"Soft\\Nothing", false);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.Close());
  // A closed wrapper still returns the default, but it must not create the key in order to store
  // it.
  EXPECT_EQ(missing.ReadDWORD(u"X", 4), 4u);
  EXPECT_FALSE(KeyExists(u"Soft\\Nothing"));
  EXPECT_FALSE(CVORegistry(missing).IsOpen());

  auto* first = new CVORegistry(kRoot, u"Soft\\C", true);
  CVORegistry copy(*first);
  // The copy has to hold the key open by itself, since the original is destroyed before the copy
  // is used.
  delete first;
  EXPECT_TRUE(copy.WriteDWORD(u"After", 2));
  EXPECT_EQ(copy.ReadDWORD(u"After", 0), 2u);
  EXPECT_EQ(CVORegistry(kRoot, u"Soft\\C", true).disposition(), CVORegistry::kOpenedExistingKey);
  EXPECT_TRUE(copy.Close());
  EXPECT_FALSE(copy.WriteDWORD(u"Closed", 1));
  EXPECT_FALSE(copy.Close());
}

TEST_F(CVORegistryTest, ReadOnlyKeysCannotBeOpened) {
  WriteHive("[Soft]\n[Soft\\Locked]\n@read-only\n\"LoadBehavior\"=dword:00000003\n");
  CVORegistry soft(kRoot, u"Soft", false);
  ASSERT_TRUE(soft.IsOpen());
  // The wrapper treats a read-only key as absent, although KeyExists below can open it for
  // reading.
  EXPECT_FALSE(soft.HasSubKey(u"Locked"));
  EXPECT_FALSE(CVORegistry(kRoot, u"Soft\\Locked", false).IsOpen());
  EXPECT_FALSE(CVORegistry(kRoot, u"Soft\\Locked", true).IsOpen());
  // Creating a key beneath a read-only one is refused too, and leaves no partial key behind.
  EXPECT_FALSE(CVORegistry(kRoot, u"Soft\\Locked\\New", true).IsOpen());
  EXPECT_TRUE(KeyExists(u"Soft\\Locked"));
  EXPECT_FALSE(KeyExists(u"Soft\\Locked\\New"));
}

TEST_F(CVORegistryTest, DeleteKeyTreeGoesDepthFirst) {
  for (const char16_t* sub : {u"Soft\\T\\a\\a1\\a11", u"Soft\\T\\a\\a2", u"Soft\\T\\b"})
    ASSERT_TRUE(CVORegistry(kRoot, sub, true).IsOpen());
  CVORegistry soft(kRoot, u"Soft", false);
  EXPECT_FALSE(soft.DeleteKeyTree(nullptr));
  EXPECT_FALSE(soft.DeleteKeyTree(u"Absent"));
  EXPECT_TRUE(soft.DeleteKeyTree(u"T"));
  EXPECT_FALSE(KeyExists(u"Soft\\T"));
  EXPECT_TRUE(KeyExists(u"Soft"));

  // A read-only key in the middle stops the walk; what went before is gone.
  WriteHive("[Soft]\n[Soft\\T]\n[Soft\\T\\a]\n[Soft\\T\\a\\a1]\n[Soft\\T\\b]\n@read-only\n[Soft\\T\\c]\n");
  // The wrapper was opened before the file was rewritten, yet it works on the new content. The
  // walk removes a with its child, stops at b, and so leaves c and the parent T in place.
  EXPECT_FALSE(soft.DeleteKeyTree(u"T"));
  EXPECT_FALSE(KeyExists(u"Soft\\T\\a"));
  EXPECT_TRUE(KeyExists(u"Soft\\T\\b"));
  EXPECT_TRUE(KeyExists(u"Soft\\T\\c"));
  EXPECT_TRUE(KeyExists(u"Soft\\T"));
}

}  // namespace
}  // namespace platform
