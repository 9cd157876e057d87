#include "design/staged_files.h"

#include <cerrno>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"

staged_files::~staged_files() { discard(); }

void staged_files::discard() {
  for (auto& f : files_) platform::discard_staged_file(f.second);
  files_.clear();
}

bool staged_files::stage(const std::string& program_path, const std::string& data) {
  const auto native = g_file_util.resolve_for_writing(program_path);
  platform::staged_file staged;
  if (native) staged = platform::stage_file(*native, data);
  if (!staged) {
    const int why = errno;
    g_app.log_message("%s: %.200s cannot be written (%s); nothing was changed", owner_.c_str(), program_path.c_str(),
                      native ? std::strerror(why) : "refused name");
    discard();
    return false;
  }
  files_.emplace_back(program_path, std::move(staged));
  return true;
}

bool staged_files::commit() {
  bool ok = true;
  for (auto& f : files_) {
    if (ok && !platform::commit_staged_file(f.second)) {
      g_app.log_message("%s: %.200s could not be put in place (%s)", owner_.c_str(), f.first.c_str(),
                        std::strerror(errno));
      ok = false;
    }
    platform::discard_staged_file(f.second);
  }
  files_.clear();
  platform::forget_listings();
  return ok;
}
