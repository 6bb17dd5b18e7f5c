#include "app/pdf_tools_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/text_codec.h"

namespace app {
namespace {

std::u16string Folder(const char* variant) {
  return platform::Utf8ToUtf16(std::string(PDF_TOOLS_STAND_INS) + "/pdf_tools_" + variant);
}

// Gives the message of a runtime error, or a fixed text if nothing was thrown, so a missing
// exception shows up as an ordinary mismatch.
std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "nothing thrown";
}

TEST(PdfToolsLibrary, CallsEachEntryPointWithItsRecordFromTheLibrarysFolder) {
  char before[4096];
  // Load leaves the process in the library's folder, as checked below, so the old folder is kept
  // here and restored at the end for the tests that follow.
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  PdfToolsLibrary tools;
  tools.Load(Folder("complete"));
  tools.RunWatermarkTool();
  tools.RunBookmarkTool();
  tools.RunStampTool();
  tools.RunAttachmentTool();
  tools.RunSignTool();
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(platform::Utf8ToUtf16(now), Folder("complete"));

  // The stand-in is the library already loaded; its record of the calls.
  const std::string library = platform::Utf16ToUtf8(Folder("complete")) + "/libOstrotools.so";
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this proves what
  // Load brought in and reads the log of that same copy.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto calls = reinterpret_cast<const char* (*)()>(dlsym(handle, "StandInCalls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_STREQ(calls(),
               "WatermarkTool 317 76 000 https://www.orvant.com/\n"
               "BookmarkTool 318 76 000 https://www.orvant.com/\n"
               "StampTool 327 76 000 https://www.orvant.com/\n"
               "AttachmentTool 333 76 000 https://www.orvant.com/\n"
               "SignTool 334 76 000 https://www.orvant.com/\n");
  // Gives back the extra reference taken by dlopen above, leaving the library to Free.
  dlclose(handle);
  tools.Free();
  EXPECT_FALSE(tools.IsLoaded());
  ASSERT_EQ(chdir(before), 0);
}

TEST(PdfToolsLibrary, MissingLibraryOrEntryPointCannotBeLoaded) {
  for (const char* variant : {"incomplete", "missing"}) {
    SCOPED_TRACE(variant);
    PdfToolsLibrary tools;
    EXPECT_EQ(ThrownText([&] { tools.Load(Folder(variant)); }), "Could not load libOstrotools.so");
    EXPECT_FALSE(tools.IsLoaded());
    // A failed Load leaves nothing to free, and Free reports that with its own message.
    EXPECT_EQ(ThrownText([&] { tools.Free(); }), "Could not free libOstrotools.so");
    tools.RunSignTool();  // not loaded: nothing is called
  }
}

}  // namespace
}  // namespace app
