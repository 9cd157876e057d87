// Files of one import that change together: each is first written whole beside its place, and
// only when every one of them was written are they renamed into place, in the order staged. A
// failure before the renames leaves every file as it was; temporaries never committed go.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"

class staged_files {
 public:
  // `owner` names the import in the log lines ("Scenery import [name]").
  explicit staged_files(std::string owner) : owner_(std::move(owner)) {}
  ~staged_files();
  staged_files(const staged_files&) = delete;
  staged_files& operator=(const staged_files&) = delete;

  // Writes the data beside the file of that program path; false (logged, and everything staged
  // so far discarded) when it can't: a refused name, a read-only file or folder, a full disk.
  bool stage(const std::string& program_path, const std::string& data);
  // Renames every staged file into place; false (logged) when a rename fails, every file then
  // left as it was (those already renamed put back).
  bool commit();

 private:
  void discard();

  std::string owner_;
  std::vector<std::pair<std::string, platform::staged_file>> files_;
};
