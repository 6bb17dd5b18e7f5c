// A scripted HTTP server on 127.0.0.1 (http_test_server.py beside this
// file) that runs while the object lives: its standard input is a pipe that
// closes when the object goes.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace test_support {

// files: the folder whose files the server gives out under /ocr/;
// certificate: a PEM file with the certificate and key for HTTPS, or empty
// for plain HTTP.
class TestServer {
 public:
  explicit TestServer(const std::string& files = "/nonexistent", const std::string& certificate = "")
      : scheme_(certificate.empty() ? "http" : "https") {
    char folder[] = "/tmp/http-test-XXXXXX";
    if (mkdtemp(folder)) log_ = std::string(folder) + "/requests.log";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      // Debian's interpreter: a version manager's shim on the PATH may take seconds to start.
      execl("/usr/bin/python3", "python3", HTTP_TEST_SERVER, log_.c_str(), files.c_str(), certificate.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    FILE* f = fdopen(out[0], "r");
    if (f && std::fscanf(f, "%d", &port_) != 1) port_ = 0;
    if (f) std::fclose(f);
  }
  ~TestServer() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (!log_.empty()) {
      std::remove(log_.c_str());
      rmdir(log_.substr(0, log_.rfind('/')).c_str());
    }
  }
  std::string Url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  std::string Requests() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string scheme_;
  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
  std::string log_;
};

}  // namespace test_support
