// File and path access of the whole program: whether a file exists (with alternative
// extensions), where a named resource lies among the content folders, the damaged and night
// variants of models and textures, the vehicle folder redirect, folder moves, random picks, small
// text-file operations, the clipboard, a web text reader and the scrambled ".xx" model files.
//
// Names are program paths: relative to the program folder, backslash separated, looked up
// without regard to case, wildcards accepted where a look-up is made. Every name goes through
// one checked resolver: a name that could leave the program folder (absolute, a drive, a ".."
// component) is refused and logged, because names arrive from content files, situations and
// other players. So is a name inside a scenery or vehicle folder whose symbolic links lead out of
// both the program folder and that scenery or vehicle folder.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A restored model in a private temporary file, removed when this goes.
class temporary_file {
 public:
  temporary_file() = default;
  explicit temporary_file(std::string path) : path_(std::move(path)) {}
  ~temporary_file();
  temporary_file(temporary_file&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  temporary_file& operator=(temporary_file&& other) noexcept;
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;

  // Native path (empty when nothing was written).
  const std::string& path() const { return path_; }
  explicit operator bool() const { return !path_.empty(); }

 private:
  std::string path_;
};

class file_util {
 public:
  // The world context supplies the loaded scenery's folder and the vehicle folder being loaded;
  // both are read at each look-up.
  file_util(const std::string& scenery_name, const std::string& vehicle_folder);
  file_util(const file_util&) = delete;
  file_util& operator=(const file_util&) = delete;

  // The checked resolver: the native path of an existing entry (patterns accepted). Nothing for
  // a missing entry and for a refused name (logged).
  std::optional<std::string> resolve(std::string_view name) const;
  // The native path at which to write; nothing for a refused name (logged).
  std::optional<std::string> resolve_for_writing(std::string_view name) const;
  // False (and a log line) for a name that could leave the program folder.
  bool name_allowed(std::string_view name) const;

  // True when the name exists; otherwise the extension from the last dot is replaced by alt1,
  // then by alt2 (".xx", ".cfg", ".jpg" ...) and the first that exists makes it true. The name
  // keeps the last extension tried, found or not.
  bool file_exists(std::string& name, const char* alt1 = nullptr, const char* alt2 = nullptr) const;
  // A bare resource name to a path among "scenery\<scenery_name>", "common", "graphics", their
  // scrambled ".xx" forms and "sounds". A name with a folder is first tried as is inside the
  // scenery, then loses its first folder. False with path = the bare name when nothing exists.
  bool resolve_resource(std::string& path, std::string& name) const;
  // name = "<folder>\<name>" for the first folder in which it exists.
  bool find_in_folders(std::string& name, const char* folder1, const char* folder2 = nullptr) const;
  // Replaces the part after the last backslash by the first matching entry's name.
  bool complete_wildcard(std::string& pattern) const;
  // Lower-cases the name; takes "<name>_b.<ext>" (a destroyed object's model) when it exists.
  bool find_broken_variant(std::string& name) const;
  // Lower-cases the name; takes "<name>_n.<ext>" (the night texture) when it exists.
  bool find_n_variant(std::string& name) const;
  // Prefixes the name with the vehicle folder being loaded when that folder holds the name's
  // folder; true when it did.
  bool redirect_to_vehicle_folder(std::string& name) const;
  bool is_directory(std::string_view path) const;
  void delete_file(std::string_view path) const;
  // Moves everything in the source folder into the destination folder, merging folders of the
  // same name; a file whose name is already taken in the destination stays where it is (and is
  // logged), so the source is removed only when it ends up empty.
  void move_folder(std::string_view source, std::string_view destination) const;
  // Bare name of one matching file (rotating counter); false leaves the pattern.
  bool pick_random_file(std::string& pattern);
  // The same among the names that do not contain the excluded text, picked by the tick.
  bool pick_random_file_except(std::string& pattern, std::string_view excluded) const;
  // Whether one of the first 255 lines (255 characters a line) contains the text.
  bool file_contains(std::string_view path, std::string_view text) const;
  // Appends the text and a line end (CR LF) to the file, created when missing.
  bool append_line(std::string_view path, std::string_view text) const;
  // The file's text with tab stops every 16 columns, at most size - 2 characters; false (and
  // out empty) when it cannot be read.
  bool read_text_tabbed(std::string_view path, std::string& out, std::size_t size) const;
  // Length of the longest line within the first length characters (or up to a terminator).
  static int longest_line(std::string_view text, std::size_t length);
  // Replaces old_char by new_char within the first count characters, stopping at the terminator
  // or at the first byte of 128 or more; returns text.
  static char* replace_char(char* text, char old_char, char new_char, int count);
  bool copy_to_clipboard(const std::string& text) const;
  // A web page as plain text, at most size characters read, converted by convert_web_text.
  bool fetch_url_text(const std::string& url, std::string& out, std::size_t size, int line_limit) const;
  // fetch_url_text as the work of a background task: the page's text, or nothing when it could
  // not be read or was refused; a cancel ends the transfer.
  std::function<std::optional<std::string>(const std::atomic<bool>& cancel)> fetch_url_text_job(
      const std::string& url, std::size_t size, int line_limit) const;
  // Drops tags, turns line feeds into blanks and one-character tags into two line feeds, and
  // stops after the tag that follows more than line_limit such tags. A page that holds
  // "<!DOCTYPE" is refused: out empty, false.
  static bool convert_web_text(std::string_view page, std::string& out, int line_limit);
  // Restores a scrambled model into a new private temporary file; empty when the file is
  // missing, refused or damaged.
  temporary_file unscramble_model_file(std::string_view scrambled) const;
  // Writes the scrambled form of a plain model file.
  bool scramble_model_file(std::string_view plain, std::string_view scrambled) const;

  // The scrambling itself (byte i offset by a running counter, plus one end byte).
  static std::string scramble(std::string_view plain);
  // Nothing when the data does not end with the end byte.
  static std::optional<std::string> unscramble(std::string_view stored);

  // Where the picks read the tick; tests put their own clock here.
  std::function<std::int32_t()> clock_source;

  static constexpr const char* web_agent = "InetURL/1.0";
  // A silent server gives up the page after these (tests shorten them).
  long web_connect_timeout_ms = 10000;
  long web_total_timeout_ms = 20000;

 private:
  bool list_names(const std::string& pattern, std::string_view excluded, std::vector<std::string>& names) const;
  // False (logged) when the entry of a name inside a scenery or vehicle folder really lies
  // outside the program folder and outside that folder.
  bool links_stay_inside(std::string_view name, const std::string& native) const;

  const std::string& scenery_name_;
  const std::string& vehicle_folder_;
  std::uint32_t pick_counter_ = 0;
  bool pick_counter_set_ = false;
};

extern file_util g_file_util;

// The first `limit` bytes of a file (native path), the most its reader can ever need: the size is
// asked first, and a longer file is read only that far, with one log line naming it. False when
// the file can't be read (nothing logged: callers say what was missing).
bool read_file_bounded(const std::string& native_path, std::size_t limit, std::string& out);

// The most that the reader of each kind of text file can need (bytes); the elevation data and
// the texture map are sized by their grid instead.
namespace file_limits {
inline constexpr std::size_t elevation_header = std::size_t{64} << 10;  // 39 words
inline constexpr std::size_t scenery_table = std::size_t{64} << 10;     // scenery.txt: 16 + 16 lines
inline constexpr std::size_t settings = std::size_t{4} << 20;           // 1024 lines and the input lists
inline constexpr std::size_t scenery_list = std::size_t{4} << 20;       // up to 8192 lines of a table
inline constexpr std::size_t colour_table = std::size_t{64} << 10;
inline constexpr std::size_t star_catalogue = std::size_t{4} << 20;
inline constexpr std::size_t tile_types = std::size_t{4} << 20;
inline constexpr std::size_t generated_objects = std::size_t{512} << 20;  // 2097152 lines
}  // namespace file_limits
