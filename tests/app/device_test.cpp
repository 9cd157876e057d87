/*
 * Checks how the program creates its graphics device against a recording backend, and what it then
 * writes to the log and to the device's states. The fixture makes a null window, selects that
 * backend and resets its adapter configuration. A test that wants a weaker or larger adapter
 * changes the configuration before create_device, then reads the outcome from g_app, the device
 * and the log. Both g_app and the configuration outlive a test, so the fixture puts back the
 * fields the tests change.
 */
#include <gtest/gtest.h>

#include "platform/gfx/record_device.h"
#include "support/app_fixture.h"

using namespace platform;

namespace {

class Device : public null_window_test {
 protected:
  // The outer window size leaves 8 pixels of width and 31 of height for the frame, so 648 by 511
  // gives the 640 by 480 back buffer expected below.
  void SetUp() override {
    null_window_test::SetUp();
    register_window_class("main", default_window_proc, 0);
    g_app.main_window = create_window("main", "main", style_overlapped_window, 0, 0, 648, 511);
    gfx::record_config() = gfx::record_adapter_config{};
    g_app.backend = gfx::backend::record;
    saved_log = g_app.log_text;
    // The log starts empty so that a match, or a match at position 0, can only come from the
    // test's own device creation.
    g_app.log_text.clear();
  }
  // The retry test leaves 0x20 in behavior and the render state test changes visibility and
  // wireframe; without this reset they would carry over into later tests. The base class goes
  // last, in the reverse of SetUp.
  void TearDown() override {
    g_app.log_text = saved_log;
    g_app.behavior = 0x80;
    g_app.use_anti_aliasing = true;
    g_app.visibility = 10000.0f;
    g_app.wireframe = false;
    gfx::record_config() = gfx::record_adapter_config{};
    null_window_test::TearDown();
  }
  std::string saved_log;
};

TEST_F(Device, CreationReportsTheCapabilitiesInTheLog) {
  ASSERT_TRUE(g_app.create_device());
  EXPECT_EQ(g_app.device->params().back_buffer_width, 640);
  EXPECT_EQ(g_app.device->params().back_buffer_height, 480);
  EXPECT_EQ(g_app.device->params().multisample, 4);
  EXPECT_EQ(g_app.device->params().depth_format, gfx::format::d24s8);
  EXPECT_TRUE(g_app.can_stencil);
  // The block is matched as one string, so the order of its lines and the empty lines between them
  // count too.
  EXPECT_NE(g_app.log_text.find("\n------------------------------------------------\nAdapter is Recording device\n"
                                "Texture memory = 256 MB\nVideo memory = 256 MB\n\nMax texture size = 8192\n"),
            std::string::npos)
      << g_app.log_text;
  EXPECT_NE(g_app.log_text.find("Vertex Shader Version = 30\nPixel Shader Version = 30\n"), std::string::npos);
  EXPECT_NE(g_app.log_text.find("Adapter Can do ShadowVolume\n"), std::string::npos);
  EXPECT_NE(g_app.log_text.find("Adapter Can do FullSceneAntiAliasing\n------------------------------------------------\n\n"),
            std::string::npos);
  // 256 MB of texture memory caps the volume size at 512.
  EXPECT_EQ(g_app.max_volume_size, 512);
}

TEST_F(Device, WithoutMultisamplingOrStencilTheDeviceRunsWithoutAndReportsIt) {
  gfx::record_config().multisample = false;
  gfx::record_config().stencil = false;
  ASSERT_TRUE(g_app.create_device());
  // The user's choice is kept for the settings file; the device runs without.
  EXPECT_TRUE(g_app.use_anti_aliasing);
  EXPECT_EQ(g_app.device->params().multisample, 0);
  g_app.set_default_render_states(true);
  // The state follows what the device was created with: use_anti_aliasing is still true here, yet
  // the state is 0.
  EXPECT_EQ(g_app.device->render_state(gfx::rs::multisample_antialias), 0u);
  EXPECT_EQ(g_app.device->params().depth_format, gfx::format::d24x8);
  EXPECT_NE(g_app.log_text.find("Adapter Cant do ShadowVolume\n"), std::string::npos);
  EXPECT_NE(g_app.log_text.find("Adapter Cant do FullSceneAntiAliasing\n"), std::string::npos);
}

TEST_F(Device, FailedCreationRetriesWithSoftwareVertexProcessing) {
  gfx::record_config().fail_hardware_vertex_processing = true;
  ASSERT_TRUE(g_app.create_device());
  EXPECT_EQ(g_app.behavior, 0x20u);
  // 0x20 from the retry combined with 0x04 gives 0x24; g_app.behavior itself stays without the
  // extra flag.
  EXPECT_EQ(g_app.device->behavior(), 0x24u);  // with the multithreaded flag
  EXPECT_EQ(g_app.log_text.find("GFX_NOT_AVAILABLE"), 0u);

  g_app.release_device();
  g_app.log_text.clear();
  gfx::record_config().fail_all_devices = true;
  EXPECT_FALSE(g_app.create_device());
  // Both attempts are in the log.
  auto first = g_app.log_text.find("GFX_NOT_AVAILABLE");
  ASSERT_NE(first, std::string::npos);
  // The search resumes one character past the first match, so the same entry can't be counted
  // twice.
  EXPECT_NE(g_app.log_text.find("GFX_NOT_AVAILABLE", first + 1), std::string::npos);
}

TEST_F(Device, LargeMemoryAllowsLargerVolumes) {
  // The ull suffix matters: 2048 shifted left by 20 is 2 to the power 31, which doesn't fit a
  // 32-bit int.
  gfx::record_config().video_memory_bytes = 1024ull << 20;
  gfx::record_config().texture_memory_bytes = 2048ull << 20;
  ASSERT_TRUE(g_app.create_device());
  EXPECT_EQ(g_app.max_volume_size, 1024);
}

TEST_F(Device, DefaultRenderStatesMatchTheProgramsStartingPoint) {
  ASSERT_TRUE(g_app.create_device());
  g_app.visibility = 2300.0f;
  g_app.fog_color = 0xFF102030;
  g_app.wireframe = true;
  gfx::device& d = *g_app.device;
  g_app.set_default_render_states(false);
  // Float states come back as raw bits in an unsigned word, so they are converted before the
  // comparison.
  EXPECT_FLOAT_EQ(gfx::float_bits::to(d.render_state(gfx::rs::fog_density)), 0.001f);
  EXPECT_EQ(d.render_state(gfx::rs::fog_color), 0xFF102030u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_table_mode), gfx::fog_mode::exp);
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::fill_mode), gfx::fill::wireframe);
  EXPECT_EQ(d.render_state(gfx::rs::alpha_ref), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::alpha_func), gfx::cmp::greater_equal);
  EXPECT_EQ(d.render_state(gfx::rs::src_blend), gfx::blend::src_alpha);
  EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  EXPECT_EQ(d.texture_stage_state(0, gfx::tss::alpha_op), gfx::texop::modulate);
  EXPECT_EQ(d.texture_stage_state(3, gfx::tss::color_op), gfx::texop::disable);
  EXPECT_EQ(d.texture_stage_state(4, gfx::tss::color_op), gfx::texop::disable);  // untouched default
  EXPECT_FLOAT_EQ(gfx::float_bits::to(d.sampler_state(7, gfx::ss::mip_lod_bias)), -2.0f);
  EXPECT_EQ(d.sampler_state(7, gfx::ss::min_filter), gfx::texfilter::linear);
  // Mirrored culling swaps the two modes.
  EXPECT_EQ(g_app.cull_mode, 2);
  EXPECT_EQ(g_app.mirror_cull_mode, 3);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), 2u);
  g_app.set_cull_ccw();
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), 3u);
  // The pair stays opposite: 2 and 3 before the call, 3 and 2 after it.
  EXPECT_EQ(g_app.mirror_cull_mode, 2);
}

}  // namespace
