/*
 * Carries messages between local processes over Unix sequenced-packet sockets, which keep message
 * boundaries by themselves. A server end binds and listens, then takes one client at a time
 * through Connect; a client end is connected as soon as OpenClient succeeds. Read and Write poll
 * the connection up to the end's time-out before touching it, and the string calls are built on
 * them. Disconnect drops a client but keeps the listening socket, so Connect can be called again.
 */
#include "ipc/named_pipe.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/text_codec.h"

namespace ipc {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative time-out as waiting for ever. Less than a whole
// millisecond left also counts as zero.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on `fd` until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, RemainingMs(deadline));
    // A hang-up or socket error also ends the poll with a positive count; the caller's next socket
    // call then reports it.
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool MakeAddress(std::u16string_view name, sockaddr_un& address, socklen_t& length) {
  const std::string text = PipeAddress(name);
  if (text.size() + 1 > sizeof address.sun_path) return false;  // never cut a name short
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, text.data(), text.size());  // sun_path[0] = 0: abstract
  // In the abstract namespace every byte within the length belongs to the name, so the length must
  // stop at the text's end and not cover the zero padding. A text of 19 bytes gives 2 + 1 + 19 =
  // 22.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
  return true;
}

}  // namespace

std::string PipeAddress(std::u16string_view name) {
  const char* space = std::getenv("ORVANT_PIPE_NAMESPACE");
  return "orvant-pipe/" + std::to_string(getuid()) + "/" + (space ? space : "") + "/" + platform::Utf16ToUtf8(name);
}

NamedPipeEndpoint NamedPipeEndpoint::CreateServer(std::u16string_view name) {
  NamedPipeEndpoint end;
  sockaddr_un address;
  socklen_t length;
  if (!MakeAddress(name, address, length)) return end;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return end;
  // The name is freed by the kernel when the socket closes, so a server that crashed leaves
  // nothing that would make a later bind fail.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return end;
  }
  end.listen_ = fd;
  return end;
}

NamedPipeEndpoint NamedPipeEndpoint::OpenClient(std::u16string_view name, int timeoutMs) {
  NamedPipeEndpoint end;
  sockaddr_un address;
  socklen_t length;
  if (!MakeAddress(name, address, length)) return end;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return end;
    // This succeeds once the connection is in the server's backlog, so a client may be connected
    // and writing before the server has called Connect.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      end.conn_ = fd;
      end.connected_ = true;
      return end;
    }
    // Saved first, since close may overwrite errno.
    const int error = errno;
    close(fd);
    // The server may not be listening yet: try again until the time is up.
    if ((error != ECONNREFUSED && error != ENOENT && error != EAGAIN && error != EINTR) || RemainingMs(deadline) == 0)
      return end;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

NamedPipeEndpoint::~NamedPipeEndpoint() {
  // A server end gives its client up to the time-out to read what was written, so destruction can
  // block that long; Close then drops the connection whatever the outcome.
  if (connected_ && listen_ >= 0) Disconnect();
  Close();
}

NamedPipeEndpoint::NamedPipeEndpoint(NamedPipeEndpoint&& other) noexcept { *this = std::move(other); }

NamedPipeEndpoint& NamedPipeEndpoint::operator=(NamedPipeEndpoint&& other) noexcept {
  if (this != &other) {
    // Whatever this end held is closed at once, without the wait for unread messages that the
    // destructor makes.
    Close();
    listen_ = other.listen_;
    conn_ = other.conn_;
    connected_ = other.connected_;
    timeoutMs_ = other.timeoutMs_;
    other.listen_ = other.conn_ = -1;
    other.connected_ = false;
  }
  return *this;
}

bool NamedPipeEndpoint::Connect() {
  if (listen_ < 0) return false;
  // When the old client still has unread messages at the time-out, it stays connected and no new
  // one is taken.
  if (connected_ && !Disconnect()) return false;
  // One deadline covers the whole loop, so turned-away clients cannot prolong the wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  for (;;) {
    if (!WaitFor(listen_, POLLIN, RemainingMs(deadline))) return false;
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      return false;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
      close(fd);  // another user's process: not ours to talk to
      continue;
    }
    conn_ = fd;
    connected_ = true;
    return true;
  }
}

bool NamedPipeEndpoint::Disconnect() {
  if (conn_ < 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  bool flushed = false;
  for (;;) {
    int unread = 0;
    // SIOCOUTQ reports what was sent but not yet taken by the peer, so zero means everything was
    // read. A failing query ends the wait as well.
    if (ioctl(conn_, SIOCOUTQ, &unread) != 0 || unread == 0) {
      flushed = true;
      break;
    }
    if (RemainingMs(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The connection stays open and connected_ stays true, so a later call can wait again.
  if (!flushed) return false;
  close(conn_);
  conn_ = -1;
  connected_ = false;
  return true;
}

int NamedPipeEndpoint::DataSocket() const { return conn_; }

int NamedPipeEndpoint::Read(void* buffer, std::size_t size) {
  const int fd = DataSocket();
  if (fd < 0 || !WaitFor(fd, POLLIN, timeoutMs_)) return -1;
  for (;;) {
    // With MSG_TRUNC the result is the message's real length even when the buffer is smaller: 12
    // bytes read into 8 return 12, which the size check below turns into -1. The message is
    // consumed all the same, and its tail is lost.
    const ssize_t n = recv(fd, buffer, size, MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    // 0 is the peer's end: the protocol has no empty messages.
    if (n <= 0 || static_cast<std::size_t>(n) > size) return -1;
    return static_cast<int>(n);
  }
}

int NamedPipeEndpoint::Write(const void* bytes, std::size_t size) {
  const int fd = DataSocket();
  if (fd < 0 || !WaitFor(fd, POLLOUT, timeoutMs_)) return -1;
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process; MSG_DONTWAIT keeps the send from blocking past the time-out.
    const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

int NamedPipeEndpoint::WriteString(std::u16string_view text, int length) {
  const std::size_t count =
      length < 0 ? text.size() : std::min<std::size_t>(static_cast<std::size_t>(length), text.size());
  std::vector<unsigned char> bytes;
  bytes.reserve((count + 1) * 2);
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<unsigned char>(text[i] & 0xFF));
    bytes.push_back(static_cast<unsigned char>(text[i] >> 8));
  }
  // The closing NUL also keeps an empty text from becoming an empty message, which Read would take
  // for the peer's end.
  bytes.push_back(0);
  bytes.push_back(0);
  return Write(bytes.data(), bytes.size());
}

std::u16string NamedPipeEndpoint::ReadString() {
  std::vector<unsigned char> buffer(kMaxStringMessage);
  const int n = Read(buffer.data(), buffer.size());
  std::u16string text;
  // A failed read gives -1 and skips the loop; an odd last byte is ignored, so 5 bytes yield two
  // units.
  for (int i = 0; i + 1 < n; i += 2) {
    const char16_t c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void NamedPipeEndpoint::Close() {
  if (conn_ >= 0) close(conn_);
  if (listen_ >= 0) close(listen_);
  // Resetting the descriptors makes a second Close harmless, such as the destructor's after an
  // explicit call.
  conn_ = listen_ = -1;
  connected_ = false;
}

}  // namespace ipc
