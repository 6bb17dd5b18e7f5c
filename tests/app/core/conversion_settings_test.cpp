/*
 * Checks how conversion settings are saved to and loaded from the registry, how stored values of
 * the wrong type or range are treated, and when the options page is shown. Exchange(true) saves
 * and Exchange(false) loads, so most tests fill one object or the raw store and then inspect an
 * object after loading. The flags for showing book details live outside the settings objects and
 * are shared by them, which is why the fixture resets them around each test.
 */
#include "app/conversion_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/conversion_prompter.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "test_support.h"

namespace app {
namespace {

using platform::RegistryKey;

class ConversionSettingsTest : public ::testing::Test {
 protected:
  // Both flags outlive any settings object, so a 0 left by one test would otherwise reach the
  // next. TearDown repeats the reset for tests outside this fixture.
  void SetUp() override {
    EpubBookDetailsFlag() = 1;
    MobiBookDetailsFlag() = 1;
  }
  void TearDown() override { SetUp(); }

  // Stores raw values as another program (or an older version) left them.
  static void Store(std::u16string_view key_path, std::u16string_view name, uint32_t type, std::string data) {
    RegistryKey key;
    ASSERT_TRUE(key.Open(platform::RegistryRoot::kCurrentUser, key_path, RegistryKey::Access::kWrite));
    ASSERT_TRUE(key.SetValue(name, type, data));
  }
  // Text is stored as little-endian UTF-16 with a two-byte terminator, so "2" becomes the four
  // bytes 32 00 00 00.
  static std::string Sz(const std::u16string& text) {
    return testing::Utf16LeBytes(text) + std::string(2, '\0');
  }
  // Low byte first: 7 becomes 07 00 00 00.
  static std::string Dword(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  }

  // Member order matters: the folder must exist before its path goes into the environment
  // variable, and it is removed after the variable's guard has ended. Each test thus starts with
  // no stored settings.
  platform::TempFolder folder_;
  testing::ScopedEnv config_{"XDG_CONFIG_HOME", folder_.path().c_str()};
  const std::u16string mobi_key_ = std::u16string(kSettingsKey) + u"\\Mobi";
};

TEST_F(ConversionSettingsTest, FirstRunKeepsDefaults) {
  ConversionSettings settings;
  // With nothing stored the load answers false and leaves the defaults in place.
  EXPECT_FALSE(settings.Exchange(false));
  EXPECT_EQ(settings.output_format, kOutputEpub);
  EXPECT_EQ(settings.GetOutputExtension(), u".epub");
  for (const FormatOptions* o : {&settings.epub, &settings.mobi}) {
    EXPECT_EQ(o->show_options_page, 0);
    EXPECT_EQ(o->color_mode, kColorImages);
    EXPECT_EQ(o->ocr_mode, kOcrAutomatic);
    EXPECT_EQ(o->keep_formatting, 1);
    EXPECT_EQ(o->keep_hyperlinks, 1);
    EXPECT_EQ(o->show_book_details->load(), 1);
    EXPECT_TRUE(o->author.empty() && o->title.empty());
  }
  EXPECT_NE(settings.epub.show_book_details, settings.mobi.show_book_details);
}

TEST_F(ConversionSettingsTest, SavedSettingsLoadBackAndCreateTheMobiSubkey) {
  ConversionSettings saved;
  saved.output_format = kOutputMobi;
  saved.epub.color_mode = kGreyImages;
  saved.epub.author = u"Ada \"A\" Lovelace";
  saved.mobi.ocr_mode = kOcrNever;
  saved.mobi.keep_hyperlinks = 0;
  saved.mobi.title = u"Notes \u00e9";
  MobiBookDetailsFlag() = 0;
  ASSERT_TRUE(saved.Exchange(true));

  RegistryKey mobi;
  EXPECT_TRUE(mobi.Open(platform::RegistryRoot::kCurrentUser, mobi_key_, RegistryKey::Access::kRead));

  // Set back to 1 after the save, so the 0 expected below can come from nowhere but the stored
  // value.
  MobiBookDetailsFlag() = 1;
  ConversionSettings loaded;
  ASSERT_TRUE(loaded.Exchange(false));
  EXPECT_EQ(loaded.output_format, kOutputMobi);
  EXPECT_EQ(loaded.GetOutputExtension(), u".mobi");
  EXPECT_EQ(loaded.epub.color_mode, kGreyImages);
  EXPECT_EQ(loaded.epub.author, u"Ada \"A\" Lovelace");
  EXPECT_EQ(loaded.epub.ocr_mode, kOcrAutomatic);
  EXPECT_EQ(loaded.mobi.ocr_mode, kOcrNever);
  EXPECT_EQ(loaded.mobi.keep_hyperlinks, 0);
  EXPECT_EQ(loaded.mobi.title, u"Notes \u00e9");
  EXPECT_EQ(MobiBookDetailsFlag().load(), 0);
  EXPECT_EQ(EpubBookDetailsFlag().load(), 1);
}

TEST_F(ConversionSettingsTest, StoredValuesByTypeAndRange) {
  Store(kSettingsKey, u"Output Format", platform::kRegDword, Dword(7));         // outside the table
  Store(kSettingsKey, u"Epub OCR", platform::kRegSz, Sz(u"2"));                 // a number as text
  Store(kSettingsKey, u"Epub Color", platform::kRegDword, Dword(0xFFFFFFFF));   // -1
  Store(kSettingsKey, u"Epub Keep Formatting", platform::kRegBinary, Dword(0)); // wrong type: kept
  Store(kSettingsKey, u"Epub Keep Hyperlinks", platform::kRegSz, Sz(u"no"));    // not a number: kept
  Store(kSettingsKey, u"Epub Author", platform::kRegSz, std::string(2, '\0'));  // only the terminator
  Store(kSettingsKey, u"Epub Title", platform::kRegSz, std::string());          // no data
  // The Mobi subkey uses the same value names, "Epub" prefix included; the key alone tells the two
  // formats apart. The leading space in " 1" does not stop it from being read as 1.
  Store(mobi_key_, u"Epub OCR", platform::kRegSz, Sz(u" 1"));
  Store(mobi_key_, u"Epub Color", platform::kRegDword, Dword(3));
  Store(mobi_key_, u"Epub Author", platform::kRegDword, Dword(1));              // not REG_SZ: kept
  Store(mobi_key_, u"Epub Title", platform::kRegSz, Sz(u"Title") + Sz(u"tail")); // up to the first 0

  // Non-default texts are put in first to tell a cleared value from a kept one: the two empty
  // strings clear the epub author and title, while the number stored as the mobi author leaves
  // "mobi author" standing.
  ConversionSettings settings;
  settings.epub.author = u"old author";
  settings.epub.title = u"old title";
  settings.mobi.author = u"mobi author";
  // Unusable values do not fail the load. Format 7 ends as epub, and the colours -1 and 3 both end
  // as kColorImages.
  ASSERT_TRUE(settings.Exchange(false));
  EXPECT_EQ(settings.output_format, kOutputEpub);
  EXPECT_EQ(settings.GetOutputExtension(), u".epub");
  EXPECT_EQ(settings.epub.ocr_mode, kOcrNever);
  EXPECT_EQ(settings.epub.color_mode, kColorImages);
  EXPECT_EQ(settings.epub.keep_formatting, 1);
  EXPECT_EQ(settings.epub.keep_hyperlinks, 1);
  EXPECT_EQ(settings.epub.author, u"");
  EXPECT_EQ(settings.epub.title, u"");
  EXPECT_EQ(settings.mobi.ocr_mode, kOcrAlways);
  EXPECT_EQ(settings.mobi.color_mode, kColorImages);
  EXPECT_EQ(settings.mobi.author, u"mobi author");
  EXPECT_EQ(settings.mobi.title, u"Title");
}

// Copying the settings or their options copies the pointer to the flag, so a 0 stored through a
// copy of a copy shows in the first object. The flag is per format: epub stays at 1.
TEST_F(ConversionSettingsTest, BookDetailsFlagIsSharedByCopies) {
  ConversionSettings dialog;
  ConversionSettings task_copy = dialog;
  FormatOptions converter_copy = task_copy.mobi;
  converter_copy.show_book_details->store(0);
  EXPECT_EQ(dialog.mobi.show_book_details->load(), 0);
  EXPECT_EQ(dialog.epub.show_book_details->load(), 1);
  ASSERT_TRUE(dialog.Exchange(true));
  // The load goes into a temporary object, yet the shared flag still changes from 1 to the saved
  // 0.
  MobiBookDetailsFlag() = 1;
  ASSERT_TRUE(ConversionSettings().Exchange(false));
  EXPECT_EQ(MobiBookDetailsFlag().load(), 0);
}

// Changes the colour mode even when it is about to answer false, so a test can see whether edits
// from a cancelled page leak into the settings.
class OptionsPagePrompter : public ConversionPrompter {
 public:
  std::optional<std::u16string> AskPassword(const std::u16string&) override { return std::nullopt; }
  bool EditBookDetails(BookDetails&) override { return false; }
  bool EditFormatOptions(int output_format, FormatOptions& options) override {
    shown.push_back(output_format);
    options.color_mode = kNoImages;
    return answer_ok;
  }
  bool answer_ok = true;
  std::vector<int> shown;
};

TEST_F(ConversionSettingsTest, OptionsPageOfTheSelectedFormat) {
  struct Case {
    int format;
    int show_epub;
    int show_mobi;
    bool prompter;
    bool ok;
    bool result;
    std::vector<int> shown;
    int epub_color;
    int mobi_color;
  };
  // The page appears when the selected format's own flag is set; the other format's flag has no
  // influence. A cancelled page gives false and keeps the colours, and so does a wanted page with
  // no prompter. A page that is not wanted gives true, as does format 4, for which nothing is
  // shown despite both flags.
  const Case cases[] = {
      {kOutputEpub, 0, 1, true, true, true, {}, kColorImages, kColorImages},
      {kOutputEpub, 1, 0, true, true, true, {kOutputEpub}, kNoImages, kColorImages},
      {kOutputMobi, 1, 1, true, true, true, {kOutputMobi}, kColorImages, kNoImages},
      {kOutputMobi, 0, 1, true, false, false, {kOutputMobi}, kColorImages, kColorImages},
      {kOutputEpub, 1, 0, false, true, false, {}, kColorImages, kColorImages},
      {4, 1, 1, true, true, true, {}, kColorImages, kColorImages},
  };
  for (const Case& c : cases) {
    // A new prompter for each case keeps `shown` from carrying over. It is created even for the
    // case that registers none, where its list must stay empty.
    auto prompter = std::make_shared<OptionsPagePrompter>();
    prompter->answer_ok = c.ok;
    SetConversionPrompter(c.prompter ? prompter : nullptr);
    ConversionSettings settings;
    settings.output_format = c.format;
    settings.epub.show_options_page = c.show_epub;
    settings.mobi.show_options_page = c.show_mobi;
    EXPECT_EQ(settings.ShowOptionsPage(), c.result);
    EXPECT_EQ(prompter->shown, c.shown);
    EXPECT_EQ(settings.epub.color_mode, c.epub_color);
    EXPECT_EQ(settings.mobi.color_mode, c.mobi_color);
  }
  // The prompter is registered globally, so the last one is removed before other tests run.
  SetConversionPrompter(nullptr);
}

}  // namespace
}  // namespace app
