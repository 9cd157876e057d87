#include "platform/gfx/xfile.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>

#include "platform/file_io.h"

namespace gfx {

// ---------------------------------------------------------------------------------------------
// GUIDs

bool x_guid::is_null() const {
  if (data1 || data2 || data3) return false;
  for (auto b : data4)
    if (b) return false;
  return true;
}

bool operator==(const x_guid& a, const x_guid& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

std::string x_guid::to_string() const {
  char s[40];
  std::snprintf(s, sizeof s, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3, data4[0],
                data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return s;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_hex(std::string_view s, std::size_t at, int digits, std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    int v = hex_value(s[at + i]);
    if (v < 0) return false;
    out = out << 4 | static_cast<std::uint32_t>(v);
  }
  return true;
}

}  // namespace

bool x_guid::parse(std::string_view s, x_guid& out) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  x_guid g;
  std::uint32_t v;
  if (!parse_hex(s, 0, 8, v)) return false;
  g.data1 = v;
  if (!parse_hex(s, 9, 4, v)) return false;
  g.data2 = static_cast<std::uint16_t>(v);
  if (!parse_hex(s, 14, 4, v)) return false;
  g.data3 = static_cast<std::uint16_t>(v);
  for (int i = 0; i < 8; ++i) {
    std::size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
    if (!parse_hex(s, at, 2, v)) return false;
    g.data4[i] = static_cast<std::uint8_t>(v);
  }
  out = g;
  return true;
}

int x_template::member_index(std::string_view member_name) const {
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].name == member_name) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Objects and documents

const x_field* x_object::field(std::string_view member_name) const {
  for (const auto& f : fields_)
    if (f.member && f.member->name == member_name) return &f;
  return nullptr;
}

std::span<const double> x_object::values(std::string_view member_name) const {
  const x_field* f = field(member_name);
  if (!f) return {};
  return std::span<const double>(numbers_).subspan(f->first_number, f->number_count);
}

const std::string* x_object::text(std::string_view member_name) const {
  const x_field* f = field(member_name);
  if (!f || f->string_count == 0) return nullptr;
  return &strings_[f->first_string];
}

x_document::x_document() = default;
x_document::~x_document() = default;
x_document::x_document(x_document&&) noexcept = default;
x_document& x_document::operator=(x_document&&) noexcept = default;

const x_template* x_document::find_template(std::string_view name) const {
  for (auto it = templates_.rbegin(); it != templates_.rend(); ++it)
    if ((*it)->name == name) return it->get();
  return x_standard_template(name);
}

const x_template* x_document::declare(std::unique_ptr<x_template> t) {
  templates_.push_back(std::move(t));
  return templates_.back().get();
}

namespace {

const x_object* find_in(const x_object& o, std::string_view name) {
  if (o.name() == name) return &o;
  for (const auto& c : o.children())
    if (c.owned)
      if (const x_object* f = find_in(*c.owned, name)) return f;
  return nullptr;
}

}  // namespace

const x_object* x_document::find(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& o : objects)
    if (const x_object* f = find_in(*o, name)) return f;
  return nullptr;
}

// Private access for the parser and the writer.
struct x_reader_access {
  static const x_template*& type(x_object& o) { return o.template_; }
  static std::string& name(x_object& o) { return o.name_; }
  static x_guid& guid(x_object& o) { return o.guid_; }
  static bool& has_guid(x_object& o) { return o.has_guid_; }
  static x_object*& parent(x_object& o) { return o.parent_; }
  static std::vector<double>& numbers(x_object& o) { return o.numbers_; }
  static std::vector<std::string>& strings(x_object& o) { return o.strings_; }
  static std::vector<x_field>& fields(x_object& o) { return o.fields_; }
  static std::size_t& data_size(x_object& o) { return o.data_size_; }
  static std::vector<x_child>& children(x_object& o) { return o.children_; }
  static std::size_t& position(x_object& o) { return o.position_; }
  static std::vector<std::unique_ptr<x_template>>& templates(x_document& d) { return d.templates_; }
  static std::vector<std::string>& unresolved(x_document& d) { return d.unresolved_; }
};
using acc = x_reader_access;

namespace {

// Nesting limits: deeper files are refused rather than risking the stack.
constexpr int max_object_depth = 200;
constexpr int max_structure_depth = 32;
// Largest inflated size of a compressed file.
constexpr std::uint64_t max_inflated_bytes = 1ull << 30;

bool is_integer_type(x_primitive t) {
  return t != x_primitive::float32 && t != x_primitive::float64 && t != x_primitive::string &&
         t != x_primitive::none;
}

std::size_t packed_size(x_primitive t) {
  switch (t) {
    case x_primitive::word:
    case x_primitive::sword: return 2;
    case x_primitive::character:
    case x_primitive::uchar: return 1;
    case x_primitive::float64: return 8;
    default: return 4;
  }
}

// The value an integer of the file takes in a member of type t (wrapped as the member's width).
double integer_as(x_primitive t, std::int64_t v) {
  switch (t) {
    case x_primitive::word: return static_cast<double>(static_cast<std::uint16_t>(v));
    case x_primitive::dword: return static_cast<double>(static_cast<std::uint32_t>(v));
    case x_primitive::sword: return static_cast<double>(static_cast<std::int16_t>(v));
    case x_primitive::sdword: return static_cast<double>(static_cast<std::int32_t>(v));
    case x_primitive::character: return static_cast<double>(static_cast<std::int8_t>(v));
    case x_primitive::uchar: return static_cast<double>(static_cast<std::uint8_t>(v));
    default: return static_cast<double>(v);
  }
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Primitive type keywords of the text form (case-insensitive, as hand-written files vary).
bool primitive_from_name(std::string_view s, x_primitive& out) {
  static const struct {
    const char* name;
    x_primitive type;
  } table[] = {{"WORD", x_primitive::word},        {"DWORD", x_primitive::dword},
               {"SWORD", x_primitive::sword},      {"SDWORD", x_primitive::sdword},
               {"CHAR", x_primitive::character},   {"UCHAR", x_primitive::uchar},
               {"BYTE", x_primitive::uchar},       {"FLOAT", x_primitive::float32},
               {"DOUBLE", x_primitive::float64},   {"STRING", x_primitive::string},
               {"CSTRING", x_primitive::string},   {"UNICODE", x_primitive::string},
               {"LPSTR", x_primitive::string}};
  for (const auto& e : table)
    if (iequals(s, e.name)) {
      out = e.type;
      return true;
    }
  return false;
}

// Fills min_values of a template from its members (saturating).
void compute_min_values(x_template& t) {
  std::uint64_t total = 0;
  for (const auto& m : t.members) {
    std::uint64_t count = 1;
    for (const auto& d : m.dimensions) count = d.member >= 0 ? 0 : std::min<std::uint64_t>(count * d.fixed, 1ull << 32);
    std::uint64_t each = m.type == x_primitive::none ? (m.structure ? m.structure->min_values : 0) : 1;
    total = std::min<std::uint64_t>(total + count * each, 1ull << 32);
  }
  t.min_values = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

// ---------------------------------------------------------------------------------------------
// Tokens shared by the text and binary lexers

enum class tok : std::uint8_t {
  end, name, integer, real, string, guid, integer_list, float_list,
  lbrace, rbrace, lparen, rparen, lbracket, rbracket, langle, rangle, dot, comma, semicolon,
  kw_template, kw_array, primitive, bad
};

const char* tok_text(tok t) {
  switch (t) {
    case tok::end: return "end of file";
    case tok::name: return "a name";
    case tok::integer: return "an integer";
    case tok::real: return "a number";
    case tok::string: return "a string";
    case tok::guid: return "a GUID";
    case tok::integer_list: return "an integer list";
    case tok::float_list: return "a float list";
    case tok::lbrace: return "'{'";
    case tok::rbrace: return "'}'";
    case tok::lparen: return "'('";
    case tok::rparen: return "')'";
    case tok::lbracket: return "'['";
    case tok::rbracket: return "']'";
    case tok::langle: return "'<'";
    case tok::rangle: return "'>'";
    case tok::dot: return "'.'";
    case tok::comma: return "','";
    case tok::semicolon: return "';'";
    case tok::kw_template: return "'template'";
    case tok::kw_array: return "'array'";
    case tok::primitive: return "a type";
    default: return "bad data";
  }
}

struct token {
  tok kind = tok::end;
  std::string_view text;  // name or string
  std::int64_t ivalue = 0;
  double fvalue = 0;
  x_guid guid;
  x_primitive prim = x_primitive::none;
};

std::string quoted(std::string_view s) {
  std::string r = "'";
  r.append(s.substr(0, 64));
  r += '\'';
  return r;
}

// One token of look-ahead over a lexer's read(), and the separator skipping both forms share.
template <class Lexer>
class lookahead {
 public:
  const token& peek() {
    if (!peeked_) {
      static_cast<Lexer*>(this)->read(peek_);
      peeked_ = true;
    }
    return peek_;
  }
  token next() {
    if (peeked_) {
      peeked_ = false;
      return peek_;
    }
    token t;
    static_cast<Lexer*>(this)->read(t);
    return t;
  }
  // Skips commas and semicolons.
  void skip_separators() {
    while (true) {
      tok k = peek().kind;
      if (k != tok::comma && k != tok::semicolon) return;
      peeked_ = false;
    }
  }

 protected:
  token peek_;
  bool peeked_ = false;
};

// ---------------------------------------------------------------------------------------------
// Text lexer

class text_lexer : public lookahead<text_lexer> {
  friend class lookahead<text_lexer>;

 public:
  text_lexer(const char* begin, const char* end, bool float64) : p_(begin), end_(end), float64_(float64) {}

  std::string where() const { return "line " + std::to_string(line_); }
  std::size_t position() const { return line_; }
  std::string error;

  // Values for the data walk.
  bool next_integer(std::int64_t& v) {
    skip_separators();
    token t = next();
    if (t.kind == tok::integer) {
      v = t.ivalue;
      return true;
    }
    return fail_value("an integer", t);
  }
  bool next_float(double& v) {
    skip_separators();
    token t = next();
    if (t.kind == tok::real) {
      v = t.fvalue;
      return true;
    }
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
  bool float64() const { return float64_; }

 private:
  bool fail_value(const char* what, const token& t) {
    if (error.empty()) error = std::string("expected ") + what + ", found " + tok_text(t.kind) + " at " + where();
    return false;
  }

  static bool name_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
  static bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
  static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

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
    bool number_start = digit(c) || c == '-' || c == '+' ||
                        (c == '.' && p_ + 1 < end_ && digit(static_cast<unsigned char>(p_[1])));
    if (number_start) {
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
    char shown[8];
    std::snprintf(shown, sizeof shown, c >= 0x20 && c < 0x7F ? "'%c'" : "0x%02X", c);
    error = std::string("unexpected character ") + shown + " at " + where();
  }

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
    if (b < p_ && *b == '+') ++b;
    const char* digits = b < p_ && *b == '-' ? b + 1 : b;
    bool integral = digits < p_;
    for (const char* q = digits; q < p_; ++q)
      if (!digit(static_cast<unsigned char>(*q))) integral = false;
    if (integral) {
      std::int64_t v = 0;
      auto r = std::from_chars(b, p_, v);
      if (r.ec != std::errc() || r.ptr != p_ || v > 0xFFFFFFFFll || v < -0x80000000ll) {
        t.kind = tok::bad;
        error = "integer out of range at " + where();
        return;
      }
      t.kind = tok::integer;
      t.ivalue = v;
      return;
    }
    double v = 0;
    auto r = std::from_chars(b, p_, v);
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) {
      t.kind = tok::bad;
      error = "malformed number " + quoted(std::string_view(s, static_cast<std::size_t>(p_ - s))) + " at " + where();
      return;
    }
    t.kind = tok::real;
    t.fvalue = v;
  }

  const char* p_;
  const char* end_;
  bool float64_;
  std::size_t line_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Binary lexer

namespace bin {
constexpr std::uint16_t name = 1, string = 2, integer = 3, guid = 5, integer_list = 6, float_list = 7;
constexpr std::uint16_t obrace = 10, cbrace = 11, oparen = 12, cparen = 13, obracket = 14, cbracket = 15,
                        oangle = 16, cangle = 17, dot = 18, comma = 19, semicolon = 20, kw_template = 31;
constexpr std::uint16_t word = 40, dword = 41, float_ = 42, double_ = 43, char_ = 44, uchar = 45, sword = 46,
                        sdword = 47, lpstr = 49, unicode = 50, cstring = 51, array = 52;
}  // namespace bin

std::uint32_t read_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

class binary_lexer : public lookahead<binary_lexer> {
  friend class lookahead<binary_lexer>;

 public:
  binary_lexer(const std::uint8_t* begin, const std::uint8_t* end, bool float64)
      : begin_(begin), p_(begin), end_(end), float64_(float64) {}

  token next() {
    if (list_left_ && !peeked_) {
      // A list that is still open cannot be a structural token.
      token t;
      t.kind = list_is_float_ ? tok::float_list : tok::integer_list;
      return t;
    }
    return lookahead::next();
  }
  void skip_separators() {
    if (!list_left_) lookahead::skip_separators();
  }
  std::string where() const { return "offset " + std::to_string(16 + (p_ - begin_)); }
  std::size_t position() const { return static_cast<std::size_t>(16 + (p_ - begin_)); }
  std::string error;

  bool next_integer(std::int64_t& v) {
    while (!list_left_) {
      skip_separators();
      token t = next();
      if (t.kind == tok::integer) {
        v = t.ivalue;
        return true;
      }
      if (t.kind != tok::integer_list && t.kind != tok::float_list) return fail_value("an integer", t);
    }
    take_peeked_list();
    if (list_is_float_) {
      if (error.empty()) error = "expected an integer, found a float list at " + where();
      return false;
    }
    v = static_cast<std::int64_t>(read_u32(list_p_));
    list_p_ += 4;
    --list_left_;
    return true;
  }
  bool next_float(double& v) {
    while (!list_left_) {
      skip_separators();
      token t = next();
      if (t.kind == tok::integer) {
        v = static_cast<double>(t.ivalue);
        return true;
      }
      if (t.kind != tok::float_list && t.kind != tok::integer_list) return fail_value("a number", t);
    }
    take_peeked_list();
    if (!list_is_float_) {
      v = static_cast<double>(read_u32(list_p_));
      list_p_ += 4;
    } else if (float64_) {
      std::uint64_t bits = std::uint64_t(read_u32(list_p_)) | std::uint64_t(read_u32(list_p_ + 4)) << 32;
      std::memcpy(&v, &bits, 8);
      list_p_ += 8;
    } else {
      std::uint32_t bits = read_u32(list_p_);
      float f;
      std::memcpy(&f, &bits, 4);
      v = f;
      list_p_ += 4;
    }
    --list_left_;
    return true;
  }
  bool next_string(std::string& v) {
    if (list_left_) {
      if (error.empty()) error = "expected a string, found a number list at " + where();
      return false;
    }
    skip_separators();
    token t = next();
    if (t.kind != tok::string) return fail_value("a string", t);
    v.assign(t.text);
    return true;
  }
  std::uint64_t value_budget() const {
    return list_left_ + static_cast<std::uint64_t>(end_ - p_) / 4 + (peeked_ ? 1 : 0);
  }
  // Values of an open list that the data did not take.
  bool list_open() const { return list_left_ != 0; }
  bool float64() const { return float64_; }

 private:
  // A list read by a peek is open already: taking its values consumes the peeked token.
  void take_peeked_list() {
    if (peeked_ && (peek_.kind == tok::integer_list || peek_.kind == tok::float_list)) peeked_ = false;
  }
  bool fail_value(const char* what, const token& t) {
    if (error.empty()) error = std::string("expected ") + what + ", found " + tok_text(t.kind) + " at " + where();
    return false;
  }
  bool need(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
  void truncated(token& t) {
    t.kind = tok::bad;
    if (error.empty()) error = "data ends inside a token at " + where();
  }

  void read(token& t) {
    t = token{};
    if (p_ >= end_) {
      t.kind = tok::end;
      return;
    }
    if (!need(2)) return truncated(t);
    std::uint16_t id = read_u16(p_);
    const std::uint8_t* start = p_;
    p_ += 2;
    switch (id) {
      case bin::name:
      case bin::string: {
        if (!need(4)) return truncated(t);
        std::uint32_t n = read_u32(p_);
        p_ += 4;
        if (!need(n)) return truncated(t);
        t.kind = id == bin::name ? tok::name : tok::string;
        t.text = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        if (id == bin::string && need(2)) {
          // The terminator: a separator token, stored as a 32-bit value by most writers.
          std::uint16_t term = read_u16(p_);
          if (term == bin::comma || term == bin::semicolon) {
            p_ += 2;
            if (need(2) && read_u16(p_) == 0) p_ += 2;
          }
        }
        return;
      }
      case bin::integer:
        if (!need(4)) return truncated(t);
        t.kind = tok::integer;
        t.ivalue = read_u32(p_);
        p_ += 4;
        return;
      case bin::guid: {
        if (!need(16)) return truncated(t);
        t.kind = tok::guid;
        t.guid.data1 = read_u32(p_);
        t.guid.data2 = read_u16(p_ + 4);
        t.guid.data3 = read_u16(p_ + 6);
        std::memcpy(t.guid.data4, p_ + 8, 8);
        p_ += 16;
        return;
      }
      case bin::integer_list:
      case bin::float_list: {
        if (!need(4)) return truncated(t);
        std::uint32_t n = read_u32(p_);
        p_ += 4;
        std::size_t each = id == bin::float_list && float64_ ? 8 : 4;
        if (static_cast<std::uint64_t>(n) * each > static_cast<std::uint64_t>(end_ - p_)) {
          t.kind = tok::bad;
          if (error.empty())
            error = "a list of " + std::to_string(n) + " values runs past the end of the data at offset " +
                    std::to_string(16 + (start - begin_));
          return;
        }
        t.kind = id == bin::float_list ? tok::float_list : tok::integer_list;
        list_is_float_ = id == bin::float_list;
        list_left_ = n;
        list_p_ = p_;
        p_ += n * each;
        return;
      }
      case bin::obrace: t.kind = tok::lbrace; return;
      case bin::cbrace: t.kind = tok::rbrace; return;
      case bin::oparen: t.kind = tok::lparen; return;
      case bin::cparen: t.kind = tok::rparen; return;
      case bin::obracket: t.kind = tok::lbracket; return;
      case bin::cbracket: t.kind = tok::rbracket; return;
      case bin::oangle: t.kind = tok::langle; return;
      case bin::cangle: t.kind = tok::rangle; return;
      case bin::dot: t.kind = tok::dot; return;
      case bin::comma: t.kind = tok::comma; return;
      case bin::semicolon: t.kind = tok::semicolon; return;
      case bin::kw_template: t.kind = tok::kw_template; return;
      case bin::array: t.kind = tok::kw_array; return;
      case bin::word: t.kind = tok::primitive; t.prim = x_primitive::word; return;
      case bin::dword: t.kind = tok::primitive; t.prim = x_primitive::dword; return;
      case bin::float_: t.kind = tok::primitive; t.prim = x_primitive::float32; return;
      case bin::double_: t.kind = tok::primitive; t.prim = x_primitive::float64; return;
      case bin::char_: t.kind = tok::primitive; t.prim = x_primitive::character; return;
      case bin::uchar: t.kind = tok::primitive; t.prim = x_primitive::uchar; return;
      case bin::sword: t.kind = tok::primitive; t.prim = x_primitive::sword; return;
      case bin::sdword: t.kind = tok::primitive; t.prim = x_primitive::sdword; return;
      case bin::lpstr:
      case bin::unicode:
      case bin::cstring: t.kind = tok::primitive; t.prim = x_primitive::string; return;
      default:
        t.kind = tok::bad;
        if (error.empty())
          error = "unknown token " + std::to_string(id) + " at offset " + std::to_string(16 + (start - begin_));
        return;
    }
  }

  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool float64_;
  std::uint32_t list_left_ = 0;
  bool list_is_float_ = false;
  const std::uint8_t* list_p_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The data walk: a template's members in order, values taken from a source and handed to a sink.

struct object_sink {
  x_object& obj;
  std::vector<double>& numbers;
  std::vector<std::string>& strings;
  std::size_t& size;
  explicit object_sink(x_object& o)
      : obj(o), numbers(acc::numbers(o)), strings(acc::strings(o)), size(acc::data_size(o)) {}
  void begin_field(const x_member& m, std::uint32_t elements) {
    x_field f;
    f.member = &m;
    f.first_number = static_cast<std::uint32_t>(numbers.size());
    f.first_string = static_cast<std::uint32_t>(strings.size());
    f.elements = elements;
    acc::fields(obj).push_back(f);
  }
  void end_field() {
    x_field& f = acc::fields(obj).back();
    f.number_count = static_cast<std::uint32_t>(numbers.size()) - f.first_number;
    f.string_count = static_cast<std::uint32_t>(strings.size()) - f.first_string;
  }
  void reserve(std::uint64_t n) {
    if (n > 16) numbers.reserve(numbers.size() + static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 26)));
  }
  void integer(x_primitive t, double v) {
    numbers.push_back(v);
    size += packed_size(t);
  }
  void real(x_primitive t, double v) {
    numbers.push_back(v);
    size += packed_size(t);
  }
  void string(std::string&& s) {
    strings.push_back(std::move(s));
    size += 4;
  }
};

template <class Source, class Sink>
bool walk(const x_template& t, Source& src, Sink& sink, int depth, bool top) {
  if (depth > max_structure_depth) {
    if (src.error.empty()) src.error = "structures nested too deeply in " + quoted(t.name);
    return false;
  }
  std::int64_t local[16];
  std::vector<std::int64_t> heap;
  std::int64_t* ints = local;
  if (t.members.size() > 16) {
    heap.resize(t.members.size());
    ints = heap.data();
  }
  for (std::size_t i = 0; i < t.members.size(); ++i) {
    const x_member& m = t.members[i];
    ints[i] = 0;
    std::uint64_t count = 1;
    for (const auto& d : m.dimensions) {
      std::int64_t n = d.member >= 0 ? ints[d.member] : static_cast<std::int64_t>(d.fixed);
      if (n < 0) {
        if (src.error.empty()) src.error = "negative array size for " + quoted(m.name) + " at " + src.where();
        return false;
      }
      count *= static_cast<std::uint64_t>(n);
      if (count > (1ull << 32)) break;
    }
    std::uint64_t per = m.type == x_primitive::none ? (m.structure ? m.structure->min_values : 0) : 1;
    if (m.is_array && per && count > src.value_budget() / per) {
      if (src.error.empty())
        src.error = "array " + quoted(m.name) + " of " + std::to_string(count) + " elements in " +
                    quoted(t.name) + " is larger than the data at " + src.where();
      return false;
    }
    if (top) sink.begin_field(m, static_cast<std::uint32_t>(count));
    if (m.type == x_primitive::none) {
      if (per) {
        sink.reserve(count * per);
        for (std::uint64_t k = 0; k < count; ++k)
          if (!walk(*m.structure, src, sink, depth + 1, false)) return false;
      }
    } else if (m.type == x_primitive::string) {
      for (std::uint64_t k = 0; k < count; ++k) {
        std::string s;
        if (!src.next_string(s)) return false;
        sink.string(std::move(s));
      }
    } else if (is_integer_type(m.type)) {
      sink.reserve(count);
      for (std::uint64_t k = 0; k < count; ++k) {
        std::int64_t v = 0;
        if (!src.next_integer(v)) return false;
        double value = integer_as(m.type, v);
        if (!m.is_array) ints[i] = static_cast<std::int64_t>(value);
        sink.integer(m.type, value);
      }
    } else {
      sink.reserve(count);
      for (std::uint64_t k = 0; k < count; ++k) {
        double v = 0;
        if (!src.next_float(v)) return false;
        if (m.type == x_primitive::float32) v = static_cast<double>(static_cast<float>(v));
        sink.real(m.type, v);
      }
    }
    if (top) sink.end_field();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The parser over either lexer

template <class Lexer>
class parser {
 public:
  parser(Lexer& lex, x_document& doc) : lex_(lex), doc_(doc) {}

  bool run() {
    while (true) {
      lex_.skip_separators();
      token t = lex_.next();
      if (t.kind == tok::end) return true;
      if (is_template_keyword(t)) {
        if (!parse_template()) return false;
      } else if (t.kind == tok::name) {
        std::unique_ptr<x_object> o;
        if (!parse_object(t.text, nullptr, 0, o)) return false;
        doc_.objects.push_back(std::move(o));
      } else {
        return fail(std::string("expected a template or a data object, found ") + tok_text(t.kind));
      }
    }
  }

  std::string error() const { return lex_.error.empty() ? error_ : lex_.error; }

 private:
  bool fail(std::string what) {
    if (error_.empty()) error_ = what + " at " + lex_.where();
    return false;
  }
  bool expect(tok k, const char* context) {
    token t = lex_.next();
    if (t.kind == k) return true;
    return fail(std::string("expected ") + tok_text(k) + " " + context + ", found " + tok_text(t.kind));
  }
  static bool is_template_keyword(const token& t) {
    return t.kind == tok::kw_template || (t.kind == tok::name && t.text == "template");
  }
  static bool is_array_keyword(const token& t) {
    return t.kind == tok::kw_array || (t.kind == tok::name && iequals(t.text, "array"));
  }

  bool parse_template() {
    token n = lex_.next();
    if (n.kind != tok::name) return fail("expected a template name");
    auto t = std::make_unique<x_template>();
    t->name.assign(n.text);
    if (!expect(tok::lbrace, "after the template name")) return false;
    if (lex_.peek().kind == tok::guid) t->guid = lex_.next().guid;
    while (true) {
      lex_.skip_separators();
      token m = lex_.next();
      if (m.kind == tok::rbrace) break;
      if (m.kind == tok::lbracket) {
        if (!parse_restriction(*t)) return false;
        continue;
      }
      x_member mem;
      if (is_array_keyword(m)) {
        mem.is_array = true;
        m = lex_.next();
      }
      if (m.kind == tok::primitive) {
        mem.type = m.prim;
      } else if (m.kind == tok::name) {
        if (!primitive_from_name(m.text, mem.type)) {
          mem.structure = doc_.find_template(m.text);
          if (!mem.structure) return fail("unknown member type " + quoted(m.text) + " in template " + quoted(t->name));
        }
      } else {
        return fail(std::string("expected a member type in template ") + quoted(t->name) + ", found " +
                    tok_text(m.kind));
      }
      if (lex_.peek().kind == tok::name) mem.name.assign(lex_.next().text);
      while (lex_.peek().kind == tok::lbracket) {
        lex_.next();
        token d = lex_.next();
        x_dimension dim;
        if (d.kind == tok::integer) {
          if (d.ivalue < 0) return fail("negative array size in template " + quoted(t->name));
          dim.fixed = static_cast<std::uint32_t>(d.ivalue);
        } else if (d.kind == tok::name) {
          dim.member = t->member_index(d.text);
          if (dim.member < 0 || t->members[dim.member].is_array ||
              !is_integer_type(t->members[dim.member].type))
            return fail("array size " + quoted(d.text) + " is not an earlier integer member of " + quoted(t->name));
        } else {
          return fail("expected an array size in template " + quoted(t->name));
        }
        if (!expect(tok::rbracket, "after an array size")) return false;
        mem.dimensions.push_back(dim);
      }
      if (mem.is_array && mem.dimensions.empty()) return fail("array member without a size in " + quoted(t->name));
      if (!mem.is_array && !mem.dimensions.empty()) mem.is_array = true;
      t->members.push_back(std::move(mem));
    }
    compute_min_values(*t);
    doc_.declare(std::move(t));
    return true;
  }

  bool parse_restriction(x_template& t) {
    if (lex_.peek().kind == tok::dot) {
      for (int i = 0; i < 3; ++i)
        if (!expect(tok::dot, "in '[...]'")) return false;
      if (!expect(tok::rbracket, "after '[...'")) return false;
      t.children = x_template::openness::open;
      return true;
    }
    t.children = x_template::openness::restricted;
    while (true) {
      token n = lex_.next();
      if (n.kind == tok::rbracket) return true;
      if (n.kind == tok::comma || n.kind == tok::semicolon) continue;
      if (n.kind != tok::name && n.kind != tok::primitive)
        return fail("expected a template name in the child list of " + quoted(t.name));
      x_template::allowed_child a;
      a.name.assign(n.kind == tok::name ? n.text : std::string_view("BINARY"));
      if (lex_.peek().kind == tok::guid) {
        a.guid = lex_.next().guid;
        a.has_guid = true;
      }
      t.allowed.push_back(std::move(a));
    }
  }

  bool allowed_child(const x_template& parent, const x_template& child) {
    if (parent.children == x_template::openness::open) return true;
    if (parent.children == x_template::openness::closed) return false;
    for (const auto& a : parent.allowed)
      if (a.name == child.name || (a.has_guid && a.guid == child.guid)) return true;
    return false;
  }

  bool parse_object(std::string_view type_name, x_object* parent, int depth, std::unique_ptr<x_object>& out) {
    if (depth > max_object_depth) return fail("data objects nested too deeply");
    const x_template* t = doc_.find_template(type_name);
    if (!t) return fail("unknown template " + quoted(type_name));
    if (parent && !allowed_child(parent->type(), *t))
      return fail(quoted(parent->type_name()) + " may not hold a " + quoted(type_name));
    auto o = std::make_unique<x_object>();
    acc::type(*o) = t;
    acc::parent(*o) = parent;
    acc::position(*o) = lex_.position();
    if (lex_.peek().kind == tok::name) acc::name(*o).assign(lex_.next().text);
    if (!expect(tok::lbrace, ("after " + quoted(type_name)).c_str())) return false;
    if (lex_.peek().kind == tok::guid) {
      acc::guid(*o) = lex_.next().guid;
      acc::has_guid(*o) = true;
    }
    object_sink sink(*o);
    if (!walk(*t, lex_, sink, 0, true)) {
      if (lex_.error.empty()) return fail("bad data in " + quoted(type_name));
      lex_.error += " (in " + quoted(type_name) + (o->name().empty() ? "" : " " + quoted(o->name())) + ")";
      return false;
    }
    if constexpr (std::is_same_v<Lexer, binary_lexer>) {
      if (lex_.list_open()) return fail("more values than " + quoted(type_name) + " holds");
    }
    while (true) {
      lex_.skip_separators();
      token c = lex_.next();
      if (c.kind == tok::rbrace) break;
      if (c.kind == tok::lbrace) {
        x_child ref;
        ref.is_reference = true;
        token r = lex_.next();
        if (r.kind == tok::name) {
          ref.reference_name.assign(r.text);
          if (lex_.peek().kind == tok::guid) {
            ref.reference_guid = lex_.next().guid;
            ref.reference_has_guid = true;
          }
        } else if (r.kind == tok::guid) {
          ref.reference_guid = r.guid;
          ref.reference_has_guid = true;
        } else {
          return fail("expected a name or GUID in a reference");
        }
        if (!expect(tok::rbrace, "after a reference")) return false;
        if (t->children == x_template::openness::closed)
          return fail(quoted(type_name) + " may not hold references");
        acc::children(*o).push_back(std::move(ref));
      } else if (is_template_keyword(c)) {
        if (!parse_template()) return false;
      } else if (c.kind == tok::name) {
        x_child child;
        if (!parse_object(c.text, o.get(), depth + 1, child.owned)) return false;
        acc::children(*o).push_back(std::move(child));
      } else {
        return fail("unexpected " + std::string(tok_text(c.kind)) + " in " + quoted(type_name));
      }
    }
    out = std::move(o);
    return true;
  }

  Lexer& lex_;
  x_document& doc_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// References

void index_names(x_object& o, std::unordered_map<std::string_view, x_object*>& by_name,
                 std::vector<std::pair<x_guid, x_object*>>& by_guid) {
  if (!o.name().empty()) by_name.emplace(o.name(), &o);
  if (o.has_guid()) by_guid.emplace_back(o.guid(), &o);
  for (auto& c : acc::children(o))
    if (c.owned) index_names(*c.owned, by_name, by_guid);
}

void resolve(x_object& o, const std::unordered_map<std::string_view, x_object*>& by_name,
             const std::vector<std::pair<x_guid, x_object*>>& by_guid, std::vector<std::string>& unresolved) {
  for (auto& c : acc::children(o)) {
    if (c.owned) {
      resolve(*c.owned, by_name, by_guid, unresolved);
      continue;
    }
    if (!c.reference_name.empty()) {
      auto it = by_name.find(c.reference_name);
      if (it != by_name.end()) c.target = it->second;
    }
    if (!c.target && c.reference_has_guid)
      for (const auto& [g, target] : by_guid)
        if (g == c.reference_guid) {
          c.target = target;
          break;
        }
    if (!c.target)
      unresolved.push_back(!c.reference_name.empty() ? c.reference_name : "<" + c.reference_guid.to_string() + ">");
  }
}

void resolve_references(x_document& doc) {
  std::unordered_map<std::string_view, x_object*> by_name;
  std::vector<std::pair<x_guid, x_object*>> by_guid;
  for (auto& o : doc.objects) index_names(*o, by_name, by_guid);
  for (auto& o : doc.objects) resolve(*o, by_name, by_guid, acc::unresolved(doc));
}

// ---------------------------------------------------------------------------------------------
// MSZIP: blocks of raw deflate data, each using the previous block's output as its dictionary.

bool inflate_mszip(const std::uint8_t* p, const std::uint8_t* end, std::vector<std::uint8_t>& out,
                   std::string& error) {
  const std::uint8_t* base = p - 16;
  if (end - p < 4) {
    error = "compressed file without its size";
    return false;
  }
  std::uint32_t total = read_u32(p);
  p += 4;
  if (total > max_inflated_bytes) {
    error = "compressed file claims " + std::to_string(total) + " bytes";
    return false;
  }
  // Deflate cannot expand data by more than about 1032 to 1.
  if (static_cast<std::uint64_t>(total) > static_cast<std::uint64_t>(end - p) * 1100 + 65536) {
    error = "compressed file size " + std::to_string(total) + " does not fit its data";
    return false;
  }
  out.clear();
  out.reserve(total);
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    error = "inflate start-up failed";
    return false;
  }
  std::size_t previous_start = 0, previous_size = 0;
  bool ok = true;
  while (p < end) {
    if (end - p < 6) {
      error = "truncated compressed block header";
      ok = false;
      break;
    }
    std::uint16_t usize = read_u16(p), csize = read_u16(p + 2);
    p += 4;
    if (csize < 2 || csize > end - p || p[0] != 'C' || p[1] != 'K') {
      error = "bad compressed block at offset " + std::to_string(p - 4 - base);
      ok = false;
      break;
    }
    if (out.size() + usize > total + 16ull) {
      error = "compressed blocks hold more than the file's size";
      ok = false;
      break;
    }
    inflateReset(&z);
    if (previous_size &&
        inflateSetDictionary(&z, out.data() + previous_start, static_cast<uInt>(previous_size)) != Z_OK) {
      error = "inflate dictionary failed";
      ok = false;
      break;
    }
    std::size_t start = out.size();
    out.resize(start + usize);
    z.next_in = const_cast<Bytef*>(p + 2);
    z.avail_in = csize - 2u;
    z.next_out = out.data() + start;
    z.avail_out = usize;
    int r = inflate(&z, Z_FINISH);
    if (r != Z_STREAM_END || z.avail_out != 0) {
      error = "corrupt compressed block at offset " + std::to_string(p - 4 - base);
      ok = false;
      break;
    }
    previous_start = start;
    previous_size = usize;
    p += csize;
  }
  inflateEnd(&z);
  if (!ok) return false;
  if (out.size() != total && out.size() + 16 != total) {
    error = "compressed file holds " + std::to_string(out.size()) + " bytes, its header says " + std::to_string(total);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The standard templates

const char standard_text[] = R"(
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Quaternion { <10DD46A3-775B-11CF-8F52-0040333594A3> FLOAT s; Vector v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11CF-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
  ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11CF-8F52-0040333594A3>
  DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3>
  DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3>
  DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes];
  [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3>
  DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3>
  DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433>
  DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3>
  DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }
template AnimTicksPerSecond { <9E415A43-7BA6-4A73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template Url { <3A23EEA1-94B1-11D0-AB39-0020AF71E433> DWORD nUrls; array STRING urls[nUrls]; }
template Guid { <A42790E0-7810-11CF-8F52-0040333594A3> DWORD data1; WORD data2; WORD data3; array UCHAR data4[8]; }
template StringProperty { <7F0F21E0-BFE1-11D1-82C0-00A0C9697271> STRING key; STRING value; }
template PropertyBag { <7F0F21E1-BFE1-11D1-82C0-00A0C9697271> [StringProperty <7F0F21E0-BFE1-11D1-82C0-00A0C9697271>] }
template ExternalVisual { <98116AA0-BDBA-11D1-82C0-00A0C9697271> Guid guidExternalVisual; [...] }
template RightHanded { <7F5D5EA0-D53A-11D1-82C0-00A0C9697271> DWORD bRightHanded; }
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
  WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
  DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
  STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];
  Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template VertexElement { <F752461C-1E23-48F6-B9F8-8350850F336F> DWORD Type; DWORD Method; DWORD Usage; DWORD UsageIndex; }
template DeclData { <BF22E553-292C-4781-9FEA-62BD554BDDA6>
  DWORD nElements; array VertexElement Elements[nElements]; DWORD nDWords; array DWORD data[nDWords]; }
template EffectFloats { <F1CFE2B3-0DE3-4E28-AFA1-155A750A282D> DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectString { <D55B097E-BDB6-4C52-B03D-6051C89D0E42> STRING Value; }
template EffectDWord { <622C0ED0-956E-4DA9-908A-2AF94F3CE716> DWORD Value; }
template EffectParamFloats { <3014B9A0-62F5-478C-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46EE-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
template EffectInstance { <E331F7E4-0559-4CC2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
template CompressedAnimationSet { <7F9B00B3-F125-4890-876E-1C42BF697C4D>
  DWORD CompressedBlockSize; FLOAT TicksPerSec; DWORD PlaybackType; DWORD BufferLength;
  array DWORD CompressedData[BufferLength]; }
)";

struct standard_registry {
  x_document doc;
  std::unordered_map<std::string_view, const x_template*> by_name;
};

const standard_registry& standard() {
  static const standard_registry reg = [] {
    standard_registry r;
    text_lexer lex(standard_text, standard_text + sizeof standard_text - 1, false);
    parser<text_lexer> p(lex, r.doc);
    bool ok = p.run();
    (void)ok;
    for (auto& t : acc::templates(r.doc)) {
      t->builtin = true;
      r.by_name[t->name] = t.get();
    }
    return r;
  }();
  return reg;
}

bool header_field(const std::uint8_t* h, const char* text) { return std::memcmp(h, text, 4) == 0; }

}  // namespace

std::span<const std::unique_ptr<x_template>> x_standard_templates() { return standard().doc.declared_templates(); }

const x_template* x_standard_template(std::string_view name) {
  const auto& reg = standard();
  auto it = reg.by_name.find(name);
  return it == reg.by_name.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool read_x(std::span<const std::uint8_t> bytes, x_document& out, std::string& error) {
  out = x_document();
  error.clear();
  if (bytes.size() < 16 || !header_field(bytes.data(), "xof ")) {
    error = "not a .x file (no 'xof ' header)";
    return false;
  }
  const std::uint8_t* h = bytes.data();
  for (int i = 4; i < 8; ++i)
    if (h[i] < '0' || h[i] > '9') {
      error = "malformed version in the .x header";
      return false;
    }
  bool text, compressed;
  if (header_field(h + 8, "txt ")) {
    text = true, compressed = false;
  } else if (header_field(h + 8, "bin ")) {
    text = false, compressed = false;
  } else if (header_field(h + 8, "tzip")) {
    text = true, compressed = true;
  } else if (header_field(h + 8, "bzip")) {
    text = false, compressed = true;
  } else {
    error = "unknown .x format '" + std::string(reinterpret_cast<const char*>(h + 8), 4) + "'";
    return false;
  }
  bool float64;
  if (header_field(h + 12, "0032")) {
    float64 = false;
  } else if (header_field(h + 12, "0064")) {
    float64 = true;
  } else {
    error = "unknown float size '" + std::string(reinterpret_cast<const char*>(h + 12), 4) + "'";
    return false;
  }
  std::vector<std::uint8_t> inflated;
  const std::uint8_t* data = h + 16;
  const std::uint8_t* end = bytes.data() + bytes.size();
  if (compressed) {
    if (!inflate_mszip(data, end, inflated, error)) return false;
    data = inflated.data();
    end = inflated.data() + inflated.size();
  }
  x_document doc;
  doc.format = text ? (compressed ? x_format::text_compressed : x_format::text)
                    : (compressed ? x_format::binary_compressed : x_format::binary);
  doc.float_bits = float64 ? 64 : 32;
  bool ok;
  if (text) {
    text_lexer lex(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(end), float64);
    parser<text_lexer> p(lex, doc);
    ok = p.run();
    if (!ok) error = p.error();
  } else {
    binary_lexer lex(data, end, float64);
    parser<binary_lexer> p(lex, doc);
    ok = p.run();
    if (!ok) error = p.error();
  }
  if (!ok) {
    if (error.empty()) error = "malformed .x data";
    return false;
  }
  resolve_references(doc);
  out = std::move(doc);
  return true;
}

bool read_x_file(const std::string& path, x_document& out, std::string& error) {
  std::string data;
  if (!platform::read_file(path, data)) {
    out = x_document();
    error = "cannot read " + path;
    return false;
  }
  return read_x(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
                out, error);
}

// ---------------------------------------------------------------------------------------------
// Building objects in code

namespace {

// Replays given values to the data walk.
struct list_source {
  const std::vector<double>& numbers;
  const std::vector<std::string>& strings;
  std::size_t ni = 0, si = 0;
  std::string error;
  std::string where() const { return "value " + std::to_string(ni + si); }
  bool next_integer(std::int64_t& v) {
    if (ni >= numbers.size()) return missing("an integer");
    double d = numbers[ni];
    if (d != std::floor(d) || d < -2147483648.0 || d > 4294967295.0) {
      error = "value " + std::to_string(ni) + " is not an integer";
      return false;
    }
    v = static_cast<std::int64_t>(numbers[ni++]);
    return true;
  }
  bool next_float(double& v) {
    if (ni >= numbers.size()) return missing("a number");
    v = numbers[ni++];
    return true;
  }
  bool next_string(std::string& v) {
    if (si >= strings.size()) return missing("a string");
    v = strings[si++];
    return true;
  }
  std::uint64_t value_budget() const { return (numbers.size() - ni) + (strings.size() - si); }
  bool missing(const char* what) {
    error = std::string("too few values: ") + what + " is missing";
    return false;
  }
};

}  // namespace

x_builder::x_builder(const x_template& t, std::string name) : template_(&t), name_(std::move(name)) {}

x_builder& x_builder::number(double v) {
  numbers_.push_back(v);
  return *this;
}
x_builder& x_builder::numbers(std::span<const double> v) {
  numbers_.insert(numbers_.end(), v.begin(), v.end());
  return *this;
}
x_builder& x_builder::numbers(std::span<const float> v) {
  for (float f : v) numbers_.push_back(f);
  return *this;
}
x_builder& x_builder::numbers(std::span<const std::uint32_t> v) {
  for (auto u : v) numbers_.push_back(u);
  return *this;
}
x_builder& x_builder::text(std::string s) {
  strings_.push_back(std::move(s));
  return *this;
}
x_builder& x_builder::child(std::unique_ptr<x_object> c) {
  x_child ch;
  ch.owned = std::move(c);
  children_.push_back(std::move(ch));
  return *this;
}
x_builder& x_builder::reference(std::string name) {
  x_child ch;
  ch.is_reference = true;
  ch.reference_name = std::move(name);
  children_.push_back(std::move(ch));
  return *this;
}

std::unique_ptr<x_object> x_builder::finish(std::string& error) {
  auto o = std::make_unique<x_object>();
  acc::type(*o) = template_;
  acc::name(*o) = name_;
  list_source src{numbers_, strings_, 0, 0, {}};
  object_sink sink(*o);
  if (!walk(*template_, src, sink, 0, true)) {
    error = src.error + " in " + quoted(template_->name);
    return nullptr;
  }
  if (src.ni != numbers_.size() || src.si != strings_.size()) {
    error = "more values than " + quoted(template_->name) + " holds";
    return nullptr;
  }
  for (auto& c : children_) {
    if (c.owned) acc::parent(*c.owned) = o.get();
    acc::children(*o).push_back(std::move(c));
  }
  children_.clear();
  return o;
}

// ---------------------------------------------------------------------------------------------
// Binary writing

namespace {

class binary_writer {
 public:
  std::vector<std::uint8_t> out;

  void u16(std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void name(std::string_view s) {
    u16(bin::name);
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  void string(std::string_view s) {
    u16(bin::string);
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    u32(bin::semicolon);
  }
  void guid(const x_guid& g) {
    u16(bin::guid);
    u32(g.data1);
    u16(g.data2);
    u16(g.data3);
    out.insert(out.end(), g.data4, g.data4 + 8);
  }
  void integer(std::uint32_t v) {
    u16(bin::integer);
    u32(v);
  }

  // Data values are gathered into integer and float lists.
  void flush() {
    if (list_.empty()) return;
    u16(list_float_ ? bin::float_list : bin::integer_list);
    u32(static_cast<std::uint32_t>(list_.size()));
    for (std::uint32_t v : list_) u32(v);
    list_.clear();
  }
  void value_int(std::uint32_t v) {
    if (list_float_ && !list_.empty()) flush();
    list_float_ = false;
    list_.push_back(v);
  }
  void value_float(float f) {
    if (!list_float_ && !list_.empty()) flush();
    list_float_ = true;
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    list_.push_back(bits);
  }

 private:
  std::vector<std::uint32_t> list_;
  bool list_float_ = false;
};

// Sends the walked values of an object to the writer.
struct writer_sink {
  binary_writer& w;
  void begin_field(const x_member&, std::uint32_t) {}
  void end_field() {}
  void reserve(std::uint64_t) {}
  void integer(x_primitive, double v) { w.value_int(static_cast<std::uint32_t>(static_cast<std::int64_t>(v))); }
  void real(x_primitive, double v) { w.value_float(static_cast<float>(v)); }
  void string(std::string&& s) {
    w.flush();
    w.string(s);
  }
};

std::uint16_t primitive_token(x_primitive t) {
  switch (t) {
    case x_primitive::word: return bin::word;
    case x_primitive::dword: return bin::dword;
    case x_primitive::sword: return bin::sword;
    case x_primitive::sdword: return bin::sdword;
    case x_primitive::character: return bin::char_;
    case x_primitive::uchar: return bin::uchar;
    case x_primitive::float32: return bin::float_;
    case x_primitive::float64: return bin::double_;
    default: return bin::lpstr;
  }
}

void collect_template(const x_template* t, std::vector<const x_template*>& order) {
  for (const auto* seen : order)
    if (seen == t || seen->name == t->name) return;
  for (const auto& m : t->members)
    if (m.structure) collect_template(m.structure, order);
  order.push_back(t);
}

void collect_templates(const x_object& o, std::vector<const x_template*>& order) {
  collect_template(&o.type(), order);
  for (const auto& c : o.children())
    if (c.owned) collect_templates(*c.owned, order);
}

void write_template(binary_writer& w, const x_template& t) {
  w.u16(bin::kw_template);
  w.name(t.name);
  w.u16(bin::obrace);
  w.guid(t.guid);
  for (const auto& m : t.members) {
    if (m.is_array) w.u16(bin::array);
    if (m.structure) {
      w.name(m.structure->name);
    } else {
      w.u16(primitive_token(m.type));
    }
    w.name(m.name);
    for (const auto& d : m.dimensions) {
      w.u16(bin::obracket);
      if (d.member >= 0) {
        w.name(t.members[d.member].name);
      } else {
        w.integer(d.fixed);
      }
      w.u16(bin::cbracket);
    }
    w.u16(bin::semicolon);
  }
  if (t.children == x_template::openness::open) {
    w.u16(bin::obracket);
    for (int i = 0; i < 3; ++i) w.u16(bin::dot);
    w.u16(bin::cbracket);
  } else if (t.children == x_template::openness::restricted) {
    w.u16(bin::obracket);
    for (std::size_t i = 0; i < t.allowed.size(); ++i) {
      if (i) w.u16(bin::comma);
      w.name(t.allowed[i].name);
      if (t.allowed[i].has_guid) w.guid(t.allowed[i].guid);
    }
    w.u16(bin::cbracket);
  }
  w.u16(bin::cbrace);
}

struct replay_source {
  std::span<const double> numbers;
  std::span<const std::string> strings;
  std::size_t ni = 0, si = 0;
  std::string error;
  std::string where() const { return "value " + std::to_string(ni); }
  bool next_integer(std::int64_t& v) {
    if (ni >= numbers.size()) return false;
    v = static_cast<std::int64_t>(numbers[ni++]);
    return true;
  }
  bool next_float(double& v) {
    if (ni >= numbers.size()) return false;
    v = numbers[ni++];
    return true;
  }
  bool next_string(std::string& v) {
    if (si >= strings.size()) return false;
    v = strings[si++];
    return true;
  }
  std::uint64_t value_budget() const { return (numbers.size() - ni) + (strings.size() - si); }
};

bool write_object(binary_writer& w, const x_object& o) {
  w.name(o.type_name());
  if (!o.name().empty()) w.name(o.name());
  w.u16(bin::obrace);
  if (o.has_guid()) w.guid(o.guid());
  replay_source src{o.numbers(), o.strings(), 0, 0, {}};
  writer_sink sink{w};
  if (!walk(o.type(), src, sink, 0, false)) return false;
  w.flush();
  for (const auto& c : o.children()) {
    if (c.owned) {
      if (!write_object(w, *c.owned)) return false;
    } else {
      w.u16(bin::obrace);
      if (!c.reference_name.empty()) w.name(c.reference_name);
      if (c.reference_has_guid) w.guid(c.reference_guid);
      w.u16(bin::cbrace);
    }
  }
  w.u16(bin::cbrace);
  return true;
}

}  // namespace

std::vector<std::uint8_t> write_x_binary(std::span<const x_object* const> objects) {
  binary_writer w;
  const char header[] = "xof 0303bin 0032";
  w.out.assign(header, header + 16);
  std::vector<const x_template*> order;
  for (const x_object* o : objects) collect_templates(*o, order);
  for (const x_template* t : order) write_template(w, *t);
  for (const x_object* o : objects)
    if (!write_object(w, *o)) return {};
  return std::move(w.out);
}

std::vector<std::uint8_t> write_x_binary(const x_document& doc) {
  std::vector<const x_object*> list;
  for (const auto& o : doc.objects) list.push_back(o.get());
  return write_x_binary(list);
}

}  // namespace gfx
