#include "platform/file_io.h"

#include "platform/large_buffer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// The file appended piece by piece to `out`, whose type is a string or a byte vector.
template <class Buffer>
bool read_whole(const std::string& path, Buffer& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  // Room for the size the file has now, left unwritten: the pieces are appended as they come.
  // (Sizing the text first would write every byte twice, the first time with zeros.) A file that
  // grew, or a stream of unknown size, simply takes more room.
  if (ok && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  constexpr std::size_t piece_size = 64 * 1024;
  const std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(piece_size);
  while (ok) {
    const ssize_t n = ::read(fd, piece.get(), piece_size);
    if (n < 0) {
      if (errno != EINTR) ok = false;
    } else if (n == 0) {
      break;
    } else {
      out.insert(out.end(), piece.get(), piece.get() + n);
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

}  // namespace

bool read_file(const std::string& path, std::string& out) { return read_whole(path, out); }
bool read_file(const std::string& path, large_bytes& out) { return read_whole(path, out); }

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

namespace {

// The file a path names once its symbolic links are followed (relative links from the folder of
// the link). A missing final target is where the write goes; a loop gives nothing.
bool follow_links(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return false;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    const auto slash = target.rfind('/');
    if (link[0] != '/' && slash != std::string::npos) link = target.substr(0, slash + 1) + link;
    target = link;
  }
  errno = ELOOP;
  return false;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::atomic<unsigned> synced_folders{0};

// The rename is made durable by syncing the folder that holds the new entry. File systems that
// cannot sync a folder say EINVAL: there is nothing more to do on them.
bool sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  if (ok) synced_folders.fetch_add(1, std::memory_order_relaxed);
  return ok;
}

bool is_stale_temporary(std::string_view name) {
  const auto at = name.rfind(temporary_marker);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view tail = name.substr(at + std::char_traits<char>::length(temporary_marker));
  return tail.size() == 6 || tail == kept_suffix;
}

}  // namespace

staged_file stage_file(const std::string& path, const std::string& data) {
  // A link the user made stays a link: the file it leads to is the one replaced.
  staged_file out;
  std::string target;
  if (path.empty() || !follow_links(path, target)) return out;
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    errno = EISDIR;
    return out;
  }
  // A file the user made read-only is left as it is (the rename would replace it anyway).
  if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)) {
    errno = EACCES;
    return out;
  }
  std::string tmp = target + temporary_marker + "XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return out;
  bool ok = write_all(fd, data);
  // mkstemp makes the file private; a replaced file keeps its permissions, a new one is an
  // ordinary file.
  if (ok && ::fchmod(fd, exists ? (old.st_mode & 07777) : 0644) != 0) ok = false;
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    const int why = errno;
    std::remove(name.data());
    errno = why;
    return out;
  }
  out.temporary = name.data();
  out.target = std::move(target);
  return out;
}

bool commit_staged_file(staged_file& staged) {
  if (!staged) return false;
  const bool ok = std::rename(staged.temporary.c_str(), staged.target.c_str()) == 0;
  if (!ok) {
    const int why = errno;
    std::remove(staged.temporary.c_str());
    errno = why;
  }
  staged.temporary.clear();
  staged.renamed = ok;
  return ok && sync_folder(folder_of(staged.target));
}

void discard_staged_file(staged_file& staged) {
  if (staged) std::remove(staged.temporary.c_str());
  staged.temporary.clear();
}

namespace {
// A plain array: the log's last write runs from a static destructor at exit, after this thread's
// thread-local strings are gone.
thread_local char write_error[128];
}  // namespace

bool write_file_atomic(const std::string& path, const std::string& data) {
  errno = 0;
  staged_file staged = stage_file(path, data);
  const bool ok = commit_staged_file(staged);
  const char* why = ok ? "" : errno != 0 ? std::strerror(errno) : "the file cannot be written";
  std::snprintf(write_error, sizeof write_error, "%s", why);
  return ok;
}

std::string last_write_error() { return write_error; }

bool can_write_file(const std::string& path, std::string& why) {
  errno = 0;
  staged_file staged = stage_file(path, {});
  why = staged ? "" : errno != 0 ? std::strerror(errno) : "the file cannot be written";
  discard_staged_file(staged);
  return why.empty();
}

unsigned folders_synced() { return synced_folders.load(std::memory_order_relaxed); }

int remove_stale_temporaries(const std::string& folder, int depth) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  std::vector<std::string> below;
  while (struct dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    const std::string full = folder == "." ? entry : folder + "/" + entry;
    struct stat st {};
    // Links are not followed: what lies behind them is not the program's.
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0) below.push_back(full);
    } else if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && is_stale_temporary(entry)) {
      if (::unlink(full.c_str()) == 0) ++removed;
    }
  }
  ::closedir(d);
  for (const std::string& sub : below) removed += remove_stale_temporaries(sub, depth - 1);
  return removed;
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
