/*
 * Gets a password from the first line of a file or from a person at the terminal. Both ways drop
 * the line end, including a carriage return before it, and set *password only on success.
 */
#include "password_source.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::strerror(errno);
    return false;
  }
  std::string line;
  std::getline(in, line);
  // Only a real read error counts. An empty file also makes getline fail, but it yields an empty
  // password and success.
  if (in.bad()) {
    *error = "the file cannot be read";
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *password = std::move(line);
  return true;
}

bool AskPasswordOnTerminal(const std::string& prompt, std::string* password) {
  // When standard input is not a terminal, it returns false without showing the prompt.
  if (!isatty(STDIN_FILENO)) return false;
  // Opening the terminal itself keeps the prompt out of redirected output.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
  const bool restore = tcgetattr(tty, &saved) == 0;
  if (restore) {
    termios silent = saved;
    // Only echo is turned off; the terminal's other settings stay as they were saved.
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSAFLUSH, &silent);
  }
  bool ok = write(tty, prompt.data(), prompt.size()) == static_cast<ssize_t>(prompt.size());
  std::string line;
  bool ended = false;
  while (ok && !ended) {
    char c = 0;
    // Reading byte by byte takes nothing beyond the line end.
    const ssize_t n = read(tty, &c, 1);
    // A signal (Ctrl+C) or the end of input gives up the prompt.
    if (n != 1)
      ok = false;
    else if (c == '\n')
      ended = true;
    else
      line += c;
  }
  // Reached after a failed prompt or read as well, so echo comes back on those paths too.
  if (restore) tcsetattr(tty, TCSAFLUSH, &saved);
  // The typed line end was not echoed.
  if (write(tty, "\n", 1) != 1) ok = false;
  close(tty);
  if (!ok) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *password = std::move(line);
  return true;
}
