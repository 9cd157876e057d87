/*
 * Runs a second program as a helper, joined to this one by a socket pair and a block of shared
 * memory, and sees that it is reaped once it ends. The starting side sends requests and takes
 * answers on its socket, either waiting or polling. The helper finds its ends at two fixed
 * descriptor numbers and uses the free functions near the end. Closing the socket is the sign for
 * the helper to finish, after which it is waited for, killed, or handed to a background thread. A
 * socket or pid of -1 means that part is already gone, so endings can follow one another in any
 * order.
 */
#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// Moves a descriptor above the numbers the helper's ends take, closed on exec.
int raised(int fd) {
  // A failed descriptor passes through, so callers need only one test. The new number is at least
  // 10, so placing one end for the helper cannot overwrite the other before it has been copied.
  if (fd < 0) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// Reads the status that waitpid filled in, giving "ended with code 3" or "ended by signal 9
// (Killed)". Without a name for the signal, only its number is given.
std::string describe_status(int status) {
  if (WIFEXITED(status)) return "ended with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "ended by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "ended";
}

// Reaps retired helpers off the caller's thread: each gets its grace to end, then is killed.
// The thread runs while any helper is left. Never destroyed: objects torn down at the program's
// end may still retire helpers (which end with the program anyway, see end_with_parent).
class reaper {
 public:
  static reaper& get() {
    static reaper& r = *new reaper;
    return r;
  }
  void add(int pid, int grace_ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    helpers_.push_back({pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms)});
    // Tested under the mutex under which run() clears it after finding the list empty. So a helper
    // is either seen by the running thread or gets a new one.
    if (!running_) {
      // Detached: it ends by itself once no helper is left, and a new one starts for the next.
      running_ = true;
      std::thread([this] { run(); }).detach();
    }
    wake_.notify_all();
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return helpers_.size();
  }
  // Returns true as soon as no helper is left, at once if there is none, and false when the time
  // is up first.
  bool wait_empty(int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return emptied_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return helpers_.empty(); });
  }

 private:
  struct retiring {
    int pid;
    std::chrono::steady_clock::time_point deadline;
  };
  void run() {
    // Held for the whole loop; only wait_for lets go of it, and that is when add() and count() get
    // in.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!helpers_.empty()) {
      const auto now = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < helpers_.size();) {
        retiring& h = helpers_[i];
        // The pid has not been reaped yet, so it cannot have passed to another process. After
        // SIGKILL, which no process can catch, the wait below may block; before the deadline it
        // only looks.
        if (now >= h.deadline) kill(h.pid, SIGKILL);
        pid_t r = waitpid(h.pid, nullptr, now >= h.deadline ? 0 : WNOHANG);
        // An error other than an interruption means there is no such child to wait for, so it is
        // dropped as well. Zero means it is still running.
        if (r == h.pid || (r < 0 && errno != EINTR)) {
          helpers_.erase(helpers_.begin() + static_cast<std::ptrdiff_t>(i));
          // The next helper has moved into place i, so i stays.
          continue;
        }
        ++i;
      }
      if (helpers_.empty()) break;
      // A helper's end wakes nobody, so the list is looked through about every 10 ms. add() cuts
      // the wait short.
      wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
    running_ = false;
    emptied_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_, emptied_;
  std::vector<retiring> helpers_;
  bool running_ = false;
};

}  // namespace

std::size_t helpers_retiring() { return reaper::get().count(); }
bool wait_helpers_retired(int timeout_ms) { return reaper::get().wait_empty(timeout_ms); }

std::unique_ptr<helper_process> helper_process::start(const std::string& program,
                                                      const std::vector<std::string>& arguments,
                                                      std::size_t shared_bytes, std::string* error) {
  // Takes the reason from errno as it stands at the call. On each early return the half-built
  // object goes away and its destructor releases what it already holds.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return nullptr;
  };
  std::unique_ptr<helper_process> p(new helper_process);
  int memory = raised(memfd_create("quelmar-helper", MFD_CLOEXEC));
  if (memory < 0) return fail("no shared memory");
  // Sets the size that map_helper_shared_block later compares with its own.
  if (ftruncate(memory, static_cast<off_t>(shared_bytes)) != 0) {
    close(memory);
    return fail("no shared memory");
  }
  // The mapping stays valid after the descriptor is closed. A size of zero makes mmap fail, so a
  // helper cannot be started without a block.
  void* block = mmap(nullptr, shared_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (block == MAP_FAILED) {
    close(memory);
    return fail("no shared memory");
  }
  p->shared_ = block;
  p->shared_bytes_ = shared_bytes;

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    close(memory);
    return fail("no channel");
  }
  p->socket_ = raised(pair[0]);
  int theirs = raised(pair[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 are not closed on exec, while the originals are. Of the descriptors
  // made here, the helper gets just these two.
  posix_spawn_file_actions_adddup2(&actions, theirs, channel_fd);
  posix_spawn_file_actions_adddup2(&actions, memory, shared_fd);
  std::vector<char*> argv;
  // The pointers lead into the caller's strings, which need to last only until posix_spawn
  // returns. The list must end with a null pointer.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Were this end kept open here, the socket would never report the helper's end, and receive()
  // would run into its time limit instead.
  close(theirs);
  close(memory);
  if (rc != 0) {
    // posix_spawn returns its error instead of setting errno, which is where fail looks.
    errno = rc;
    return fail("cannot start " + program);
  }
  p->pid_ = pid;
  return p;
}

// Does not wait for the helper: retire() passes it to the reaper. Unmapping here leaves the
// helper's own mapping untouched.
helper_process::~helper_process() {
  retire();
  if (shared_) munmap(shared_, shared_bytes_);
}

bool helper_process::send(const void* data, std::size_t size) {
  if (socket_ < 0) return false;
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    // A stream may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed far end
    // into a false result, where SIGPIPE would end this program. After a failure, part of the data
    // may already be sent.
    ssize_t n = ::send(socket_, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool helper_process::receive(void* data, std::size_t size, int timeout_ms, std::string* why) {
  using clock = std::chrono::steady_clock;
  // One deadline for the whole answer: pieces and interruptions do not extend it, as the time left
  // is worked out anew on each turn. With no time left the socket is not looked at, so a limit of
  // 0 fails for any size above zero.
  const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
  char* at = static_cast<char*>(data);
  while (size > 0) {
    if (socket_ < 0) {
      if (why) *why = "the helper is not running";
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    pollfd pfd{socket_, POLLIN, 0};
    int ready = left > 0 ? poll(&pfd, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (why) *why = "no answer within " + std::to_string(timeout_ms) + " ms";
      return false;
    }
    ssize_t n = recv(socket_, at, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The helper closed its end: it has ended, or is about to.
      if (why) *why = exit_reason(1000);
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Never waits for an answer to begin, and leaves data alone while the result is waiting.
helper_process::poll_result helper_process::poll_answer(void* data, std::size_t size) {
  if (socket_ < 0) return poll_result::ended;
  for (;;) {
    ssize_t n = recv(socket_, data, size, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return poll_result::waiting;
    if (n <= 0) return poll_result::ended;
    if (static_cast<std::size_t>(n) == size) return poll_result::answered;
    // The rest of a short answer follows at once, if at all.
    std::string why;
    // If 6 of 16 bytes have come, the other 10 are read to data + 6 within 100 ms. A rest that
    // stays away counts as ended, since the channel then stands in the middle of an answer.
    return receive(static_cast<char*>(data) + n, size - static_cast<std::size_t>(n), 100, &why) ? poll_result::answered
                                                                                                 : poll_result::ended;
  }
}

bool helper_process::wait_answer(int timeout_ms) {
  // True means that poll_answer has something to tell, not that an answer is there: without a
  // socket, or after the helper hung up, it tells that the helper has ended.
  if (socket_ < 0) return true;
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    pollfd pfd{socket_, POLLIN, 0};
    // A negative time would make poll wait without end, so it is raised to 0. The socket is thus
    // looked at even when the time has run out.
    int ready = poll(&pfd, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// Kills without grace and waits until the helper is reaped. If it had already ended by itself, the
// kill has no effect and the text gives its own code or signal.
std::string helper_process::end_now() {
  if (socket_ >= 0) {
    close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) return "ended";
  kill(pid_, SIGKILL);
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may go to another process, so it must not be signalled or waited for
  // again.
  pid_ = -1;
  return r < 0 ? std::string("ended") : describe_status(status);
}

// Returns at once. The closed socket makes the helper's read_from_channel fail, which is its
// chance to end before the reaper's deadline of grace_ms.
void helper_process::retire(int grace_ms) {
  if (socket_ >= 0) {
    close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) return;
  reaper::get().add(pid_, grace_ms);
  pid_ = -1;
}

// Looks every 5 ms whether the helper has ended, at least once even with a grace of 0. If it is
// still running afterwards, it is not killed and pid_ is kept, which stop() relies on.
std::string helper_process::exit_reason(int grace_ms) {
  if (pid_ <= 0) return "ended";
  for (int waited = 0;; waited += 5) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      pid_ = -1;
      return r == -1 ? std::string("ended") : describe_status(status);
    }
    if (waited >= grace_ms) return "closed its channel";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The waiting counterpart of retire(): when it returns, the helper has been reaped, by itself
// within the grace or else after a kill.
void helper_process::stop(int grace_ms) {
  if (socket_ >= 0) {
    close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) return;
  exit_reason(grace_ms);
  // exit_reason clears pid_ when it has reaped the helper, so a number still here means that the
  // grace has run out.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

bool launch_detached(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: the terminal's signals to the simulator do not reach it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Searches the PATH for a bare name, unlike start(), which takes the program as a path. The
  // error comes back as the result, not in errno.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  // Reaped by a thread of its own, so that nothing here waits for it.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// Follows the link to the running program and swaps its file name: with "/opt/sim/bin/main",
// "helper" gives "/opt/sim/bin/helper". If the link cannot be read, the name comes back as it was.
std::string path_beside_this_program(const std::string& file) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return file;
  return (self.parent_path() / file).string();
}

// The helper's side of send(). It blocks without a time limit and returns false once the other
// side has closed its socket, which is how a helper learns that it should end.
bool read_from_channel(void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = recv(helper_process::channel_fd, at, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The helper's side of receive(). If the other side has gone, it returns false rather than ending
// the helper by SIGPIPE.
bool write_to_channel(const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(helper_process::channel_fd, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// To be called in the helper itself, as the setting holds for the calling process. The kernel then
// kills it when the thread that started it ends.
void end_with_parent() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void* map_helper_shared_block(std::size_t size) {
  struct stat st;
  // Both programs must agree on the size. A block shorter than expected would still map, but
  // touching pages behind its end would raise SIGBUS, so any difference gives null.
  if (fstat(helper_process::shared_fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != size) return nullptr;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, helper_process::shared_fd, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace platform
