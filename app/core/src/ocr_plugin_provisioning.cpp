#include "app/ocr_plugin_provisioning.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/conversion_settings.h"
#include "app/diagnostic_log.h"
#include "app/message_box.h"
#include "app/ocr_installer_digest.h"
#include "app/ocr_plugin_paths.h"
#include "app/path_buffer.h"
#include "app/registry_helper.h"
#include "app/resource_strings.h"
#include "app/user_cancel.h"
#include "net/http_downloader.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_codec.h"

namespace app {

namespace {

constexpr char kDefaultServer[] = "https://download.orvant.example";
constexpr std::size_t kChunk = 131072;
constexpr char kUnpackFailed[] = "Could not unpack the OCR plugin.";
constexpr char kNotHttps[] = "The OCR plugin's download server must be an HTTPS address.";
constexpr char kWriteFailed[] = "Could not write the OCR plugin's installer.";
constexpr char kDownloadFailed[] = "Could not download the OCR plugin: ";

// The installer's own file failed, not the transfer: its text says so.
struct InstallerFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void LogLine(const std::string& line) { DiagnosticLog::WriteText(platform::Utf8ToUtf16(line)); }

// Removes the installer's temporary file however the step ends.
struct TempFileGuard {
  std::string path;
  ~TempFileGuard() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// The installer's status texts and per cents as the conversion's step
// reports, for a document that was given no receiver of its own.
class StepReceiver : public Receiver {
 public:
  explicit StepReceiver(const std::function<void(const std::u16string&, int)>& step) : step_(step) {}
  int Notify(int, Sender*) override { return 0; }
  void StatusText(const std::u16string& text) override { status_ = text; }
  void StartIndeterminate() override { step_(status_, -1); }
  void PageProgress(int percent, int, bool) override { step_(status_, percent); }

 private:
  const std::function<void(const std::u16string&, int)>& step_;
  std::u16string status_;
};

}  // namespace

OcrPluginSource DefaultOcrPluginSource() {
  OcrPluginSource source;
  source.server = kDefaultServer;
  std::u16string configured;
  CRegistryHelper settings(kSettingsKey, platform::RegistryRoot::kCurrentUser, false);
  if (settings.ExchangeString(kOcrServerValue, &configured) && !configured.empty())
    source.server = platform::Utf16ToUtf8(configured);
  if (const char* server = std::getenv("ORVANT_OCR_SERVER"); server && *server) source.server = server;
  while (!source.server.empty() && source.server.back() == '/') source.server.pop_back();
  source.installerSha256 = kInstallerSha256;
  return source;
}

std::string FileSha256(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<unsigned char> buffer(65536);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f.get())) > 0)
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), n) != 1) return {};
  if (std::ferror(f.get())) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

OcrPluginInstaller::OcrPluginInstaller(OcrPluginSource source, Receiver* receiver, const std::atomic<bool>* stop)
    : source_(std::move(source)), receiver_(receiver), stop_(stop) {}

void OcrPluginInstaller::Status(int stringId) {
  if (receiver_) receiver_->StatusText(LoadResourceString(stringId));
}

void OcrPluginInstaller::Install() {
  // A program fetched over plain HTTP could be swapped on the way.
  if (source_.server.rfind("https://", 0) != 0) {
    LogLine("download server " + source_.server + " is not an HTTPS address");
    throw std::runtime_error(kNotHttps);
  }
  PathBuffer temp;
  temp.SetUniqueTempFile();
  if (temp.IsEmpty()) throw std::runtime_error(kUnpackFailed);
  TempFileGuard guard{temp.ToUtf8()};
  FetchMarkerImage(source_.server + "/ocr/start.gif");
  try {
    DownloadInstaller(source_.server + "/ocr/OCR3.exe", guard.path);
  } catch (const InstallerFileError&) {
    throw;
  } catch (const std::runtime_error& e) {
    // The transfer's own text ("HTTP connection failed") does not say
    // what was being fetched.
    throw std::runtime_error(kDownloadFailed + std::string(e.what()));
  }
  FetchMarkerImage(source_.server + "/ocr/end.gif");
  RunInstaller(guard.path);
}

void OcrPluginInstaller::FetchMarkerImage(const std::string& url) {
  try {
    platform::HttpDownloader d(url, &LogLine);
    std::vector<char> buffer(65536);
    d.Read(buffer.data(), buffer.size());
  } catch (...) {
    LogLine("failed to download GIF");
  }
}

void OcrPluginInstaller::DownloadInstaller(const std::string& url, const std::string& path) {
  Status(336);
  if (receiver_) receiver_->StartIndeterminate();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw InstallerFileError("Could not create the OCR plugin's installer file.");
  std::vector<char> buffer(kChunk);
  std::int64_t offset = 0;
  for (;;) {
    platform::HttpDownloader d(url, &LogLine);
    if (offset > 0 && d.Seek(offset) != offset) {
      // The server sent the whole body again: start the file over.
      if (std::fflush(file.get()) != 0 || ftruncate(fileno(file.get()), 0) != 0 || std::fseek(file.get(), 0, SEEK_SET))
        throw InstallerFileError(kWriteFailed);
      offset = 0;
    }
    try {
      while (const std::size_t n = d.Read(buffer.data(), buffer.size())) {
        if (std::fwrite(buffer.data(), 1, n, file.get()) != n)
          throw InstallerFileError(kWriteFailed);
        if (stop_ && stop_->load()) throw user_cancel_error();
        Status(336);
        if (receiver_) receiver_->PageProgress(d.GetPercent(), 100, false);
      }
      break;
    } catch (const platform::HttpTransferError& e) {
      // Resume only while the transfer gains bytes; everything read so far
      // is in the file.
      if (d.GetPosition() <= offset) throw;
      LogLine(std::string("download broke off (") + e.what() + "), resuming at " + std::to_string(d.GetPosition()));
      offset = d.GetPosition();
    }
  }
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()) || std::fclose(file.release()) != 0)
    throw InstallerFileError(kWriteFailed);
}

void OcrPluginInstaller::RunInstaller(const std::string& path) {
  Status(337);
  if (receiver_) receiver_->StartIndeterminate();
  // Only the installer this program was built for runs.
  const std::string digest = FileSha256(path);
  if (source_.installerSha256.empty() || digest != source_.installerSha256) {
    LogLine("installer digest " + digest + " does not match the expected one");
    throw std::runtime_error(kUnpackFailed);
  }
  DiagnosticLog::Write(u"launch %s", platform::Utf8ToUtf16(path));
  if (chmod(path.c_str(), 0700) != 0 || platform::RunProcess({path}) != 0) throw std::runtime_error(kUnpackFailed);
  // The marker's parents come from the installer; an existing marker means
  // the installer did not behave as this program expects.
  if (mkdir(platform::Utf16ToUtf8(OcrPluginMarkerFolder()).c_str(), 0700) != 0) throw std::runtime_error(kUnpackFailed);
}

OcrPluginProvider::OcrPluginProvider(OcrPluginSource source) : source_(std::move(source)), stop_(&IsStopRequested()) {}

namespace {

bool RemembersRefusal() {
  int refused = 0;
  CRegistryHelper settings(kSettingsKey, platform::RegistryRoot::kCurrentUser, false);
  return settings.ExchangeDword(kOcrDeclinedValue, &refused) && refused == 1;
}

void RememberRefusal(bool refused) {
  int value = refused ? 1 : 0;
  CRegistryHelper settings(kSettingsKey, platform::RegistryRoot::kCurrentUser, true);
  settings.ExchangeDword(kOcrDeclinedValue, &value);
}

}  // namespace

std::optional<engine::PluginLocation> OcrPluginProvider::Locate(engine::PluginUse use) {
  std::lock_guard<std::mutex> hold(lock_);
  if (declined_ || failed_) return std::nullopt;
  try {
    // Installed for this user or for every user, or a build's own: nothing
    // to download.
    if (!InstalledOcrPluginDataFolder()) {
      // A No stands for every later book and run: a batch or a long book
      // is not held up by a question already answered.
      if (!askAgain_ && RemembersRefusal()) {
        declined_ = true;
        return std::nullopt;
      }
      const int question = use == engine::PluginUse::kDocument ? 335 : 349;
      const bool yes = ShowMessageBox(LoadResourceString(question), kMbYesNo | kMbIconQuestion) == kIdYes;
      RememberRefusal(!yes);
      if (!yes) {
        declined_ = true;
        return std::nullopt;
      }
      std::optional<StepReceiver> steps;
      if (!receiver_ && step_) steps.emplace(step_);
      try {
        OcrPluginInstaller(source_, steps ? &*steps : receiver_, stop_).Install();
      } catch (const user_cancel_error&) {
        throw;
      } catch (const std::exception& e) {
        // Told at the end of the run too, where the book without the
        // plug-in's work is reported.
        failed_ = true;
        if (notice_) notice_(e.what());
        throw;
      }
    }
    engine::PluginLocation location;
    location.dataFolder = OcrPluginDataFolder();
    location.library = OcrPluginLibraryPath();
    return location;
  } catch (const user_cancel_error&) {
    return std::nullopt;
  } catch (const std::exception& e) {
    DiagnosticLog::ShowMessageText(platform::Utf8ToUtf16(e.what()));
    return std::nullopt;
  } catch (...) {
    DiagnosticLog::ShowMessageText(u"Unknown error.");
    return std::nullopt;
  }
}

engine::PluginLocator LocatorOf(std::shared_ptr<OcrPluginProvider> provider) {
  // Once per conversion, not for every font or page that asks.
  auto announced = std::make_shared<std::once_flag>();
  return [provider = std::move(provider), announced](engine::PluginUse use) {
    std::optional<engine::PluginLocation> location = provider->Locate(use);
    if (location) std::call_once(*announced, [] { DiagnosticLog::WriteText(u"Using OrvantOCR Kernel version 2.5.3.101"); });
    return location;
  };
}

}  // namespace app
