#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {

bool read_file(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  out.clear();
  if (ok && S_ISREG(st.st_mode) && st.st_size > 0) out.resize(static_cast<std::size_t>(st.st_size));
  // The size the file has now in one read; what lies beyond it (a file that grew, a stream of
  // unknown size) is taken in pieces until the end.
  std::size_t done = 0;
  char piece[4096];
  while (ok) {
    const bool full = done == out.size();
    const ssize_t n = full ? ::read(fd, piece, sizeof piece) : ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno != EINTR) ok = false;
    } else if (n == 0) {
      break;
    } else {
      if (full) out.append(piece, static_cast<std::size_t>(n));
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  out.resize(ok ? done : 0);
  return ok;
}

read_extent read_file_prefix(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_extent::failed;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  if (ok && S_ISREG(st.st_mode) && st.st_size > 0)
    out.resize(std::min(static_cast<std::size_t>(st.st_size), limit));
  else if (ok)
    out.resize(std::min(limit, std::size_t{4096}));
  std::size_t done = 0;
  bool more = false;
  while (ok) {
    if (done == limit) {
      // One byte past the limit tells a cut file from one that ends there.
      char probe;
      const ssize_t n = ::read(fd, &probe, 1);
      if (n < 0 && errno == EINTR) continue;
      more = n > 0;
      break;
    }
    // A file that grew since its size was asked, or a stream, is taken in growing pieces.
    if (done == out.size()) out.resize(std::min(limit, std::max(out.size() * 2, done + 4096)));
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno != EINTR) ok = false;
    } else if (n == 0) {
      break;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  out.resize(ok ? done : 0);
  if (!ok) return read_extent::failed;
  return more ? read_extent::cut : read_extent::whole;
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_file_atomic(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmpXXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, data);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  // mkstemp makes the file private; a settings or log file is an ordinary file.
  if (ok) ::chmod(name.data(), 0644);
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(name.data());
  return ok;
}

std::string executable_folder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<std::size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace platform
