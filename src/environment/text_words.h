// Whitespace-separated words of a text file's contents (line breaks carry no meaning), read as
// words, integers or numbers. Once a read fails, every later one fails too, so a reader can
// check once at the end of a row.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class text_words {
 public:
  explicit text_words(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The next word; empty (and failed) at the end.
  std::string_view word() {
    if (failed_) return {};
    while (p_ < end_ && is_space(*p_)) ++p_;
    const char* start = p_;
    while (p_ < end_ && !is_space(*p_)) ++p_;
    if (start == p_) failed_ = true;
    return {start, static_cast<std::size_t>(p_ - start)};
  }
  // A whole word that is a decimal integer in range (a leading '+' allowed).
  bool integer(std::int32_t& out) {
    const std::string_view w = word();
    if (failed_) return false;
    const char* b = w.data() + (!w.empty() && w[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(b, w.data() + w.size(), out);
    if (ec != std::errc() || ptr != w.data() + w.size()) failed_ = true;
    return !failed_;
  }
  // A whole word that is a finite number.
  bool number(float& out) {
    const std::string_view w = word();
    if (failed_) return false;
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    if (ec != std::errc() || ptr != w.data() + w.size() || !std::isfinite(out)) failed_ = true;
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  static bool is_space(char c) { return c != 0 && std::strchr(" \t\r\n\f\v", c) != nullptr; }
  const char* p_;
  const char* end_;
  bool failed_ = false;
};
