// The panel, instrument and weapon files read as a C stream of whitespace-separated words: line breaks
// carry no meaning, a word is cut to 119 characters, and a value is the leading decimal number of
// its word, read in the C locale whatever the user's locale. A value that is no finite number
// (none at all, "nan", 1e999) reads 0, so nothing unbounded reaches a matrix.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

class cfg_words {
 public:
  static constexpr std::size_t word_limit = 119;

  explicit cfg_words(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The next word, cut to the limit; empty (and at the end) when the text has no more words.
  std::string_view word() {
    while (p_ < end_ && is_space(*p_)) ++p_;
    const char* start = p_;
    while (p_ < end_ && !is_space(*p_)) ++p_;
    if (start == p_) ended_ = true;
    const std::size_t n = static_cast<std::size_t>(p_ - start);
    return {start, n < word_limit ? n : word_limit};
  }
  // The next word's leading number; false at the end of the text.
  bool number(float& out) {
    const std::string_view w = word();
    if (ended_) return false;
    out = leading_number(w);
    return true;
  }
  // The next word's leading number truncated towards zero and held to the int32 range.
  bool integer(std::int32_t& out) {
    float v = 0;
    if (!number(v)) return false;
    out = v >= 2147483520.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : static_cast<std::int32_t>(v);
    return true;
  }
  // Skips one word (a label); false at the end of the text.
  bool skip() {
    word();
    return !ended_;
  }
  bool ended() const { return ended_; }

  // The longest decimal number at the start of the word ("12.5abc" is 12.5, "abc" is 0).
  static float leading_number(std::string_view w) {
    const char* b = w.data();
    const char* e = w.data() + w.size();
    if (b < e && *b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 3.4e38) return 0;
    return static_cast<float>(v);
  }

 private:
  // A zero byte is a word character, as a C stream reads it; it only keeps a word together.
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  const char* p_;
  const char* end_;
  bool ended_ = false;
};
