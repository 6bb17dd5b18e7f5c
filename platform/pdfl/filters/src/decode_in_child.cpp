#include "decode_in_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pdfl::filters::internal {
namespace {

// What the child sends: a header, then the message (failure) or the pixels.
struct Header {
  std::int32_t failed;
  std::int32_t width, height, components, bitsPerComponent, rowsDecoded;
  std::uint64_t rowBytes;
  std::uint64_t payload;  // bytes that follow
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(int fd, const std::function<DecodedImage()>& decode) {
  Header h{};
  std::string message;
  DecodedImage image;
  try {
    image = decode();
  } catch (const std::exception& e) {
    h.failed = 1;
    message = e.what();
  } catch (...) {
    h.failed = 1;
    message = "decoding failed";
  }
  if (!h.failed) {
    h.width = image.width;
    h.height = image.height;
    h.components = image.components;
    h.bitsPerComponent = image.bitsPerComponent;
    h.rowsDecoded = image.rowsDecoded;
    h.rowBytes = image.rowBytes;
    h.payload = image.pixels.size();
  } else {
    h.payload = message.size();
  }
  const bool sent = WriteAll(fd, &h, sizeof h) &&
                    WriteAll(fd, h.failed ? message.data() : reinterpret_cast<const char*>(image.pixels.data()),
                             static_cast<std::size_t>(h.payload));
  // No exit handlers: the child shares the parent's files and state.
  _exit(sent ? 0 : 1);
}

// Reads size bytes before the deadline; false on a timeout, an error or an
// early end.
bool ReadAll(int fd, void* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;  // the deadline is checked again
    if (ready < 0) return false;
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The child must not outlive the converter: whoever kills the converter
// (kill -9, a crash) cannot reach the child, which would loop for ever.
// It dies with the thread that made it, and the kernel ends it once it has
// used its time, whoever is left to watch it.
static void BindChildToParent(pid_t parent, double seconds) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // the parent died before the call above
  const rlim_t cpu = static_cast<rlim_t>(seconds) + 2;
  const rlimit limit{cpu, cpu + 1};
  setrlimit(RLIMIT_CPU, &limit);
}

DecodedImage DecodeInChild(const std::function<DecodedImage()>& decode, double seconds, const char* filter) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return decode();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return decode();
  }
  if (child == 0) {
    close(fds[0]);
    BindChildToParent(parent, seconds);
    RunChild(fds[1], decode);
  }
  close(fds[1]);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(seconds));
  Header h{};
  std::vector<std::uint8_t> payload;
  bool complete = ReadAll(fds[0], &h, sizeof h, deadline);
  // The pixels can never be more than the cap the decoder keeps to.
  if (complete && h.payload > (std::uint64_t{1} << 36)) complete = false;
  if (complete) {
    payload.resize(static_cast<std::size_t>(h.payload));
    complete = ReadAll(fds[0], payload.data(), payload.size(), deadline);
  }
  close(fds[0]);
  if (!complete) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string name(filter);
  if (!complete) throw FilterError(name + ": the decoder did not finish");
  if (h.failed) throw FilterError(std::string(payload.begin(), payload.end()));
  DecodedImage image;
  image.width = h.width;
  image.height = h.height;
  image.components = h.components;
  image.bitsPerComponent = h.bitsPerComponent;
  image.rowsDecoded = h.rowsDecoded;
  image.rowBytes = static_cast<std::size_t>(h.rowBytes);
  image.pixels = std::move(payload);
  return image;
}

}  // namespace pdfl::filters::internal
