/*
 * Writes a set of files on a background task and turns the task's text answer into success or
 * failure for whoever waits or polls.
 */
#include "design/file_rewrite.h"

#include <utility>

#include "platform/file_io.h"

bool file_rewrite::start(std::vector<file> files) {
  if (task_.pending()) return false;
  return task_.start([files = std::move(files)](const std::atomic<bool>&) -> platform::background_task::answer {
    bool ok = true;
    // The write stands before "&& ok", so one failure does not skip the later files.
    for (const file& f : files) ok = platform::write_file_atomic(f.path, f.bytes) && ok;
    return ok ? std::string("written") : std::string();
  });
}

namespace {
// An empty answer means failure.
bool written(const platform::background_task::answer& a) { return a && !a->empty(); }
}  // namespace

std::optional<bool> file_rewrite::wait() {
  platform::background_task::answer a;
  if (!task_.wait(a)) return std::nullopt;
  return written(a);
}

std::optional<bool> file_rewrite::take() {
  platform::background_task::answer a;
  if (!task_.take(a)) return std::nullopt;
  return written(a);
}
