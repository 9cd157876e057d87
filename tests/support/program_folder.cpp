/*
 * Copies the runtime folder entry by entry and stops at the first failure, so `to` may then be
 * partly filled.
 */
#include "support/program_folder.h"

namespace fs = std::filesystem;

std::string copy_program_folder(const fs::path& to, std::initializer_list<const char*> situation_files) {
  const fs::path content = QUELMAR_RUNTIME_DIR;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(content, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "quelmar" || name == "Logfile.txt" || name == "qmr.ini" || name == "situations") continue;
    fs::copy(entry.path(), to / name, fs::copy_options::recursive, ec);
    if (ec) return name + ": " + ec.message();
  }
  // Set here when the runtime folder itself could not be opened: the loop then had no entries and
  // copied nothing.
  if (ec) return content.string() + ": " + ec.message();
  fs::create_directories(to / "situations", ec);
  for (const char* file : situation_files) {
    fs::copy_file(content / "situations" / file, to / "situations" / file, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::string(file) + ": " + ec.message();
  }
  return "";
}
