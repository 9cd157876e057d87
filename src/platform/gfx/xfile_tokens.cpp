// Names of the tokens and keywords the two .x forms share, for the parser and its error texts.
#include "platform/gfx/xfile_internal.h"

namespace gfx::xfile_detail {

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
    // Catches tok::bad and whatever else has no phrase of its own, so the result is never null.
    default: return "bad data";
  }
}

// Keeps at most the first 64 bytes, so that a long run of garbage in a file cannot flood the
// message. Shorter texts are taken whole.
std::string quoted(std::string_view s) {
  std::string r = "'";
  r.append(s.substr(0, 64));
  r += '\'';
  return r;
}

// Folds only the ASCII letters, by hand, so the result does not depend on the locale. Bytes
// outside ASCII must match exactly.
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

// Case does not matter: "dword" finds DWORD. Several spellings share one type, so the spelling
// used cannot be told from the result afterwards. Without a match, out keeps its value.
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

}  // namespace gfx::xfile_detail
