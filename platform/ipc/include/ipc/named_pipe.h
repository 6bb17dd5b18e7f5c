#pragma once
// One end of a message pipe between two local processes. A server end
// listens under a pipe name; clients connect to that name. Every Write is one
// message and every Read takes one message, so message boundaries are kept.
//
// Pipe names live in the abstract socket namespace (nothing on disk) under a
// prefix of the user's id and a namespace taken from ORVANT_PIPE_NAMESPACE,
// so separate runs (and tests) do not meet; a server accepts only clients of
// its own user. Every wait has a time-out: a peer that never comes or never
// answers ends the wait with a failure instead of blocking for ever.
//
// Unlike a Windows pipe name, one name has at most one server end at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace ipc {

// The time-out of every wait unless another is given, in milliseconds.
constexpr int kDefaultPipeTimeoutMs = 60000;
// Largest message a ReadString takes.
constexpr std::size_t kMaxStringMessage = 65536;

// The address of a pipe name: user, namespace and name (without the leading
// NUL that makes it abstract).
std::string PipeAddress(std::u16string_view name);

class NamedPipeEndpoint {
 public:
  // A server end listening under `name`; IsValid() is false when the name is
  // taken or the socket cannot be made.
  static NamedPipeEndpoint CreateServer(std::u16string_view name);
  // A client end connected to the server of `name`, waiting up to `timeoutMs`
  // for the server to appear; IsValid() is false when it did not.
  static NamedPipeEndpoint OpenClient(std::u16string_view name, int timeoutMs = kDefaultPipeTimeoutMs);

  NamedPipeEndpoint() = default;
  ~NamedPipeEndpoint();
  NamedPipeEndpoint(NamedPipeEndpoint&& other) noexcept;
  NamedPipeEndpoint& operator=(NamedPipeEndpoint&& other) noexcept;
  NamedPipeEndpoint(const NamedPipeEndpoint&) = delete;
  NamedPipeEndpoint& operator=(const NamedPipeEndpoint&) = delete;

  bool IsValid() const { return listen_ >= 0 || conn_ >= 0; }
  bool IsConnected() const { return connected_; }
  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  int Timeout() const { return timeoutMs_; }

  // Server: waits for a client (one that connected earlier is taken at
  // once). A connected end is first disconnected. False on time-out or error.
  bool Connect();
  // Server: waits until the client has read everything written (or the time
  // runs out, or the client is gone), then drops the connection. False when
  // the client left messages unread at the time-out.
  bool Disconnect();

  // One message of at most `size` bytes: its length, or -1 on failure, at
  // the time-out, when the peer has gone, or when the message was longer
  // than `size` (its first `size` bytes are then in the buffer).
  int Read(void* buffer, std::size_t size);
  // One message: the bytes written, or -1.
  int Write(const void* bytes, std::size_t size);
  // The text (length -1: up to its end) and one NUL unit, UTF-16LE, as one message.
  int WriteString(std::u16string_view text, int length = -1);
  // The UTF-16LE text of one message up to its first NUL; empty when the
  // read fails.
  std::u16string ReadString();

  void Close();

 private:
  int DataSocket() const;

  int listen_ = -1;  // server: the listening socket
  int conn_ = -1;    // the connection (accepted, or the client's own)
  bool connected_ = false;
  int timeoutMs_ = kDefaultPipeTimeoutMs;
};

}  // namespace ipc
