// HttpDownloader against a scripted server on 127.0.0.1 (http_test_server.py):
// bodies with and without a length, refusals, bad URLs, a transfer cut off
// half way and resumed, and a server that answers a range with the whole
// body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/http_test_server.h"
#include "net/http_downloader.h"

namespace {

using platform::HttpDownloader;
using test_support::TestServer;

// The server's body of n bytes.
std::string Pattern(std::size_t n) {
  // Must agree byte for byte with what the server script sends. The term i / 251 shifts the
  // sequence a little every 251 bytes, so it does not simply repeat every 256; the whole block
  // repeats after 65536.
  std::string block(65536, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7 + i / 251) % 256);
  std::string out;
  while (out.size() < n) out += block;
  out.resize(n);
  return out;
}

// Reads to the end (or to a broken transfer, whose text lands in *error).
std::string ReadAll(HttpDownloader& d, std::size_t chunk, std::string* error = nullptr) {
  // Read returns 0 at the end of the body. When it throws instead, the bytes that came before are
  // still returned, which is what a resume needs.
  std::string body;
  std::vector<char> buffer(chunk);
  try {
    while (const std::size_t n = d.Read(buffer.data(), buffer.size())) body.append(buffer.data(), n);
  } catch (const platform::HttpTransferError& e) {
    // Written on a failure only: after a complete transfer *error keeps its earlier text.
    if (error) *error = e.what();
  }
  return body;
}

TEST(HttpDownloaderTest, ReadsBodiesWithAndWithoutALength) {
  TestServer server;
  ASSERT_GT(server.port(), 0);
  std::vector<std::string> log;
  HttpDownloader d(server.Url("/file/300000"), [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(d.GetContentLength(), 300000);
  EXPECT_EQ(d.GetPercent(), 0);
  std::string error;
  // Reads of at most 4096 bytes need at least 74 calls for this body, far more than the ten that
  // may be logged.
  EXPECT_EQ(ReadAll(d, 4096, &error), Pattern(300000));
  EXPECT_EQ(error, "");
  EXPECT_EQ(d.GetPercent(), 100);
  EXPECT_EQ(d.GetPosition(), 300000);
  // The address, the size and the first ten reads, however many follow.
  ASSERT_EQ(log.size(), 12u);
  EXPECT_EQ(log[0], "download url= \"" + server.Url("/file/300000") + "\"");
  EXPECT_EQ(log[1], "download url size= 300000 bytes");
  EXPECT_NE(log[2].find(" [4096] bytes were downloaded"), std::string::npos) << log[2];
  EXPECT_NE(server.Requests().find("agent=GetWebFile/1.0"), std::string::npos);

  HttpDownloader open(server.Url("/nolength/5000"));
  EXPECT_EQ(open.GetContentLength(), 0);
  EXPECT_EQ(ReadAll(open, 1000), Pattern(5000));
  // Without a length there is nothing to measure against, so the percentage stays 0 even at the
  // end.
  EXPECT_EQ(open.GetPercent(), 0);
}

TEST(HttpDownloaderTest, RefusalsAndBadAddressesThrowTheirTexts) {
  TestServer server;
  ASSERT_GT(server.port(), 0);
  const struct {
    std::string url;
    const char* text;
  } cases[] = {
      {server.Url("/status/404"), HttpDownloader::kDenied}, {server.Url("/status/407"), HttpDownloader::kDenied},
      {server.Url("/status/500"), HttpDownloader::kDenied}, {"http://", HttpDownloader::kBadUrl},
      {"no address at all", HttpDownloader::kBadUrl},       {"ftp://127.0.0.1/file/10", HttpDownloader::kBadUrl},
  };
  for (const auto& c : cases) {
    // The constructor itself must throw, and with a fixed text. A transfer error would be the
    // wrong kind of failure, so it is caught first and reported.
    try {
      HttpDownloader d(c.url);
      ADD_FAILURE() << c.url << " did not throw";
    } catch (const platform::HttpTransferError& e) {
      ADD_FAILURE() << c.url << ": " << e.what();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text) << c.url;
    }
  }
}

TEST(HttpDownloaderTest, ABrokenTransferResumesFromTheBytesReceived) {
  TestServer server;
  ASSERT_GT(server.port(), 0);
  const std::string url = server.Url("/cut/2000000/1048576");
  HttpDownloader first(url);
  std::string error;
  std::string body = ReadAll(first, 131072, &error);
  EXPECT_NE(error, "");
  ASSERT_EQ(body.size(), 1048576u);
  EXPECT_EQ(first.GetPosition(), 1048576);

  HttpDownloader second(url);
  // Seek comes before the first read and returns the position really reached, which the caller has
  // to check.
  EXPECT_EQ(second.Seek(first.GetPosition()), 1048576);
  EXPECT_EQ(second.GetPosition(), 1048576);
  // The length is that of the whole body, not of the 951424 bytes left, so the percentage starts
  // at 1048576 / 2000000, cut to 52.
  EXPECT_EQ(second.GetContentLength(), 2000000);
  EXPECT_EQ(second.GetPercent(), 52);
  // The variable error still holds the text of the first transfer, so completeness is judged by
  // the body.
  body += ReadAll(second, 131072, &error);
  EXPECT_EQ(body, Pattern(2000000));
  EXPECT_EQ(second.GetPercent(), 100);
  EXPECT_NE(server.Requests().find("range=bytes=1048576-"), std::string::npos) << server.Requests();
}

TEST(HttpDownloaderTest, ARangeAnsweredWithTheWholeBodyStartsOver) {
  TestServer server;
  ASSERT_GT(server.port(), 0);
  HttpDownloader d(server.Url("/norange/100000"));
  // A result of 0 tells the caller that the body starts again and that bytes kept from before must
  // not be put in front of it.
  EXPECT_EQ(d.Seek(5000), 0);
  EXPECT_EQ(d.GetPosition(), 0);
  EXPECT_EQ(ReadAll(d, 65536), Pattern(100000));
}

}  // namespace
