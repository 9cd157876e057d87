/*
 * Reads, writes and deletes vehicle files, checks names that become paths, and cuts and parses
 * their text. A path goes through g_file_util before the disk is touched. The text from read_file
 * is then walked by lines, setting_lines or tokens, which hand out views into it, so that text
 * must outlive them and every view taken. setting_lines filters what lines gives. key_number uses
 * leading_float and spoilt_number to tell a bad number from a plain word before it checks the
 * range. The parsers write their output argument only on success.
 */
#include "vehicle/files/vehicle_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"

namespace vehicle_files {

std::optional<std::string> read_file(const std::string& path) {
  const auto native = g_file_util.resolve(path);
  if (!native) return std::nullopt;
  std::error_code ec;
  // What file_size does for a folder is left to the library, so a folder is ruled out first. A
  // missing path passes this test and fails at file_size, which sets ec.
  if (std::filesystem::is_directory(*native, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(*native, ec);
  if (ec) return std::nullopt;
  if (size > max_file_size) {
    g_app.log_message("%.200s: %llu bytes, more than a vehicle file holds (%zu); not read", path.c_str(),
                      static_cast<unsigned long long>(size), max_file_size);
    return std::nullopt;
  }
  std::string text;
  if (!platform::read_whole_file(*native, text)) return std::nullopt;
  if (text.size() > max_file_size) {  // it grew while being read
    g_app.log_message("%.200s: more than a vehicle file holds (%zu bytes); not read", path.c_str(), max_file_size);
    return std::nullopt;
  }
  // One odd byte is enough for the log line, so the scan stops at the first. The text is returned
  // unchanged, control bytes included.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
      g_app.log_message("%.200s: holds bytes that are no text; what reads as text is kept", path.c_str());
      break;
    }
  }
  return text;
}

bool write_file(const std::string& path, const std::string& text) {
  const auto native = g_file_util.resolve_for_writing(path);
  if (!native || !platform::write_whole_file(*native, text)) {
    g_app.log_message("%.200s cannot be written; the file stays as it was", path.c_str());
    return false;
  }
  return true;
}

void delete_file(const std::string& path) {
  if (g_file_util.name_allowed(path)) g_file_util.delete_file(path);
}

// Characters are tested before the length, so an overlong name that holds a slash comes back as
// refused, not too_long. Bytes are compared unsigned: where char is signed, a byte such as 0xE9
// would be negative and fall under 32.
name_check check_name(std::string_view name, std::size_t max_length) {
  if (name.empty()) return name_check::empty;
  if (name == "." || name == "..") return name_check::refused;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || u < 32 || u == 127) return name_check::refused;
  }
  if (name.size() > max_length) return name_check::too_long;
  return name_check::ok;
}

bool name_usable(std::string_view name, std::size_t max_length, const char* what, const char* source) {
  // A view need not end in a zero as %s expects, hence the copy, cut to the 120 characters the log
  // shows.
  const std::string shown(name.substr(0, 120));
  switch (check_name(name, max_length)) {
    case name_check::ok:
      return true;
    case name_check::empty:
      g_app.log_message("%.200s: the %s is empty; the line is dropped", source, what);
      return false;
    case name_check::too_long:
      g_app.log_message("%.200s: the %s %.120s is longer than %zu characters; the line is dropped", source, what,
                        shown.c_str(), max_length);
      return false;
    case name_check::refused:
      break;
  }
  g_app.log_message("%.200s: the %s %.120s is not a plain file name; refused", source, what, shown.c_str());
  return false;
}

bool lines::next(std::string_view& line) {
  if (at_ >= text_.size()) return false;
  const std::size_t end = text_.find('\n', at_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line = text_.substr(at_, stop - at_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Steps over the line feed, so a text that ends in one gives no extra empty line: for "a" and a
  // line feed, at_ becomes 2, the size, and the next call returns false.
  at_ = stop == text_.size() ? stop : stop + 1;
  ++number_;
  return true;
}

bool setting_lines::next(std::string_view& line) {
  constexpr int skipped_line_limit = 100;
  // A run of 100 skipped lines leaves skipped_ at the limit, so later calls return false as well.
  // A line handed out sets the run back to 0.
  while (skipped_ < skipped_line_limit && in_.next(line)) {
    if (line.size() > limit_) {
      g_app.log_message("%.200s line %d: longer than %zu characters; skipped", source_, in_.number(), limit_);
      ++skipped_;
      continue;
    }
    if (line.empty() || contains(line, "//")) {
      ++skipped_;
      continue;
    }
    skipped_ = 0;
    return true;
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool tokens::next(std::string_view& token) {
  while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  if (at_ >= text_.size()) return false;
  const std::size_t start = at_;
  while (at_ < text_.size() && !is_blank(text_[at_])) ++at_;
  token = text_.substr(start, at_ - start);
  return true;
}

void split_two(std::string_view line, std::string_view& first, std::string_view& second) {
  tokens t(line);
  // Both are cleared first because tokens::next leaves its argument alone at the end of the text.
  // A third word is ignored.
  first = second = {};
  if (t.next(first)) t.next(second);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// The text after leading blanks and a plus sign ("%f" and "%d" take one).
std::string_view number_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i < text.size() && text[i] == '+') {
    ++i;
    // A second sign makes it no number. Without this test "+-5" would reach from_chars as "-5" and
    // be accepted.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) return {};
  }
  return text.substr(i);
}

}  // namespace

bool leading_float(std::string_view text, float& out) {
  const std::string_view s = number_start(text);
  if (s.empty()) return false;
  // Only digits, a point or a minus begin a number here ("inf" and "nan" are no numbers).
  const char c = s[0];
  if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
  float v = 0;
  // from_chars stops at the first character that does not fit, so "12.5m" gives 12.5. "1e50" is
  // reported as out of range, and "-inf", which passes the first-character test, is caught by
  // isfinite.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool spoilt_number(std::string_view text) {
  float v = 0;
  if (leading_float(text, v)) return false;
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= text.size()) return i > 0;
  const char c = text[i];
  if ((c >= '0' && c <= '9') || c == '.') return true;
  // Three letters decide, so "Infinity" counts as well as "inf", with or without a sign before it.
  const std::string word = lower(text.substr(i, 3));
  return word == "inf" || word == "nan";
}

bool leading_int(std::string_view text, std::int32_t& out) {
  const std::string_view s = number_start(text);
  if (s.empty()) return false;
  std::int32_t v = 0;
  // Parsing stops at a point, so "12.7" gives 12. "3000000000" does not fit 32 bits and fails.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return false;
  out = v;
  return true;
}

bool key_number(std::string_view value, std::string_view key, range limits, const char* where, float& out) {
  float v = 0;
  if (!leading_float(value, v)) {
    if (spoilt_number(value)) {
      g_app.log_message("%.200s: %.*s is no usable number; not used", where, static_cast<int>(key.size()), key.data());
      return false;
    }
    // A plain word counts as 0 and must still pass the range below.
    v = 0;
  }
  if (!limits.holds(v)) {
    g_app.log_message("%.200s: %.*s %g lies outside %g..%g; not used", where, static_cast<int>(key.size()),
                      key.data(), static_cast<double>(v), static_cast<double>(limits.low),
                      static_cast<double>(limits.high));
    return false;
  }
  out = v;
  return true;
}

std::string number_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

}  // namespace vehicle_files
