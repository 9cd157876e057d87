// A helper program run beside the simulator, for code we do not trust to share its process
// (instrument plug-ins). The two talk through a connected socket pair (a write to a helper that
// has gone fails instead of raising SIGPIPE) and share one block of memory. The helper finds the
// socket as file 3 and the memory as file 4; every other file of ours stays closed to it.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class helper_process {
 public:
  // The helper's ends of the channel.
  static constexpr int channel_fd = 3;
  static constexpr int shared_fd = 4;

  // Starts the program with the arguments and a zeroed shared block of the given size; null when
  // it cannot start (the reason in *error).
  static std::unique_ptr<helper_process> start(const std::string& program, const std::vector<std::string>& arguments,
                                               std::size_t shared_bytes, std::string* error = nullptr);
  // Ends the helper without waiting for it (see retire).
  ~helper_process();
  helper_process(const helper_process&) = delete;
  helper_process& operator=(const helper_process&) = delete;

  void* shared() const { return shared_; }
  std::size_t shared_size() const { return shared_bytes_; }

  // Writes the whole message; false when the helper no longer reads.
  bool send(const void* data, std::size_t size);
  // Reads exactly size bytes, waiting at most timeout_ms in all. False when the time runs out or
  // the helper has gone; *why then says which ("no answer within 500 ms", "ended with code 3",
  // "ended by signal 11 (Segmentation fault)").
  bool receive(void* data, std::size_t size, int timeout_ms, std::string* why = nullptr);

  // Without waiting: what has come of an answer of `size` bytes (at most what one read takes:
  // the answers this is for are a few bytes). `ended` once the helper has closed its channel.
  enum class poll_result { answered, waiting, ended };
  poll_result poll_answer(void* data, std::size_t size);
  // Waits at most timeout_ms until poll_answer has something to tell (an answer or the end);
  // false when the time ran out. For callers that must see a call through (tests, shut-down).
  bool wait_answer(int timeout_ms);
  // Kills the helper now and reaps it: how it ended ("ended by signal 11 (Segmentation fault)",
  // or "ended by signal 9 (Killed)" for one that was still running).
  std::string end_now();

  // Closes our end, gives the helper up to grace_ms to finish, then kills it; always reaps it.
  void stop(int grace_ms = 200);
  // Closes our end and leaves the helper to a reaper thread, which gives it up to grace_ms to
  // finish, then kills it; returns at once. The object no longer runs a helper afterwards.
  void retire(int grace_ms = 1000);
  bool running() const { return pid_ > 0; }

 private:
  helper_process() = default;
  // How the reaped helper ended, or that it is still running.
  std::string exit_reason(int grace_ms);

  int pid_ = -1;
  int socket_ = -1;
  void* shared_ = nullptr;
  std::size_t shared_bytes_ = 0;
};

// Helpers retired and not yet reaped.
std::size_t helpers_retiring();
// Waits at most timeout_ms until every retired helper is reaped; true when none is left.
bool wait_helpers_retired(int timeout_ms);

// Starts a program found on the PATH with the arguments, each reaching it as it is (no shell reads
// them), in a session of its own, and does not wait for it: it is reaped when it ends. False (the
// reason in *error) when it cannot start. For the desktop's own openers (xdg-open).
bool launch_detached(const std::string& program, const std::vector<std::string>& arguments,
                     std::string* error = nullptr);

// The native path of a file in the folder of the running program's executable.
std::string path_beside_this_program(const std::string& file);

// In the helper: reads exactly size bytes from the channel; false once it has closed.
bool read_from_channel(void* data, std::size_t size);
// In the helper: writes the whole message to the channel; false when the program no longer reads.
bool write_to_channel(const void* data, std::size_t size);
// In the helper: ends it when the program that started it ends, whatever it is doing.
void end_with_parent();
// In the helper: maps the shared block it was given; null when there is none of that size.
void* map_helper_shared_block(std::size_t size);

}  // namespace platform
