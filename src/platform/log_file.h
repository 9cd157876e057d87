// A text file written as it grows: each append goes to the file at once (one write, no buffer
// of ours), so what was appended survives a crash or a kill of the process.
#pragma once
#include <string>
#include <string_view>

namespace platform {

class log_file {
 public:
  log_file() = default;
  ~log_file();
  log_file(const log_file&) = delete;
  log_file& operator=(const log_file&) = delete;

  // Creates the file, or empties the one there; false (and error() says why) when it cannot.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // Appends the text; false when the file takes it not whole.
  bool append(std::string_view text);
  void close();
  // The system's text for the last failure.
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace platform
