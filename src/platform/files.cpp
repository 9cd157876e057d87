/*
 * Maps the program's paths, with backslashes or slashes, any letter case and wildcards, to the
 * names that exist on disk, and does the file work on the result. A path is walked folder by
 * folder, each component being looked up directly first and then in a sorted listing of its
 * folder. Those listings are shared by all threads through one locked cache and reused while the
 * folder's modification time stays the same. Opening for writing, saving, making, removing and
 * moving clear the cache once they have tried the disk.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/file_io.h"
#include "platform/window.h"

namespace platform {

namespace {

// Only ASCII letters are folded; other bytes, such as those of an accented UTF-8 letter, must be
// equal to match.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Matches without recursion by going back to the last star only. On a mismatch that star takes one
// more character and the match resumes behind it. With "*b" and "abb" the star takes "a", the
// first "b" matches, the pattern ends too early, so the star takes "ab" and the last "b" completes
// the match.
bool plain_match(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && fold(p[pi]) == fold(n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

struct listing {
  struct timespec mtime {};
  std::vector<dir_entry> entries;
};

// The mutex guards the map and is held to look up or store a listing, not while a folder is read.
// Two threads may thus read the same folder at once; the later one to store wins.
struct listing_cache {
  std::mutex mutex;
  std::map<std::string, listing> folders;
};

// Never destroyed: the settings are written from the scene's destructor when the program ends
// through exit() (a lost display), which may run after this file's statics are gone.
listing_cache& cache() {
  static listing_cache* c = new listing_cache;
  return *c;
}

std::string to_slashes(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// Empty components vanish: "a//b/" gives "a" and "b". The leading slash of an absolute path is
// lost too, so walk keeps it apart.
std::vector<std::string> split(const std::string& p) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (end > start) parts.emplace_back(p, start, end - start);
    start = end + 1;
  }
  return parts;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool stat_ok(const std::string& native, struct stat& st) { return ::stat(native.c_str(), &st) == 0; }

// The cache key includes the current folder, so a relative name isn't mistaken for another
// folder's after a change of directory. Nothing is normalised: "a" and "./a" have separate
// listings.
std::string absolute_key(const std::string& native_folder) {
  if (!native_folder.empty() && native_folder[0] == '/') return native_folder;
  char buf[4096];
  std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "";
  return native_folder.empty() || native_folder == "." ? cwd : cwd + "/" + native_folder;
}

// Orders by folded characters, then length, then raw bytes. The last step gives names that differ
// only in case a fixed order ("Foo" before "foo"), so a lookup that takes the first match doesn't
// depend on the order the disk returns.
bool sorted_before(const dir_entry& a, const dir_entry& b) {
  std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = fold(a.name[i]), y = fold(b.name[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// The sorted entries of a native folder, from the cache while the folder is unchanged.
std::vector<dir_entry> folder_entries(const std::string& native_folder) {
  std::string folder = native_folder.empty() ? "." : native_folder;
  struct stat st;
  if (!stat_ok(folder, st) || !S_ISDIR(st.st_mode)) return {};
  std::string key = absolute_key(folder);
  auto& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.folders.find(key);
    if (it != c.folders.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
      return it->second.entries;
  }
  listing l;
  // This stamp was taken before the folder is read. An entry added during the read gives the
  // folder a newer one, so the next call reads it again instead of keeping an incomplete list.
  l.mtime = st.st_mtim;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool dir = e->d_type == DT_DIR;
      bool link = e->d_type == DT_LNK;
      // A link counts as a folder when it leads to one, which only stat can tell. Some file
      // systems report no type at all, and then lstat has to find out whether the entry is a link.
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat est;
        std::string full = join(folder, name);
        dir = stat_ok(full, est) && S_ISDIR(est.st_mode);
        if (e->d_type == DT_UNKNOWN) link = ::lstat(full.c_str(), &est) == 0 && S_ISLNK(est.st_mode);
      }
      l.entries.push_back({std::move(name), dir, link});
    }
    ::closedir(d);
  }
  std::sort(l.entries.begin(), l.entries.end(), sorted_before);
  std::lock_guard<std::mutex> lock(c.mutex);
  auto& slot = c.folders[key];
  slot = std::move(l);
  return slot.entries;
}

// The on-disk name in a folder for one path component: the exact name when it exists, else the
// first entry equal ignoring case, else (wildcards) the first entry that matches.
std::optional<std::string> match_component(const std::string& native_folder, const std::string& component) {
  if (!has_wildcard(component)) {
    struct stat st;
    // An exact name costs one stat and needs no listing.
    if (stat_ok(join(native_folder.empty() ? "." : native_folder, component), st)) return component;
    for (const auto& e : folder_entries(native_folder))
      if (equal_ignoring_case(e.name, component)) return e.name;
    // The program's names are Windows-1252 (the GUI lists UTF-8 names converted): such a name
    // also finds the entry whose UTF-8 name it stands for.
    if (!valid_utf8(component)) {
      const std::string utf8 = utf8_from_cp1252(component);
      if (stat_ok(join(native_folder.empty() ? "." : native_folder, utf8), st)) return utf8;
      for (const auto& e : folder_entries(native_folder))
        if (equal_ignoring_case(e.name, utf8)) return e.name;
    }
    return std::nullopt;
  }
  for (const auto& e : folder_entries(native_folder))
    if (wildcard_match(component, e.name)) return e.name;
  return std::nullopt;
}

// The native path means something only while found is true.
struct walked {
  std::string native;
  bool found = true;
};

// Walks the components; with keep_missing the first missing component and the rest are kept as
// written, otherwise the walk fails there.
walked walk(std::string_view program_path, bool keep_missing) {
  std::string p = to_slashes(program_path);
  walked w;
  if (p.empty()) {
    w.found = false;
    return w;
  }
  // A path already spelled as on disk is settled by one stat. Wildcards skip this, since a file
  // whose name really holds "*" would otherwise win over the pattern.
  if (!has_wildcard(p)) {
    struct stat st;
    if (stat_ok(p, st)) {
      w.native = p;
      return w;
    }
  }
  std::string current = p[0] == '/' ? "/" : "";
  auto parts = split(p);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // These are passed on for the system to resolve; listings leave them out, so a lookup would
    // fail.
    if (part == "." || part == "..") {
      current = join(current, part);
      continue;
    }
    auto name = match_component(current, part);
    if (!name) {
      if (!keep_missing) {
        w.found = false;
        return w;
      }
      // Nothing below a missing folder can be looked up. With only "Save" on disk,
      // "save\new\a.txt" becomes "Save/new/a.txt".
      for (std::size_t j = i; j < parts.size(); ++j) current = join(current, parts[j]);
      break;
    }
    current = join(current, *name);
  }
  if (current.empty()) current = ".";
  w.native = current;
  return w;
}

// The root keeps its slash: "/x" splits into "/" and "x", while "a/x" gives "a" and "x".
void split_last(const std::string& p, std::string& folder, std::string& last) {
  auto slash = p.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    last = p;
  } else {
    folder = p.substr(0, slash == 0 ? 1 : slash);
    last = p.substr(slash + 1);
  }
}

}  // namespace

// A final ".*" also matches a name without an extension: "*.*" finds "README" because the second
// try uses "*" alone.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (plain_match(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
    return plain_match(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

std::optional<std::string> find_path(std::string_view program_path) {
  walked w = walk(program_path, false);
  if (!w.found) return std::nullopt;
  return w.native;
}

// Existing components take their on-disk spelling, so writing "CONFIG.TXT" reaches an existing
// "config.txt" instead of making a second file. A pattern is returned unresolved, so that it can't
// pick some existing file to overwrite.
std::string path_for_writing(std::string_view program_path) {
  std::string p = to_slashes(program_path);
  if (has_wildcard(p)) return p;
  return walk(p, true).native;
}

// Wildcards count in the folder part too, but there only the first match is followed. Without a
// wildcard in the last part the result can still hold several entries, those that differ only in
// case. A pattern ending in a slash gives nothing.
std::vector<dir_entry> list_matches(std::string_view pattern) {
  std::string p = to_slashes(pattern);
  std::string folder, last;
  split_last(p, folder, last);
  if (last.empty()) return {};
  std::string native_folder;
  if (!folder.empty()) {
    auto f = find_path(folder);
    if (!f) return {};
    native_folder = *f;
  }
  std::vector<dir_entry> out;
  bool wild = has_wildcard(last);
  // folder_entries returns a copy, so moving entries out of it leaves the cache intact.
  for (auto& e : folder_entries(native_folder))
    if (wild ? wildcard_match(last, e.name) : equal_ignoring_case(last, e.name)) out.push_back(std::move(e));
  return out;
}

bool path_exists(std::string_view program_path) { return find_path(program_path).has_value(); }

bool is_directory(std::string_view program_path) {
  auto native = find_path(program_path);
  struct stat st;
  return native && stat_ok(*native, st) && S_ISDIR(st.st_mode);
}

// Modes starting with "r", "r+" included, need an existing file and report ENOENT without one. The
// others may create a file, so the listings are dropped afterwards.
std::FILE* open_file(std::string_view program_path, const char* mode) {
  if (mode[0] == 'r') {
    auto native = find_path(program_path);
    if (!native) {
      errno = ENOENT;
      return nullptr;
    }
    return std::fopen(native->c_str(), mode);
  }
  std::FILE* f = std::fopen(path_for_writing(program_path).c_str(), mode);
  forget_listings();
  return f;
}

bool read_whole_file(std::string_view program_path, std::string& out) {
  auto native = find_path(program_path);
  return native && read_file(*native, out);
}

bool write_whole_file(std::string_view program_path, const std::string& data) {
  bool ok = write_file_atomic(path_for_writing(program_path), data);
  forget_listings();
  return ok;
}

// Makes the last level only; a missing parent folder gives false. The result of mkdir is not used:
// the stat at the end decides, so a folder that someone else made in the meantime counts as
// success.
bool make_directory(std::string_view program_path) {
  if (is_directory(program_path)) return true;
  std::string native = path_for_writing(program_path);
  ::mkdir(native.c_str(), 0755);
  forget_listings();
  struct stat st;
  return stat_ok(native, st) && S_ISDIR(st.st_mode);
}

bool remove_file(std::string_view program_path) {
  // A pattern would resolve to its first match and delete that file.
  if (has_wildcard(program_path)) return false;
  auto native = find_path(program_path);
  if (!native) return false;
  bool ok = ::unlink(native->c_str()) == 0;
  forget_listings();
  return ok;
}

bool remove_empty_directory(std::string_view program_path) {
  if (has_wildcard(program_path)) return false;
  auto native = find_path(program_path);
  if (!native) return false;
  bool ok = ::rmdir(native->c_str()) == 0;
  forget_listings();
  return ok;
}

// The target is resolved ignoring case, so an entry that differs only in case also blocks the
// move.
bool move_file_no_replace(std::string_view from, std::string_view to) {
  if (has_wildcard(from) || has_wildcard(to)) return false;
  auto source = find_path(from);
  if (!source) return false;
  std::string target = path_for_writing(to);
  bool ok = ::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok && (errno == EINVAL || errno == ENOSYS)) {
    // The file system cannot refuse the replacement itself: a hard link fails on an existing
    // target; folders (which cannot be linked) are checked first.
    struct stat st;
    if (stat_ok(*source, st) && !S_ISDIR(st.st_mode)) {
      ok = ::link(source->c_str(), target.c_str()) == 0 && ::unlink(source->c_str()) == 0;
    } else {
      struct stat tst;
      ok = !stat_ok(target, tst) && ::rename(source->c_str(), target.c_str()) == 0;
    }
  }
  forget_listings();
  return ok;
}

// Needed even though listings are checked by time stamp: two changes within one step of the file
// system's clock can leave the same stamp.
void forget_listings() {
  auto& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.folders.clear();
}

// The folder must be spelled as it was when listed, since the key is built from the text.
void forget_listing(const std::string& native_folder) {
  auto& c = cache();
  std::string key = absolute_key(native_folder);
  std::lock_guard<std::mutex> lock(c.mutex);
  c.folders.erase(key);
}

std::string shown_path(std::string_view program_path) {
  std::string shown(program_path);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return shown;
}

std::string temporary_folder() {
  const char* t = std::getenv("TMPDIR");
  std::string folder = (t && *t) ? t : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The suffix length tells mkstemps where the six X's end, which lets the name keep an extension.
// The file is created new, readable and writable by its owner only. A failed write or close
// removes it and gives an empty string.
std::string write_private_temporary(std::string_view prefix, std::string_view suffix, const std::string& data) {
  std::string path = temporary_folder() + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  bool ok = write_all(fd, data);
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(name.data());
    return {};
  }
  return std::string(name.data());
}

}  // namespace platform
