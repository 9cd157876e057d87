// Who runs the program and where this computer is on the network, as the program tells other
// players.
#pragma once
#include <string>

namespace platform {

// The login name of the user running the program; empty when the system knows none.
std::string user_name();

// This computer's IPv4 address as dotted text: the first interface that is up and not the
// loopback with an IPv4 address, else "127.0.0.1". (The host name is no guide: it often names a
// loopback address of its own, 127.0.1.1.)
std::string local_ipv4_address();

}  // namespace platform
