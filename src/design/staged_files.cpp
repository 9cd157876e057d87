#include "design/staged_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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

namespace {

// A second name for a file about to be replaced, so that it can come back; false when none could
// be made.
bool keep_old(const std::string& target, std::string& kept) {
  namespace fs = std::filesystem;
  std::error_code ec;
  kept = target + platform::temporary_marker + platform::kept_suffix;
  fs::remove(kept, ec);
  fs::create_hard_link(target, kept, ec);
  if (ec) fs::copy_file(target, kept, ec);
  if (!ec) return true;
  kept.clear();
  return false;
}

}  // namespace

bool staged_files::commit() {
  namespace fs = std::filesystem;
  // Each file to be replaced keeps a second name until all are in place: a rename that fails puts
  // the ones before it back, so the set is in place whole or not at all.
  std::vector<std::string> kept(files_.size());  // empty: no file there before
  bool ok = true;
  for (std::size_t i = 0; i < files_.size() && ok; ++i) {
    std::error_code ec;
    if (!fs::exists(files_[i].second.target, ec)) continue;
    if (!keep_old(files_[i].second.target, kept[i])) {
      g_app.log_message("%s: %.200s cannot be kept while it is replaced; nothing was changed", owner_.c_str(),
                        files_[i].first.c_str());
      ok = false;
    }
  }
  std::size_t placed = 0;
  for (; ok && placed < files_.size(); ++placed) {
    platform::staged_file& f = files_[placed].second;
    if (platform::commit_staged_file(f)) continue;
    const int why = errno;
    ok = false;
    if (!f.renamed) {
      g_app.log_message("%s: %.200s could not be put in place (%s); the files before it are put back",
                        owner_.c_str(), files_[placed].first.c_str(), std::strerror(why));
      break;
    }
    // In place but not made lasting: it goes back with the others.
    g_app.log_message(
        "%s: %.200s could not be made lasting in its folder (%s); it and the files before it are put back",
        owner_.c_str(), files_[placed].first.c_str(), std::strerror(why));
    ++placed;
    break;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::error_code ec;
    const std::string& target = files_[i].second.target;
    if (!ok && i < placed) {
      if (kept[i].empty())
        fs::remove(target, ec);
      else
        fs::rename(kept[i], target, ec);
      if (ec)
        g_app.log_message("%s: %.200s could not be put back (%s)", owner_.c_str(), files_[i].first.c_str(),
                          ec.message().c_str());
    } else if (!kept[i].empty()) {
      fs::remove(kept[i], ec);
    }
  }
  discard();
  platform::forget_listings();
  return ok;
}
