// Effects on the record back end: parsing, parameter values, what a pass puts on the device,
// what end puts back, and device loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gfx/effect.h"
#include "platform/gfx/record_device.h"

namespace {

// Drives gfx::effect against a device that records its calls, so results can be read back without
// drawing. A typical test starts from the effect built out of the source below, sets parameters,
// opens a pass with begin and begin_pass, and compares the uniforms, states, samplers and textures
// the device then holds. Values set while a pass is open stay in the effect until commit_changes,
// and end restores the caller's states, programs and textures but not the uniforms. The log grows
// as calls are made, so it is cleared right before the step whose calls are counted.
const char* const small_effect = R"(// A test effect.
@parameter vec4 tint = 1 0.5 0 1
@parameter mat4 world = 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
@parameter float level
@parameter bool enabled = true
@parameter int count
@parameter vec3 palette[2]
@parameter texture picture
@parameter texture mask

@sampler PictureSampler 2d picture min_filter=linear address_u=clamp
@sampler MaskSampler 2d mask address_v=border border_color=0x80FF0000

@varying vec2 uv

@common
float twice(float x) { return 2.0 * x; }

@vertex plain_vertex
void main() {
  uv = in_texcoord0.xy;
  set_position(in_position * world);
}

@pixel plain_pixel
void main() { frag_color = texture(PictureSampler, uv) * tint * twice(level); }

@pixel masked_pixel
void main() { frag_color = texture(MaskSampler, uv) * tint; }

@technique Plain plain_vertex plain_pixel
@technique Masked plain_vertex masked_pixel alpha_blend_enable=0 fog_enable=false src_blend=5
)";

// gtest builds a new fixture object for each test, so parameter values, device states and log
// lines do not carry over from one test to the next.
class Effect : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration lives outside the fixture, so it is put back to its defaults before the
    // adapter is created from it.
    gfx::record_config() = gfx::record_adapter_config{};
    auto adapter = gfx::create_adapter(gfx::backend::record);
    gfx::present_params p;
    p.back_buffer_width = 64;
    p.back_buffer_height = 64;
    ASSERT_EQ(adapter->create_device(p, 0, dev), gfx::ok);
    // The device object is itself the log; the cast gives a second view of the same object, with
    // nothing more to own.
    log = dynamic_cast<gfx::record_log*>(dev.get());
    std::string errors;
    ASSERT_EQ(gfx::effect::create(*dev, small_effect, fx, &errors), gfx::ok) << errors;
    // Drops the lines that creating the device and the effect wrote, so counts start at the test's
    // own calls.
    log->clear_log();
  }
  // Each call makes a new object, so tests can tell by pointer which texture is bound. EXPECT is
  // used because ASSERT cannot appear in a function that returns a value.
  gfx::texture_ptr texture() {
    gfx::texture_ptr t;
    EXPECT_EQ(dev->create_texture(2, 2, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
    return t;
  }
  bool logged(const std::string& line) const {
    return std::find(log->log().begin(), log->log().end(), line) != log->log().end();
  }
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test
  // that does not search the rest.
  int logged_starting(const std::string& prefix) const {
    return static_cast<int>(std::count_if(log->log().begin(), log->log().end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  // Reads what the device holds under a name, not what the effect holds. Integers become floats,
  // so count = 2 compares as {2} and a true bool as {1}. A name the device does not have gives an
  // empty vector.
  std::vector<float> uniform(const char* name) const {
    const gfx::device::uniform_value* u = dev->find_uniform(name);
    if (!u) return {};
    if (!u->floats.empty()) return u->floats;
    return std::vector<float>(u->ints.begin(), u->ints.end());
  }
  // Leaves both the effect and its pass open, so the caller can look at the device and must close
  // them with end. Both techniques have one pass, hence the fixed index 0.
  void run_pass(gfx::effect& e) {
    unsigned passes = 0;
    ASSERT_EQ(e.begin(passes), gfx::ok);
    ASSERT_EQ(passes, 1u);
    ASSERT_EQ(e.begin_pass(0), gfx::ok);
  }

  // Declared before fx, so it is destroyed after it: members go in reverse order, and the effect
  // was created on this device.
  std::unique_ptr<gfx::device> dev;
  // Points into the object that dev owns; it must not be deleted or used after dev is gone.
  gfx::record_log* log = nullptr;
  std::unique_ptr<gfx::effect> fx;
};

TEST_F(Effect, ParametersAndTechniquesAreFoundByNameWithTheirDefaults) {
  gfx::effect& e = *fx;
  // One for each @parameter line: five numeric values, one array and two textures. Samplers and
  // varyings do not count.
  EXPECT_EQ(e.parameter_count(), 8);
  EXPECT_EQ(e.technique_count(), 2);
  for (const char* name : {"tint", "world", "level", "enabled", "count", "palette", "picture", "mask"}) {
    gfx::effect_handle h = e.parameter_by_name(name);
    ASSERT_TRUE(h) << name;
    EXPECT_EQ(e.parameter_name(h), name);
  }
  // Lookups are case sensitive, and sampler names are kept apart from parameter names.
  EXPECT_FALSE(e.parameter_by_name("Tint"));
  EXPECT_FALSE(e.parameter_by_name("PictureSampler"));
  EXPECT_EQ(e.elements_of(e.parameter_by_name("palette")), 2);
  EXPECT_EQ(e.type_of(e.parameter_by_name("picture")), gfx::parameter_type::texture);

  gfx::effect_handle masked = e.technique_by_name("Masked");
  ASSERT_TRUE(masked);
  EXPECT_EQ(e.technique_name(masked), "Masked");
  EXPECT_EQ(e.current_technique(), e.technique_by_name("Plain"));  // the first one until chosen
  EXPECT_FALSE(e.technique_by_name("masked"));
  // Technique and parameter handles do not stand in for each other.
  EXPECT_EQ(e.set_float(masked, 1.0f), gfx::invalid_call);
  EXPECT_EQ(e.set_technique(e.parameter_by_name("tint")), gfx::invalid_call);

  // The numbers after the equals sign fill the components in order: "1 0.5 0 1" becomes x, y, z,
  // w.
  vec4 tint{};
  ASSERT_EQ(e.get_vector(e.parameter_by_name("tint"), tint), gfx::ok);
  EXPECT_EQ(tint, (vec4{1, 0.5f, 0, 1}));
  bool enabled = false;
  ASSERT_EQ(e.get_bool(e.parameter_by_name("enabled"), enabled), gfx::ok);
  EXPECT_TRUE(enabled);
  // Stages follow the order of the @sampler lines. A name that is no sampler gives -1, even when
  // it names the texture behind one.
  EXPECT_EQ(e.sampler_stage("PictureSampler"), 0);
  EXPECT_EQ(e.sampler_stage("MaskSampler"), 1);
  EXPECT_EQ(e.sampler_stage("picture"), -1);
}

TEST_F(Effect, ValuesOfTheWrongKindAreRefusedAndNumbersConvert) {
  gfx::effect& e = *fx;
  auto h = [&](const char* name) { return e.parameter_by_name(name); };
  mat4 m = mat4::translation(1, 2, 3);
  // Each set pairs a value with a parameter of another shape. A bool refuses a vector although it
  // takes a single float, as the table below shows.
  EXPECT_EQ(e.set_matrix(h("tint"), m), gfx::invalid_call);
  EXPECT_EQ(e.set_texture(h("level"), texture()), gfx::invalid_call);
  EXPECT_EQ(e.set_vector(h("picture"), vec4{1, 1, 1, 1}), gfx::invalid_call);
  EXPECT_EQ(e.set_vector(h("enabled"), vec4{1, 1, 1, 1}), gfx::invalid_call);
  // Three ways to miss: the empty handle, a handle out of range, and the overload that looks the
  // name up first.
  EXPECT_EQ(e.set_float(gfx::effect_handle{}, 1.0f), gfx::invalid_call);
  EXPECT_EQ(e.set_float(gfx::effect_handle{999}, 1.0f), gfx::invalid_call);
  EXPECT_EQ(e.set_float("no_such", 1.0f), gfx::invalid_call);

  // A bool reads back as 1 for a nonzero value, so 0.25 gives 1; an int loses the fraction, so
  // 2.75 gives 2; a float keeps it. The rows run in order, and the 2 left in count is checked
  // again after begin_pass.
  struct row {
    const char* name;
    float set;
    float read;
  } rows[] = {{"enabled", 0.25f, 1.0f}, {"enabled", 0.0f, 0.0f}, {"count", 2.75f, 2.0f}, {"level", 2.75f, 2.75f}};
  for (const auto& r : rows) {
    ASSERT_EQ(e.set_float(h(r.name), r.set), gfx::ok) << r.name;
    float v = -1;
    ASSERT_EQ(e.get_float(h(r.name), v), gfx::ok);
    EXPECT_EQ(v, r.read) << r.name << " " << r.set;
  }

  // A vector parameter keeps as many components as it has.
  ASSERT_EQ(e.set_vector(h("level"), vec4{7, 8, 9, 10}), gfx::ok);
  vec4 v{};
  ASSERT_EQ(e.get_vector(h("level"), v), gfx::ok);
  EXPECT_EQ(v, (vec4{7, 0, 0, 0}));
  const vec4 colours[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};
  ASSERT_EQ(e.set_vector_array(h("palette"), colours, 3), gfx::ok);  // the extra one is ignored
  ASSERT_EQ(e.set_matrix(h("world"), m), gfx::ok);
  mat4 back{};
  ASSERT_EQ(e.get_matrix(h("world"), back), gfx::ok);
  // Compared as vectors so that all 16 elements are checked and printed on failure.
  EXPECT_EQ(std::vector<float>(back.data(), back.data() + 16), std::vector<float>(m.data(), m.data() + 16));

  unsigned passes = 0;
  ASSERT_EQ(e.begin(passes), gfx::ok);
  ASSERT_EQ(e.begin_pass(0), gfx::ok);
  // palette is vec3[2], so each vec4 loses its w and the values are packed without gaps: 3 x 2 = 6
  // floats.
  EXPECT_EQ(uniform("palette"), (std::vector<float>{1, 2, 3, 5, 6, 7}));
  // The 16 elements arrive in the order mat4 stores them, with no transposing on the way.
  EXPECT_EQ(uniform("world"), std::vector<float>(m.data(), m.data() + 16));
  EXPECT_EQ(uniform("count"), std::vector<float>{2});
}

TEST_F(Effect, APassSetsItsProgramsStatesSamplersAndParametersAndEndPutsThemBack) {
  gfx::device& d = *dev;
  // The states, samplers and texture set here differ from what technique Masked and the effect's
  // samplers ask for, so both the change and the way back can be seen.
  gfx::texture_ptr picture = texture(), before = texture();
  gfx::shader_ptr callers_program;
  ASSERT_EQ(d.create_pixel_shader("void main() {}", callers_program), gfx::ok);
  d.set_pixel_shader(callers_program);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::one);
  d.set_sampler_state(0, gfx::ss::address_u, gfx::texaddress::mirror);
  d.set_sampler_state(1, gfx::ss::border_color, 0x12345678);
  d.set_texture(0, before);

  gfx::effect& e = *fx;
  // Masked is the technique with render states on its line; Plain, the default, has none.
  ASSERT_EQ(e.set_technique("Masked"), gfx::ok);
  e.set_texture("picture", picture);
  e.set_vector("tint", vec4{0.25f, 0.5f, 0.75f, 1});
  run_pass(e);
  EXPECT_NE(d.get_pixel_shader(), callers_program);
  EXPECT_NE(d.get_vertex_shader(), nullptr);
  // The source writes one value as 0 and the other as false; both end up as 0.
  EXPECT_EQ(d.render_state(gfx::rs::alpha_blend_enable), 0u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), 0u);
  EXPECT_EQ(d.render_state(gfx::rs::src_blend), gfx::blend::src_alpha);
  // masked_pixel reads only MaskSampler, yet stage 0 is filled as well: a pass sets up the
  // samplers the effect declares, not just those its program uses.
  EXPECT_EQ(d.get_texture(0), picture);
  // mask never got a texture, so its stage stays empty.
  EXPECT_EQ(d.get_texture(1), nullptr);
  EXPECT_EQ(d.sampler_state(0, gfx::ss::address_u), gfx::texaddress::clamp);
  EXPECT_EQ(d.sampler_state(0, gfx::ss::min_filter), gfx::texfilter::linear);
  EXPECT_EQ(d.sampler_state(1, gfx::ss::address_v), gfx::texaddress::border);
  EXPECT_EQ(d.sampler_state(1, gfx::ss::border_color), 0x80FF0000u);
  EXPECT_EQ(uniform("tint"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(uniform("enabled"), std::vector<float>{1});
  EXPECT_EQ(uniform("level"), std::vector<float>{0});  // unset values go too: zero

  // What the caller changes inside the pass and the pass itself does not set stays.
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  ASSERT_EQ(e.end_pass(), gfx::ok);
  ASSERT_EQ(e.end(), gfx::ok);
  EXPECT_EQ(d.get_pixel_shader(), callers_program);
  // No vertex program was set before begin, so the way back leads to null.
  EXPECT_EQ(d.get_vertex_shader(), nullptr);
  EXPECT_EQ(d.render_state(gfx::rs::alpha_blend_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::src_blend), gfx::blend::one);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), gfx::cull::none);
  EXPECT_EQ(d.get_texture(0), before);
  EXPECT_EQ(d.sampler_state(0, gfx::ss::address_u), gfx::texaddress::mirror);
  EXPECT_EQ(d.sampler_state(1, gfx::ss::border_color), 0x12345678u);

  // The technique without render states leaves them alone.
  ASSERT_EQ(e.set_technique("Plain"), gfx::ok);
  // Without this the render states of the Masked pass would still be counted below.
  log->clear_log();
  run_pass(e);
  EXPECT_EQ(logged_starting("render_state"), 0);
  e.end();
}

TEST_F(Effect, ChangesReachTheDeviceOnlyWhenCommitted) {
  gfx::effect& e = *fx;
  gfx::texture_ptr first = texture(), second = texture();
  e.set_texture("picture", first);
  run_pass(e);
  log->clear_log();

  e.set_float("level", 3.0f);
  e.set_texture("picture", second);
  // Setting a parameter inside a pass writes to the effect alone; the device keeps the 0 that
  // begin_pass sent.
  EXPECT_TRUE(log->log().empty());
  EXPECT_EQ(uniform("level"), std::vector<float>{0});
  ASSERT_EQ(e.commit_changes(), gfx::ok);
  EXPECT_EQ(uniform("level"), std::vector<float>{3});
  EXPECT_EQ(dev->get_texture(0), second);
  // Only what changed went.
  EXPECT_EQ(logged_starting("set_uniform"), 1);
  EXPECT_EQ(logged_starting("set_texture"), 1);

  // The first commit left nothing marked as changed, so a second one makes no device call at all.
  log->clear_log();
  ASSERT_EQ(e.commit_changes(), gfx::ok);
  EXPECT_TRUE(log->log().empty());
  e.end_pass();
  e.end();

  // Outside a pass a commit sends nothing; the value waits for the next pass.
  e.set_float("level", 4.0f);
  EXPECT_EQ(e.commit_changes(), gfx::ok);
  // The 3 is still there after end, which restores states but leaves uniforms as they were sent.
  EXPECT_EQ(uniform("level"), std::vector<float>{3});
  run_pass(e);
  EXPECT_EQ(uniform("level"), std::vector<float>{4});
}

TEST_F(Effect, EffectsSharingAParameterNameEachDrawWithTheirOwnValue) {
  std::unique_ptr<gfx::effect> other;
  // Built from the same source, so both effects write to the same uniform names on one device.
  ASSERT_EQ(gfx::effect::create(*dev, small_effect, other), gfx::ok);
  fx->set_vector("tint", vec4{1, 0, 0, 1});
  other->set_vector("tint", vec4{0, 0, 1, 1});

  run_pass(*fx);
  EXPECT_EQ(uniform("tint"), (std::vector<float>{1, 0, 0, 1}));
  fx->end();
  run_pass(*other);
  EXPECT_EQ(uniform("tint"), (std::vector<float>{0, 0, 1, 1}));
  other->end();
  // Nothing changed in the first effect, yet the device holds the other's value now.
  run_pass(*fx);
  // An effect that looked only at its own changes would skip tint here and draw with the blue of
  // the other one.
  EXPECT_EQ(uniform("tint"), (std::vector<float>{1, 0, 0, 1}));
  fx->end();

  // With the device still holding everything, a pass sends no parameter again.
  log->clear_log();
  // This effect was the last to send its values and nothing was set since, so there is nothing to
  // repeat.
  run_pass(*fx);
  EXPECT_EQ(logged_starting("set_uniform"), 0);
  fx->end();
}

TEST_F(Effect, CallsOutOfOrderAreRefused) {
  gfx::effect& e = *fx;
  unsigned passes = 7;
  EXPECT_EQ(e.begin_pass(0), gfx::invalid_call);
  EXPECT_EQ(e.end_pass(), gfx::invalid_call);
  EXPECT_EQ(e.end(), gfx::invalid_call);
  ASSERT_EQ(e.begin(passes), gfx::ok);
  EXPECT_EQ(e.begin(passes), gfx::invalid_call);
  // The first begin left 1 here, so the 0 shows that a refused begin writes its output too.
  EXPECT_EQ(passes, 0u);
  // The only pass has index 0. The refusal leaves the effect active, so the next call can still
  // open it.
  EXPECT_EQ(e.begin_pass(1), gfx::invalid_call);
  ASSERT_EQ(e.begin_pass(0), gfx::ok);
  EXPECT_EQ(e.begin_pass(0), gfx::invalid_call);
  EXPECT_TRUE(e.in_pass());
  // End without end_pass still closes everything.
  EXPECT_EQ(e.end(), gfx::ok);
  EXPECT_FALSE(e.active());
  EXPECT_FALSE(e.in_pass());
}

TEST_F(Effect, ALostEffectRefusesToBeginAndAfterTheResetSendsEverythingAgain) {
  gfx::effect& e = *fx;
  e.set_vector("tint", vec4{0, 1, 0, 1});
  run_pass(e);
  // Called with a pass open: losing the device closes the pass and the effect without end.
  e.on_lost_device();
  EXPECT_TRUE(e.lost());
  EXPECT_FALSE(e.active());
  // Starts at 1 so that the 0 written by the refused begin shows.
  unsigned passes = 1;
  EXPECT_EQ(e.begin(passes), gfx::invalid_call);
  EXPECT_EQ(passes, 0u);

  gfx::present_params p = dev->params();
  ASSERT_EQ(dev->reset(p), gfx::ok);
  // The reset emptied the device's uniforms, so what the effect sent before no longer counts.
  // on_reset_device must come after reset.
  EXPECT_EQ(dev->find_uniform("tint"), nullptr);
  e.on_reset_device();
  EXPECT_FALSE(e.lost());
  // tint is the first @parameter line, hence index 0.
  EXPECT_EQ(e.parameter_by_name("tint"), e.parameter(0));  // handles survive
  run_pass(e);
  // tint was set before the loss and not since: the value lives in the effect and is sent again.
  EXPECT_EQ(uniform("tint"), (std::vector<float>{0, 1, 0, 1}));
  EXPECT_NE(dev->get_pixel_shader(), nullptr);
  e.end();
}

TEST_F(Effect, MalformedSourcesAreRefusedWithTheLineAndReason) {
  const std::string head = "@parameter texture picture\n@parameter float level\n@vertex v\nvoid main() {}\n@pixel p\nvoid main() {}\n";
  struct row {
    // Rows about another mistake still carry a valid technique line, so that a missing technique
    // is not what fails. The last two messages have no line number: one is about the whole source,
    // the other comes from compiling a program.
    std::string source, message;
  } rows[] = {
      {head + "@technique T v p\n@shade x\n", "line 8: unknown directive @shade"},
      {"float stray;\n" + head + "@technique T v p\n", "line 1: code outside a section"},
      {head + "@technique T v missing\n", "line 7: no pixel program missing"},
      {head + "@technique T v p\n@technique T v p\n", "line 8: technique T defined twice"},
      {head + "@technique T v p cull=1\n", "line 7: bad render state cull=1"},
      {head + "@sampler S 2d level\n@technique T v p\n", "line 7: no texture parameter level"},
      {head + "@sampler S 1d picture\n@technique T v p\n", "line 7: sampler kind must be 2d, 3d or cube"},
      {head + "@sampler S 2d picture min_filter=fuzzy\n@technique T v p\n", "line 7: bad sampler state"},
      {head + "@parameter vec4 level\n@technique T v p\n", "line 7: parameter level declared twice"},
      {head + "@parameter vec4 many[0]\n@technique T v p\n", "line 7: bad array size"},
      {head + "@parameter vec2 pair = 1 2 3\n@technique T v p\n", "line 7: too many values for pair"},
      {head + "@parameter double d\n@technique T v p\n", "line 7: unknown parameter type double"},
      {head + "@vertex v\nvoid main() {}\n@technique T v p\n", "line 7: program v defined twice"},
      {head, "no technique"},
      {"@parameter float f\n@vertex v\nvoid f() {}\n@pixel p\nvoid main() {}\n@technique T v p\n", "does not compile"},
  };
  // The message is searched as a part of the errors, so text around it does not matter. A refused
  // source must also leave out empty.
  for (const auto& r : rows) {
    std::unique_ptr<gfx::effect> out;
    std::string errors;
    EXPECT_NE(gfx::effect::create(*dev, r.source, out, &errors), gfx::ok) << r.message;
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(errors.find(r.message), std::string::npos) << "expected \"" << r.message << "\" in: " << errors;
  }
  // Line endings of either kind.
  std::string crlf = head + "@technique T v p\n";
  // Inserting at the newline pushes it to at + 1, so the search goes on from at + 2; from at + 1
  // it would find the same newline forever.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  std::unique_ptr<gfx::effect> out;
  EXPECT_EQ(gfx::effect::create(*dev, crlf, out), gfx::ok);
}

}  // namespace
