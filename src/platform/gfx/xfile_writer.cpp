// Data objects built in code, and documents written in the binary form.
#include <cmath>
#include <cstring>

#include "platform/gfx/xfile_internal.h"

namespace gfx {

using namespace xfile_detail;

// ---------------------------------------------------------------------------------------------
// Building objects in code

namespace {

// Replays given values to the data walk.
struct list_source {
  // References to the builder's own lists, which must outlive the walk. Numbers and strings are
  // separate queues with their own positions: the order between a number and a string is not
  // recorded, only the order within each kind.
  const std::vector<double>& numbers;
  const std::vector<std::string>& strings;
  std::size_t ni = 0, si = 0;
  std::string error;
  std::string where() const { return "value " + std::to_string(ni + si); }
  bool next_integer(std::int64_t& v) {
    if (ni >= numbers.size()) return missing("an integer");
    double d = numbers[ni];
    // NaN differs from its own floor and infinity lies beyond the limits, so both are refused with
    // the fractions. The limits let signed and unsigned 32 bit values through. ni is not advanced
    // on failure, so the message names the offending value.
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
  // Sets the message and returns false, so that a caller can fail in one statement.
  bool missing(const char* what) {
    error = std::string("too few values: ") + what + " is missing";
    return false;
  }
};

}  // namespace

// Only the template's address is kept, and finish() hands it on to the object, so the template
// must outlive both.
x_builder::x_builder(const x_template& t, std::string name) : template_(&t), name_(std::move(name)) {}

// Values are only gathered here. Whether they suit the template, in kind and in number, is found
// out by the walk in finish().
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
// Every 32 bit integer is exact as a double, so list_source gets back the very value that was
// given.
x_builder& x_builder::numbers(std::span<const std::uint32_t> v) {
  for (auto u : v) numbers_.push_back(u);
  return *this;
}
x_builder& x_builder::text(std::string s) {
  strings_.push_back(std::move(s));
  return *this;
}
// Takes over the child. Children and references share one list, which keeps the order in which
// they were added.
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

// Fills a new object by walking the template over the gathered values, and attaches the children
// last. If it fails, the children are still with the builder. After a success the numbers and
// strings remain but the children are gone.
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
  // The walk stops once the template is filled. For a template of three numbers given four, ni is
  // 3 and the size 4, which is reported rather than dropped.
  if (src.ni != numbers_.size() || src.si != strings_.size()) {
    error = "more values than " + quoted(template_->name) + " holds";
    return nullptr;
  }
  for (auto& c : children_) {
    if (c.owned) acc::parent(*c.owned) = o.get();
    acc::children(*o).push_back(std::move(c));
  }
  // The entries have been moved from; left in place, a second finish() would attach empty
  // children.
  children_.clear();
  return o;
}

// ---------------------------------------------------------------------------------------------
// Binary writing

namespace {

// Appends tokens and values to out, low byte first whatever the machine's own order. Data values
// wait in list_ so that neighbours share one list token, and flush() must run before anything else
// is written after them.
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
  // The length goes in front and no terminator follows.
  void name(std::string_view s) {
    u16(bin::name);
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  void string(std::string_view s) {
    u16(bin::string);
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    // The separator after a string takes 32 bits, unlike the 16 bit tokens elsewhere.
    u32(bin::semicolon);
  }
  // The first three parts are numbers and go low byte first; the last eight bytes are copied in
  // their order.
  void guid(const x_guid& g) {
    u16(bin::guid);
    u32(g.data1);
    u16(g.data2);
    u16(g.data3);
    out.insert(out.end(), g.data4, g.data4 + 8);
  }
  // A single integer with its own token, as used for array sizes in templates. Data values go
  // through value_int instead.
  void integer(std::uint32_t v) {
    u16(bin::integer);
    u32(v);
  }

  // Data values are gathered into integer and float lists.
  void flush() {
    // Nothing pending writes nothing, so no empty lists arise and extra calls do no harm. The
    // values 1, 2 and then 0.5 give an integer list of two, 2 + 4 + 8 = 14 bytes, followed by a
    // float list.
    if (list_.empty()) return;
    u16(list_float_ ? bin::float_list : bin::integer_list);
    u32(static_cast<std::uint32_t>(list_.size()));
    for (std::uint32_t v : list_) u32(v);
    list_.clear();
  }
  void value_int(std::uint32_t v) {
    // A list holds one kind only, so a change of kind closes the pending one.
    if (list_float_ && !list_.empty()) flush();
    list_float_ = false;
    list_.push_back(v);
  }
  void value_float(float f) {
    if (!list_float_ && !list_.empty()) flush();
    list_float_ = true;
    std::uint32_t bits;
    // Stores the float's bit pattern, so both kinds of list can share one vector of 32 bit words.
    std::memcpy(&bits, &f, 4);
    list_.push_back(bits);
  }

 private:
  std::vector<std::uint32_t> list_;
  bool list_float_ = false;
};

// Sends the walked values of an object to the writer.
struct writer_sink {
  // The field calls do nothing because the values are written one after another without marks
  // between fields.
  binary_writer& w;
  void begin_field(const x_member&, std::uint32_t) {}
  void end_field() {}
  void reserve(std::uint64_t) {}
  std::size_t value_count() const { return 0; }
  // The step through 64 bits matters for negative values: converting -1.0 straight to an unsigned
  // type is undefined, while by way of the signed integer it becomes 0xFFFFFFFF.
  void integer(x_primitive, double v) { w.value_int(static_cast<std::uint32_t>(static_cast<std::int64_t>(v))); }
  void real(x_primitive, double v) { w.value_float(static_cast<float>(v)); }
  void string(std::string&& s) {
    // The string goes straight to the output, so the numbers before it must be written first.
    w.flush();
    w.string(s);
  }
};

// The string spellings were merged into one type when read, so they are all written as lpstr.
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

// Adds a template after the structures its members use, so that each is defined before it is
// named: if A holds B and B holds C, the order is C, B, A. A template already listed, by address
// or by name, is not added again.
void collect_template(const x_template* t, std::vector<const x_template*>& order) {
  for (const auto* seen : order)
    if (seen == t || seen->name == t->name) return;
  for (const auto& m : t->members)
    if (m.structure) collect_template(m.structure, order);
  order.push_back(t);
}

// Goes down through owned children only; a reference brings no template of its own.
void collect_templates(const x_object& o, std::vector<const x_template*>& order) {
  collect_template(&o.type(), order);
  for (const auto& c : o.children())
    if (c.owned) collect_templates(*c.owned, order);
}

// Writes the name, GUID and members, then the rule for children. A template that is neither open
// nor restricted gets no bracket at all.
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
      // A size is either the index of another member of the same template, written as that
      // member's name, or a fixed number.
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

// Feeds an object's stored values back to the walk. It views the object's own storage, and running
// out gives a plain false without a message.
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

// Writes the object and its children, depth first. On false the output ends in the middle of an
// object and must be thrown away, as write_x_binary does.
bool write_object(binary_writer& w, const x_object& o) {
  w.name(o.type_name());
  if (!o.name().empty()) w.name(o.name());
  w.u16(bin::obrace);
  if (o.has_guid()) w.guid(o.guid());
  replay_source src{o.numbers(), o.strings(), 0, 0, {}};
  writer_sink sink{w};
  if (!walk(o.type(), src, sink, 0, false)) return false;
  // Without this the last numbers would stay pending and land inside the first child, or behind
  // the closing brace.
  w.flush();
  for (const auto& c : o.children()) {
    if (c.owned) {
      if (!write_object(w, *c.owned)) return false;
    } else {
      // A reference is a pair of braces around a name, a GUID or both, without a type name in
      // front; that sets it apart from an owned child.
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

// Puts all templates in front of the first object. One list serves all objects, so a template they
// share is written once. If an object cannot be written, the result is empty.
std::vector<std::uint8_t> write_x_binary(std::span<const x_object* const> objects) {
  binary_writer w;
  const char header[] = "xof 0303bin 0032";
  // Sixteen characters, without the literal's terminating zero.
  w.out.assign(header, header + 16);
  std::vector<const x_template*> order;
  for (const x_object* o : objects) collect_templates(*o, order);
  for (const x_template* t : order) write_template(w, *t);
  for (const x_object* o : objects)
    if (!write_object(w, *o)) return {};
  // The vector is a member of a local, not a local itself, so without the move it would be copied.
  return std::move(w.out);
}

// The pointers are borrowed from the document for the length of the call.
std::vector<std::uint8_t> write_x_binary(const x_document& doc) {
  std::vector<const x_object*> list;
  for (const auto& o : doc.objects) list.push_back(o.get());
  return write_x_binary(list);
}

}  // namespace gfx
