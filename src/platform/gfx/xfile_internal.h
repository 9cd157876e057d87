// What the .x reader's and writer's source files share: private access to the document model,
// the token stream with its look-ahead, the template walk and the parser over either lexer.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/xfile.h"

namespace gfx {

// Private access for the parser and the writer.
struct x_reader_access {
  // Returns a reference to the pointer, so that parse_object() can set it. The object does not own
  // its template.
  static const x_template*& type(x_object& o) { return o.template_; }
  static std::string& name(x_object& o) { return o.name_; }
  static x_guid& guid(x_object& o) { return o.guid_; }
  static bool& has_guid(x_object& o) { return o.has_guid_; }
  // A plain back pointer. The parent owns the child through its x_child entry, and stays at one
  // address because it is allocated on the heap.
  static x_object*& parent(x_object& o) { return o.parent_; }
  static auto& numbers(x_object& o) { return o.numbers_; }
  static std::vector<std::string>& strings(x_object& o) { return o.strings_; }
  static std::vector<x_field>& fields(x_object& o) { return o.fields_; }
  // Sum of the packed sizes of the values, as object_sink adds them up; not the memory the object
  // takes.
  static std::size_t& data_size(x_object& o) { return o.data_size_; }
  static std::vector<x_child>& children(x_object& o) { return o.children_; }
  static std::size_t& position(x_object& o) { return o.position_; }
  static std::vector<std::unique_ptr<x_template>>& templates(x_document& d) { return d.templates_; }
  static std::vector<std::string>& unresolved(x_document& d) { return d.unresolved_; }
};

namespace xfile_detail {

using acc = x_reader_access;

// Nesting limits: deeper files are refused rather than risking the stack.
inline constexpr int max_object_depth = 200;
// An object's own members are at depth 0, so 32 levels of nested structures pass and the 33rd is
// refused.
inline constexpr int max_structure_depth = 32;

// Decides whether walk() reads a member with next_integer() or next_float(), and whether
// parse_template() accepts it as an array size.
inline bool is_integer_type(x_primitive t) {
  return t != x_primitive::float32 && t != x_primitive::float64 && t != x_primitive::string &&
         t != x_primitive::none;
}

// Width of one value by its declared type. The default covers dword, sdword and float32.
inline std::size_t packed_size(x_primitive t) {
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
inline double integer_as(x_primitive t, std::int64_t v) {
  // For example, 65535 becomes -1 in a sword, 65536 becomes 0 in a word, and 300 becomes 44 in a
  // uchar. A double holds all 32-bit results exactly.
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

bool iequals(std::string_view a, std::string_view b);

// Primitive type keywords of the text form (case-insensitive, as hand-written files vary).
bool primitive_from_name(std::string_view s, x_primitive& out);

// Fills min_values of a template from its members (saturating).
void compute_min_values(x_template& t);

// ---------------------------------------------------------------------------------------------
// Tokens shared by the text and binary lexers

enum class tok : std::uint8_t {
  end, name, integer, real, string, guid, integer_list, float_list,
  lbrace, rbrace, lparen, rparen, lbracket, rbracket, langle, rangle, dot, comma, semicolon,
  kw_template, kw_array, primitive, bad
};

const char* tok_text(tok t);

// kind tells which of the other fields mean something. text is a view, so the parser copies it
// wherever it has to last.
struct token {
  tok kind = tok::end;
  std::string_view text;  // name or string
  std::int64_t ivalue = 0;
  double fvalue = 0;
  x_guid guid;
  x_primitive prim = x_primitive::none;
};

std::string quoted(std::string_view s);  // called qualified: std::quoted is found by ADL too

// One token of look-ahead over a lexer's read(), and the separator skipping both forms share.
template <class Lexer>
class lookahead {
 public:
  // The reference is to peek_ itself and changes with the next token read ahead. Reading can have
  // side effects: in the binary lexer, peeking at a list already opens it.
  const token& peek() {
    if (!peeked_) {
      static_cast<Lexer*>(this)->read(peek_);
      peeked_ = true;
    }
    return peek_;
  }
  // Returns a copy, which stays valid while further tokens are read.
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
      // Drops the separator. The first other token stays in peek_, so the lexer's position is
      // behind it when this returns.
      peeked_ = false;
    }
  }

 protected:
  token peek_;
  // True while peek_ holds a token that nobody has taken yet.
  bool peeked_ = false;
};

// Token ids of the binary form.
namespace bin {
inline constexpr std::uint16_t name = 1, string = 2, integer = 3, guid = 5, integer_list = 6, float_list = 7;
inline constexpr std::uint16_t obrace = 10, cbrace = 11, oparen = 12, cparen = 13, obracket = 14, cbracket = 15,
                               oangle = 16, cangle = 17, dot = 18, comma = 19, semicolon = 20, kw_template = 31;
inline constexpr std::uint16_t word = 40, dword = 41, float_ = 42, double_ = 43, char_ = 44, uchar = 45, sword = 46,
                               sdword = 47, lpstr = 49, unicode = 50, cstring = 51, array = 52;
}  // namespace bin

// Little-endian on any host and without alignment needs: the bytes 10 27 00 00 give 10000. The
// caller must have checked that 4 bytes are there.
inline std::uint32_t read_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// ---------------------------------------------------------------------------------------------
// The data walk: a template's members in order, values taken from a source and handed to a sink.

struct object_sink {
  // These references go straight into the object being filled, so the sink must not outlive it.
  x_object& obj;
  std::vector<double, platform::large_allocator<double>>& numbers;
  std::vector<std::string>& strings;
  std::size_t& size;
  explicit object_sink(x_object& o)
      : obj(o), numbers(acc::numbers(o)), strings(acc::strings(o)), size(acc::data_size(o)) {}
  // Opens the record of one top-level member. Values of nested structures land flat in the same
  // lists. With a dword count of 2 and then an array of 2 structures of 3 floats, the first field
  // has first_number 0 and one number, the second has first_number 1, six numbers and 2 elements.
  void begin_field(const x_member& m, std::uint32_t elements) {
    x_field f;
    // Points into the template's member list, which must therefore stay in place as long as the
    // object is used.
    f.member = &m;
    f.first_number = static_cast<std::uint32_t>(numbers.size());
    f.first_string = static_cast<std::uint32_t>(strings.size());
    f.elements = elements;
    acc::fields(obj).push_back(f);
  }
  // Closes the field opened last; the counts are how far the lists have grown since begin_field().
  void end_field() {
    x_field& f = acc::fields(obj).back();
    f.number_count = static_cast<std::uint32_t>(numbers.size()) - f.first_number;
    f.string_count = static_cast<std::uint32_t>(strings.size()) - f.first_string;
  }
  // Counts numbers and not strings, which is enough for sizing the number list in walk().
  std::size_t value_count() const { return numbers.size(); }
  // Room for n more numbers. The room grows at least by half each time: one array after another
  // would otherwise copy (and fault in) all the numbers before it once more each.
  void reserve(std::uint64_t n) {
    // Small requests are left to the growth of push_back().
    if (n <= 16) return;
    // One request is capped at 2^26 numbers. This is just a hint: further values still fit through
    // push_back().
    const std::size_t need = numbers.size() + static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 26));
    // With a capacity of 1000 and a need of 1100, room for 1500 is made.
    if (need > numbers.capacity()) numbers.reserve(std::max(need, numbers.capacity() + numbers.capacity() / 2));
  }
  // Numbers are stored as doubles whatever their type; the declared width counts in size alone.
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
    // A string counts as 4 bytes whatever its length.
    size += 4;
  }
};

// Reads the values of template t from src in member order and hands them to sink, calling itself
// for structure members. top is true for the object's own members, which alone get a field record.
// On false, src.error usually tells the cause, and values read so far stay in the sink.
template <class Source, class Sink>
bool walk(const x_template& t, Source& src, Sink& sink, int depth, bool top) {
  if (depth > max_structure_depth) {
    if (src.error.empty()) src.error = "structures nested too deeply in " + xfile_detail::quoted(t.name);
    return false;
  }
  // Holds the value of each integer member read so far, by member index, as later array sizes may
  // refer to it. The walk runs once per structure element, so up to 16 members are kept on the
  // stack to avoid an allocation each time.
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
      // A member index refers to an earlier scalar integer, which parse_template() has checked, so
      // its value has been read by now.
      std::int64_t n = d.member >= 0 ? ints[d.member] : static_cast<std::int64_t>(d.fixed);
      // Possible with signed members: a sword stored as 65535 reads as -1.
      if (n < 0) {
        if (src.error.empty()) src.error = "negative array size for " + xfile_detail::quoted(m.name) + " at " + src.where();
        return false;
      }
      count *= static_cast<std::uint64_t>(n);
      // Stops before the next product could overflow: 2^32 times the largest 32-bit size still
      // fits in 64 bits.
      if (count > (1ull << 32)) break;
    }
    // The fewest values one element can take; 0 for a structure that needs none.
    std::uint64_t per = m.type == x_primitive::none ? (m.structure ? m.structure->min_values : 0) : 1;
    // Checked before room is made or values are read. Dividing the budget avoids an overflow of
    // count * per: with 25 values left and 3 per element, 8 elements pass and 9 are refused.
    if (m.is_array && per && count > src.value_budget() / per) {
      if (src.error.empty())
        src.error = "array " + xfile_detail::quoted(m.name) + " of " + std::to_string(count) + " elements in " +
                    xfile_detail::quoted(t.name) + " is larger than the data at " + src.where();
      return false;
    }
    if (top) sink.begin_field(m, static_cast<std::uint32_t>(count));
    if (m.type == x_primitive::none) {
      // The size check above skips structures with per 0, so looping over such a count could run
      // long without reading anything.
      if (per) {
        sink.reserve(count * per);
        const std::size_t before = sink.value_count();
        for (std::uint64_t k = 0; k < count; ++k) {
          if (!walk(*m.structure, src, sink, depth + 1, false)) return false;
          // Elements of variable size (faces) are mostly alike: room for the rest like the first.
          if (k == 0 && count > 1) {
            // If per is 1 and the first of 1000 faces took 4 values, a count of 3 and three
            // indices, this asks for 999 * 4 = 3996 more, limited by what the data can hold.
            const std::uint64_t first = sink.value_count() - before;
            if (first > per) sink.reserve(std::min<std::uint64_t>((count - 1) * first, src.value_budget()));
          }
        }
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
        // The wrapped value is kept, not the raw one, so that an array size agrees with the number
        // stored in the object.
        if (!m.is_array) ints[i] = static_cast<std::int64_t>(value);
        sink.integer(m.type, value);
      }
    } else {
      sink.reserve(count);
      for (std::uint64_t k = 0; k < count; ++k) {
        double v = 0;
        if (!src.next_float(v)) return false;
        // Must come before the finite check: 1e39 is finite as a double but becomes infinity as a
        // float.
        if (m.type == x_primitive::float32) v = static_cast<double>(static_cast<float>(v));
        // One rule for both forms: a value the member cannot hold (NaN, infinity, or a text
        // value beyond float range) is refused.
        if (!std::isfinite(v)) {
          if (src.error.empty())
            src.error = "value of " + xfile_detail::quoted(m.name) + " in " + xfile_detail::quoted(t.name) + " is not a finite number at " +
                        src.where();
          return false;
        }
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

  // Reads templates and objects until the data ends. A type has to be known to the document by the
  // time an object uses it, so its declaration comes first.
  bool run() {
    while (true) {
      lex_.skip_separators();
      token t = lex_.next();
      // Data may end here, between top-level items; inside a template or object the end token is
      // an error.
      if (t.kind == tok::end) return true;
      // Tested before the plain name, because the keyword can also arrive as a name token.
      if (is_template_keyword(t)) {
        if (!parse_template()) return false;
      } else if (t.kind == tok::name) {
        std::unique_ptr<x_object> o;
        if (!parse_object(t.text, nullptr, 0, o)) return false;
        // Appended once complete, so a failed object does not reach the document.
        doc_.objects.push_back(std::move(o));
      } else {
        return fail(std::string("expected a template or a data object, found ") + tok_text(t.kind));
      }
    }
  }

  // The lexer's message wins, since it names the cause, while the parser may just report the bad
  // token that followed.
  std::string error() const { return lex_.error.empty() ? error_ : lex_.error; }

 private:
  // Keeps the first message and returns false, so callers can return its result directly. The
  // position is usually behind the offending token, which has been taken already.
  bool fail(std::string what) {
    if (error_.empty()) error_ = what + " at " + lex_.where();
    return false;
  }
  // Takes the token even when it does not match; a mismatch ends the parse.
  bool expect(tok k, const char* context) {
    token t = lex_.next();
    if (t.kind == k) return true;
    return fail(std::string("expected ") + tok_text(k) + " " + context + ", found " + tok_text(t.kind));
  }
  static bool is_template_keyword(const token& t) {
    return t.kind == tok::kw_template || (t.kind == tok::name && t.text == "template");
  }
  // A name where the grammar expects one; the text form also gives a name that reads as a number
  // ("Frame 12 {") as a number token with its text.
  static bool name_like(const token& t) {
    return t.kind == tok::name || ((t.kind == tok::integer || t.kind == tok::real) && !t.text.empty());
  }
  static bool is_array_keyword(const token& t) {
    return t.kind == tok::kw_array || (t.kind == tok::name && iequals(t.text, "array"));
  }

  // Starts behind the template keyword. The template enters the document at its closing brace, so
  // while its members are read it cannot be found under its own name.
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
        // Primitive names are tried first, so a template with such a name cannot be used as a
        // member type.
        if (!primitive_from_name(m.text, mem.type)) {
          mem.structure = doc_.find_template(m.text);
          if (!mem.structure) return fail("unknown member type " + xfile_detail::quoted(m.text) + " in template " + xfile_detail::quoted(t->name));
        }
      } else {
        return fail(std::string("expected a member type in template ") + xfile_detail::quoted(t->name) + ", found " +
                    tok_text(m.kind));
      }
      // The member name is optional.
      if (name_like(lex_.peek())) mem.name.assign(lex_.next().text);
      while (lex_.peek().kind == tok::lbracket) {
        lex_.next();
        token d = lex_.next();
        x_dimension dim;
        if (d.kind == tok::integer) {
          if (d.ivalue < 0) return fail("negative array size in template " + xfile_detail::quoted(t->name));
          dim.fixed = static_cast<std::uint32_t>(d.ivalue);
        } else if (d.kind == tok::name) {
          dim.member = t->member_index(d.text);
          // member_index() sees just the members added so far, which keeps the size ahead of its
          // array. Arrays are ruled out because walk() keeps scalar values alone for sizes.
          if (dim.member < 0 || t->members[dim.member].is_array ||
              !is_integer_type(t->members[dim.member].type))
            return fail("array size " + xfile_detail::quoted(d.text) + " is not an earlier integer member of " + xfile_detail::quoted(t->name));
        } else {
          return fail("expected an array size in template " + xfile_detail::quoted(t->name));
        }
        if (!expect(tok::rbracket, "after an array size")) return false;
        mem.dimensions.push_back(dim);
      }
      if (mem.is_array && mem.dimensions.empty()) return fail("array member without a size in " + xfile_detail::quoted(t->name));
      // Brackets make an array even without the array keyword.
      if (!mem.is_array && !mem.dimensions.empty()) mem.is_array = true;
      t->members.push_back(std::move(mem));
    }
    // Has to happen before the template is handed over: walk() uses min_values to check array
    // sizes and to skip structures without values.
    compute_min_values(*t);
    doc_.declare(std::move(t));
    return true;
  }

  // Starts behind the opening bracket. Three dots open the template to any child; otherwise the
  // names up to the closing bracket form the list of permitted children.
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
      // The end of the data also lands here, so an unclosed list cannot loop forever.
      if (n.kind != tok::name && n.kind != tok::primitive)
        return fail("expected a template name in the child list of " + xfile_detail::quoted(t.name));
      x_template::allowed_child a;
      a.name.assign(n.kind == tok::name ? n.text : std::string_view("BINARY"));
      if (lex_.peek().kind == tok::guid) {
        a.guid = lex_.next().guid;
        a.has_guid = true;
      }
      t.allowed.push_back(std::move(a));
    }
  }

  // In a restricted template a child matches by exact name or, if the entry has one, by GUID, so a
  // listed GUID admits a child of another name.
  bool allowed_child(const x_template& parent, const x_template& child) {
    if (parent.children == x_template::openness::open) return true;
    if (parent.children == x_template::openness::closed) return false;
    for (const auto& a : parent.allowed)
      if (a.name == child.name || (a.has_guid && a.guid == child.guid)) return true;
    return false;
  }

  // Starts behind the type name and reads up to the closing brace: optional name, optional GUID,
  // the template's values, then children. out is set on success alone. type_name is a view used in
  // messages after more tokens are read, so a lexer's text must outlast its tokens.
  bool parse_object(std::string_view type_name, x_object* parent, int depth, std::unique_ptr<x_object>& out) {
    if (depth > max_object_depth) return fail("data objects nested too deeply");
    const x_template* t = doc_.find_template(type_name);
    if (!t) return fail("unknown template " + xfile_detail::quoted(type_name));
    if (parent && !allowed_child(parent->type(), *t))
      return fail(xfile_detail::quoted(parent->type_name()) + " may not hold a " + xfile_detail::quoted(type_name));
    auto o = std::make_unique<x_object>();
    acc::type(*o) = t;
    acc::parent(*o) = parent;
    // Taken before the peek below, which would move the position past the next token.
    acc::position(*o) = lex_.position();
    if (name_like(lex_.peek())) acc::name(*o).assign(lex_.next().text);
    if (!expect(tok::lbrace, ("after " + xfile_detail::quoted(type_name)).c_str())) return false;
    // In the binary form this peek may already open the first value list; the lexer's
    // next_integer() and next_float() allow for that.
    if (lex_.peek().kind == tok::guid) {
      acc::guid(*o) = lex_.next().guid;
      acc::has_guid(*o) = true;
    }
    object_sink sink(*o);
    if (!walk(*t, lex_, sink, 0, true)) {
      if (lex_.error.empty()) return fail("bad data in " + xfile_detail::quoted(type_name));
      // Added once, by the object whose data failed; enclosing objects pass the failure on
      // unchanged.
      lex_.error += " (in " + xfile_detail::quoted(type_name) + (o->name().empty() ? "" : " " + xfile_detail::quoted(o->name())) + ")";
      return false;
    }
    // Only the binary form has value lists, which may hold more than the template takes.
    if constexpr (requires(const Lexer& l) { l.list_open(); }) {
      if (lex_.list_open()) return fail("more values than " + xfile_detail::quoted(type_name) + " holds");
    }
    while (true) {
      lex_.skip_separators();
      token c = lex_.next();
      if (c.kind == tok::rbrace) break;
      // A brace in place of a type name starts a reference, holding a name, a name with a GUID, or
      // a GUID alone. It is recorded here without looking up its target.
      if (c.kind == tok::lbrace) {
        x_child ref;
        ref.is_reference = true;
        token r = lex_.next();
        if (name_like(r)) {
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
        // The target's type is not known at this point, so a restricted template accepts the
        // reference and just a closed one refuses it.
        if (t->children == x_template::openness::closed)
          return fail(xfile_detail::quoted(type_name) + " may not hold references");
        acc::children(*o).push_back(std::move(ref));
      } else if (is_template_keyword(c)) {
        // A template declared inside an object goes to the document, like one at the top level.
        if (!parse_template()) return false;
      } else if (c.kind == tok::name) {
        x_child child;
        // The child is built with this object as its parent and joins the list when complete, so
        // children and references keep their order in the file.
        if (!parse_object(c.text, o.get(), depth + 1, child.owned)) return false;
        acc::children(*o).push_back(std::move(child));
      } else {
        return fail("unexpected " + std::string(tok_text(c.kind)) + " in " + xfile_detail::quoted(type_name));
      }
    }
    out = std::move(o);
    return true;
  }

  Lexer& lex_;
  x_document& doc_;
  std::string error_;
};

// Runs the parser over a lexer; on failure `error` tells what and where.
template <class Lexer>
bool run_parser(Lexer& lex, x_document& doc, std::string& error) {
  parser<Lexer> p(lex, doc);
  if (p.run()) return true;
  // Written on failure alone; after success the caller's string is untouched.
  error = p.error();
  return false;
}

// The two forms: declarations and data objects of [begin, end) into doc.
bool parse_text(const char* begin, const char* end, bool float64, x_document& doc, std::string& error);
// begin is the first byte behind the 16-byte header. float64 states the width of the values in
// float lists, 8 bytes or 4, whatever type the member has.
bool parse_binary(const std::uint8_t* begin, const std::uint8_t* end, bool float64, x_document& doc,
                  std::string& error);

// The data of a compressed file, from just after its 16-byte header (offsets in errors count from
// the start of the file).
bool inflate_mszip(const std::uint8_t* p, const std::uint8_t* end, std::vector<std::uint8_t>& out,
                   std::string& error);

}  // namespace xfile_detail
}  // namespace gfx
