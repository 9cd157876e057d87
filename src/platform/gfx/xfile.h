// Reader and writer of DirectX ".x" files: the text and binary forms and their MSZIP-compressed
// variants. The reader builds a generic tree of data objects that the model loaders walk; it
// knows the standard templates and takes the declarations a file brings.
//
// Tolerant where exporters and hand editors are sloppy: integers where floats are expected,
// commas and semicolons interchangeable (doubled or missing ones too), "//" and "#" comments,
// any whitespace, 32 or 64-bit floats. Strict where data would be misread: every count and size
// is checked against what the file holds, and a bad file gives an error text, never a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/large_buffer.h"

namespace gfx {

struct x_guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0, data3 = 0;
  std::uint8_t data4[8] = {};

  bool is_null() const;
  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper case.
  std::string to_string() const;
  // The same form, case-insensitive; false when malformed.
  static bool parse(std::string_view text, x_guid& out);
  friend bool operator==(const x_guid& a, const x_guid& b);
};

// Primitive member types of a template.
enum class x_primitive : std::uint8_t {
  word, dword, sword, sdword, character, uchar, float32, float64, string, none /* a template member */
};

struct x_template;

struct x_dimension {
  std::uint32_t fixed = 0;   // used when member < 0
  int member = -1;           // index of an earlier integer member of the same template
};

struct x_member {
  std::string name;
  x_primitive type = x_primitive::none;
  const x_template* structure = nullptr;  // for type none
  bool is_array = false;
  std::vector<x_dimension> dimensions;
};

struct x_template {
  enum class openness : std::uint8_t { closed, open, restricted };
  std::string name;
  x_guid guid;
  std::vector<x_member> members;
  openness children = openness::closed;
  // Allowed child templates of a restricted template (name, and GUID when one was given).
  struct allowed_child {
    std::string name;
    x_guid guid;
    bool has_guid = false;
  };
  std::vector<allowed_child> allowed;
  // Least number of values one instance holds (0 for a template without data).
  std::uint32_t min_values = 0;
  bool builtin = false;

  int member_index(std::string_view member_name) const;
};

// One member of a data object's data: its values are a range of the object's numbers and strings
// (a structure or an array spreads over several values, in file order).
struct x_field {
  const x_member* member = nullptr;
  std::uint32_t first_number = 0, number_count = 0;
  std::uint32_t first_string = 0, string_count = 0;
  std::uint32_t elements = 1;  // array length (1 for a plain member)
};

class x_object;

// A child of a data object: an object written inside it, or a reference to an object elsewhere
// ({ name } or { <guid> }), resolved when the whole file has been read.
struct x_child {
  std::unique_ptr<x_object> owned;
  x_object* target = nullptr;  // resolved reference; null when nothing in the file matches
  bool is_reference = false;
  std::string reference_name;
  x_guid reference_guid;
  bool reference_has_guid = false;

  // The object meant: the owned one or the reference's target (null for an unresolved reference).
  const x_object* object() const { return owned ? owned.get() : target; }
};

class x_object {
 public:
  const x_template& type() const { return *template_; }
  const std::string& type_name() const { return template_->name; }
  bool is(std::string_view template_name) const { return template_->name == template_name; }
  const std::string& name() const { return name_; }
  bool has_guid() const { return has_guid_; }
  const x_guid& guid() const { return guid_; }
  const x_object* parent() const { return parent_; }

  // Data: every numeric value in file order (integers exactly, floats as read), every string.
  std::span<const double> numbers() const { return numbers_; }
  std::span<const std::string> strings() const { return strings_; }
  std::span<const x_field> fields() const { return fields_; }
  const x_field* field(std::string_view member_name) const;
  // The numbers of one member (empty when there is no such member).
  std::span<const double> values(std::string_view member_name) const;
  // The first string of one member; null when there is none.
  const std::string* text(std::string_view member_name) const;
  // Bytes the data takes packed in binary form (WORD 2, DWORD and FLOAT 4, DOUBLE 8, CHAR 1,
  // strings as 32-bit pointers).
  std::size_t data_size() const { return data_size_; }

  std::span<const x_child> children() const { return children_; }
  // Where the object starts in its file: a line number in text, a byte offset in binary.
  std::size_t position() const { return position_; }

 private:
  friend struct x_reader_access;
  const x_template* template_ = nullptr;
  std::string name_;
  x_guid guid_;
  bool has_guid_ = false;
  x_object* parent_ = nullptr;
  std::vector<double, platform::large_allocator<double>> numbers_;  // a big model's numbers run to megabytes
  std::vector<std::string> strings_;
  std::vector<x_field> fields_;
  std::size_t data_size_ = 0;
  std::vector<x_child> children_;
  std::size_t position_ = 0;
};

enum class x_format : std::uint8_t { text, binary, text_compressed, binary_compressed };

class x_document {
 public:
  x_document();
  ~x_document();
  x_document(x_document&&) noexcept;
  x_document& operator=(x_document&&) noexcept;

  x_format format = x_format::text;
  int float_bits = 32;
  std::vector<std::unique_ptr<x_object>> objects;  // the top-level data objects in file order

  // A template by name: the file's own declaration, else the standard one; null when unknown.
  const x_template* find_template(std::string_view name) const;
  // The first object with this name anywhere in the file (depth first, file order); null when none.
  const x_object* find(std::string_view name) const;
  // Declarations the file brought, in file order.
  std::span<const std::unique_ptr<x_template>> declared_templates() const { return templates_; }
  // References that name nothing in the file, as "name" or "<guid>".
  std::span<const std::string> unresolved_references() const { return unresolved_; }

  // Adds a declaration (later ones of the same name take precedence for later uses).
  const x_template* declare(std::unique_ptr<x_template> t);

 private:
  friend struct x_reader_access;
  std::vector<std::unique_ptr<x_template>> templates_;
  // The latest declaration of each name: every data object looks its template up.
  std::unordered_map<std::string_view, const x_template*> by_name_;
  std::vector<std::string> unresolved_;
};

// The standard templates (Header, Frame, Mesh, SkinWeights, AnimationSet ...) as the reader knows them.
std::span<const std::unique_ptr<x_template>> x_standard_templates();
const x_template* x_standard_template(std::string_view name);

// Reads a whole file held in memory. On failure `out` is left empty and `error` tells what and where.
bool read_x(std::span<const std::uint8_t> bytes, x_document& out, std::string& error);
bool read_x_file(const std::string& path, x_document& out, std::string& error);

// Builds data objects in code (for writing files): values are given in member order, as the
// template walks them (structures and arrays flattened).
class x_builder {
 public:
  explicit x_builder(const x_template& t, std::string name = {});
  x_builder& number(double v);
  x_builder& numbers(std::span<const double> v);
  x_builder& numbers(std::span<const float> v);
  x_builder& numbers(std::span<const std::uint32_t> v);
  x_builder& text(std::string s);
  x_builder& child(std::unique_ptr<x_object> c);
  x_builder& reference(std::string name);
  // The finished object; null with a reason when the values do not fit the template.
  std::unique_ptr<x_object> finish(std::string& error);

 private:
  const x_template* template_;
  std::string name_;
  std::vector<double> numbers_;
  std::vector<std::string> strings_;
  std::vector<bool> is_string_;  // order of the values given
  std::vector<x_child> children_;
};

// Writes a document in the binary form (32-bit floats), declaring every template its objects use
// first. Empty on a document whose objects do not match their templates.
std::vector<std::uint8_t> write_x_binary(const x_document& doc);
// The same for a list of top-level objects.
std::vector<std::uint8_t> write_x_binary(std::span<const x_object* const> objects);

}  // namespace gfx
