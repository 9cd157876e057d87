/*
 * Asks the system's user database and its list of network interfaces afresh at each call, keeping
 * nothing between calls.
 */
#include "platform/system.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string user_name() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 where it knows no limit, and 16384 bytes are taken then.
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
    return {};
  // The name points into buffer, so it is copied out before buffer goes.
  return found->pw_name;
}

std::string local_ipv4_address() {
  ifaddrs* list = nullptr;
  std::string address = "127.0.0.1";
  if (::getifaddrs(&list) != 0) return address;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface can be listed without an address, hence the null test first.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
      address = text;
      break;
    }
  }
  ::freeifaddrs(list);
  return address;
}

}  // namespace platform
