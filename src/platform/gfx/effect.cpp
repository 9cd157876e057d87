// Effects (see effect.h): the parser of our effect files, the parameter store and the
// begin / pass / end cycle with its state saving.
#include "platform/gfx/effect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <span>

namespace gfx {

namespace {

// Technique handles count up from here and parameter handles from 1, so one id tells which kind it
// is and 0 stays free for "none". The third technique has id 0x100002.
constexpr std::uint32_t technique_base = 0x100000;
constexpr int max_elements = 256;

// Floats stored for one array element. A texture has none, so its value list is empty and its
// texture pointer is used instead.
int components(parameter_type t) {
  switch (t) {
    case parameter_type::float1:
    case parameter_type::boolean:
    case parameter_type::integer: return 1;
    case parameter_type::float2: return 2;
    case parameter_type::float3: return 3;
    case parameter_type::float4: return 4;
    case parameter_type::matrix: return 16;
    case parameter_type::texture: return 0;
  }
  return 0;
}

// A plain float counts as a vector of one, so the vector setters accept it and take x.
bool is_vector(parameter_type t) {
  return t == parameter_type::float1 || t == parameter_type::float2 || t == parameter_type::float3 ||
         t == parameter_type::float4;
}

const char* glsl_type(parameter_type t) {
  switch (t) {
    case parameter_type::float1: return "float";
    case parameter_type::float2: return "vec2";
    case parameter_type::float3: return "vec3";
    case parameter_type::float4: return "vec4";
    case parameter_type::matrix: return "mat4";
    case parameter_type::boolean: return "bool";
    case parameter_type::integer: return "int";
    case parameter_type::texture: break;
  }
  return "";
}

// What a value becomes in a parameter of this type.
float convert(parameter_type t, float v) {
  if (t == parameter_type::boolean) return v != 0.0f ? 1.0f : 0.0f;
  // The cast cuts towards zero: 2.7 becomes 2 and -2.7 becomes -2. The result is stored as a float
  // like the other values.
  if (t == parameter_type::integer) return static_cast<float>(static_cast<int>(v));
  return v;
}

// Succeeds when the whole text is used up, so "1.5f" is refused. Hexadecimal is read as a whole
// number: "0x10" gives 16.
bool parse_number(std::string_view text, float& out) {
  if (text == "true") return out = 1.0f, true;
  if (text == "false") return out = 0.0f, true;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t u = 0;
    auto r = std::from_chars(text.data() + 2, text.data() + text.size(), u, 16);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = static_cast<float>(u);
    return true;
  }
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A minus sign, trailing text or a number over 32 bits is refused. "0xff" and "255" give the same
// value.
bool parse_unsigned(std::string_view text, std::uint32_t& out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Commas count as blanks and runs of them yield no empty tokens: "1, 2,3" gives three. The tokens
// are views into the line, so its text must outlive them.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool valid_identifier(std::string_view s) {
  // The cast matters: the character functions are undefined for negative values, which a plain
  // char can hold for bytes above 127.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

struct named_value {
  const char* name;
  std::uint32_t value;
};

constexpr named_value sampler_state_names[] = {
    {"address_u", static_cast<std::uint32_t>(ss::address_u)},
    {"address_v", static_cast<std::uint32_t>(ss::address_v)},
    {"address_w", static_cast<std::uint32_t>(ss::address_w)},
    {"border_color", static_cast<std::uint32_t>(ss::border_color)},
    {"mag_filter", static_cast<std::uint32_t>(ss::mag_filter)},
    {"min_filter", static_cast<std::uint32_t>(ss::min_filter)},
    {"mip_filter", static_cast<std::uint32_t>(ss::mip_filter)},
    {"mip_lod_bias", static_cast<std::uint32_t>(ss::mip_lod_bias)},
    {"max_mip_level", static_cast<std::uint32_t>(ss::max_mip_level)},
    {"max_anisotropy", static_cast<std::uint32_t>(ss::max_anisotropy)},
};

constexpr named_value sampler_values[] = {
    {"none", texfilter::none},     {"point", texfilter::point},   {"linear", texfilter::linear},
    {"anisotropic", texfilter::anisotropic}, {"wrap", texaddress::wrap}, {"mirror", texaddress::mirror},
    {"clamp", texaddress::clamp},  {"border", texaddress::border}, {"mirror_once", texaddress::mirror_once},
};

// The technique directive passes no table of words with these, so their values are written as
// true, false or a number.
constexpr named_value render_state_names[] = {
    {"zenable", static_cast<std::uint32_t>(rs::zenable)},
    {"fill_mode", static_cast<std::uint32_t>(rs::fill_mode)},
    {"zwrite_enable", static_cast<std::uint32_t>(rs::zwrite_enable)},
    {"alpha_test_enable", static_cast<std::uint32_t>(rs::alpha_test_enable)},
    {"src_blend", static_cast<std::uint32_t>(rs::src_blend)},
    {"dest_blend", static_cast<std::uint32_t>(rs::dest_blend)},
    {"cull_mode", static_cast<std::uint32_t>(rs::cull_mode)},
    {"zfunc", static_cast<std::uint32_t>(rs::zfunc)},
    {"alpha_ref", static_cast<std::uint32_t>(rs::alpha_ref)},
    {"alpha_func", static_cast<std::uint32_t>(rs::alpha_func)},
    {"alpha_blend_enable", static_cast<std::uint32_t>(rs::alpha_blend_enable)},
    {"fog_enable", static_cast<std::uint32_t>(rs::fog_enable)},
    {"specular_enable", static_cast<std::uint32_t>(rs::specular_enable)},
    {"lighting", static_cast<std::uint32_t>(rs::lighting)},
    {"color_write_enable", static_cast<std::uint32_t>(rs::color_write_enable)},
    {"blend_op", static_cast<std::uint32_t>(rs::blend_op)},
};

// Leaves out as it was when the name is not in the table.
bool lookup(std::span<const named_value> table, std::string_view name, std::uint32_t& out) {
  for (const auto& e : table)
    if (name == e.name) return out = e.value, true;
  return false;
}

// "name=value" with a value from the table of words, a number, or true/false.
bool parse_assignment(std::string_view token, std::span<const named_value> names,
                      std::span<const named_value> words, std::uint32_t& state, std::uint32_t& value) {
  // The token was cut at blanks, so the name, the equals sign and the value must be written
  // without spaces between them.
  std::size_t eq = token.find('=');
  if (eq == std::string_view::npos) return false;
  if (!lookup(names, token.substr(0, eq), state)) return false;
  std::string_view v = token.substr(eq + 1);
  if (v == "true") return value = 1, true;
  if (v == "false") return value = 0, true;
  if (lookup(words, v, value)) return true;
  return parse_unsigned(v, value);
}

}  // namespace

// ---------------------------------------------------------------- parser

class effect_parser {
 public:
  // Keeps a view of the source, not a copy; the text must stay alive until run() has returned.
  effect_parser(effect& fx, std::string_view source) : fx_(fx), source_(source) {}

  // Works in two steps: the lines are sorted into parameters, samplers, code sections and
  // techniques, then build() compiles what the techniques name. A technique can therefore stand
  // above the programs it uses. Errors from either step make the result false.
  bool run(std::string& errors) {
    split_lines();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::string_view line = lines_[i];
      int number = static_cast<int>(i) + 1;
      std::string_view trimmed = trim(line);
      // An @ as first character ends the open section even in the middle of program code, so no
      // GLSL line may begin with one.
      if (!trimmed.empty() && trimmed[0] == '@') {
        close_section();
        directive(trimmed, number);
        continue;
      }
      if (section_ == nullptr) {
        if (!trimmed.empty() && trimmed.rfind("//", 0) != 0) error(number, "code outside a section");
        continue;
      }
      // The line goes in untrimmed and blank lines are kept, so the text matches the file line for
      // line and the #line numbers in program_text() stay right.
      section_->text.append(line);
      section_->text += '\n';
    }
    close_section();
    // The device is asked to compile nothing while the directives themselves have errors.
    if (errors_.empty()) build();
    errors = errors_;
    return errors_.empty();
  }

 private:
  // One block of GLSL. It starts on the line below its directive, so first_line - 1 is the
  // directive itself.
  struct code {
    int first_line = 0;  // of the first line of text
    std::string text;
  };
  enum class common_stage { both, vertex, pixel };
  struct varying {
    std::string type, name;
  };
  // A technique as written, with its programs still as names; build() looks them up once the whole
  // source has been read.
  struct technique_line {
    int line;
    std::string name, vertex, pixel;
    std::vector<std::pair<rs, std::uint32_t>> states;
  };

  static std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  }

  void split_lines() {
    std::size_t pos = 0;
    // Less-or-equal lets the text after the last newline count as a line even when it is empty:
    // "a\n" gives "a" and "". An empty source gives one empty line.
    while (pos <= source_.size()) {
      std::size_t end = source_.find('\n', pos);
      if (end == std::string_view::npos) end = source_.size();
      std::string_view line = source_.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      pos = end + 1;
    }
  }

  // Adds to the text rather than stopping, so one run can report several errors, each on its own
  // line.
  void error(int line, const std::string& text) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "line %d: ", line);
    errors_ += prefix + text + "\n";
  }

  void close_section() { section_ = nullptr; }

  // The line begins with @, so there is at least one token. A refused directive leaves section_
  // null, and the code lines below it are then reported as outside a section too.
  void directive(std::string_view line, int number) {
    std::vector<std::string_view> t = split(line);
    std::string_view word = t[0];
    if (word == "@parameter") {
      parameter(t, line, number);
    } else if (word == "@sampler") {
      sampler(t, number);
    } else if (word == "@varying") {
      // The type is not checked here; it goes into the GLSL as written and the shader compiler
      // judges it.
      if (t.size() != 3 || !valid_identifier(t[2])) return error(number, "@varying <type> <name>");
      varyings_.push_back({std::string(t[1]), std::string(t[2])});
    } else if (word == "@common") {
      common_stage stage = common_stage::both;
      if (t.size() == 2 && t[1] == "vertex")
        stage = common_stage::vertex;
      else if (t.size() == 2 && t[1] == "pixel")
        stage = common_stage::pixel;
      else if (t.size() != 1)
        return error(number, "@common [vertex|pixel]");
      commons_.push_back({stage, code{number + 1, {}}});
      // A pointer into a vector, which the next push_back may move. That is harmless because run()
      // clears section_ before it handles another directive.
      section_ = &commons_.back().second;
    } else if (word == "@vertex" || word == "@pixel") {
      auto& programs = word == "@vertex" ? vertex_code_ : pixel_code_;
      if (t.size() != 2 || !valid_identifier(t[1])) return error(number, std::string(word) + " <name>");
      // emplace keeps the first program when the name is taken, and map entries do not move, so
      // section_ can point at the new one. Vertex and pixel programs have separate maps and may
      // share a name.
      auto [it, fresh] = programs.emplace(std::string(t[1]), code{number + 1, {}});
      if (!fresh) return error(number, "program " + std::string(t[1]) + " defined twice");
      section_ = &it->second;
    } else if (word == "@technique") {
      if (t.size() < 4) return error(number, "@technique <name> <vertex program> <pixel program> [state=value ...]");
      technique_line tl{number, std::string(t[1]), std::string(t[2]), std::string(t[3]), {}};
      for (std::size_t i = 4; i < t.size(); ++i) {
        std::uint32_t state = 0, value = 0;
        if (!parse_assignment(t[i], render_state_names, {}, state, value))
          return error(number, "bad render state " + std::string(t[i]));
        tl.states.emplace_back(static_cast<rs>(state), value);
      }
      for (const auto& other : techniques_)
        if (other.name == tl.name) return error(number, "technique " + tl.name + " defined twice");
      techniques_.push_back(std::move(tl));
    } else {
      error(number, "unknown directive " + std::string(word));
    }
  }

  // Takes both the tokens, for the type and name, and the raw line, from which the values after
  // the equals sign are split again. In "@parameter vec2 scale = 1, 2" the name needs a blank
  // before the equals sign, or the sign would become part of it.
  void parameter(const std::vector<std::string_view>& t, std::string_view line, int number) {
    if (t.size() < 3) return error(number, "@parameter <type> <name> [= values]");
    static const std::pair<const char*, parameter_type> types[] = {
        {"float", parameter_type::float1},  {"vec2", parameter_type::float2},   {"vec3", parameter_type::float3},
        {"vec4", parameter_type::float4},   {"mat4", parameter_type::matrix},   {"bool", parameter_type::boolean},
        {"int", parameter_type::integer},   {"texture", parameter_type::texture}};
    effect::param p;
    bool known = false;
    for (const auto& [name, type] : types)
      if (t[1] == name) p.type = type, known = true;
    if (!known) return error(number, "unknown parameter type " + std::string(t[1]));
    std::string_view name = t[2];
    std::size_t bracket = name.find('[');
    if (bracket != std::string_view::npos) {
      // For "bones[60]" the bracket is at 5 and the size is 9, so 9 - 5 - 2 = 2 characters, "60",
      // are parsed. The closing bracket is tested first, which keeps that length from going below
      // zero.
      std::uint32_t n = 0;
      if (name.back() != ']' || !parse_unsigned(name.substr(bracket + 1, name.size() - bracket - 2), n) || n < 1 ||
          n > max_elements || p.type == parameter_type::texture)
        return error(number, "bad array size in " + std::string(name));
      p.elements = static_cast<int>(n);
      name = name.substr(0, bracket);
    }
    if (!valid_identifier(name)) return error(number, "bad parameter name " + std::string(name));
    if (find_param(name) >= 0) return error(number, "parameter " + std::string(name) + " declared twice");
    p.name = std::string(name);
    // One flat list of floats for the whole array, zero at first: a vec4 with 3 elements has 12.
    p.values.assign(static_cast<std::size_t>(p.elements * components(p.type)), 0.0f);
    std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      std::vector<std::string_view> values = split(line.substr(eq + 1));
      // Fewer values than places is allowed and leaves the rest zero. A texture has no places, so
      // any value is too many for it.
      if (values.size() > p.values.size()) return error(number, "too many values for " + p.name);
      for (std::size_t i = 0; i < values.size(); ++i) {
        float v = 0;
        if (!parse_number(values[i], v)) return error(number, "bad value " + std::string(values[i]));
        p.values[i] = convert(p.type, v);
      }
    } else if (t.size() > 3) {
      return error(number, "unexpected text after " + p.name);
    }
    // Added after the last check, so a refused parameter is not declared. Its position becomes its
    // handle and the index samplers keep.
    fx_.parameters_.push_back(std::move(p));
  }

  void sampler(const std::vector<std::string_view>& t, int number) {
    if (t.size() < 4 || !valid_identifier(t[1]))
      return error(number, "@sampler <name> <2d|3d|cube> <texture parameter> [state=value ...]");
    effect::sampler s;
    s.name = std::string(t[1]);
    if (t[2] == "2d")
      s.kind = texture_type::plain;
    else if (t[2] == "3d")
      s.kind = texture_type::volume;
    else if (t[2] == "cube")
      s.kind = texture_type::cube;
    else
      return error(number, "sampler kind must be 2d, 3d or cube");
    // Looks among the parameters read so far, so the texture must be declared above its sampler.
    s.texture_param = find_param(t[3]);
    if (s.texture_param < 0 || fx_.parameters_[s.texture_param].type != parameter_type::texture)
      return error(number, "no texture parameter " + std::string(t[3]));
    for (const auto& other : fx_.samplers_)
      if (other.name == s.name) return error(number, "sampler " + s.name + " declared twice");
    if (static_cast<int>(fx_.samplers_.size()) >= sampler_count) return error(number, "too many samplers");
    // Stages follow the order of declaration: the first sampler gets 0, the third gets 2.
    // program_text() builds the uniform's name from the same number.
    s.stage = static_cast<int>(fx_.samplers_.size());
    for (std::size_t i = 4; i < t.size(); ++i) {
      std::uint32_t state = 0, value = 0;
      if (!parse_assignment(t[i], sampler_state_names, sampler_values, state, value))
        return error(number, "bad sampler state " + std::string(t[i]));
      s.states.emplace_back(static_cast<ss>(state), value);
    }
    fx_.samplers_.push_back(std::move(s));
  }

  int find_param(std::string_view name) const {
    for (std::size_t i = 0; i < fx_.parameters_.size(); ++i)
      if (fx_.parameters_[i].name == name) return static_cast<int>(i);
    return -1;
  }

  // The GLSL of one program: declarations, the common code for its stage, then its own code.
  std::string program_text(shader_stage stage, const code& body) const {
    std::string s;
    for (const auto& p : fx_.parameters_) {
      // A texture has no uniform of its own; the shader reaches it through the samplers declared
      // below.
      if (p.type == parameter_type::texture) continue;
      s += "uniform ";
      s += glsl_type(p.type);
      s += ' ';
      s += p.name;
      if (p.elements > 1) s += "[" + std::to_string(p.elements) + "]";
      s += ";\n";
    }
    for (const auto& smp : fx_.samplers_) {
      const char* type = smp.kind == texture_type::volume ? "sampler3D"
                         : smp.kind == texture_type::cube ? "samplerCube"
                                                          : "sampler2D";
      // The uniform is named after its stage and the sampler's own name becomes a macro for it. A
      // 2D sampler "diffuse" on stage 1 gives "uniform sampler2D s1;" and "#define diffuse s1".
      std::string unit = "s" + std::to_string(smp.stage);
      s += "uniform " + std::string(type) + " " + unit + ";\n#define " + smp.name + " " + unit + "\n";
    }
    // The same declaration is an output of the vertex program and an input of the pixel program,
    // which keeps the two in step.
    for (const auto& v : varyings_)
      s += (stage == shader_stage::vertex ? "out " : "in ") + v.type + " " + v.name + ";\n";
    for (const auto& [which, c] : commons_) {
      if (which == common_stage::vertex && stage != shader_stage::vertex) continue;
      if (which == common_stage::pixel && stage != shader_stage::pixel) continue;
      // Makes the compiler count lines as in the effect file, despite the declarations put in
      // front, so its messages point at the source that was written.
      s += "#line " + std::to_string(c.first_line) + "\n" + c.text;
    }
    s += "#line " + std::to_string(body.first_line) + "\n" + body.text;
    return s;
  }

  // Compiles the programs that techniques name; a program no technique uses is never compiled. The
  // two caches, one for each stage, let techniques share a shader object.
  void build() {
    std::map<std::string, shader_ptr> compiled[2];
    // Returns null after reporting an error. A program name that does not exist is not cached, so
    // it is reported at each technique that uses it.
    auto program = [&](shader_stage stage, const std::string& name, int line) -> shader_ptr {
      auto& cache = compiled[stage == shader_stage::vertex ? 0 : 1];
      auto found = cache.find(name);
      if (found != cache.end()) return found->second;
      const auto& codes = stage == shader_stage::vertex ? vertex_code_ : pixel_code_;
      auto c = codes.find(name);
      if (c == codes.end()) {
        error(line, std::string(stage == shader_stage::vertex ? "no vertex program " : "no pixel program ") + name);
        return nullptr;
      }
      std::string text = program_text(stage, c->second), messages;
      shader_ptr out;
      result r = stage == shader_stage::vertex ? fx_.device_.create_vertex_shader(text, out, &messages)
                                               : fx_.device_.create_pixel_shader(text, out, &messages);
      if (r != ok) {
        // Reported at the line of the directive; the compiler's own messages carry the lines
        // within the code.
        error(c->second.first_line - 1, "program " + name + " does not compile: " + messages);
        out.reset();
      }
      // A failed program is cached as null too, so its compile error appears once however many
      // techniques use it.
      cache[name] = out;
      return out;
    };
    if (techniques_.empty()) error(static_cast<int>(lines_.size()), "no technique");
    for (const auto& tl : techniques_) {
      effect::tech t;
      t.name = tl.name;
      t.vertex = program(shader_stage::vertex, tl.vertex, tl.line);
      t.pixel = program(shader_stage::pixel, tl.pixel, tl.line);
      t.states = tl.states;
      // Added even when a shader is null. The error then makes run() fail, and create() drops the
      // whole effect.
      fx_.techniques_.push_back(std::move(t));
    }
  }

  effect& fx_;
  std::string_view source_;
  std::vector<std::string_view> lines_;
  std::string errors_;
  // Where run() appends code lines: an entry of commons_ or of one of the program maps, or null
  // outside a section.
  code* section_ = nullptr;
  std::vector<std::pair<common_stage, code>> commons_;
  std::map<std::string, code> vertex_code_, pixel_code_;
  std::vector<varying> varyings_;
  std::vector<technique_line> techniques_;
};

// ---------------------------------------------------------------- creation and lookups

result effect::create(device& dev, std::string_view source, std::unique_ptr<effect>& out, std::string* errors) {
  // Cleared first, so the caller holds no older effect after a failure.
  out.reset();
  std::unique_ptr<effect> fx(new effect(dev));
  std::string messages;
  effect_parser parser(*fx, source);
  bool parsed = parser.run(messages);
  // Written on success as well, which empties text left from an earlier call.
  if (errors) *errors = messages;
  if (!parsed) return invalid_call;
  out = std::move(fx);
  return ok;
}

effect::~effect() = default;

// The id is the index plus one, so the first parameter has id 1. An unknown name gives the empty
// handle, which the setters refuse.
effect_handle effect::parameter_by_name(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return effect_handle{static_cast<std::uint32_t>(i + 1)};
  return {};
}

effect_handle effect::technique_by_name(std::string_view name) const {
  for (std::size_t i = 0; i < techniques_.size(); ++i)
    if (techniques_[i].name == name) return effect_handle{technique_base + static_cast<std::uint32_t>(i)};
  return {};
}

// For walking through the parameters by number, in order of declaration; an index out of range
// gives the empty handle.
effect_handle effect::parameter(int index) const {
  if (index < 0 || index >= parameter_count()) return {};
  return effect_handle{static_cast<std::uint32_t>(index + 1)};
}

effect_handle effect::technique(int index) const {
  if (index < 0 || index >= technique_count()) return {};
  return effect_handle{technique_base + static_cast<std::uint32_t>(index)};
}

// Turns a handle back into an index, id 1 into 0. Technique ids lie far above the number of
// parameters and so give -1 like the empty handle.
int effect::param_index(effect_handle h) const {
  if (h.id == 0 || h.id > parameters_.size()) return -1;
  return static_cast<int>(h.id - 1);
}

effect::param* effect::find_param(effect_handle h) {
  int i = param_index(h);
  return i < 0 ? nullptr : &parameters_[i];
}

const effect::param* effect::find_param(effect_handle h) const {
  int i = param_index(h);
  return i < 0 ? nullptr : &parameters_[i];
}

// The view points into the effect's own string and must not outlive the effect.
std::string_view effect::parameter_name(effect_handle h) const {
  const param* p = find_param(h);
  return p ? std::string_view(p->name) : std::string_view();
}

std::string_view effect::technique_name(effect_handle h) const {
  if (h.id < technique_base || h.id - technique_base >= techniques_.size()) return {};
  return techniques_[h.id - technique_base].name;
}

// An unknown handle also gives float1, so this cannot tell whether a parameter exists;
// elements_of() gives 0 for one that does not.
parameter_type effect::type_of(effect_handle h) const {
  const param* p = find_param(h);
  return p ? p->type : parameter_type::float1;
}

int effect::elements_of(effect_handle h) const {
  const param* p = find_param(h);
  return p ? p->elements : 0;
}

// The stage number the sampler was given at parsing, or -1 for an unknown name.
int effect::sampler_stage(std::string_view sampler_name) const {
  for (const auto& s : samplers_)
    if (s.name == sampler_name) return s.stage;
  return -1;
}

// ---------------------------------------------------------------- values

result effect::set_float(effect_handle h, float v) {
  param* p = find_param(h);
  // Takes vectors as well and then changes their first component alone: a vec3 keeps its y and z.
  if (!p || !(is_vector(p->type) || p->type == parameter_type::boolean || p->type == parameter_type::integer))
    return invalid_call;
  p->values[0] = convert(p->type, v);
  p->dirty = true;
  return ok;
}

result effect::set_vector(effect_handle h, const vec4& v) {
  param* p = find_param(h);
  if (!p || !is_vector(p->type)) return invalid_call;
  const float f[4] = {v.x, v.y, v.z, v.w};
  // Copies as many components as the type has, so a vec2 takes x and y and ignores the rest. In an
  // array this is element 0.
  std::copy(f, f + components(p->type), p->values.begin());
  p->dirty = true;
  return ok;
}

// On a matrix array this sets element 0 and leaves the others.
result effect::set_matrix(effect_handle h, const mat4& m) { return set_matrix_array(h, &m, 1); }

result effect::set_bool(effect_handle h, bool v) { return set_int(h, v ? 1 : 0); }

// Accepts a single float besides bool and int. The value passes through a float, which holds whole
// numbers exactly up to 16777216.
result effect::set_int(effect_handle h, int v) {
  param* p = find_param(h);
  if (!p || !(p->type == parameter_type::boolean || p->type == parameter_type::integer ||
              p->type == parameter_type::float1))
    return invalid_call;
  p->values[0] = convert(p->type, static_cast<float>(v));
  p->dirty = true;
  return ok;
}

result effect::set_texture(effect_handle h, texture_ptr t) {
  param* p = find_param(h);
  if (!p || p->type != parameter_type::texture) return invalid_call;
  // Nothing is bound yet; the texture reaches its stages in begin_pass(), or in commit_changes()
  // during a pass.
  p->texture = std::move(t);
  p->dirty = true;
  return ok;
}

result effect::set_float_array(effect_handle h, const float* v, int count) {
  param* p = find_param(h);
  if (!p || p->type == parameter_type::texture || count < 0 || (count > 0 && !v)) return invalid_call;
  // The count is in floats, not elements, and a surplus is dropped: a vec3 array of 2 elements
  // takes at most 6. This is also the setter that fills a matrix from plain floats.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), p->values.size());
  for (std::size_t i = 0; i < n; ++i) p->values[i] = convert(p->type, v[i]);
  p->dirty = true;
  return ok;
}

// Here the count is in elements. They are packed without padding, so in a vec3 array element 2
// starts at float 6.
result effect::set_vector_array(effect_handle h, const vec4* v, int count) {
  param* p = find_param(h);
  if (!p || !is_vector(p->type) || count < 0 || (count > 0 && !v)) return invalid_call;
  int c = components(p->type), n = std::min(count, p->elements);
  for (int e = 0; e < n; ++e) {
    const float f[4] = {v[e].x, v[e].y, v[e].z, v[e].w};
    std::copy(f, f + c, p->values.begin() + e * c);
  }
  p->dirty = true;
  return ok;
}

// Elements beyond the array's size are ignored, and those not given keep their values. A null
// pointer is accepted with a count of zero.
result effect::set_matrix_array(effect_handle h, const mat4* m, int count) {
  param* p = find_param(h);
  if (!p || p->type != parameter_type::matrix || count < 0 || (count > 0 && !m)) return invalid_call;
  int n = std::min(count, p->elements);
  for (int e = 0; e < n; ++e) std::copy(m[e].data(), m[e].data() + 16, p->values.begin() + e * 16);
  p->dirty = true;
  return ok;
}

// Reads the first value, so a vector gives its x and an array its first element. On failure v is
// left alone.
result effect::get_float(effect_handle h, float& v) const {
  const param* p = find_param(h);
  if (!p || p->type == parameter_type::texture || p->type == parameter_type::matrix) return invalid_call;
  v = p->values[0];
  return ok;
}

result effect::get_vector(effect_handle h, vec4& v) const {
  const param* p = find_param(h);
  if (!p || !is_vector(p->type)) return invalid_call;
  // Components the type lacks read as zero: a vec2 of 1, 2 gives 1, 2, 0, 0.
  float f[4] = {0, 0, 0, 0};
  std::copy(p->values.begin(), p->values.begin() + components(p->type), f);
  v = {f[0], f[1], f[2], f[3]};
  return ok;
}

result effect::get_matrix(effect_handle h, mat4& m) const {
  const param* p = find_param(h);
  if (!p || p->type != parameter_type::matrix) return invalid_call;
  std::copy(p->values.begin(), p->values.begin() + 16, m.data());
  return ok;
}

// Any value but zero is true, and float and vector parameters are accepted as well, since
// get_float() decides what can be read.
result effect::get_bool(effect_handle h, bool& v) const {
  float f = 0;
  result r = get_float(h, f);
  if (r == ok) v = f != 0.0f;
  return r;
}

result effect::get_int(effect_handle h, int& v) const {
  float f = 0;
  result r = get_float(h, f);
  // Cuts towards zero, so a float parameter holding 1.9 reads as 1.
  if (r == ok) v = static_cast<int>(f);
  return r;
}

result effect::get_texture(effect_handle h, texture_ptr& t) const {
  const param* p = find_param(h);
  if (!p || p->type != parameter_type::texture) return invalid_call;
  t = p->texture;
  return ok;
}

// ---------------------------------------------------------------- drawing

result effect::set_technique(effect_handle h) {
  if (h.id < technique_base || h.id - technique_base >= techniques_.size()) return invalid_call;
  // begin() copies this into active_, so a change between begin() and end() waits for the next
  // begin().
  current_ = static_cast<int>(h.id - technique_base);
  return ok;
}

effect_handle effect::current_technique() const { return technique(current_); }

// Saves the device state the technique will overwrite and changes none of it; begin_pass() does
// that. Refused while the device is lost, while a cycle is already open or when no technique is
// chosen.
result effect::begin(unsigned& passes) {
  passes = 0;
  if (lost_ || active_ >= 0 || current_ < 0 || current_ >= technique_count()) return invalid_call;
  const tech& t = techniques_[current_];
  saved_ = saved_state{};
  saved_.vertex = device_.get_vertex_shader();
  saved_.pixel = device_.get_pixel_shader();
  // Just the states this technique sets are read back. Any other render state changed during the
  // cycle is not undone by end().
  for (const auto& [state, value] : t.states) saved_.render_states.emplace_back(state, device_.render_state(state));
  for (const auto& s : samplers_) {
    // One entry for each sampler, in the order of samplers_; restore() pairs them by index.
    saved_.textures.push_back(device_.get_texture(s.stage));
    std::vector<std::pair<ss, std::uint32_t>> states;
    for (const auto& [state, value] : s.states) states.emplace_back(state, device_.sampler_state(s.stage, state));
    saved_.sampler_states.push_back(std::move(states));
  }
  active_ = current_;
  passes = 1;
  return ok;
}

// Sends one parameter to the device and notes the version its uniform then has. Textures are bound
// by the samplers' stages, so here they just lose their flag.
void effect::upload(param& p) {
  p.dirty = false;
  if (p.type == parameter_type::texture) return;
  if (p.type == parameter_type::matrix) {
    // The values are a flat float list, while the device call takes mat4 objects, so they are
    // copied over 16 at a time.
    std::vector<mat4> m(static_cast<std::size_t>(p.elements));
    for (int e = 0; e < p.elements; ++e) std::copy(p.values.begin() + 16 * e, p.values.begin() + 16 * (e + 1), m[e].data());
    device_.set_uniform_matrices(p.name, m.data(), p.elements);
  } else if ((p.type == parameter_type::boolean || p.type == parameter_type::integer) && p.elements == 1) {
    device_.set_uniform_int(p.name, static_cast<int>(p.values[0]));
  } else {
    device_.set_uniform_floats(p.name, p.values.data(), static_cast<int>(p.values.size()));
  }
  const device::uniform_value* u = device_.find_uniform(p.name);
  // Read after the value was set, so that begin_pass() sees a different version if someone else
  // has written the uniform since.
  p.device_version = u ? u->version : 0;
}

// Several samplers may read the same texture parameter, so the search goes on after a match.
void effect::bind_samplers_of(int param_index) {
  for (const auto& s : samplers_)
    if (s.texture_param == param_index) device_.set_texture(s.stage, parameters_[param_index].texture);
}

// Applies the shaders, states, textures and uniforms of the technique begin() fixed. There is one
// pass, number 0, and it cannot be opened twice without end_pass().
result effect::begin_pass(unsigned pass) {
  if (active_ < 0 || in_pass_ || pass != 0) return invalid_call;
  const tech& t = techniques_[active_];
  device_.set_vertex_shader(t.vertex);
  device_.set_pixel_shader(t.pixel);
  for (const auto& [state, value] : t.states) device_.set_render_state(state, value);
  for (const auto& s : samplers_) {
    device_.set_texture(s.stage, parameters_[s.texture_param].texture);
    for (const auto& [state, value] : s.states) device_.set_sampler_state(s.stage, state, value);
  }
  for (auto& p : parameters_) {
    if (p.type == parameter_type::texture) {
      // The sampler loop above has already bound the current texture.
      p.dirty = false;
      continue;
    }
    // Another effect may have set a uniform of the same name, or a reset cleared it.
    const device::uniform_value* u = p.dirty ? nullptr : device_.find_uniform(p.name);
    // A clean parameter whose version still matches is skipped, so repeated passes do not send
    // unchanged uniforms again.
    if (p.dirty || !u || u->version != p.device_version) upload(p);
  }
  in_pass_ = true;
  return ok;
}

// Sends values set since begin_pass(), for drawing several objects in one pass. Just those marked
// dirty are sent; render and sampler states are not applied again.
result effect::commit_changes() {
  // Outside a pass the values wait for the next begin_pass.
  if (!in_pass_) return ok;
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    param& p = parameters_[i];
    if (!p.dirty) continue;
    if (p.type == parameter_type::texture) {
      p.dirty = false;
      bind_samplers_of(static_cast<int>(i));
    } else {
      upload(p);
    }
  }
  return ok;
}

result effect::end_pass() {
  if (!in_pass_) return invalid_call;
  // The device keeps the pass's shaders and states until end() puts the saved ones back.
  in_pass_ = false;
  return ok;
}

void effect::restore() {
  device_.set_vertex_shader(saved_.vertex);
  device_.set_pixel_shader(saved_.pixel);
  for (const auto& [state, value] : saved_.render_states) device_.set_render_state(state, value);
  // The saved lists were filled from samplers_ in the same order, so one index serves both.
  for (std::size_t i = 0; i < samplers_.size() && i < saved_.textures.size(); ++i) {
    device_.set_texture(samplers_[i].stage, saved_.textures[i]);
    for (const auto& [state, value] : saved_.sampler_states[i]) device_.set_sampler_state(samplers_[i].stage, state, value);
  }
  // Drops the saved shaders and textures, so the effect does not hold on to them between cycles.
  saved_ = saved_state{};
}

// Also closes a pass that is still open, so a caller may leave out end_pass().
result effect::end() {
  if (active_ < 0) return invalid_call;
  in_pass_ = false;
  active_ = -1;
  restore();
  return ok;
}

void effect::on_lost_device() {
  // The reset puts every device state back to its default: nothing to restore.
  active_ = -1;
  in_pass_ = false;
  saved_ = saved_state{};
  // Makes begin() refuse until on_reset_device() is called.
  lost_ = true;
}

void effect::on_reset_device() {
  lost_ = false;
  // Makes the next begin_pass() send each uniform again instead of relying on versions noted
  // before the reset.
  for (auto& p : parameters_) p.dirty = true;
}

}  // namespace gfx
