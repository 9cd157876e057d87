/*
 * Runs the chooser program as a child process and takes the path it prints on its standard output
 * as the answer. The program is looked up on the PATH at each call, started with a pipe in place
 * of its output, read until it closes that pipe and then waited for. The calling thread is blocked
 * for all of this.
 */
#include "platform/file_dialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace platform {

namespace {

constexpr const char* chooser = "zenity";
// A path longer than this is no answer.
constexpr std::size_t answer_limit = 4096;

// Takes the first executable match in PATH order. Empty entries, as in "/bin::/usr/bin", are
// skipped and don't stand for the current folder.
std::optional<std::string> find_on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string folders(path);
  for (std::size_t at = 0; at <= folders.size();) {
    std::size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(at, end - at);
    if (!folder.empty()) {
      const std::string candidate = folder + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool file_dialog_available() { return find_on_path(chooser).has_value(); }

std::optional<std::string> choose_file(const std::string& title, const std::string& folder,
                                       const std::string& file_name, bool save) {
  const auto program = find_on_path(chooser);
  if (!program) return std::nullopt;
  std::vector<std::string> args = {chooser, "--file-selection", "--title=" + title,
                                   "--filename=" + folder + "/" + file_name};
  if (save) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  }
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the read below would never see the end of the
  // output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Past the limit the output is still read but dropped, so the child can't block on a full
    // pipe; the length check below then refuses the answer.
    if (answer.size() < answer_limit) answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.size() >= answer_limit) return std::nullopt;
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  if (answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace platform
