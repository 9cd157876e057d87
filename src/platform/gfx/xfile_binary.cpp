// The lexer of the binary form: tokens with 16-bit ids, data values packed in integer and float lists.
#include <cstring>
#include <string>

#include "platform/gfx/xfile_internal.h"

namespace gfx::xfile_detail {

namespace {

// Turns the binary data into tokens for the parser and into single values for walk(). A number
// list is one token in the data but many values to the caller: read() moves p_ past the whole list
// at once and leaves list_p_ and list_left_ on its values, which next_integer() and next_float()
// then hand out one at a time. begin must point just behind the 16-byte file header, since
// reported offsets add 16.
class binary_lexer : public lookahead<binary_lexer> {
  friend class lookahead<binary_lexer>;

 public:
  binary_lexer(const std::uint8_t* begin, const std::uint8_t* end, bool float64)
      : begin_(begin), p_(begin), end_(end), float64_(float64) {}

  token next() {
    // An open list is reported without calling read(), which would go on behind the list and could
    // overwrite its state.
    if (list_left_ && !peeked_) {
      // A list that is still open cannot be a structural token.
      token t;
      t.kind = list_is_float_ ? tok::float_list : tok::integer_list;
      return t;
    }
    return lookahead::next();
  }
  void skip_separators() {
    // With a list open, p_ already stands behind it, so peeking for separators would read a token
    // that follows values not yet taken.
    if (!list_left_) lookahead::skip_separators();
  }
  // Offset of the next unread byte; with a list open or a token peeked, this lies behind that list
  // or token.
  std::string where() const { return "offset " + std::to_string(16 + (p_ - begin_)); }
  std::size_t position() const { return static_cast<std::size_t>(16 + (p_ - begin_)); }
  std::string error;

  bool next_integer(std::int64_t& v) {
    // An empty list leaves list_left_ at 0, so the loop goes on to the next token; a list with
    // values ends it.
    while (!list_left_) {
      skip_separators();
      token t = next();
      if (t.kind == tok::integer) {
        v = t.ivalue;
        return true;
      }
      if (t.kind != tok::integer_list && t.kind != tok::float_list) return fail_value("an integer", t);
    }
    // Matters when a peek elsewhere opened the list, such as the GUID check in parse_object(): the
    // token left over from it would otherwise come back from next() once the values are used up.
    take_peeked_list();
    if (list_is_float_) {
      if (error.empty()) error = "expected an integer, found a float list at " + where();
      return false;
    }
    // Values come out unsigned: the bytes FF FF FF FF give 4294967295, which integer_as() wraps to
    // -1 for an sdword member.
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
    // Integers are accepted where a float is wanted; next_integer() refuses the reverse.
    if (!list_is_float_) {
      v = static_cast<double>(read_u32(list_p_));
      list_p_ += 4;
    } else if (float64_) {
      // The low half comes first: 1.0 is stored as 0 followed by 0x3FF00000.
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
    // Values left over here mean that the data does not follow the template.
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
  // Upper bound on the values still to come, against which walk() checks array sizes before it
  // reserves memory. A value takes at least 4 bytes, so 100 unread bytes with no open list give
  // 25. A peeked token has already left the unread bytes and counts as 1.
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
    // The first error is kept, so after a bad token the cause stored by read() stays and not this
    // follow-on.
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
        // A view into the input, not a copy; the buffer has to outlive the token.
        t.text = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        if (id == bin::string && need(2)) {
          // The terminator: a separator token, stored as a 32-bit value by most writers.
          std::uint16_t term = read_u16(p_);
          if (term == bin::comma || term == bin::semicolon) {
            p_ += 2;
            // Zero is not a token id, so two zero bytes here can be taken as the upper half of a
            // 32-bit separator.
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
        // The product needs 64 bits: 0x40000000 values of 4 bytes make 2^32, which would wrap to 0
        // in 32 bits and pass the check.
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

}  // namespace

bool parse_binary(const std::uint8_t* begin, const std::uint8_t* end, bool float64, x_document& doc,
                  std::string& error) {
  // The lexer keeps pointers into the buffer, which must stay alive during the parse. On failure,
  // top-level objects completed before the error remain in doc.
  binary_lexer lex(begin, end, float64);
  return run_parser(lex, doc, error);
}

}  // namespace gfx::xfile_detail
