// This computer as the program tells other players of it: its address is a dotted IPv4 address
// of an interface, never the loopback alias that a host name often stands for.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "platform/system.h"

TEST(System, TheLocalAddressIsADottedAddressOfAnInterface) {
  const std::string a = platform::local_ipv4_address();
  in_addr parsed{};
  ASSERT_EQ(::inet_pton(AF_INET, a.c_str(), &parsed), 1) << a;
  EXPECT_NE(a, "127.0.1.1");
  // Only an address the loopback has stands for "no network": any other is an interface's.
  if (a.rfind("127.", 0) == 0) {
    EXPECT_EQ(a, "127.0.0.1");
  }
}
