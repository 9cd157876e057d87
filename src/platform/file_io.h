// Whole-file reading and writing. Writes go to a temporary file beside the target that is then
// renamed over it and the folder synced, so a file is written whole or not at all. What the user
// set on the target is kept: a symbolic link is written through to the file it leads to, a
// read-only file is refused (false, errno EACCES) and a replaced file keeps its permissions.
#pragma once
#include <string>

namespace platform {

// The whole file; false (out empty) when it cannot be opened or read, or is a folder.
bool read_file(const std::string& path, std::string& out);

// How far a bounded read went.
enum class read_extent { whole, cut, failed };
// At most the first `limit` bytes of a file: its size is asked before anything is read, so a
// file of any size (a sparse one, a device, a pipe) costs no more than `limit` bytes. `cut` when
// the file holds more; `out` then holds the first `limit` bytes. `failed` (out empty) when it
// can't be opened or read, or is a folder.
read_extent read_file_prefix(const std::string& path, std::size_t limit, std::string& out);
bool write_file_atomic(const std::string& path, const std::string& data);
// The system's words for why this thread's last write_file_atomic failed ("Permission denied");
// empty after one that succeeded.
std::string last_write_error();
// Whether write_file_atomic could replace (or make) the file now: a temporary is staged beside
// it and removed again, the file itself untouched. `why` gets the system's words when not.
bool can_write_file(const std::string& path, std::string& why);
// The same in two halves, for files that change together: stage_file writes the data whole into
// a new temporary beside the file (with the same refusals: a read-only file, a folder in its
// place), leaving nothing behind when it fails; commit_staged_file renames it over the file and
// syncs the folder. What is never committed is discarded.
struct staged_file {
  std::string temporary;  // empty: nothing staged
  std::string target;     // the file the temporary replaces (links followed)
  bool renamed = false;   // committed into place, even when the folder's sync then failed
  explicit operator bool() const { return !temporary.empty(); }
};
staged_file stage_file(const std::string& path, const std::string& data);
bool commit_staged_file(staged_file& staged);
void discard_staged_file(staged_file& staged);
// Folders synced after a rename since the start (a test's witness of the last step).
unsigned folders_synced();

// The temporary beside a file being written is named "<file>" + temporary_marker + six
// characters; a write that was killed leaves it behind. So may a file replaced in a set of files
// written together, kept as "<file>" + temporary_marker + kept_suffix until the set is in place.
constexpr const char* temporary_marker = ".qmr-tmp-";
constexpr const char* kept_suffix = "old";
// Removes such leftovers owned by this user in the folder and `depth` levels of folders below it
// (links not followed); the number removed.
int remove_stale_temporaries(const std::string& folder, int depth);
// Writes all of data to an open descriptor; false on any short or failed write.
bool write_all(int fd, const std::string& data);

// Folder of the running executable (empty when unknown).
std::string executable_folder();

}  // namespace platform
