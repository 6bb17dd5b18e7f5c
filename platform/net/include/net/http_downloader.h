// One file fetched by HTTP GET (or HTTPS), read in chunks by the caller.
// Constructing the downloader sends the request and waits for the answer's
// headers: afterwards the answer is a 200 and the body is ready to be read.
// Failures before that are thrown as std::runtime_error with one of the
// texts below; failures while the body is read are thrown as
// HttpTransferError, after which the caller may resume with a new
// downloader and Seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// A transfer that broke off, or a body shorter or longer than announced.
class HttpTransferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpDownloader {
 public:
  // Thrown texts; the two HTTP failures are followed by the reason in
  // brackets.
  static constexpr const char* kBadUrl = "Could not parse URL";
  static constexpr const char* kConnectionFailed = "HTTP connection failed";
  static constexpr const char* kRequestFailed = "HTTP GET request failed";
  static constexpr const char* kDenied = "URL was denied by server";

  // Receives the downloader's log lines (UTF-8).
  using LogSink = std::function<void(const std::string& line)>;

  // Connects with a 15-second time-out, trying twice more a second apart
  // when the server cannot be reached; proxies come from the environment,
  // and so does a certificate bundle to trust ($CURL_CA_BUNDLE).
  explicit HttpDownloader(const std::string& url, LogSink log = {});
  ~HttpDownloader();
  HttpDownloader(const HttpDownloader&) = delete;
  HttpDownloader& operator=(const HttpDownloader&) = delete;

  // The next part of the body, at most size bytes; 0 at its end. Throws
  // HttpTransferError when the transfer breaks or the body does not match
  // its announced length.
  std::size_t Read(void* buffer, std::size_t size);
  // The body from byte `position` on, asked again of the server with a
  // range. Answers where the body now stands: position when the server
  // sent that part, 0 when it sent the whole body again (the caller then
  // starts over). Throws as the constructor does.
  std::int64_t Seek(std::int64_t position);
  // Bytes of the body before the read position.
  std::int64_t GetPosition() const { return position_; }
  // The whole body's size, 0 when the server did not say.
  std::int64_t GetContentLength() const { return total_; }
  // The position in per cent of the whole body, rounded; 0 without a size.
  int GetPercent() const;

 private:
  struct Transfer;
  void Start(std::int64_t from);
  void Log(const std::string& line) const;

  std::string url_;
  LogSink log_;
  std::unique_ptr<Transfer> transfer_;
  std::int64_t position_ = 0;
  std::int64_t total_ = 0;
  int loggedReads_ = 0;
};

}  // namespace platform
