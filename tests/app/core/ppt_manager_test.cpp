// Presentations from images against the recording PowerPoint: slide
// geometry, advance settings, progress, the add-ins switched off while
// PowerPoint starts, and the failure paths.
#include "app/ppt_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/recording_server.h"
#include "imagekit/image.h"
#include "platform/cvo_registry.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using dispatch::InvokeKind;
using dispatch::RecordingServer;
using dispatch::Variant;

// Writes a one-colour 24-bit JPEG. It returns void because ASSERT_TRUE needs such a function; a
// failed assertion leaves this function but not the test that called it.
void WriteJpeg(const std::string& path, int width, int height) {
  imagekit::Image image;
  ASSERT_TRUE(image.Create(width, height, 24));
  image.Clear(120);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(image.Encode(imagekit::ImageType::Jpeg, bytes));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A PowerPoint with a 720 x 540 slide whose one picture shape keeps its size.
void ScriptPowerPoint(RecordingServer& server) {
  server.Serve(u"Powerpoint.Application", "application");
  server.ReturnObject("application", 2001, InvokeKind::kPropertyGet, "presentations");
  server.ReturnObject("presentations", 2003, InvokeKind::kMethod, "presentation");
  server.Return("presentations", 11, InvokeKind::kPropertyGet, Variant::I4(1));
  server.ReturnObject("presentations", 0, InvokeKind::kMethod, "presentation");
  server.ReturnObject("presentation", 2012, InvokeKind::kPropertyGet, "setup");
  server.ReturnObject("presentation", 2011, InvokeKind::kPropertyGet, "slides");
  server.Return("setup", 2004, InvokeKind::kPropertyGet, Variant::R4(540.5f));
  server.Return("setup", 2005, InvokeKind::kPropertyGet, Variant::R4(720.9f));
  server.ReturnObject("slides", 2004, InvokeKind::kMethod, "slide");
  server.ReturnObject("slide", 2006, InvokeKind::kPropertyGet, "scheme");
  server.ReturnObject("scheme", 0, InvokeKind::kMethod, "entry");
  server.ReturnObject("slide", 2005, InvokeKind::kPropertyGet, "advance");
  server.ReturnObject("slide", 2003, InvokeKind::kPropertyGet, "shapes");
  // The handlers run after this function has returned, so they hold the size through the shared
  // pointer; a plain local captured by reference would be gone. One size serves all pictures, as
  // there is one shape name: each picture added overwrites it.
  auto size = std::make_shared<std::pair<float, float>>();
  server.On("shapes", 15, InvokeKind::kMethod, [&server, size](const std::vector<Variant>& args) {
    *size = {args[5].real, args[6].real};
    return Variant::Dispatch(server.Object("shape"));
  });
  // Member 19 multiplies the height and member 20 the width. Scaling 600 x 1080 by 0.5 through
  // both leaves 300 x 540, which members 109 and 128 then report.
  for (int id : {19, 20})
    server.On("shape", id, InvokeKind::kMethod, [size, id](const std::vector<Variant>& args) {
      (id == 19 ? size->second : size->first) *= args[0].real;
      return Variant();
    });
  server.On("shape", 109, InvokeKind::kPropertyGet, [size](auto&) { return Variant::R4(size->second); });
  server.On("shape", 128, InvokeKind::kPropertyGet, [size](auto&) { return Variant::R4(size->first); });
}

// Puts the scripted server in place before each test. The folders are declared before the
// environment variables because these are initialised from the folders' paths, and members are set
// up in declaration order.
class PptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Install();
    ScriptPowerPoint(server_);
  }
  std::string Folder() { return folder_.path(); }

  platform::TempFolder folder_;
  platform::TempFolder config_;
  testing::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.path().c_str()};
  testing::ScopedEnv tmp_{"TMPDIR", folder_.path().c_str()};
  RecordingServer server_;
};

TEST_F(PptTest, PicturesAreFittedAndCentredOnTheSlide) {
  struct Case {
    int width, height;
    const char* placed;  // the centring put
    size_t scalings;
  };
  // 600 x 1080 is scaled by 540 / 1080 to 300 x 540 and put at (720 - 300) / 2 = 210; 602 becomes
  // 301, and 209.5 is cut to 209. 1440 x 1080 has the slide's proportions, so one pair of scalings
  // by 0.5 fills it. The square needs two pairs, since at the full width of 720 it would be higher
  // than 540.
  const Case cases[] = {
      {600, 1080, "shape 0x6F put(VT_R4 210)", 2},
      {602, 1080, "shape 0x6F put(VT_R4 209)", 2},
      {960, 960, "shape 0x7B put(VT_R4 0)", 4},
      {1440, 1080, "shape 0x7B put(VT_R4 0)", 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/image_%04zu.jpg", i + 1);
    WriteJpeg(Folder() + name, cases[i].width, cases[i].height);
  }
  std::vector<int> progress;
  CPptManager manager;
  manager.SetNotifyWindow([&](int percent) { progress.push_back(percent); });
  ASSERT_TRUE(manager.ImagesToPptFromFolder(PathBuffer(platform::Utf8ToUtf16(Folder())), PathBuffer(u"/out/p.ppt"), 1,
                                            0x00FF00, 2, 5));
  // Between 5 and 90 the four pictures share 85 points, with the fraction cut: 5 + 85 * 1 / 4 =
  // 26, then 47, 68 and 90.
  EXPECT_EQ(progress, (std::vector<int>{0, 5, 26, 47, 68, 90, 95, 100}));

  // Per picture: its scalings, then its one centring put.
  size_t picture = 0, scalings = 0;
  // Relies on the order of the records: method calls on the shape are counted until a property put
  // closes the picture, then the count starts again.
  for (const auto& call : server_.calls()) {
    if (call.object == "shape" && call.kind == InvokeKind::kMethod) ++scalings;
    if (call.object == "shape" && call.kind == InvokeKind::kPropertyPut) {
      ASSERT_LT(picture, std::size(cases));
      EXPECT_EQ(call.Describe(), cases[picture].placed) << picture;
      EXPECT_EQ(scalings, cases[picture].scalings) << picture;
      ++picture, scalings = 0;
    }
  }
  EXPECT_EQ(picture, std::size(cases));
  const auto adds = server_.CallsTo("shapes", 15, InvokeKind::kMethod);
  ASSERT_EQ(adds.size(), 4u);
  EXPECT_EQ(adds[0].args[5], Variant::R4(600));
  EXPECT_EQ(adds[0].args[6], Variant::R4(1080));
  EXPECT_EQ(server_.CallsTo("slides", 2004, InvokeKind::kMethod)[3].Describe(),
            "slides 0x7D4 method(VT_I4 4, VT_I4 12)");
  std::vector<std::string> advance;
  for (const auto& call : server_.calls())
    if (call.object == "advance" && advance.size() < 3) advance.push_back(call.Describe());
  EXPECT_EQ(advance, (std::vector<std::string>{"advance 0x7D3 put(VT_I4 0)", "advance 0x7D4 put(VT_I4 1)",
                                               "advance 0x7D5 put(VT_R4 5)"}));
  EXPECT_EQ(server_.CallsTo("presentation", 2036, InvokeKind::kMethod)[0].Describe(),
            "presentation 0x7F4 method(VT_BSTR \"/out/p.ppt\", VT_I4 1, VT_I4 -2)");
  EXPECT_EQ(server_.CallsTo("presentation", 2039, InvokeKind::kMethod).size(), 1u);
  EXPECT_EQ(server_.CallsTo("application", 2021, InvokeKind::kMethod).size(), 1u);
  EXPECT_TRUE(platform::PathExists(Folder() + "/image_0001.jpg")) << "the folder's images stay";
}

// One add-in starts with LoadBehavior 3 and one with 0. Both must read 0 while PowerPoint is being
// created, and afterwards each must have its own value back; a restore that wrote 3 to both would
// fail.
TEST_F(PptTest, AddinsAreOffOnlyWhilePowerPointStarts) {
  const std::u16string base = u"SOFTWARE\\Microsoft\\Office\\Powerpoint\\Addins\\";
  for (auto [name, value] : {std::pair{u"First", 3u}, std::pair{u"Second", 0u}}) {
    platform::CVORegistry key(platform::RegistryRoot::kLocalMachine, (base + name).c_str(), true);
    ASSERT_TRUE(key.WriteDWORD(u"LoadBehavior", value));
  }
  auto read = [&](const char16_t* name) {
    platform::CVORegistry key(platform::RegistryRoot::kLocalMachine, (base + name).c_str(), false);
    return key.ReadDWORD(u"LoadBehavior", platform::CVORegistry::kNoStoreDefault);
  };
  std::vector<std::uint32_t> during;
  // Runs when a class is looked up, which is the moment to observe. It returns null and so only
  // watches: the creation below still succeeds. If it were not called, during would stay empty and
  // differ from {0, 0}.
  dispatch::ScopedClassResolver watch([&](const std::u16string&) -> std::shared_ptr<dispatch::DispatchObject> {
    during = {read(u"First"), read(u"Second")};
    return nullptr;
  });
  dispatch::DispatchDriver application;
  ASSERT_TRUE(CPptManager::CreatePowerPointWithoutAddins(application));
  EXPECT_EQ(during, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(read(u"First"), 3u);
  EXPECT_EQ(read(u"Second"), 0u);
}

TEST_F(PptTest, CallbackVariantDeletesPlacedImagesAndStopsWhenOneIsMissing) {
  struct Supply {
    std::string folder;
    int until;  // the first number that is not supplied
  };
  // Writes the file even when it then answers false, so the test can see that the refused image is
  // deleted too. The lambda captures nothing; its state comes in through the data pointer.
  auto supply = [](void* data, int n, PathBuffer* path) {
    auto* s = static_cast<Supply*>(data);
    const std::string file = s->folder + "/page" + std::to_string(n) + ".jpg";
    WriteJpeg(file, 40, 30);
    *path = platform::Utf8ToUtf16(file);
    return n < s->until;
  };
  Supply supplied{Folder(), 3};
  ImagesToPptParams params;
  params.getSlideImage = supply;
  params.userData = &supplied;
  params.imageCount = 5;
  params.outputPath = u"/out/p.pptx";
  CPptManager manager;
  EXPECT_FALSE(manager.ImagesToPpt(&params));
  // Numbers 1 and 2 are supplied and 3 is refused, so two slides exist when the run stops,
  // although five images were announced.
  EXPECT_EQ(server_.CallsTo("slides", 2004, InvokeKind::kMethod).size(), 2u);
  EXPECT_TRUE(server_.CallsTo("presentation", 2036, InvokeKind::kMethod).empty()) << "nothing is saved";
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(platform::PathExists(Folder() + "/page" + std::to_string(n) + ".jpg"));

  server_.ClearRecords();
  supplied.until = 99;
  params.imageCount = 0;
  EXPECT_TRUE(manager.ImagesToPpt(&params)) << "no images: an empty presentation";
  EXPECT_EQ(server_.CallsTo("presentation", 2036, InvokeKind::kMethod).size(), 1u);

  // A server that serves no class takes the place of the scripted one, so PowerPoint cannot be
  // created. The callback variant reports this by throwing, while the folder variant, given a
  // folder that does not exist, answers false.
  RecordingServer none;
  none.Install();
  EXPECT_THROW(manager.ImagesToPpt(&params), std::runtime_error);
  EXPECT_FALSE(manager.ImagesToPptFromFolder(PathBuffer(u"/nowhere"), 1, 0, 1, 0));
}

TEST(CountFilesTest, ExtensionsAreExactAndDotNamesSkipped) {
  platform::TempFolder folder;
  ASSERT_TRUE(platform::CreateDirectories(folder.path() + "/sub"));
  ASSERT_TRUE(platform::CreateDirectories(folder.path() + "/.hidden"));
  for (const char* name : {"a.jpg", "b.JPG", "c.jpg.png", "noext", ".dot.jpg", "sub/d.jpg", ".hidden/e.jpg"})
    std::ofstream(folder.path() + "/" + name) << "x";
  const std::u16string root = platform::Utf8ToUtf16(folder.path());
  // Only a.jpg counts: b.JPG differs in case, c.jpg.png ends in png and .dot.jpg starts with a
  // dot. The recursive count adds sub/d.jpg but does not enter .hidden. The star gives four:
  // a.jpg, b.JPG, c.jpg.png and noext.
  EXPECT_EQ(CPptManager::CountFilesByExtension(root, u"jpg", false), 1);
  EXPECT_EQ(CPptManager::CountFilesByExtension(root, u"jpg", true), 2);
  EXPECT_EQ(CPptManager::CountFilesByExtension(root, u"*", false), 4);
  EXPECT_EQ(CPptManager::CountFilesByExtension(root, u"noext", false), 1)
      << "a name without a dot is its own extension";
  EXPECT_EQ(CPptManager::CountFilesByExtension(u"/no/such/folder", u"*", true), 0);
}

}  // namespace
}  // namespace app
