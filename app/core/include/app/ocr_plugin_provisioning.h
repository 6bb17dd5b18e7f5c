// The OCR plug-in on demand: OcrPluginProvider is the window program's
// plug-in locator, which knows where the plug-in lies and, when its data is
// not installed yet, asks the user, downloads the installer from the
// download server, checks it, runs it and makes the installed marker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/sender_receiver.h"
#include "engine/plugin_locator.h"

namespace app {

// Where the installer comes from and what it must be.
struct OcrPluginSource {
  // The download server, without a trailing '/'; only an https address is
  // used.
  std::string server;
  // The installer's SHA-256 (64 lower-case hex digits). An installer that
  // does not match, or any installer while this is empty, is never run.
  std::string installerSha256;
};
// The value of the settings key that names the download server.
inline constexpr char16_t kOcrServerValue[] = u"OCR Download Server";
// The value of the settings key, 1 once the user refused the download: no
// conversion asks again unless it was told to ask anyway.
inline constexpr char16_t kOcrDeclinedValue[] = u"OCR Download Declined";
// The installer this build made, from the server named by
// $ORVANT_OCR_SERVER, else by the settings' value, else the build's default.
OcrPluginSource DefaultOcrPluginSource();

// The download and installation steps, each throwing on failure:
// std::runtime_error with the text to show, user_cancel_error on No or Stop.
class OcrPluginInstaller {
 public:
  OcrPluginInstaller(OcrPluginSource source, Receiver* receiver, const std::atomic<bool>* stop);

  // Downloads (with the two marker images around it), checks and runs the
  // installer and makes the marker; the installer's file is removed.
  void Install();
  // Fetches a marker image and throws it away; failures are only logged.
  void FetchMarkerImage(const std::string& url);
  // The installer into path, resuming a transfer that broke off after some
  // progress. Only a complete body lands in the file.
  void DownloadInstaller(const std::string& url, const std::string& path);
  // Checks the digest, runs the installer, makes the marker folder.
  void RunInstaller(const std::string& path);

 private:
  void Status(int stringId);

  OcrPluginSource source_;
  Receiver* receiver_;
  const std::atomic<bool>* stop_;
};

// The SHA-256 of a file as 64 lower-case hex digits; empty when unreadable.
std::string FileSha256(const std::string& path);

// The window program's plug-in locator for one run of conversions: the
// books of a batch share it, so that the question and a failed download
// come once for the batch.
class OcrPluginProvider {
 public:
  explicit OcrPluginProvider(OcrPluginSource source = DefaultOcrPluginSource());
  // Where download progress and status texts go (when null: to the step
  // report, if any), and the flag whose raising stops the download (the
  // Stop command's by default).
  void SetReceiver(Receiver* receiver) { receiver_ = receiver; }
  void SetStep(std::function<void(const std::u16string& status, int percent)> step) { step_ = std::move(step); }
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
  // Where a failed installation is told beside the book, with its reason.
  void SetNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }
  // Asks even when the user refused before (they asked for OCR by name);
  // without it a refusal kept in the settings stands.
  void SetAskAgain(bool askAgain) { askAgain_ = askAgain; }

  // The plug-in's library and data folder. When its marker is missing the
  // user is asked first (string 335 for a document, 349 for glyphs) and the
  // plug-in installed. Nothing when the user declined (then this provider
  // never asks again, nor does any later one until the user says Yes or
  // asks again), stopped, or the installation failed (reported; then this
  // provider does not try again: the rest of the batch goes without).
  std::optional<engine::PluginLocation> Locate(engine::PluginUse use);
  bool IsDeclined() const { return declined_; }

 private:
  OcrPluginSource source_;
  Receiver* receiver_ = nullptr;
  std::function<void(const std::u16string&, int)> step_;
  std::function<void(const std::string&)> notice_;
  const std::atomic<bool>* stop_;
  bool askAgain_ = false;
  bool declined_ = false;
  bool failed_ = false;
  // Fonts ask from several analysis threads.
  std::mutex lock_;
};

// A conversion's locator that asks provider, which it keeps; it logs the
// plug-in's version once.
engine::PluginLocator LocatorOf(std::shared_ptr<OcrPluginProvider> provider);

}  // namespace app
