// The TCP module: a listener's port, a port in use, and sends to a peer that is gone.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "platform/socket.h"
#include "support/loopback_client.h"

namespace {

using platform::tcp_socket;

TEST(TcpSocket, ListensOnThePortItIsGivenOrOneThatTheSystemPicks) {
  const int port = free_loopback_port();
  ASSERT_GT(port, 0);
  tcp_socket chosen = tcp_socket::listen_on(port);
  ASSERT_TRUE(chosen.is_open());
  EXPECT_EQ(chosen.local_port(), port);
  tcp_socket picked = tcp_socket::listen_on(0);
  ASSERT_TRUE(picked.is_open());
  EXPECT_GT(picked.local_port(), 0);
  loopback_client client(picked.local_port());
  EXPECT_TRUE(client.connected());
}

TEST(TcpSocket, SaysWhyAPortCannotBeListenedOn) {
  loopback_listener held;
  ASSERT_GT(held.port(), 0);
  std::string why;
  EXPECT_FALSE(tcp_socket::listen_on(held.port(), &why).is_open());
  EXPECT_EQ(why, "bind: Address already in use");
  EXPECT_FALSE(tcp_socket::listen_on(70000, &why).is_open());
  EXPECT_EQ(why, "no such port");
}

// Sends to a peer that reset the connection fail, again and again, without SIGPIPE: the signal's
// default would end the process (the second failed send is the one that raises it).
TEST(TcpSocket, SendsToAPeerThatIsGoneFailWithoutEndingTheProcess) {
  struct sigaction plain {}, saved {};
  plain.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &plain, &saved), 0);
  tcp_socket listener = tcp_socket::listen_on(0);
  ASSERT_TRUE(listener.is_open());
  tcp_socket connection;
  {
    loopback_client client(listener.local_port());
    ASSERT_TRUE(client.connected());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!connection.is_open() && std::chrono::steady_clock::now() < end) connection = listener.accept_ready();
    ASSERT_TRUE(connection.is_open());
    client.reset();  // gone at once, with a reset
  }
  int failures = 0;
  std::string why;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (failures < 3 && std::chrono::steady_clock::now() < end)
    if (connection.send_some("$GPDPT,0.0,0.0*57\r\n", 19, &why) < 0) ++failures;
  EXPECT_EQ(failures, 3);
  EXPECT_EQ(why.rfind("send: ", 0), 0u) << why;
  ::sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
