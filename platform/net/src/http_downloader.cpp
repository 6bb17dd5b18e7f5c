#include "net/http_downloader.h"

#include "curl_library.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

namespace {

using net_internal::Curl;

constexpr long kConnectTimeoutMs = 15000;
constexpr int kConnectRetries = 2;
constexpr auto kRetryPause = std::chrono::milliseconds(1000);
// A body that stops flowing for this long counts as a broken transfer.
constexpr long kStallSeconds = 60;
constexpr int kMostLoggedReads = 10;

const char kAccept[] =
    "Accept: audio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, image/jpg, "
    "image/png, image/mng, image/bmp, text/plain, text/html, text/htm";
const char kUserAgent[] = "User-Agent: GetWebFile/1.0";

bool ConnectionFailure(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT ||
         code == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

// One request in flight: the easy handle driven by a multi handle, so that
// the body can be pulled a chunk at a time.
struct HttpDownloader::Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string pending;  // body bytes received but not yet read
  std::size_t pendingStart = 0;
  long status = 0;
  bool headersDone = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  std::int64_t received = 0;

  ~Transfer() {
    if (multi && easy) Curl().multi_remove_handle(multi, easy);
    if (easy) Curl().easy_cleanup(easy);
    if (multi) Curl().multi_cleanup(multi);
    Curl().slist_free_all(headers);
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->headersDone = false;
    if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) {
      long code = 0;
      Curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      // An interim answer (100 Continue) is followed by the real one.
      if (code >= 200) {
        t->status = code;
        t->headersDone = true;
      }
    }
    return n;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (t->pendingStart > 0 && t->pendingStart == t->pending.size()) {
      t->pending.clear();
      t->pendingStart = 0;
    }
    t->pending.append(data, n);
    t->received += static_cast<std::int64_t>(n);
    return n;
  }

  // Drives the transfer until ready() holds or the transfer ends.
  template <typename Ready>
  void Pump(Ready ready) {
    while (!ready() && !done) {
      int running = 0;
      if (Curl().multi_perform(multi, &running) != CURLM_OK) {
        done = true;
        result = CURLE_RECV_ERROR;
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* m = Curl().multi_info_read(multi, &left))
          if (m->msg == CURLMSG_DONE) result = m->data.result;
        done = true;
        break;
      }
      if (ready()) break;
      Curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
};

HttpDownloader::HttpDownloader(const std::string& url, LogSink log) : url_(url), log_(std::move(log)) {
  Log("download url= \"" + url + "\"");
  // Only http and https URLs with a server name are fetched.
  CURLU* parsed = Curl().url();
  char* host = nullptr;
  char* scheme = nullptr;
  const bool ok = parsed && Curl().url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                  Curl().url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host &&
                  Curl().url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
  Curl().free(host);
  Curl().free(scheme);
  Curl().url_cleanup(parsed);
  if (!ok) throw std::runtime_error(kBadUrl);
  Start(0);
  Log("download url size= " + std::to_string(total_) + " bytes");
}

HttpDownloader::~HttpDownloader() = default;

void HttpDownloader::Log(const std::string& line) const {
  if (log_) log_(line);
}

void HttpDownloader::Start(std::int64_t from) {
  for (int attempt = 0;; ++attempt) {
    transfer_.reset();
    auto t = std::make_unique<Transfer>();
    t->multi = Curl().multi_init();
    t->easy = Curl().easy_init();
    if (!t->multi || !t->easy) throw std::runtime_error(kRequestFailed);
    t->headers = Curl().slist_append(t->headers, kAccept);
    t->headers = Curl().slist_append(t->headers, kUserAgent);
    CURL* e = t->easy;
    Curl().easy_setopt(e, CURLOPT_URL, url_.c_str());
    Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    Curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The certificate authorities to trust, where the environment names
    // them the way the curl command reads them; the system's otherwise.
    if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle)
      Curl().easy_setopt(e, CURLOPT_CAINFO, bundle);
    Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    Curl().easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    Curl().easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // A plain Range header: an answer of 200 instead of 206 is handled
    // here (the whole body again), not refused by the library.
    const std::string range = std::to_string(from) + "-";
    if (from > 0) Curl().easy_setopt(e, CURLOPT_RANGE, range.c_str());
    Curl().multi_add_handle(t->multi, e);
    Transfer* raw = t.get();
    transfer_ = std::move(t);
    raw->Pump([raw] { return raw->headersDone; });
    if (raw->headersDone) break;
    if (ConnectionFailure(raw->result) && attempt < kConnectRetries) {
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    // The library's reason (a name that does not resolve, a refused
    // connection, a certificate) follows the text.
    std::string text = ConnectionFailure(raw->result) ? kConnectionFailed : kRequestFailed;
    if (raw->result != CURLE_OK) text += std::string(" (") + Curl().easy_strerror(raw->result) + ")";
    throw std::runtime_error(text);
  }
  Transfer& t = *transfer_;
  curl_off_t length = -1;
  Curl().easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (t.status == 206 && from > 0) {
    position_ = from;
    total_ = length >= 0 ? from + length : 0;
  } else if (t.status == 200) {
    position_ = 0;
    total_ = length >= 0 ? length : 0;
  } else {
    throw std::runtime_error(kDenied);
  }
}

std::size_t HttpDownloader::Read(void* buffer, std::size_t size) {
  if (!transfer_ || size == 0) return 0;
  Transfer& t = *transfer_;
  t.Pump([&t] { return t.pending.size() > t.pendingStart; });
  const std::size_t n = std::min(size, t.pending.size() - t.pendingStart);
  if (n == 0) {
    if (t.result != CURLE_OK) throw HttpTransferError(Curl().easy_strerror(t.result));
    // The server said how much it would send: anything else is damage.
    if (total_ > 0 && position_ != total_) throw HttpTransferError("The download ended before its announced size");
    return 0;
  }
  std::memcpy(buffer, t.pending.data() + t.pendingStart, n);
  t.pendingStart += n;
  position_ += static_cast<std::int64_t>(n);
  if (total_ > 0 && position_ > total_) throw HttpTransferError("The download is longer than its announced size");
  if (loggedReads_ < kMostLoggedReads) {
    ++loggedReads_;
    Log(std::to_string(n) + " [" + std::to_string(size) + "] bytes were downloaded");
  }
  return n;
}

std::int64_t HttpDownloader::Seek(std::int64_t position) {
  if (position < 0) position = 0;
  Start(position);
  return position_;
}

int HttpDownloader::GetPercent() const {
  if (total_ <= 0) return 0;
  return static_cast<int>((position_ * 100 + total_ / 2) / total_);
}

}  // namespace platform
