// The lexer of the text form: values as written, with the tolerance described in xfile.h.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/gfx/xfile_internal.h"

namespace gfx::xfile_detail {

namespace {

// Hands out tokens through read(), which the lookahead base calls, and plain values through the
// next_ methods. Each number is tried first by fast_integer or fast_float, straight on the
// characters. When they decline, the same characters are read again as a token, so p_ moves past a
// number only once it has been accepted.
class text_lexer : public lookahead<text_lexer> {
  friend class lookahead<text_lexer>;

 public:
  // Only the pointers are kept, and token texts are views into the same characters, so the buffer
  // must outlive the lexer and its tokens.
  text_lexer(const char* begin, const char* end, bool float64) : p_(begin), end_(end), float64_(float64) {}

  std::string where() const { return "line " + std::to_string(line_); }
  // The position is a line number, not a byte offset.
  std::size_t position() const { return line_; }
  std::string error;

  // Values for the data walk.
  bool next_integer(std::int64_t& v) {
    // With a token peeked, p_ already stands behind it. The fast path would then read the
    // following value and lose the peeked one, so it is used only with nothing held back.
    if (!peeked_ && fast_integer(v)) return true;
    skip_separators();
    token t = next();
    if (t.kind == tok::integer) {
      v = t.ivalue;
      return true;
    }
    return fail_value("an integer", t);
  }
  bool next_float(double& v) {
    if (!peeked_ && fast_float(v)) return true;
    skip_separators();
    token t = next();
    if (t.kind == tok::real) {
      v = t.fvalue;
      return true;
    }
    // A whole number is welcome where a real is asked for: "1" gives 1.0.
    if (t.kind == tok::integer) {
      v = static_cast<double>(t.ivalue);
      return true;
    }
    return fail_value("a number", t);
  }
  bool next_string(std::string& v) {
    skip_separators();
    token t = next();
    if (t.kind == tok::string) {
      v.assign(t.text);
      return true;
    }
    return fail_value("a string", t);
  }
  // No value takes less than one character.
  std::uint64_t value_budget() const { return static_cast<std::uint64_t>(end_ - p_) + (peeked_ ? 1 : 0); }
  // Passed through for the caller to ask; it changes nothing in how characters are read here.
  bool float64() const { return float64_; }

 private:
  // Returns false so that callers can return it directly. An error that read() has already set for
  // a bad token is kept, as it says more than "expected a number, found bad data".
  bool fail_value(const char* what, const token& t) {
    if (error.empty()) {
      // read_digit_name turns text such as "12abc" into a name. Where a value was wanted, that is
      // better reported as a malformed number than as an unexpected name.
      if (t.kind == tok::name && !t.text.empty() && digit(static_cast<unsigned char>(t.text[0])))
        error = "malformed number " + quoted(t.text) + " at " + where();
      else
        error = std::string("expected ") + what + ", found " + tok_text(t.kind) + " at " + where();
    }
    return false;
  }

  // The common case of the data walk, without a token: blanks and separators, then a number that
  // ends where a value may end. Anything else is left to the token path and its messages.
  static bool value_end(unsigned char c) {
    // Refuses the characters that would carry the number on: in "12abc" or "1-2" the fast path
    // must not take the first digits and leave the rest as another value.
    return !(digit(c) || c == '.' || c == '-' || c == '+' || name_start(c));
  }
  // Unlike skip_space it also passes commas and semicolons, which carry no meaning between values.
  // The skip stands even if no number follows.
  void skip_blanks_and_separators() {
    while (p_ < end_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '\n') {
        // Comments are skipped up to their newline but not over it, so this branch counts that
        // line too.
        ++line_;
        ++p_;
      } else if (c <= ' ' || c == ',' || c == ';') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        return;
      }
    }
  }
  // A plain decimal number: sign, digits, point, digits, exponent. Exact where the mantissa
  // holds in 53 bits and the power of ten is exact (at most 22): one correctly rounded multiply
  // or divide gives what a full conversion gives. Anything else is left to from_chars.
  struct decimal {
    // The value is mantissa times ten to the exponent, with the point taken out: "-12.50" gives
    // mantissa 1250, exponent -2 and negative set. integral stays true only without a point or an
    // exponent.
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = false, integral = true;
    const char* end = nullptr;
  };
  // Reads from p_ without moving it and reports the end in d.end. A leading '+' is not taken here;
  // such numbers go the token path, where read_number steps over the sign.
  bool scan_decimal(decimal& d) const {
    const char* q = p_;
    if (q < end_ && *q == '-') {
      d.negative = true;
      ++q;
    }
    int digits = 0, significant = 0;
    bool fits = true;
    auto take = [&](char c) {
      ++digits;
      // Leading zeros count as digits but not as significant ones, so "0.001" uses up one of the
      // 19 places, not four.
      if (significant == 0 && c == '0') return;
      // Nineteen digits always fit in 64 bits; a twentieth might overflow the mantissa, so the
      // scan gives up on it.
      if (significant == 19) {
        fits = false;
        return;
      }
      d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      ++significant;
    };
    while (q < end_ && digit(static_cast<unsigned char>(*q))) take(*q++);
    if (q < end_ && *q == '.') {
      d.integral = false;
      ++q;
      while (q < end_ && digit(static_cast<unsigned char>(*q))) {
        take(*q++);
        // Each digit behind the point has made the mantissa ten times too large, which the
        // exponent takes back.
        --d.exponent;
      }
    }
    // Without this a lone "-" or "." would pass as zero.
    if (digits == 0 || !fits) return false;
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      d.integral = false;
      ++q;
      bool minus = false;
      if (q < end_ && (*q == '+' || *q == '-')) minus = *q++ == '-';
      if (q >= end_ || !digit(static_cast<unsigned char>(*q))) return false;
      int e = 0;
      while (q < end_ && digit(static_cast<unsigned char>(*q))) {
        // Stops adding digits once e has reached 10000, so that a long exponent cannot overflow
        // the int. It is then far outside what exact_value takes anyway.
        if (e < 10000) e = e * 10 + (*q - '0');
        ++q;
      }
      // Adds to the shift from the point: "1.25e3" has mantissa 125 and exponent -2 + 3 = 1, which
      // is 1250.
      d.exponent += minus ? -e : e;
    }
    d.end = q;
    return true;
  }
  static bool exact_value(const decimal& d, double& v) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (d.mantissa > (std::uint64_t(1) << 53) || d.exponent < -22 || d.exponent > 22) return false;
    double m = static_cast<double>(d.mantissa);
    // Negative powers divide, because 100 is exact as a double and 0.01 is not: 1250 with exponent
    // -2 becomes 1250 / 100 = 12.5.
    m = d.exponent < 0 ? m / powers[-d.exponent] : m * powers[d.exponent];
    v = d.negative ? -m : m;
    return true;
  }
  bool fast_integer(std::int64_t& v) {
    skip_blanks_and_separators();
    decimal d;
    if (!scan_decimal(d) || !d.integral || (d.end < end_ && !value_end(static_cast<unsigned char>(*d.end))))
      return false;
    // The range spans signed and unsigned 32 bit values, -2147483648 to 4294967295. Anything
    // beyond it is left for read_number to report as out of range.
    if (d.mantissa > (d.negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
    v = d.negative ? -static_cast<std::int64_t>(d.mantissa) : static_cast<std::int64_t>(d.mantissa);
    p_ = d.end;
    return true;
  }
  bool fast_float(double& v) {
    skip_blanks_and_separators();
    decimal d;
    if (!scan_decimal(d) || (d.end < end_ && !value_end(static_cast<unsigned char>(*d.end)))) return false;
    // A plain integer beyond 32 bits is refused as the token path refuses it.
    if (d.integral && d.mantissa > (d.negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
    double x = 0;
    if (d.integral) {
      // As the integer it is ("-0" is 0).
      x = d.negative ? -static_cast<double>(d.mantissa) + 0.0 : static_cast<double>(d.mantissa);
    } else if (!exact_value(d, x)) {
      // Converts from p_, sign included, and must use up exactly what the scan found. A value too
      // large for a double, such as "1e999", fails here and ends as a malformed number on the
      // token path.
      const auto r = std::from_chars(p_, d.end, x);
      if (r.ec != std::errc() || r.ptr != d.end) return false;
    }
    v = x;
    p_ = d.end;
    return true;
  }

  // Bytes from 0x80 up count as letters, so names with characters outside ASCII stay in one piece
  // whatever their encoding.
  static bool name_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
  static bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
  static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

  // Leaves commas and semicolons alone, since read() returns them as tokens. Control characters
  // count as blanks.
  void skip_space() {
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '\n') {
        ++line_;
        ++p_;
      } else if (c <= ' ') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        return;
      }
    }
  }

  // Reads one token and leaves p_ behind it. A bad token always comes with a message in error. At
  // the end of the text each further call gives tok::end again.
  void read(token& t) {
    t = token{};
    skip_space();
    if (p_ >= end_) {
      t.kind = tok::end;
      return;
    }
    unsigned char c = static_cast<unsigned char>(*p_);
    switch (c) {
      case '{': ++p_; t.kind = tok::lbrace; return;
      case '}': ++p_; t.kind = tok::rbrace; return;
      case '[': ++p_; t.kind = tok::lbracket; return;
      case ']': ++p_; t.kind = tok::rbracket; return;
      case '(': ++p_; t.kind = tok::lparen; return;
      case ')': ++p_; t.kind = tok::rparen; return;
      case ',': ++p_; t.kind = tok::comma; return;
      case ';': ++p_; t.kind = tok::semicolon; return;
      case '>': ++p_; t.kind = tok::rangle; return;
      default: break;
    }
    // There are no escapes: the text runs to the next quote, backslashes are ordinary characters
    // and line breaks are allowed. The view leaves out both quotes, so "" gives an empty text.
    if (c == '"') {
      const char* s = ++p_;
      while (p_ < end_ && *p_ != '"') {
        if (*p_ == '\n') ++line_;
        ++p_;
      }
      if (p_ >= end_) {
        t.kind = tok::bad;
        error = "unterminated string at " + where();
        return;
      }
      t.kind = tok::string;
      t.text = std::string_view(s, static_cast<std::size_t>(p_ - s));
      ++p_;
      return;
    }
    if (c == '<') {
      // The search for '>' stops at a line break or after 64 characters, so a stray '<' does not
      // swallow the rest of the text. Blanks inside the brackets are trimmed before parsing.
      const char* s = ++p_;
      while (p_ < end_ && *p_ != '>' && *p_ != '\n' && p_ - s < 64) ++p_;
      std::string_view body(s, static_cast<std::size_t>(p_ - s));
      while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
      while (!body.empty() && (body.back() == ' ' || body.back() == '\t' || body.back() == '\r')) body.remove_suffix(1);
      if (p_ >= end_ || *p_ != '>' || !x_guid::parse(body, t.guid)) {
        t.kind = tok::bad;
        error = "malformed GUID at " + where();
        return;
      }
      ++p_;
      t.kind = tok::guid;
      return;
    }
    // A point starts a number only with a digit behind it. The three points of "[...]" therefore
    // come out as three dot tokens, while ".5" is a number.
    bool number_start = digit(c) || c == '-' || c == '+' ||
                        (c == '.' && p_ + 1 < end_ && digit(static_cast<unsigned char>(p_[1])));
    if (number_start) {
      if (digit(c) && read_digit_name(t)) return;
      read_number(t);
      return;
    }
    if (c == '.') {
      ++p_;
      t.kind = tok::dot;
      return;
    }
    if (name_start(c)) {
      const char* s = p_;
      while (p_ < end_ && name_char(static_cast<unsigned char>(*p_))) ++p_;
      t.kind = tok::name;
      t.text = std::string_view(s, static_cast<std::size_t>(p_ - s));
      return;
    }
    t.kind = tok::bad;
    // Unprintable bytes are shown in hexadecimal. The longer of the two forms, such as 0x1B, takes
    // five bytes with its terminator.
    char shown[8];
    std::snprintf(shown, sizeof shown, c >= 0x20 && c < 0x7F ? "'%c'" : "0x%02X", c);
    error = std::string("unexpected character ") + shown + " at " + where();
  }

  static bool word_char(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }

  // Exporters write names that start with a digit ("1_body", "2nd_gear"): a run of name
  // characters with a letter or an underscore in it is a name, unless it reads whole as a number
  // ("1e5", "2.5E-3").
  bool read_digit_name(token& t) {
    // Leaves p_ alone unless it returns true, so read_number can start over from the same digit.
    // "1_body" becomes a name; "1.5" has no letter and is refused at once.
    const char* q = p_;
    bool word = false;
    while (q < end_ && name_char(static_cast<unsigned char>(*q))) word |= word_char(static_cast<unsigned char>(*q++));
    if (!word) return false;
    // The name run stops at '+', which would cut "1e+5" down to "1e". The trial conversion
    // therefore looks at a longer run that includes the sign.
    const char* r = p_;
    while (r < end_ && (name_char(static_cast<unsigned char>(*r)) || *r == '+')) ++r;
    double v = 0;
    const auto parsed = std::from_chars(p_, r, v);
    if (parsed.ec == std::errc() && parsed.ptr == r) return false;
    t.kind = tok::name;
    t.text = std::string_view(p_, static_cast<std::size_t>(q - p_));
    p_ = q;
    return true;
  }

  // Takes the whole run of number-like characters first and judges it afterwards, so that an error
  // message can quote all of it.
  void read_number(token& t) {
    const char* s = p_;
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      // Letters too, so that a word such as "-nan" is reported whole.
      if (digit(c) || c == '.' || c == '-' || c == '+' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        ++p_;
      } else {
        break;
      }
    }
    const char* b = s;
    // from_chars does not accept a leading '+'. The token text still starts at s and keeps it.
    if (b < p_ && *b == '+') ++b;
    const char* digits = b < p_ && *b == '-' ? b + 1 : b;
    // A sign with nothing behind it is not integral. It falls through to the real conversion,
    // fails there and is reported as malformed.
    bool integral = digits < p_;
    for (const char* q = digits; q < p_; ++q)
      if (!digit(static_cast<unsigned char>(*q))) integral = false;
    if (integral) {
      std::int64_t v = 0;
      auto r = std::from_chars(b, p_, v);
      // The same limits as in fast_integer and fast_float, so a number is accepted or refused
      // alike on either path.
      if (r.ec != std::errc() || r.ptr != p_ || v > 0xFFFFFFFFll || v < -0x80000000ll) {
        t.kind = tok::bad;
        error = "integer out of range at " + where();
        return;
      }
      t.kind = tok::integer;
      t.ivalue = v;
      t.text = std::string_view(s, static_cast<std::size_t>(p_ - s));
      return;
    }
    double v = 0;
    auto r = std::from_chars(b, p_, v);
    // from_chars reads "-nan" and "-inf" as valid values, hence the finite test. The pointer test
    // catches trailing rest: in "-1.2.3" the conversion stops after "-1.2".
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) {
      t.kind = tok::bad;
      error = "malformed number " + quoted(std::string_view(s, static_cast<std::size_t>(p_ - s))) + " at " + where();
      return;
    }
    t.kind = tok::real;
    t.fvalue = v;
    t.text = std::string_view(s, static_cast<std::size_t>(p_ - s));
  }

  const char* p_;
  const char* end_;
  bool float64_;
  // Counts from 1 and must grow with every newline passed, inside strings too, as each message
  // takes its place from it.
  std::size_t line_ = 1;
};

}  // namespace

// Reads the characters from begin up to, not including, end; no terminating zero is needed. The
// lexer lives only for this call.
bool parse_text(const char* begin, const char* end, bool float64, x_document& doc, std::string& error) {
  text_lexer lex(begin, end, float64);
  return run_parser(lex, doc, error);
}

}  // namespace gfx::xfile_detail
