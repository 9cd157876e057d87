// What the readers and writers of a vehicle folder share: whole-file reads with a size limit,
// whole-or-nothing writes, the check of names that become paths, lines and tokens of a text,
// numbers in the C locale, and the physical ranges a number must lie in where it enters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vehicle_files {

// A vehicle's files are small text files; a larger one is refused whole.
constexpr std::size_t max_file_size = 1 << 20;

// The text of a program path; nothing for a missing file, and nothing (logged) for a refused
// name or a file larger than max_file_size. A file holding control bytes that no text holds is
// logged and read all the same.
std::optional<std::string> read_file(const std::string& path);
// Written whole or not at all; false (logged with the path) when it cannot be written.
bool write_file(const std::string& path, const std::string& text);
// Deletes a file of the program folder; nothing for a refused name (logged).
void delete_file(const std::string& path);

enum class name_check { ok, empty, too_long, refused };
// A name that becomes one component of a path: at most max_length characters, no separator,
// drive, "..", wildcard or control character.
name_check check_name(std::string_view name, std::size_t max_length);
// The same with a log line for a refused or overlong name (`what` and `source` name it).
bool name_usable(std::string_view name, std::size_t max_length, const char* what, const char* source);

// Lines of a text, LF or CR LF; the line end is not part of the line.
class lines {
 public:
  explicit lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line);
  int number() const { return number_; }  // 1-based number of the last line given

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
};

// The lines of a file of settings that hold something: an empty line or one holding "//" is
// skipped, and so is a line longer than the limit (logged); reading ends after 100 skipped lines
// in a row.
class setting_lines {
 public:
  setting_lines(std::string_view text, std::size_t limit, const char* source)
      : in_(text), limit_(limit), source_(source) {}
  bool next(std::string_view& line);
  int number() const { return in_.number(); }

 private:
  lines in_;
  std::size_t limit_;
  const char* source_;
  int skipped_ = 0;
};

// Tokens of a text separated by white space; line ends carry no meaning.
class tokens {
 public:
  explicit tokens(std::string_view text) : text_(text) {}
  // The next token; false at the end.
  bool next(std::string_view& token);

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool is_blank(char c);
// The first and second blank-separated words of a line (empty when absent).
void split_two(std::string_view line, std::string_view& first, std::string_view& second);
std::string lower(std::string_view text);
inline bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The decimal number at the start of a text (blanks and a sign allowed), as "%f" reads it, in
// the C locale; false when there is none, when it does not fit a float or is not finite.
bool leading_float(std::string_view text, float& out);
// A text that begins as a number would ("%f" would read it: a digit, a sign, a point, "inf" or
// "nan") yet gives no usable one; a word that begins otherwise is no number at all.
bool spoilt_number(std::string_view text);
// The decimal integer at the start of a text, as "%d" reads it; false when there is none or it
// does not fit.
bool leading_int(std::string_view text, std::int32_t& out);

// The range a number from a file must lie in.
struct range {
  float low, high;
  bool holds(float v) const { return v >= low && v <= high; }
};
// Physical ranges shared by the files.
namespace ranges {
constexpr range position{-10000, 10000};  // m, and model units
constexpr range length{0, 10000};
constexpr range height{-10000, 10000};
constexpr range angle{-10, 10};  // rad
constexpr range mass{0, 1e8f};
constexpr range inertia{0, 1e12f};
constexpr range stiffness{0, 1e10f};
constexpr range coefficient{-1000, 1000};
constexpr range area{0, 1e6f};
constexpr range speed{0, 100000};  // rpm and m/s
constexpr range power{0, 1e7f};    // hp
constexpr range force{0, 1e9f};    // N
constexpr range altitude{-100000, 1e6f};
constexpr range duration{0, 1e8f};  // s
constexpr range volume{0, 1e9f};
constexpr range density{0, 1000};
constexpr range temperature{-300, 100000};
constexpr range scale{0, 1000};
constexpr range factor{-1e7f, 1e7f};  // gains, limits and other plain numbers
constexpr range flag{-2147483648.0f, 2147483520.0f};
constexpr range count{0, 64};
constexpr range rate{0, 1e6f};
}  // namespace ranges

// The number a key's value gives: its leading number, 0 for a value that begins with none (a
// word). False, logged as "<where>: <key> ...; not used", when the value begins as a number but
// gives no usable one or when the number lies outside the range; `out` then keeps its value.
bool key_number(std::string_view value, std::string_view key, range limits, const char* where, float& out);

// Writes a number in the stream's default form: up to six significant digits, no trailing
// zeros, exponent form from 1e6 up and below 1e-4.
std::string number_text(float v);

}  // namespace vehicle_files
