// The OCR plug-in on demand, against a scripted HTTPS server on 127.0.0.1
// (with a certificate made here) that serves a small shell installer: the
// question and its answers, a good installation, a transfer cut half way
// that resumes, a tampered or failing or missing installer and a plain-HTTP
// server that never leave a marker, Stop, and the temporary file that never
// stays. Then the build's own installer, fetched and run as users get it,
// and the server's address from the settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../support/http_test_server.h"
#include "app/conversion_settings.h"
#include "app/diagnostic_log.h"
#include "app/message_box.h"
#include "app/ocr_plugin_provisioning.h"
#include "app/resource_strings.h"
#include "pdf_builder.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using testing::ScopedEnv;

// Records the messages and answers questions with `answer`.
struct Messages {
  std::vector<std::u16string> texts;
  int answer = kIdYes;
  Messages() {
    SetMessageBoxHandler([this](const std::u16string& text, unsigned style) {
      texts.push_back(text);
      return (style & 0xF) == kMbYesNo ? answer : static_cast<int>(kIdOk);
    });
  }
  ~Messages() { SetMessageBoxHandler(nullptr); }
};

struct Progress : Receiver {
  std::vector<std::u16string> statuses;
  std::vector<int> percents;
  std::atomic<bool>* stopAt50 = nullptr;
  int Notify(int, Sender*) override { return 0; }
  void StatusText(const std::u16string& text) override {
    if (statuses.empty() || statuses.back() != text) statuses.push_back(text);
  }
  void PageProgress(int page, int, bool) override {
    percents.push_back(page);
    if (stopAt50 && page >= 50) *stopAt50 = true;
  }
};

class OcrProvisioningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = dir_.path() + "/files";
    data_ = dir_.path() + "/data";
    tmp_ = dir_.path() + "/tmp";
    for (const std::string& d : {files_, data_, tmp_}) std::filesystem::create_directory(d);
    // A refusal is kept in the settings: this test's own.
    config_.emplace("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str());
    // A certificate for 127.0.0.1 that only this test's downloads trust.
    certificate_ = dir_.path() + "/server.pem";
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" + certificate_ + "' -out '" + dir_.path() +
        "/cert.pem' 2>/dev/null && cat '" + dir_.path() + "/cert.pem' >> '" + certificate_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make the test certificate";
  }

  // An installer that makes the marker's parents and notes that it ran; a
  // long comment makes it big enough to be cut half way.
  std::string WriteInstaller(int exitCode) {
    std::string script = "#!/bin/sh\nmkdir -p \"$XDG_DATA_HOME/TarnwickOCRHelper/OCR_Languages\"\necho ran >> \"" +
                         dir_.path() + "/ran.log\"\nexit " + std::to_string(exitCode) + "\n# " +
                         std::string(2'000'000, 'x') + "\n";
    std::ofstream(files_ + "/OCR3.exe", std::ios::binary) << script;
    return FileSha256(files_ + "/OCR3.exe");
  }
  std::string Marker() const { return data_ + "/TarnwickOCRHelper/OCR_Languages/OCR3"; }
  bool InstallerRan() const { return std::filesystem::exists(dir_.path() + "/ran.log"); }

  pdfl_test::TempDir dir_;
  std::string files_, data_, tmp_, certificate_;
  std::optional<ScopedEnv> config_;
};

struct InstallCase {
  const char* name;
  int exitCode;
  bool tamper;   // the served installer differs from the expected one
  bool missing;  // the server has no installer
  bool cut;      // the first transfer stops after 1 MiB
  bool plain;    // the server speaks plain HTTP
  bool result;
  std::u16string message;  // shown after the question; empty: none
};

TEST_F(OcrProvisioningTest, InstallsOnlyTheInstallerItExpectsAndResumesABrokenTransfer) {
  const InstallCase cases[] = {
      {"good", 0, false, false, false, false, true, u""},
      {"cut half way", 0, false, false, true, false, true, u""},
      {"tampered", 0, true, false, false, false, false, u"Could not unpack the OCR plugin."},
      {"installer fails", 1, false, false, false, false, false, u"Could not unpack the OCR plugin."},
      {"no installer on the server", 0, false, true, false, false, false,
       u"Could not download the OCR plugin: URL was denied by server"},
      {"plain HTTP", 0, false, false, false, true, false,
       u"The OCR plugin's download server must be an HTTPS address."},
  };
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data_ + "/TarnwickOCRHelper");
    std::filesystem::remove(dir_.path() + "/ran.log");
    std::filesystem::remove(files_ + "/OCR3.exe.cut");
    const std::string digest = WriteInstaller(c.exitCode);
    if (c.tamper) std::ofstream(files_ + "/OCR3.exe", std::ios::app) << "echo tampered\n";
    if (c.missing) std::filesystem::remove(files_ + "/OCR3.exe");
    if (c.cut) std::ofstream(files_ + "/OCR3.exe.cut") << 1048576;
    test_support::TestServer server(files_, c.plain ? "" : certificate_);
    ASSERT_GT(server.port(), 0);
    ScopedEnv trust("CURL_CA_BUNDLE", certificate_.c_str());
    ScopedEnv home("XDG_DATA_HOME", data_.c_str());
    ScopedEnv tmp("TMPDIR", tmp_.c_str());
    ScopedEnv plugin("ORVANT_OCR_PLUGIN", "/opt/plugin.so");
    Messages messages;
    Progress progress;
    OcrPluginProvider doc(OcrPluginSource{server.Url(""), digest});
    doc.SetReceiver(&progress);

    const std::optional<engine::PluginLocation> where = doc.Locate(engine::PluginUse::kDocument);
    EXPECT_EQ(where.has_value(), c.result);
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0], LoadResourceString(335));
    EXPECT_EQ(messages.texts.size() > 1 ? messages.texts[1] : u"", c.message);
    EXPECT_EQ(std::filesystem::exists(Marker()), c.result);
    EXPECT_EQ(InstallerRan(), !c.tamper && !c.missing && !c.plain);
    // The installer's download never outlives the step.
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
    const std::string requests = server.Requests();
    if (c.result) {
      EXPECT_EQ(where->dataFolder, platform::Utf8ToUtf16(data_ + "/TarnwickOCRHelper/"));
      EXPECT_EQ(where->library, u"/opt/plugin.so");
      EXPECT_NE(requests.find("/ocr/start.gif"), std::string::npos);
      EXPECT_NE(requests.find("/ocr/end.gif"), std::string::npos);
      EXPECT_EQ(progress.statuses, (std::vector<std::u16string>{LoadResourceString(336), LoadResourceString(337)}));
      EXPECT_EQ(progress.percents.back(), 100);
    }
    EXPECT_EQ(requests.find("range=bytes=1048576-") != std::string::npos, c.cut) << requests;
    if (c.plain) EXPECT_EQ(requests, "");

    // Once installed, nobody is asked again.
    if (c.result) {
      messages.texts.clear();
      OcrPluginProvider next(OcrPluginSource{server.Url(""), digest});
      EXPECT_TRUE(next.Locate(engine::PluginUse::kFontGlyphs));
      EXPECT_TRUE(messages.texts.empty());
    }
  }
}

TEST_F(OcrProvisioningTest, ANoIsKeptUntilTheUserAsksForOcrAndStopCancelsTheDownload) {
  const std::string digest = WriteInstaller(0);
  test_support::TestServer server(files_, certificate_);
  ASSERT_GT(server.port(), 0);
  ScopedEnv trust("CURL_CA_BUNDLE", certificate_.c_str());
  ScopedEnv home("XDG_DATA_HOME", data_.c_str());
  ScopedEnv tmp("TMPDIR", tmp_.c_str());
  Messages messages;
  messages.answer = kIdNo;
  OcrPluginProvider doc(OcrPluginSource{server.Url(""), digest});
  EXPECT_FALSE(doc.Locate(engine::PluginUse::kType3Glyphs));
  EXPECT_FALSE(doc.Locate(engine::PluginUse::kDocument));
  EXPECT_EQ(messages.texts, std::vector<std::u16string>{LoadResourceString(349)});
  EXPECT_TRUE(doc.IsDeclined());
  EXPECT_EQ(server.Requests(), "");

  // The next conversion, in this run or a later one, takes the No as given.
  OcrPluginProvider later(OcrPluginSource{server.Url(""), digest});
  EXPECT_FALSE(later.Locate(engine::PluginUse::kDocument));
  EXPECT_TRUE(later.IsDeclined());
  EXPECT_EQ(messages.texts.size(), 1u);

  // One that was told to ask (the user set the OCR to always) asks again;
  // Stop in the middle of the download ends it without a message, an
  // installer run or a file left behind.
  messages.answer = kIdYes;
  std::atomic<bool> stop{false};
  Progress progress;
  progress.stopAt50 = &stop;
  OcrPluginProvider next(OcrPluginSource{server.Url(""), digest});
  next.SetReceiver(&progress);
  next.SetStopFlag(&stop);
  next.SetAskAgain(true);
  EXPECT_FALSE(next.Locate(engine::PluginUse::kDocument));
  EXPECT_EQ(messages.texts.size(), 2u);
  EXPECT_FALSE(next.IsDeclined());
  EXPECT_FALSE(InstallerRan());
  EXPECT_FALSE(std::filesystem::exists(Marker()));
  EXPECT_TRUE(std::filesystem::is_empty(tmp_));

  // That Yes undid the No: the plug-in still missing, the next conversion
  // asks by itself.
  messages.answer = kIdNo;
  OcrPluginProvider after(OcrPluginSource{server.Url(""), digest});
  EXPECT_FALSE(after.Locate(engine::PluginUse::kFontGlyphs));
  EXPECT_EQ(messages.texts.size(), 3u);
}

// Offline: the failure names the download and the connection's reason, in
// the box and beside the book; the same provider (the rest of the batch)
// neither asks nor tries again.
TEST_F(OcrProvisioningTest, AFailedDownloadSaysWhatFailedAndWhyOnce) {
  const std::string digest = WriteInstaller(0);
  ScopedEnv home("XDG_DATA_HOME", data_.c_str());
  ScopedEnv tmp("TMPDIR", tmp_.c_str());
  Messages messages;
  std::vector<std::string> notices;
  // Port 9 of this machine has no server: the connection is refused.
  OcrPluginProvider batch(OcrPluginSource{"https://127.0.0.1:9", digest});
  batch.SetNotice([&notices](const std::string& why) { notices.push_back(why); });
  EXPECT_FALSE(batch.Locate(engine::PluginUse::kType3Glyphs));
  EXPECT_FALSE(batch.Locate(engine::PluginUse::kDocument));
  ASSERT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(messages.texts[0], LoadResourceString(349));
  const std::string failure = platform::Utf16ToUtf8(messages.texts[1]);
  EXPECT_EQ(failure.rfind("Could not download the OCR plugin: HTTP connection failed (", 0), 0u) << failure;
  EXPECT_GT(failure.size(), std::string("Could not download the OCR plugin: HTTP connection failed ()").size());
  EXPECT_EQ(notices, std::vector<std::string>{failure});
  EXPECT_FALSE(batch.IsDeclined());
  EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}

// The version line goes to the log once per conversion, however many fonts
// and pages ask for the plug-in.
TEST_F(OcrProvisioningTest, TheVersionIsLoggedOncePerConversion) {
  ScopedEnv home("XDG_DATA_HOME", data_.c_str());
  std::filesystem::create_directories(Marker());
  std::vector<std::u16string> lines;
  platform::DiagnosticLog::SetCallback([&lines](const std::u16string& line) { lines.push_back(line); });
  Messages messages;
  auto provider = std::make_shared<OcrPluginProvider>(OcrPluginSource{});
  for (int conversion = 0; conversion < 2; ++conversion) {
    const engine::PluginLocator locate = LocatorOf(provider);
    for (const engine::PluginUse use : {engine::PluginUse::kType3Glyphs, engine::PluginUse::kFontGlyphs,
                                        engine::PluginUse::kDocument, engine::PluginUse::kType3Glyphs})
      EXPECT_TRUE(locate(use));
  }
  platform::DiagnosticLog::ClearCallback();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::u16string& l) { return l.find(u"Using OrvantOCR Kernel version") != std::u16string::npos; }),
            2);
  EXPECT_TRUE(messages.texts.empty());
}

// The installer the build made, as the converter downloads and runs it: it
// lays out the plug-in's data, leaves the marker to the converter and
// nothing of its own unpacking behind. install-ocr-data.sh gives the same
// layout without a server.
TEST_F(OcrProvisioningTest, TheBuildsInstallerLaysOutThePluginData) {
  std::filesystem::copy_file(ORVANT_OCR_INSTALLER, files_ + "/OCR3.exe");
  test_support::TestServer server(files_, certificate_);
  ASSERT_GT(server.port(), 0);
  ScopedEnv trust("CURL_CA_BUNDLE", certificate_.c_str());
  ScopedEnv home("XDG_DATA_HOME", data_.c_str());
  ScopedEnv tmp("TMPDIR", tmp_.c_str());
  ScopedEnv address("ORVANT_OCR_SERVER", server.Url("/").c_str());
  Messages messages;
  auto provider = std::make_shared<OcrPluginProvider>();
  // The converter shows the download as a step of the conversion.
  std::vector<std::pair<std::u16string, int>> steps;
  provider->SetStep([&steps](const std::u16string& status, int percent) { steps.emplace_back(status, percent); });
  const engine::PluginLocator locate = LocatorOf(provider);
  ASSERT_TRUE(locate(engine::PluginUse::kDocument));
  EXPECT_EQ(messages.texts.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(tmp_));
  const std::pair<std::u16string, int> downloading{LoadResourceString(336), -1}, unpacking{LoadResourceString(337), -1};
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front(), downloading);
  EXPECT_EQ(steps[steps.size() - 2], (std::pair<std::u16string, int>{LoadResourceString(336), 100}));
  EXPECT_EQ(steps.back(), unpacking);

  auto checkLayout = [](const std::string& data) {
    SCOPED_TRACE(data);
    std::ifstream built(ORVANT_LPCK, std::ios::binary), installed(data + "/OCR_Languages/English.lpck", std::ios::binary);
    ASSERT_TRUE(installed.good());
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(built), {}, std::istreambuf_iterator<char>(installed), {}));
    // The dictionary is a copy of the system's: a link there would let a
    // write into the data folder reach the system's dictionary.
    for (const char* ext : {"aff", "dic"}) {
      const std::string copy = data + "/Dictionary/en_US." + ext;
      EXPECT_FALSE(std::filesystem::is_symlink(copy));
      std::ifstream system(std::string("/usr/share/hunspell/en_US.") + ext, std::ios::binary),
          installed(copy, std::ios::binary);
      ASSERT_TRUE(system.good()) << "hunspell-en-us is missing";
      ASSERT_TRUE(installed.good());
      EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(system), {}, std::istreambuf_iterator<char>(installed), {}));
    }
    EXPECT_TRUE(std::filesystem::is_directory(data + "/OCR_Languages/OCR3"));
    // Only what the plug-in reads: no unpacking folder stays.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Dictionary", "OCR_Languages"}));
  };
  checkLayout(data_ + "/TarnwickOCRHelper");

  // Over an older layout whose dictionary entries are links: the links are
  // replaced, and what they pointed to stays as it was.
  const std::string local = dir_.path() + "/local";
  const std::string elsewhere = dir_.path() + "/someone-elses.dic";
  ASSERT_TRUE(platform::WriteFileAtomic(elsewhere, "not to be touched"));
  std::filesystem::create_directories(local + "/TarnwickOCRHelper/Dictionary");
  std::filesystem::create_symlink(elsewhere, local + "/TarnwickOCRHelper/Dictionary/en_US.dic");
  ScopedEnv localHome("XDG_DATA_HOME", local.c_str());
  const std::string command =
      std::string("bash " INSTALL_OCR_DATA " " ORVANT_BUILD_DIR " >/dev/null");
  ASSERT_EQ(std::system(command.c_str()), 0);
  checkLayout(local + "/TarnwickOCRHelper");
  std::string untouched;
  ASSERT_TRUE(platform::ReadFile(elsewhere, untouched));
  EXPECT_EQ(untouched, "not to be touched");
}

// The server comes from the environment (for tests), else from the
// settings, else the build's own; a trailing '/' is dropped.
TEST_F(OcrProvisioningTest, TheDownloadServerComesFromTheSettings) {
  ScopedEnv config("XDG_CONFIG_HOME", dir_.path().c_str());
  ScopedEnv unset("ORVANT_OCR_SERVER", "");
  EXPECT_EQ(DefaultOcrPluginSource().server, "https://download.orvant.example");
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open(platform::RegistryRoot::kCurrentUser, kSettingsKey, platform::RegistryKey::Access::kWrite));
  ASSERT_TRUE(key.SetString(kOcrServerValue, u"https://mirror.example/orvant/"));
  EXPECT_EQ(DefaultOcrPluginSource().server, "https://mirror.example/orvant");
  ScopedEnv set("ORVANT_OCR_SERVER", "https://127.0.0.1:8443");
  const OcrPluginSource source = DefaultOcrPluginSource();
  EXPECT_EQ(source.server, "https://127.0.0.1:8443");
  EXPECT_EQ(source.installerSha256, FileSha256(ORVANT_OCR_INSTALLER));
}

}  // namespace
}  // namespace app
