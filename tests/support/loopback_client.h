// The client side of the program's TCP servers, for tests: connections on 127.0.0.1 only, ports
// found free there, and reads that wait to a deadline instead of sleeping.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A port of 127.0.0.1 that nothing listened on a moment ago (the system's pick).
int free_loopback_port();

// Holds a listener on 127.0.0.1 at a port the system picks, so that the port is in use.
class loopback_listener {
 public:
  loopback_listener();
  ~loopback_listener();
  loopback_listener(const loopback_listener&) = delete;
  loopback_listener& operator=(const loopback_listener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class loopback_client {
 public:
  // Connects to 127.0.0.1:port; a receive buffer above 0 is set (in bytes) before connecting.
  explicit loopback_client(int port, int receive_buffer = 0);
  ~loopback_client();
  loopback_client(const loopback_client&) = delete;
  loopback_client& operator=(const loopback_client&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Appends to `text` what arrives within `wait_ms` (0: what is there now); false when the
  // server closed the connection (or it failed).
  bool read(int wait_ms = 0);
  // Appends at most `bytes` of what has arrived now; false when the server closed the connection.
  bool read_some(std::size_t bytes);
  // Reads until `done(text)` holds or `limit` has passed; the answer of `done` at the end.
  bool read_until(const std::function<bool(const std::string&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Reads until the server closes the connection, within `limit`.
  bool read_until_closed(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void close();
  // Closes with a reset instead of an orderly end.
  void reset();

  std::string text;  // everything read so far

 private:
  int fd_ = -1;
};

// Connects to 127.0.0.1:port again and again until a server listens there or `limit` passes
// (a program that is still starting up); an unconnected client at the end.
std::unique_ptr<loopback_client> connect_when_listening(int port, std::chrono::milliseconds limit);
