// A text file read as a C stream reads it: whitespace-separated words and numbers across line
// ends, with the rest of a line or a whole line skipped on demand. Line ends may be LF or CR LF;
// a zero byte ends the text.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

class text_stream {
 public:
  explicit text_stream(const std::string& text) : text_(text) {}

  enum class result { ok, end, bad };

  bool at_end() const { return at_ >= text_.size() || text_[at_] == '\0'; }
  // The next character without taking it (0 at the end).
  unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(text_[at_]); }

  // The next word; empty at the end.
  std::string_view word() {
    while (!at_end() && is_blank(text_[at_])) ++at_;
    const std::size_t start = at_;
    while (!at_end() && !is_blank(text_[at_])) ++at_;
    return std::string_view(text_).substr(start, at_ - start);
  }
  // The next word as a finite number: end when there is none, bad when it is not a number.
  result number(float& out) {
    const std::string_view w = word();
    if (w.empty()) return result::end;
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && ptr == w.data() + w.size() && std::isfinite(out) ? result::ok : result::bad;
  }
  // The text up to the line end (not included), and past the line end.
  std::string rest_of_line() {
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    std::string line = text_.substr(at_, end - at_);
    at_ = std::min(end + 1, text_.size());
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
  const std::string& text_;
  std::size_t at_ = 0;
};
