// Names and reference lines of the scenery's object files.
#include "design/scenery_files.h"

#include "app/d3d_app.h"
#include "platform/file_io.h"
#include "platform/files.h"

namespace scenery_files {

namespace {

// The backslash form is what the log lines show and what goes to `platform::find_path`,
// `path_exists` and `write_whole_file`, so reading and rewriting name the same file.
std::string objects_path(const std::string& scenery) { return "scenery\\" + scenery + "\\objects.txt"; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The whole objects.txt, or nothing (logged) when it is missing, unreadable or over the limit.
std::optional<std::string> read_objects_file(const std::string& scenery) {
  const std::string path = objects_path(scenery);
  const auto native = platform::find_path(path);
  if (!native) return std::nullopt;
  std::string text;
  // In the `cut` case `text` is not returned: a rewrite based on part of the file would drop the
  // rest of its lines.
  switch (platform::read_file_prefix(*native, objects_file_limit, text)) {
    case platform::read_extent::whole: return text;
    case platform::read_extent::cut:
      g_app.log_message("%.200s is larger than %zu bytes: it is left as it is", path.c_str(), objects_file_limit);
      return std::nullopt;
    case platform::read_extent::failed: break;
  }
  g_app.log_message("%.200s could not be read: it is left as it is", path.c_str());
  return std::nullopt;
}

}  // namespace

bool name_usable(std::string_view name, std::size_t limit) {
  if (name.empty() || name.size() > limit || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Where char is signed, bytes above 127 are negative and would count as control characters
    // without this cast. With it they pass.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == ' ' || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

std::string placement_file_name(std::string_view chosen, std::string_view prefix) {
  std::string name(chosen);
  // The prefix counts wherever it stands, so "old_abs_pier" with "abs_" becomes "old_abs_pier.txt"
  // and gets no second prefix.
  if (name.find(prefix) == std::string::npos) name = std::string(prefix) + name;
  if (std::string_view(chosen).find(".txt") == std::string_view::npos) name += ".txt";
  return name;
}

chosen_place chosen_in_folder(const std::string& path, const std::string& folder, std::string& name) {
  // Changes ASCII letters only and keeps the length, so the offset found in `p` can be used with
  // `f.size()`.
  auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  const std::string p = lower(path), f = lower(folder);
  // An empty folder would be found at position 0 of any path and make it count as inside, so it is
  // turned into "not found".
  const std::size_t at = f.empty() ? std::string::npos : p.find(f);
  if (at == std::string::npos) return chosen_place::outside;
  // With folder "c:\sim\scenery\alps", the path "C:\Sim\scenery\Alps\Abs_Pier.TXT" leaves
  // "\abs_pier.txt", then "abs_pier.txt" once the separator is dropped. In "sub\pier.txt" a
  // separator remains, and `name_usable` refuses it.
  std::string rest = p.substr(at + f.size());
  if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.erase(0, 1);
  // Tested before `name_usable`, which refuses spaces too and would turn this answer into
  // `outside`.
  if (rest.find(' ') != std::string::npos) return chosen_place::space;
  if (!name_usable(rest, object_file_name_limit)) return chosen_place::outside;
  name = rest;
  return chosen_place::inside;
}

std::optional<last_entry> find_last_entry(const std::string& text) {
  std::optional<last_entry> found;
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string_view line(text.data() + at, end - at);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && blank(line[first])) ++first;
    if (first < line.size()) {
      std::string_view word = line;
      word = word.substr(0, word.find_first_of(" \t"));
      found = last_entry{number, std::string(word)};
    }
    at = end + 1;
  }
  return found;
}

std::string without_lines_from(const std::string& text, int line_number) {
  std::string kept;
  int number = 0;
  for (std::size_t at = 0; at < text.size() && number + 1 < line_number;) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++number;
    kept.append(text, at, end - at);
    kept += '\n';
    at = end + 1;
  }
  return kept;
}

std::optional<last_entry> read_last_entry(const std::string& scenery) {
  const auto text = read_objects_file(scenery);
  if (!text) return std::nullopt;
  return find_last_entry(*text);
}

bool remove_last_entry(const std::string& scenery, const last_entry& entry) {
  // Read again here because the file may have changed while the user was being asked. Both number
  // and name must still match before anything is cut.
  const auto text = read_objects_file(scenery);
  if (!text) return false;
  const auto now = find_last_entry(*text);
  const std::string path = objects_path(scenery);
  if (!now || now->line_number != entry.line_number || now->name != entry.name) {
    g_app.log_message("%.200s changed since its last entry was found: it is left as it is", path.c_str());
    return false;
  }
  if (platform::write_whole_file(path, without_lines_from(*text, entry.line_number))) return true;
  g_app.log_message("%.200s could not be written: the old file is kept", path.c_str());
  return false;
}

bool append_reference(const std::string& scenery, const std::string& line) {
  const std::string path = objects_path(scenery);
  std::string text;
  if (platform::path_exists(path)) {
    const auto old = read_objects_file(scenery);
    // A file that exists but can't be read whole ends the append. Going on with an empty `text`
    // would replace its lines with the new one alone. A missing file does start empty.
    if (!old) return false;
    text = *old;
    // Without this newline the new reference would be joined to an unfinished last line.
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  text += line;
  if (platform::write_whole_file(path, text)) return true;
  g_app.log_message("%.200s could not be written: the old file is kept", path.c_str());
  return false;
}

}  // namespace scenery_files
