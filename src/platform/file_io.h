// Whole-file reading and writing. Writes go to a temporary file beside the target that is then
// renamed over it, so a file is written whole or not at all.
#pragma once
#include <string>

namespace platform {

bool read_file(const std::string& path, std::string& out);
bool write_file_atomic(const std::string& path, const std::string& data);
// Writes all of data to an open descriptor; false on any short or failed write.
bool write_all(int fd, const std::string& data);

// Folder of the running executable (empty when unknown).
std::string executable_folder();

}  // namespace platform
