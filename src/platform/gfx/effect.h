// Effects: a set of parameters, samplers and named techniques of one pass each, written as
// GLSL in a text file of ours and run on the device's stand-alone programs.
//
// The file is GLSL with directive lines that start with '@':
//   @parameter <type> <name>[<count>] [= <value> ...]
//       type: float, vec2, vec3, vec4, mat4, bool, int, texture. The GLSL uniform has the
//       parameter's name. Values not given are zero.
//   @sampler <name> <2d|3d|cube> <texture parameter> [<state>=<value> ...]
//       The sampler reads the texture parameter on a stage of its own (samplers are numbered
//       from stage 0 in file order); the states are sampler states (min_filter=linear,
//       address_u=clamp, border_color=0x00000000 ...) that every pass sets. GLSL code names
//       the sampler by its name.
//   @varying <type> <name>          passed from the vertex to the pixel program.
//   @common [vertex|pixel]          GLSL put before the programs of both stages or of one.
//   @vertex <name> / @pixel <name>  one program; its GLSL follows, with its main function.
//   @technique <name> <vertex program> <pixel program> [<render state>=<value> ...]
// A code section runs to the next directive; outside code sections only blank lines and
// "//" comments may stand.
//
// Parameters are stored in the effect and reach the device at begin_pass and commit_changes,
// so effects sharing a parameter name (g_LightDir ...) keep their own values. begin saves what
// the technique's pass will change (programs, its render states, the samplers' textures and
// states) and end puts it back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/math.h"

namespace gfx {

// A parameter or technique of an effect; null (false) when a lookup found nothing.
struct effect_handle {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const effect_handle&, const effect_handle&) = default;
};

enum class parameter_type { float1, float2, float3, float4, matrix, boolean, integer, texture };

class effect {
 public:
  // Parses the source and compiles its programs on the device; on failure `out` is null and
  // `errors` says why (with line numbers of the source).
  static result create(device& dev, std::string_view source, std::unique_ptr<effect>& out,
                       std::string* errors = nullptr);
  effect(const effect&) = delete;
  effect& operator=(const effect&) = delete;
  ~effect();

  device& owner() const { return device_; }

  // ---- Lookups. Handles stay valid for the effect's life.
  effect_handle parameter_by_name(std::string_view name) const;
  effect_handle technique_by_name(std::string_view name) const;
  int parameter_count() const { return static_cast<int>(parameters_.size()); }
  int technique_count() const { return static_cast<int>(techniques_.size()); }
  effect_handle parameter(int index) const;
  effect_handle technique(int index) const;
  // Empty for a handle that is not one of this effect's.
  std::string_view parameter_name(effect_handle h) const;
  std::string_view technique_name(effect_handle h) const;
  parameter_type type_of(effect_handle h) const;
  int elements_of(effect_handle h) const;  // 0 for a handle that is not a parameter
  // The stage a sampler reads its texture on; -1 when there is no such sampler.
  int sampler_stage(std::string_view sampler_name) const;

  // ---- Values. A null or foreign handle, or a value of the wrong kind, is refused
  // (invalid_call); numbers convert between float, bool and int as in the shaders.
  result set_float(effect_handle h, float v);
  result set_vector(effect_handle h, const vec4& v);  // as many components as the parameter has
  result set_matrix(effect_handle h, const mat4& m);
  result set_bool(effect_handle h, bool v);
  result set_int(effect_handle h, int v);
  result set_texture(effect_handle h, texture_ptr t);
  result set_float_array(effect_handle h, const float* v, int count);  // floats in order
  result set_vector_array(effect_handle h, const vec4* v, int count);
  result set_matrix_array(effect_handle h, const mat4* m, int count);
  result get_float(effect_handle h, float& v) const;
  result get_vector(effect_handle h, vec4& v) const;
  result get_matrix(effect_handle h, mat4& m) const;
  result get_bool(effect_handle h, bool& v) const;
  result get_int(effect_handle h, int& v) const;
  result get_texture(effect_handle h, texture_ptr& t) const;
  // By name, for parameters the program names with a text.
  result set_float(std::string_view name, float v) { return set_float(parameter_by_name(name), v); }
  result set_vector(std::string_view name, const vec4& v) { return set_vector(parameter_by_name(name), v); }
  result set_matrix(std::string_view name, const mat4& m) { return set_matrix(parameter_by_name(name), m); }
  result set_bool(std::string_view name, bool v) { return set_bool(parameter_by_name(name), v); }
  result set_int(std::string_view name, int v) { return set_int(parameter_by_name(name), v); }
  result set_texture(std::string_view name, texture_ptr t) { return set_texture(parameter_by_name(name), std::move(t)); }

  // ---- Drawing. The technique chosen last (the first one at creation) runs from begin to end.
  result set_technique(effect_handle h);
  result set_technique(std::string_view name) { return set_technique(technique_by_name(name)); }
  effect_handle current_technique() const;
  // Saves the states the pass will change; `passes` gets the number of passes (1).
  result begin(unsigned& passes);
  // Sets the programs, render states, samplers and every parameter the device does not hold.
  result begin_pass(unsigned pass);
  // Inside a pass: the parameters changed since the pass began or the last commit.
  result commit_changes();
  result end_pass();
  // Puts back what begin saved.
  result end();
  bool active() const { return active_ >= 0; }
  bool in_pass() const { return in_pass_; }

  // ---- Device loss (on GL a resize): while lost the effect refuses to begin; after the reset
  // every parameter goes to the device again.
  void on_lost_device();
  void on_reset_device();
  bool lost() const { return lost_; }

 private:
  struct param {
    std::string name;
    parameter_type type = parameter_type::float4;
    int elements = 1;
    std::vector<float> values;  // elements x components
    texture_ptr texture;
    bool dirty = true;
    std::uint64_t device_version = 0;  // the device's version of the uniform after our upload
  };
  struct sampler {
    std::string name;
    texture_type kind = texture_type::plain;
    int texture_param = -1;
    int stage = 0;
    std::vector<std::pair<ss, std::uint32_t>> states;
  };
  struct tech {
    std::string name;
    shader_ptr vertex, pixel;
    std::vector<std::pair<rs, std::uint32_t>> states;
  };
  struct saved_state {
    shader_ptr vertex, pixel;
    std::vector<std::pair<rs, std::uint32_t>> render_states;
    std::vector<texture_ptr> textures;  // per sampler
    std::vector<std::vector<std::pair<ss, std::uint32_t>>> sampler_states;
  };
  friend class effect_parser;

  explicit effect(device& dev) : device_(dev) {}
  param* find_param(effect_handle h);
  const param* find_param(effect_handle h) const;
  int param_index(effect_handle h) const;
  void upload(param& p);
  void bind_samplers_of(int param_index);
  void restore();

  device& device_;
  std::vector<param> parameters_;
  std::vector<sampler> samplers_;
  std::vector<tech> techniques_;
  int current_ = 0;
  int active_ = -1;  // technique between begin and end
  bool in_pass_ = false;
  bool lost_ = false;
  saved_state saved_;
};

}  // namespace gfx
