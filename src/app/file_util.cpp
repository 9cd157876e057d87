/*
 * Turns program paths, which are backslash separated and relative to the program folder, into
 * native paths, and builds the program's file operations on that step. A name first passes a check
 * of its text, is then looked up on disk, and names inside scenery or vehicle folders also have
 * their symbolic links followed; what remains goes to the platform calls. Look-ups that try
 * several places write the successful program path back into the caller's string, so it can be
 * passed on to the next call. The scenery and vehicle names are read through references, and the
 * rotating pick keeps a counter between calls. Web text and the scrambling of models work on data
 * in memory, apart from the wrappers that fetch or store it.
 */
#include "app/file_util.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/window.h"
#include "app/d3d_app.h"
#include "app/input_world.h"

namespace {

// The scramble counter: its value for byte 0 and its step after every byte. Stored files
// restore only with the values they were written with.
constexpr unsigned char scramble_start = 0xA7;
// The step is odd, so the byte counter takes all 256 values before it repeats: 0xA7, 0xE4, then
// 0x121 cut to 0x21, and so on.
constexpr unsigned char scramble_step = 0x3D;

constexpr int max_pick_names = 255;
constexpr std::size_t max_pick_name_length = 63;

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string last_component(const std::string& native) {
  auto slash = native.find_last_of("/\\");
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Gives the folder without its trailing backslash: "common\oak.x" becomes "common", and a name
// without a backslash gives an empty string.
std::string folder_part(const std::string& program_path) {
  auto slash = program_path.rfind('\\');
  return slash == std::string::npos ? std::string() : program_path.substr(0, slash);
}

// Changes ASCII letters alone, whatever the locale, so bytes of 128 or more in a name stay as they
// are.
void lower_case(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

// An empty path means that nothing is owned, as after default construction or a move, so a file
// handed on is not removed by its former holder.
temporary_file::~temporary_file() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

// The file held so far is removed before the other's is taken over. Without the self test, an
// object assigned to itself would delete the file it still names.
temporary_file& temporary_file::operator=(temporary_file&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_ = std::move(other.path_);
    // A moved-from string has no guaranteed content; clearing it keeps the other's destructor from
    // removing the file that now belongs here.
    other.path_.clear();
  }
  return *this;
}

// Both strings are kept as references, so they must outlive this object.
file_util::file_util(const std::string& scenery_name, const std::string& vehicle_folder)
    : clock_source(tick_count), scenery_name_(scenery_name), vehicle_folder_(vehicle_folder) {}

// Judges the text alone and does not touch the disk. An empty name passes.
bool file_util::name_allowed(std::string_view name) const {
  bool refused = !name.empty() && is_separator(name[0]);
  if (name.size() >= 2 && name[1] == ':') refused = true;  // a drive
  std::size_t start = 0;
  // The bound includes name.size() so that a last component is examined even when it is empty;
  // substr accepts that position but would throw beyond it.
  while (!refused && start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    // Whole components are compared: "a\..\b" is refused while "a..b" passes.
    if (name.substr(start, end - start) == "..") refused = true;
    start = end + 1;
  }
  if (refused)
    g_app.log_message("Refused the file name %.200s: it leads outside the program folder",
                      std::string(name).c_str());
  return !refused;
}

std::optional<std::string> file_util::resolve(std::string_view name) const {
  if (!name_allowed(name)) return std::nullopt;
  auto native = platform::find_path(name);
  // The links can be judged only now, because the check needs the native path that the look-up
  // found.
  if (native && !links_stay_inside(name, *native)) return std::nullopt;
  return native;
}

// Unlike resolve, this does not need the entry to exist: the link check falls back to the nearest
// folder that does.
std::optional<std::string> file_util::resolve_for_writing(std::string_view name) const {
  if (!name_allowed(name)) return std::nullopt;
  std::string native = platform::path_for_writing(name);
  if (!links_stay_inside(name, native)) return std::nullopt;
  return native;
}

bool file_util::links_stay_inside(std::string_view name, const std::string& native) const {
  // Only what lies inside a scenery or vehicle folder: such folders come from other people.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    // Empty components are dropped, so doubled separators do not shift the positions tested below.
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             // The casts matter: tolower is undefined for the negative values that a signed char
             // gives for bytes of 128 or more.
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  // "scenery\town" has two parts and passes here, since that folder may itself be a link;
  // "scenery\town\oak.x" has three and is followed further.
  if (parts.size() < 3 || !(same(parts[0], "scenery") || same(parts[0], "vehicles"))) return true;

  // Where the entry really is: for a name still to be written, its nearest existing folder.
  auto real = [](const std::string& path) -> std::optional<std::string> {
    // With a null second argument realpath allocates the result, which has to be freed here. It
    // returns null when the path can't be resolved.
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::nullopt;
    std::string out(r);
    std::free(r);
    return out;
  };
  std::string probe = native;
  std::optional<std::string> where = real(probe);
  // Each pass cuts the last component, so the search moves up one folder at a time and must end.
  while (!where) {
    const auto slash = probe.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;  // nothing of it exists yet
    probe.resize(slash);
    where = real(probe);
  }
  auto within = [&](const std::optional<std::string>& root) {
    // The added slash keeps a sibling with a longer name out: "/a/town2/x" does not lie within
    // "/a/town".
    return root && (*where == *root || where->compare(0, root->size() + 1, *root + "/") == 0);
  };
  // The program folder, or the scenery or vehicle folder itself (which the user may keep
  // elsewhere and link in).
  const auto folder = platform::find_path(std::string(parts[0]) + "\\" + std::string(parts[1]));
  // The "." is the process's current directory, so this test relies on that being the program
  // folder.
  if (within(real(".")) || (folder && within(real(*folder)))) return true;
  g_app.log_message("Refused the file name %.200s: it leads outside the program folder", std::string(name).c_str());
  return false;
}

bool file_util::file_exists(std::string& name, const char* alt1, const char* alt2) const {
  if (resolve(name)) return true;
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  for (const char* alt : {alt1, alt2}) {
    if (!alt) continue;
    // The stem before the dot never changes, so the same position still serves for the second
    // alternative: "bus.x" is followed by "bus.xx", then "bus.cfg".
    name = name.substr(0, dot) + alt;
    if (resolve(name)) return true;
  }
  return false;
}

bool file_util::resolve_resource(std::string& path, std::string& name) const {
  // The bare name has to be checked before a folder is put in front, which would hide a leading
  // separator or a drive from the later checks.
  if (!name_allowed(name)) {
    path = name;
    return false;
  }
  const std::string& scenery = scenery_name_;
  auto bs = name.find('\\');
  if (bs != std::string::npos) {
    std::string in_scenery = "scenery\\" + scenery + "\\" + name;
    if (resolve(in_scenery)) {
      path = in_scenery;
      return true;
    }
    // The caller's name stays shortened, even when nothing is found: "trees\oak.x" becomes
    // "oak.x".
    name = name.substr(bs + 1);
  }
  // The found entry's own name (its case, a wildcard's match) in the tried folder.
  auto try_path = [&](const std::string& candidate) {
    auto native = resolve(candidate);
    if (!native) return false;
    std::string folder = folder_part(candidate);
    path = folder.empty() ? last_component(*native) : folder + "\\" + last_component(*native);
    return true;
  };
  // The plain form is tried in all three folders before the scrambled one, so "graphics\oak.x"
  // wins over "scenery\town\oak.xx".
  for (const char* suffix : {"", "x"}) {
    if (try_path("scenery\\" + scenery + "\\" + name + suffix)) return true;
    if (try_path("common\\" + name + suffix)) return true;
    if (try_path("graphics\\" + name + suffix)) return true;
  }
  if (try_path("sounds\\" + name)) return true;
  path = name;
  return false;
}

// The folders are tried in the order given, null ones are skipped, and the name is left alone when
// neither holds it.
bool file_util::find_in_folders(std::string& name, const char* folder1, const char* folder2) const {
  for (const char* folder : {folder1, folder2}) {
    if (!folder) continue;
    std::string candidate = std::string(folder) + "\\" + name;
    if (resolve(candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

// "cars\b*.x" becomes "cars\bus.x" if that is the entry found; with no match the pattern is
// unchanged.
bool file_util::complete_wildcard(std::string& pattern) const {
  auto native = resolve(pattern);
  if (!native) return false;
  auto bs = pattern.rfind('\\');
  pattern = (bs == std::string::npos ? std::string() : pattern.substr(0, bs + 1)) + last_component(*native);
  return true;
}

namespace {

// Puts the mark before the first dot: "Oak.x" with "_b" gives "oak_b.x". The caller's name is
// lower-cased even when the result is false.
bool find_variant(const file_util& files, std::string& name, const char* mark) {
  lower_case(name);
  auto dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string variant = name.substr(0, dot) + mark + name.substr(dot);
  if (!files.resolve(variant)) return false;
  name = variant;
  return true;
}

}  // namespace

bool file_util::find_broken_variant(std::string& name) const { return find_variant(*this, name, "_b"); }

bool file_util::find_n_variant(std::string& name) const { return find_variant(*this, name, "_n"); }

bool file_util::redirect_to_vehicle_folder(std::string& name) const {
  const std::string& vehicle = vehicle_folder_;
  if (vehicle.empty()) return false;
  std::string candidate = vehicle + "\\" + name;
  // A name with a dot is taken as a file, so its folder is tested: "model\bus.x" needs "model" in
  // the vehicle folder. Whether the file itself exists is not tested, so callers still have to
  // look it up.
  if (name.find('.') != std::string::npos) candidate = folder_part(candidate);
  if (!is_directory(candidate)) return false;
  name = vehicle + "\\" + name;
  return true;
}

bool file_util::is_directory(std::string_view path) const {
  auto native = resolve(path);
  return native && platform::is_directory(*native);
}

void file_util::delete_file(std::string_view path) const {
  // The resolver accepts patterns, so without this test a wildcard would delete whichever entry it
  // matched.
  if (path.find_first_of("*?") != std::string_view::npos) return;
  if (auto native = resolve(path)) platform::remove_file(*native);
}

// Works depth first: a subfolder is emptied by its own call, which then removes it if nothing was
// kept. The destination's text is checked here because it need not exist yet and so can't go
// through resolve.
void file_util::move_folder(std::string_view source, std::string_view destination) const {
  if (!name_allowed(source) || !name_allowed(destination) || !is_directory(source)) return;
  platform::make_directory(destination);
  const std::string from(source), to(destination);
  for (const auto& e : platform::list_matches(from + "\\*")) {
    // An entry whose real name holds such a character would be read as a pattern in later look-ups
    // and could stand for a different entry.
    if (e.name.find_first_of("*?") != std::string::npos) continue;
    std::string s = from + "\\" + e.name, d = to + "\\" + e.name;
    // A linked folder moves as the link: its target is not ours to empty.
    if (e.directory && !e.link) {
      move_folder(s, d);
    } else if (!platform::move_file_no_replace(s, d)) {
      g_app.log_message("Kept %.120s: %.120s already exists", s.c_str(), d.c_str());
    }
  }
  platform::remove_empty_directory(from);
}

bool file_util::list_names(const std::string& pattern, std::string_view excluded,
                           std::vector<std::string>& names) const {
  names.clear();
  if (!name_allowed(pattern)) return false;
  for (auto& e : platform::list_matches(pattern)) {
    if (e.directory) continue;
    // Names of 3 to 63 characters pass, so "a.x" is among the shortest that can be picked.
    if (e.name.size() < 3 || e.name.size() > max_pick_name_length) continue;
    // The empty case is tested apart because a search for empty text succeeds in every name and
    // would exclude them all.
    if (!excluded.empty() && e.name.find(excluded) != std::string::npos) continue;
    names.push_back(std::move(e.name));
    // Picks are therefore made among the first 255 suitable names in the order listed.
    if (static_cast<int>(names.size()) == max_pick_names) break;
  }
  return !names.empty();
}

// The clock only sets the starting point; after that each successful call moves on by one. With
// four names and a start of 10 the indexes are 2, 3, 0, 1. The counter is shared by all patterns.
bool file_util::pick_random_file(std::string& pattern) {
  std::vector<std::string> names;
  if (!list_names(pattern, {}, names)) return false;
  if (!pick_counter_set_) {
    pick_counter_ = static_cast<std::uint32_t>(clock_source());
    pick_counter_set_ = true;
  }
  pattern = names[pick_counter_ % names.size()];
  ++pick_counter_;
  return true;
}

bool file_util::pick_random_file_except(std::string& pattern, std::string_view excluded) const {
  std::vector<std::string> names;
  if (!list_names(pattern, excluded, names)) return false;
  // The cast keeps the index in range when the tick is negative. Two calls within one tick pick
  // the same name from the same list.
  pattern = names[static_cast<std::uint32_t>(clock_source()) % names.size()];
  return true;
}

bool file_util::file_contains(std::string_view path, std::string_view text) const {
  auto native = resolve(path);
  if (!native) return false;
  std::FILE* f = std::fopen(native->c_str(), "rb");
  if (!f) return false;
  const std::string needle(text);
  char line[256];
  bool found = false;
  // One fgets call takes at most 255 characters, so a longer line uses up several of the 255
  // rounds, and a text that straddles such a cut is not found.
  for (int n = 0; n < 255 && !found && std::fgets(line, sizeof line, f); ++n)
    found = std::strstr(line, needle.c_str()) != nullptr;
  std::fclose(f);
  return found;
}

// Reads the whole file and writes it back with the new line, so the cost grows with the file's
// size.
bool file_util::append_line(std::string_view path, std::string_view text) const {
  auto native = resolve_for_writing(path);
  if (!native) return false;
  std::string data;
  if (platform::is_directory(*native)) return false;
  platform::read_file(*native, data);  // missing: starts empty
  data.append(text);
  data.append("\r\n");
  return platform::write_whole_file(*native, data);
}

bool read_file_bounded(const std::string& native_path, std::size_t limit, std::string& out) {
  switch (platform::read_file_prefix(native_path, limit, out)) {
    case platform::read_extent::whole:
      return true;
    // A cut file still counts as read: the caller gets its beginning and true, and the log line is
    // the only sign.
    case platform::read_extent::cut:
      g_app.log_message("%.200s is longer than the %zu bytes a file of its kind can need; only those are read",
                        native_path.c_str(), limit);
      return true;
    case platform::read_extent::failed:
      break;
  }
  return false;
}

bool file_util::read_text_tabbed(std::string_view path, std::string& out, std::size_t size) const {
  out.clear();
  auto native = resolve(path);
  if (!native) return false;
  std::FILE* f = std::fopen(native->c_str(), "rb");
  if (!f) return false;
  // The test keeps the unsigned subtraction from wrapping; sizes of 0 to 2 give an empty text and
  // still true.
  const std::size_t limit = size > 2 ? size - 2 : 0;
  int column = 0;
  // The limit is tested before a byte is taken, and c is an int so that EOF differs from a byte of
  // 255.
  for (int c; out.size() < limit && (c = std::fgetc(f)) != EOF;) {
    if (c == '\r' || c == '\n') {
      out.push_back(static_cast<char>(c));
      column = 0;
    } else if (c == '\t') {
      // At column 5 a tab adds 11 blanks; at column 0 or 16 the outer remainder makes it add none.
      for (int spaces = (16 - column % 16) % 16; spaces > 0 && out.size() < limit; --spaces, ++column)
        out.push_back(' ');
    } else {
      out.push_back(static_cast<char>(c));
      ++column;
    }
  }
  std::fclose(f);
  return true;
}

int file_util::longest_line(std::string_view text, std::size_t length) {
  int longest = 0, count = 0;
  for (std::size_t i = 0; i < length && i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\n') {
      longest = std::max(longest, count);
      count = 0;
    } else {
      ++count;
    }
  }
  // The last line may have no line feed, so its count is compared here.
  return std::max(longest, count);
}

char* file_util::replace_char(char* text, char old_char, char new_char, int count) {
  // Without the cast, bytes of 128 or more would be negative where char is signed and would not
  // stop the loop.
  for (int i = 0; i < count && text[i] != '\0' && static_cast<unsigned char>(text[i]) < 128; ++i)
    if (text[i] == old_char) text[i] = new_char;
  return text;
}

bool file_util::copy_to_clipboard(const std::string& text) const { return platform::set_clipboard_text(text); }

bool file_util::fetch_url_text(const std::string& url, std::string& out, std::size_t size, int line_limit) const {
  out.clear();
  const std::atomic<bool> never_cancelled{false};
  // The job runs at once on the calling thread, which waits until the transfer ends or times out;
  // the flag it is given stays false.
  std::optional<std::string> text = fetch_url_text_job(url, size, line_limit)(never_cancelled);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

std::function<std::optional<std::string>(const std::atomic<bool>& cancel)> file_util::fetch_url_text_job(
    const std::string& url, std::size_t size, int line_limit) const {
  platform::http_request request;
  request.url = url;
  request.agent = web_agent;
  request.max_bytes = size;
  request.connect_timeout_ms = web_connect_timeout_ms;
  request.total_timeout_ms = web_total_timeout_ms;
  // The job captures the request and the line limit by value and not this object, so timeouts
  // changed later do not affect a job already made. It is mutable because each call stores its
  // cancel flag in the captured request.
  return [request, line_limit](const std::atomic<bool>& cancel) mutable -> std::optional<std::string> {
    // The flag is held by address, so it must stay alive until the call returns.
    request.cancel = &cancel;
    std::string page, text;
    if (!platform::http_get(request, page) || !convert_web_text(page, text, line_limit)) return std::nullopt;
    return text;
  };
}

// Goes through the page once, either inside or outside a tag: "<b>Hi</b>" gives two line feeds and
// "Hi", as "/b" has two characters and adds nothing. A ">" outside a tag is kept as text.
bool file_util::convert_web_text(std::string_view page, std::string& out, int line_limit) {
  out.clear();
  if (page.find("<!DOCTYPE") != std::string_view::npos) return false;
  bool in_tag = false;
  int tag_length = 0, short_tags = 0;
  for (char c : page) {
    if (c == '\n') c = ' ';
    if (c == '<') {
      in_tag = true;
      tag_length = 0;
    } else if (c == '>' && in_tag) {
      in_tag = false;
      if (tag_length == 1) {
        out += "\n\n";
        // The test comes before the count and after the line feeds: with a limit of 2 the first
        // three short tags pass, and the fourth writes its line feeds and ends the text.
        if (short_tags > line_limit) break;
        ++short_tags;
      }
    } else if (in_tag) {
      ++tag_length;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// "AB" becomes 0xE8, 0x26 and the end byte 0x20: 0x41 + 0xA7, then 0x42 + 0xE4 cut to one byte,
// then the counter 0x21 less one. The result is always one byte longer than the input.
std::string file_util::scramble(std::string_view plain) {
  std::string out(plain.size() + 1, '\0');
  unsigned char counter = scramble_start;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) + counter);
    counter = static_cast<unsigned char>(counter + scramble_step);
  }
  out[plain.size()] = static_cast<char>(counter - 1);
  return out;
}

// Runs the same counter and subtracts it. In the example of scramble, the end byte 0x20 less 0x21
// wraps to 255 and is accepted. A lone end byte of 0xA6 restores to an empty text, while no data
// at all is refused.
std::optional<std::string> file_util::unscramble(std::string_view stored) {
  if (stored.empty()) return std::nullopt;
  const std::size_t n = stored.size() - 1;
  std::string out(n, '\0');
  unsigned char counter = scramble_start;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(stored[i]) - counter);
    counter = static_cast<unsigned char>(counter + scramble_step);
  }
  // The end byte restores to 255; anything else means the file was cut or is not scrambled.
  if (static_cast<unsigned char>(static_cast<unsigned char>(stored[n]) - counter) != 255) return std::nullopt;
  return out;
}

// The caller must keep the returned object for as long as it uses the path, since the file goes
// with it. A missing or refused model gives an empty result without a message from here; damaged
// data and a failed write are logged.
temporary_file file_util::unscramble_model_file(std::string_view scrambled) const {
  auto native = resolve(scrambled);
  std::string stored;
  if (!native || !platform::read_file(*native, stored)) return {};
  auto plain = unscramble(stored);
  if (!plain) {
    g_app.log_message("Damaged scrambled model %.200s", std::string(scrambled).c_str());
    return {};
  }
  std::string path = platform::write_private_temporary("qmrtemp", ".tmp", *plain);
  if (path.empty()) g_app.log_message("Failed to write the temporary model for %.200s", std::string(scrambled).c_str());
  return temporary_file(path);
}

bool file_util::scramble_model_file(std::string_view plain, std::string_view scrambled) const {
  auto source = resolve(plain);
  auto target = resolve_for_writing(scrambled);
  std::string data;
  // The source is read completely before the target is written, so a failed read leaves the target
  // as it was.
  if (!source || !target || !platform::read_file(*source, data)) return false;
  return platform::write_whole_file(*target, scramble(data));
}
