// A state block taken before a pass puts back every kind of state the pass changed, and only
// those: a device that kept its states hears no call.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/record_device.h"
#include "platform/gfx/state_block.h"

namespace {

// Gives the test a 64 x 64 device and its log. The log is not cleared here; the test does that
// just before it counts calls.
class StateBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::record_config() = gfx::record_adapter_config{};
    gfx::present_params p;
    p.back_buffer_width = 64;
    p.back_buffer_height = 64;
    p.depth_format = gfx::format::d24s8;
    // The adapter is a temporary of this statement, while the device is kept for the whole test.
    ASSERT_EQ(gfx::create_adapter(gfx::backend::record)->create_device(p, 0, dev), gfx::ok);
    log = dynamic_cast<gfx::record_log*>(dev.get());
  }
  std::unique_ptr<gfx::device> dev;
  gfx::record_log* log = nullptr;
};

// Takes a block, changes the device, checks that a second block tells the changes, then applies
// the first and expects no difference. Applying it once more must cost no call.
TEST_F(StateBlock, PutsBackWhatAPassChangedAndNothingElse) {
  gfx::device& d = *dev;
  gfx::light before_light;
  before_light.type = gfx::light_type::directional;
  before_light.diffuse = {0.5f, 0.5f, 0.5f, 1};
  before_light.direction = {0, -1, 0};
  ASSERT_EQ(d.set_light(0, before_light), gfx::ok);
  ASSERT_EQ(d.light_enable(0, true), gfx::ok);
  // Taken after light 0 is set and on, so putting back means returning to these values and not to
  // the power-on ones.
  const gfx::state_block taken(d);

  // A pass changes one state of every kind.
  gfx::texture_ptr tex, target;
  ASSERT_EQ(d.create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, tex), gfx::ok);
  ASSERT_EQ(d.create_texture(16, 16, 1, gfx::usage::render_target, gfx::format::a8r8g8b8, gfx::pool::default_pool,
                             target),
            gfx::ok);
  gfx::surface_ptr surface;
  ASSERT_EQ(target->surface_level(0, surface), gfx::ok);
  gfx::vertex_buffer_ptr vb;
  ASSERT_EQ(d.create_vertex_buffer(64, 0, 0, gfx::pool::managed, vb), gfx::ok);
  gfx::shader_ptr ps;
  ASSERT_EQ(d.create_pixel_shader("void main() { frag_color = vec4(1.0); }", ps), gfx::ok);
  gfx::light pass_light = before_light;
  pass_light.diffuse = {1, 1, 1, 1};
  const float plane[4] = {0, 1, 0, -2}, constants[4] = {1, 2, 3, 4};
  d.set_render_state(gfx::rs::fog_color, 0xFF808080);
  d.set_sampler_state(2, gfx::ss::address_u, gfx::texaddress::clamp);
  d.set_texture_stage_state(1, gfx::tss::color_op, gfx::texop::blend_current_alpha);
  d.set_transform(gfx::ts::view, mat4::translation(0, -1000, 0));
  d.set_transform(gfx::ts::projection, mat4::scaling(0.5f, 0.5f, 0.0002f));
  d.set_transform(gfx::ts::world, mat4::translation(1, 2, 3));
  d.set_transform(gfx::texture_matrix(3), mat4::scaling(2, 2, 2));
  gfx::material m;
  m.diffuse = {1, 0, 0, 1};
  d.set_material(m);
  d.set_light(0, pass_light);
  d.light_enable(0, false);
  // Light 5 was unknown when the block was taken, so applying the block has to switch off a light
  // that it holds no values for.
  d.light_enable(5, true);
  d.set_clip_plane(1, plane);
  d.set_render_target(0, surface);  // also a viewport of 16 x 16
  d.set_scissor_rect({1, 1, 8, 8});
  d.set_texture(4, tex);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::tex1);
  d.set_stream_source(1, vb, 0, 20);
  d.set_pixel_shader(ps);
  d.set_pixel_shader_constant_f(0, constants, 1);

  const std::vector<std::string> changed = gfx::state_block(d).differences(taken);
  // Looks for these names among the differences instead of comparing the lists, so further
  // differences, such as those of light 5, do not fail the test.
  for (const char* kind : {"render_state 34", "sampler_state 2 1", "stage_state 1 1", "view", "projection", "world",
                           "texture_matrix 3", "material", "light 0", "lights on", "clip_plane 1", "render_target 0",
                           "viewport", "scissor", "texture 4", "vertex declaration", "stream 1", "pixel_shader",
                           "pixel_constants"})
    EXPECT_NE(std::find(changed.begin(), changed.end(), kind), changed.end()) << kind;

  // Compares by taking a new block, so a kind of state that the block does not record would go
  // unnoticed here.
  taken.apply(d);
  const std::vector<std::string> left = gfx::state_block(d).differences(taken);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_EQ(d.active_lights(), std::vector<int>{0});

  // The log still holds the setup, the pass and the first apply; without the clear the check below
  // would fail on those.
  log->clear_log();
  taken.apply(d);
  EXPECT_TRUE(log->log().empty()) << "a device that kept its states hears no call: " << log->log().front();
}

}  // namespace
