// Where the programs find the OCR plug-in's data and library: the user's
// installation first, then every user's in the system data folders in their
// order, a folder that cannot be read kept so that its reason can be told;
// the library named by ORVANT_OCR_PLUGIN, else beside the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/ocr_plugin_paths.h"
#include "pdf_builder.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using testing::ScopedEnv;

TEST(OcrPluginPaths, DataFolderIsTheFirstInstalledOne) {
  pdfl_test::TempDir dir;
  const std::string user = dir.path() + "/user", first = dir.path() + "/first", second = dir.path() + "/second";
  const auto install = [](const std::string& base) {
    std::filesystem::create_directories(base + "/TarnwickOCRHelper/OCR_Languages/OCR3");
  };
  ScopedEnv home("XDG_DATA_HOME", user.c_str());
  ScopedEnv dirs("XDG_DATA_DIRS", (first + ":" + second).c_str());
  const std::u16string userFolder = platform::Utf8ToUtf16(user + "/TarnwickOCRHelper/");
  const std::u16string secondFolder = platform::Utf8ToUtf16(second + "/TarnwickOCRHelper/");

  // Nowhere: the user's folder, where the window's installer puts it.
  EXPECT_FALSE(InstalledOcrPluginDataFolder());
  EXPECT_EQ(OcrPluginDataFolder(), userFolder);
  // A folder without the installer's marker is no installation.
  std::filesystem::create_directories(first + "/TarnwickOCRHelper/OCR_Languages");
  install(second);
  EXPECT_EQ(OcrPluginDataFolder(), secondFolder);
  install(user);
  EXPECT_EQ(OcrPluginDataFolder(), userFolder);

  // One that cannot be read is the one the user meant: the conversion says why.
  if (geteuid() != 0) {
    std::filesystem::remove_all(user + "/TarnwickOCRHelper");
    std::filesystem::create_directories(user + "/TarnwickOCRHelper");
    chmod((user + "/TarnwickOCRHelper").c_str(), 0);
    EXPECT_EQ(OcrPluginDataFolder(), userFolder);
    chmod((user + "/TarnwickOCRHelper").c_str(), 0700);
  }
}

TEST(OcrPluginPaths, LibraryIsTheNamedOneElseBesideTheProgram) {
  {
    ScopedEnv plugin("ORVANT_OCR_PLUGIN", "/opt/other/plugin.so");
    EXPECT_EQ(OcrPluginLibraryPath(), u"/opt/other/plugin.so");
  }
  ScopedEnv plugin("ORVANT_OCR_PLUGIN", nullptr);
  // A test is no program of the build: only its own folder is searched.
  EXPECT_EQ(OcrPluginLibraryPath(), platform::Utf8ToUtf16(platform::ProgramFolder() + "/libOrvantOCRConsole.so"));
}

}  // namespace
}  // namespace app
