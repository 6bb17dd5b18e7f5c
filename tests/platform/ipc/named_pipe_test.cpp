/*
 * Exercises NamedPipeEndpoint and NamedEvent with both ends held in one process. A pipe test
 * creates the server, opens the client by the same name and then lets the server accept it; from
 * there messages wait in the pipe, so one thread can write several and read them afterwards. A
 * second thread appears only where a call has to block until the other side acts. Time-outs are
 * kept short so that the failing calls end quickly.
 */
#include "ipc/named_pipe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ipc/named_event.h"

namespace ipc {
namespace {

// Each test process gets pipe and event names of its own.
class PipeTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart. It has to be set before a test
  // creates its first endpoint.
  void SetUp() override { setenv("ORVANT_PIPE_NAMESPACE", ("ipc-test-" + std::to_string(getpid())).c_str(), 1); }
  void TearDown() override { unsetenv("ORVANT_PIPE_NAMESPACE"); }
};

// Takes one message. A failed read and an empty message both give an empty vector.
std::vector<unsigned char> Message(NamedPipeEndpoint& end, std::size_t room = 64) {
  std::vector<unsigned char> buffer(room);
  const int n = end.Read(buffer.data(), buffer.size());
  buffer.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return buffer;
}

TEST_F(PipeTest, MessagesKeepTheirBoundariesAndBytes) {
  NamedPipeEndpoint server = NamedPipeEndpoint::CreateServer(u"\\\\.\\Pipe\\Test Preprocess");
  ASSERT_TRUE(server.IsValid());
  EXPECT_FALSE(NamedPipeEndpoint::CreateServer(u"\\\\.\\Pipe\\Test Preprocess").IsValid());  // one server per name
  // A client that connects before the server waits is accepted at once.
  NamedPipeEndpoint client = NamedPipeEndpoint::OpenClient(u"\\\\.\\Pipe\\Test Preprocess", 1000);
  ASSERT_TRUE(client.IsValid());
  ASSERT_TRUE(server.Connect());

  const unsigned char go = 0x01;
  EXPECT_EQ(server.Write(&go, 1), 1);
  // Strings travel as UTF-16 with their terminator: two characters and the zero make 3 x 2 = 6
  // bytes. A length of 1 below cuts the text first and still adds the terminator, giving 4.
  EXPECT_EQ(server.WriteString(u"AB"), 6);
  EXPECT_EQ(server.WriteString(u""), 2);
  EXPECT_EQ(server.WriteString(u"ABCD", 1), 4);
  EXPECT_EQ(Message(client), (std::vector<unsigned char>{0x01}));
  EXPECT_EQ(Message(client), (std::vector<unsigned char>{0x41, 0, 0x42, 0, 0, 0}));
  EXPECT_EQ(Message(client), (std::vector<unsigned char>{0, 0}));
  EXPECT_EQ(Message(client), (std::vector<unsigned char>{0x41, 0, 0, 0}));

  const unsigned char record[12] = {0, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 5, 0, 0, 0};
  const unsigned char longer[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(client.Write(record, 12), 12);
  EXPECT_EQ(client.Write(longer, 13), 13);
  // Twelve characters and the terminator, two bytes each, make 26.
  EXPECT_EQ(client.WriteString(u"/out/b\u00e4r.pdf"), 26);
  unsigned char buffer[12];
  EXPECT_EQ(server.Read(buffer, 12), 12);
  EXPECT_EQ(buffer[4], 2);
  EXPECT_EQ(server.Read(buffer, 12), -1);  // longer than the room: a failure, its head kept
  EXPECT_EQ(buffer[11], 12);
  // The thirteenth byte of the oversized message is gone: this read begins at the next message.
  EXPECT_EQ(server.ReadString(), u"/out/b\u00e4r.pdf");
}

TEST_F(PipeTest, NoWaitIsUnbounded) {
  NamedPipeEndpoint server = NamedPipeEndpoint::CreateServer(u"Quiet");
  ASSERT_TRUE(server.IsValid());
  server.SetTimeout(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(server.Connect());  // no client comes
  EXPECT_FALSE(NamedPipeEndpoint::OpenClient(u"Nobody", 100).IsValid());

  NamedPipeEndpoint client = NamedPipeEndpoint::OpenClient(u"Quiet", 1000);
  ASSERT_TRUE(server.Connect());
  unsigned char byte;
  EXPECT_EQ(server.Read(&byte, 1), -1);  // no message comes
  EXPECT_EQ(server.ReadString(), u"");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // An unread message holds the flush until the time-out; once read it goes.
  client.SetTimeout(1000);
  EXPECT_EQ(server.Write(&byte, 1), 1);
  // A flush that times out leaves the connection standing, so the call can be repeated.
  EXPECT_FALSE(server.Disconnect());
  EXPECT_TRUE(server.IsConnected());
  // Disconnect blocks until the message is read, so the reading has to happen on another thread.
  // It is joined before the client is used here again.
  std::thread reader([&] { Message(client); });
  server.SetTimeout(2000);
  EXPECT_TRUE(server.Disconnect());
  reader.join();
  EXPECT_FALSE(server.IsConnected());
  EXPECT_EQ(client.Read(&byte, 1), -1);  // the server is gone

  NamedPipeEndpoint invalid;
  EXPECT_FALSE(invalid.Connect());
  EXPECT_EQ(invalid.Write(&byte, 1), -1);
  EXPECT_EQ(invalid.Read(&byte, 1), -1);
}

TEST_F(PipeTest, NamedEventResetsAutomatically) {
  const std::u16string name = u"Helper Stop Signal";
  // Clears an event that may still exist under this name, whose state would upset the first wait.
  NamedEvent::Remove(name);
  {
    NamedEvent waiter(name);
    NamedEvent signaller(name);  // opens the same event
    ASSERT_TRUE(waiter.IsValid());
    EXPECT_FALSE(waiter.Wait(50));
    EXPECT_TRUE(signaller.Set());
    EXPECT_TRUE(signaller.Set());  // a second signal before the wait adds nothing
    EXPECT_TRUE(waiter.Wait(1000));
    EXPECT_FALSE(waiter.Wait(50));
    // Here the signal comes about 50 ms later, normally while the wait below is already blocking.
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      signaller.Set();
    });
    EXPECT_TRUE(waiter.Wait(5000));
    later.join();
  }
  EXPECT_TRUE(NamedEvent::Remove(name));
  // The search starts at 1 because a POSIX semaphore name begins with a slash but may not hold
  // another.
  EXPECT_EQ(EventSemaphoreName(u"a/b").find('/', 1), std::string::npos);
}

}  // namespace
}  // namespace ipc
