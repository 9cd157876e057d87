// The height maps, the screen copy and the snapshot on the record device: when each pass runs,
// what it changes for its draw and puts back, when a height map is redrawn, and the snapshot's
// texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "scene_graph/frame.h"
#include "support/height_map_values.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// What a draw saw of the shared state.
struct seen {
  std::string what;
  gfx::surface_ptr target;  // kept: a texture level's surface goes with its pass
  float max_objects_dist;
  bool night_vision;
  bool gui_drawn;
};

// A group node that notes each height draw.
struct height_probe : frame {
  std::function<void()> on_height;
  void render_height() override {
    frame::render_height();
    if (on_height) on_height();
  }
};

class OffscreenStateMaps : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    make_record_device(640, 480);
    scene_proxie& w = g_scene_proxie;
    saved_steps_ = s().draw_steps;
    saved_app_ = {g_app.in_menu, g_app.night_vision, g_app.below_high_alt};
    saved_gui_draw_ = g_gui.draw_enabled;
    saved_dist_ = w.max_objects_dist;
    saved_origin_ = {w.origin_x, w.origin_y, w.origin_z};
    saved_above_ = w.camera_above_water;
    saved_maps_.save();
    g_app.in_menu = false;
    g_app.below_high_alt = true;
    w.camera_above_water = true;
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.height_map_centre[0][0] = w.height_map_centre[0][1] = w.height_map_centre[1][0] = w.height_map_centre[1][1] = 0;
    w.max_objects_dist = 7000;
    w.create_render_targets();

    s().draw_steps = {};
    s().draw_steps.sky = [this] { note("sky"); };
    s().draw_steps.sky_behind = [this] { note("sky"); };
    s().draw_steps.main_gui = [this] { note("gui"); };
    s().main_camera.set_position(0, 10, 0);
    s().reset_frame_lists(false);
    // Each group of the height pass holds a node that notes its draws under the group's name.
    for (frame* group : {s().roads, s().runways, s().anchors}) {
      ASSERT_NE(group, nullptr);
      auto* p = new height_probe;
      p->owned = true;
      p->on_height = [this, name = group->name] { note(name); };
      group->attach(p);
    }
  }

  void TearDown() override {
    s().current_vehicle = nullptr;
    s().draw_steps = saved_steps_;
    scene_proxie& w = g_scene_proxie;
    w.release_render_targets();
    g_app.in_menu = saved_app_[0];
    g_app.night_vision = saved_app_[1];
    g_app.below_high_alt = saved_app_[2];
    g_gui.draw_enabled = saved_gui_draw_;
    w.max_objects_dist = saved_dist_;
    w.origin_x = saved_origin_[0];
    w.origin_y = saved_origin_[1];
    w.origin_z = saved_origin_[2];
    w.camera_above_water = saved_above_;
    saved_maps_.restore();
    scene_test::TearDown();
  }

  void note(const std::string& what) {
    gfx::surface_ptr target;
    g_app.device->get_render_target(0, target);
    log.push_back({what, target, g_scene_proxie.max_objects_dist, g_app.night_vision, g_gui.draw_enabled});
  }
  gfx::surface* back_buffer() const {
    gfx::surface_ptr b;
    g_app.device->get_back_buffer(b);
    return b.get();
  }
  gfx::surface* height_map(int m) const { return g_scene_proxie.render_targets[3 + m].surface.get(); }
  // Which maps were drawn since the log was last cleared (a map's draw reaches all three lists).
  std::vector<bool> maps_drawn() const {
    std::vector<bool> drawn(2, false);
    for (const seen& e : log)
      for (int m = 0; m < 2; ++m)
        if (e.target.get() == height_map(m)) drawn[static_cast<std::size_t>(m)] = true;
    return drawn;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const seen& e : log) out.push_back(e.what);
    return out;
  }

  std::vector<seen> log;

 private:
  scene::render_draw_steps saved_steps_;
  std::array<bool, 3> saved_app_{};
  bool saved_gui_draw_ = true;
  float saved_dist_ = 0;
  std::array<float, 3> saved_origin_{};
  bool saved_above_ = false;
  height_map_values saved_maps_;
};

// ---------------------------------------------------------------- passes without targets

struct missing_case {
  const char* name;
  std::function<void(scene_proxie&)> remove;
  std::function<void(scene&)> run;
};

TEST_F(OffscreenStateMaps, PassesAreSkippedWhileATargetIsMissing) {
  const missing_case cases[] = {
      {"height maps without surfaces",
       [](scene_proxie& w) {
         w.render_targets[3].reset();
         w.render_targets[4].reset();
       },
       [](scene& sc) { sc.update_height_maps(); }},
      {"height maps without grids",
       [](scene_proxie& w) { w.height_map_buffers[0] = w.height_map_buffers[1] = nullptr; },
       [](scene& sc) { sc.update_height_maps(); }},
      {"screen copy without its texture", [](scene_proxie& w) { w.render_targets[7].reset(); },
       [](scene& sc) { sc.render_screen_texture(); }},
      {"screen copy without its render-to-surface object", [](scene_proxie& w) { w.screen_rts.reset(); },
       [](scene& sc) { sc.render_screen_texture(); }},
  };
  for (const missing_case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_proxie& w = g_scene_proxie;
    w.release_render_targets();
    w.create_render_targets();
    c.remove(w);
    log.clear();
    record_app_test::clear_device_log();
    c.run(s());
    EXPECT_TRUE(log.empty());
    const auto calls = record_app_test::device_log();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "begin_scene"), 0);
  }
  // With everything in place both run.
  g_scene_proxie.release_render_targets();
  g_scene_proxie.create_render_targets();
  s().update_height_maps();
  s().render_screen_texture();
  EXPECT_EQ(names(), (std::vector<std::string>{"roads", "runways", "anchors", "roads", "runways", "anchors", "sky",
                                               "gui"}));
}

// ---------------------------------------------------------------- what the passes change

struct pass_case {
  const char* name;
  std::function<void(scene&, gfx::texture_ptr& picture)> run;
  const char* draw;          // the draw that reports the state
  bool night_vision_during;  // with night vision on before the pass
};

TEST_F(OffscreenStateMaps, EachPassChangesItsStatesForTheDrawAndPutsThemBack) {
  const pass_case cases[] = {
      // The copy is of the ordinary view (night vision shows the copy itself).
      {"screen copy", [](scene& sc, gfx::texture_ptr&) { sc.render_screen_texture(); }, "sky", false},
      // The snapshot is what the user sees, night vision included.
      {"snapshot", [](scene& sc, gfx::texture_ptr& picture) { sc.render_snapshot(picture, 320, 240, false); }, "gui",
       true},
  };
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.night_vision = true;
    g_gui.draw_enabled = true;
    g_scene_proxie.max_objects_dist = 7000;
    log.clear();
    gfx::texture_ptr picture;
    c.run(s(), picture);
    auto it = std::find_if(log.begin(), log.end(), [&](const seen& e) { return e.what == c.draw; });
    ASSERT_NE(it, log.end());
    EXPECT_EQ(it->night_vision, c.night_vision_during);
    EXPECT_FALSE(it->gui_drawn);
    // Drawn into the pass's texture, not the screen.
    const gfx::texture_ptr& expected = picture ? picture : g_scene_proxie.render_targets[7].texture;
    ASSERT_NE(it->target, nullptr);
    EXPECT_EQ(it->target->container(), expected);
    EXPECT_TRUE(g_app.night_vision);
    EXPECT_TRUE(g_gui.draw_enabled);
    gfx::surface_ptr target;
    g_app.device->get_render_target(0, target);
    EXPECT_EQ(target.get(), back_buffer());
    EXPECT_FALSE(g_app.device->in_scene());
  }

  // The height maps: the objects within 1024 m, the "PrepareHeight" technique when the mesh
  // effect exists, and the screen's target, depth buffer and viewport back afterwards.
  gfx::device& d = *g_app.device;
  gfx::surface_ptr depth_before;
  d.get_depth_stencil_surface(depth_before);
  const viewport before{10, 20, 300, 200, 0.0f, 1.0f};
  d.set_viewport(before);
  log.clear();
  s().update_height_maps();
  ASSERT_EQ(log.size(), 6u);
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_FLOAT_EQ(log[i].max_objects_dist, 1024) << i;
    EXPECT_EQ(log[i].target.get(), height_map(i < 3 ? 0 : 1)) << i;
  }
  EXPECT_FLOAT_EQ(g_scene_proxie.max_objects_dist, 7000);
  gfx::surface_ptr target, depth;
  d.get_render_target(0, target);
  d.get_depth_stencil_surface(depth);
  EXPECT_EQ(target.get(), back_buffer());
  EXPECT_EQ(depth, depth_before);
  EXPECT_EQ(d.get_viewport().x, before.x);
  EXPECT_EQ(d.get_viewport().width, before.width);
  EXPECT_FALSE(d.in_scene());
}

// ---------------------------------------------------------------- when the maps are redrawn

struct move_step {
  const char* name;
  float x;  // camera x, metres from the first draw
  bool map0, map1;
};

TEST_F(OffscreenStateMaps, AMapIsRedrawnOnceItsReferenceMovedMoreThan128Cells) {
  scene_proxie& w = g_scene_proxie;
  w.origin_x = 1000;  // the centres are absolute
  w.origin_z = -500;
  const move_step steps[] = {
      {"first: never drawn", 0, true, true},
      {"60 m: map 0 keeps its 64 m", 60, false, false},
      {"70 m: map 0 redrawn", 70, true, false},
      {"250 m: map 0 again, map 1 within its 256 m", 250, true, false},
      {"260 m: map 1 redrawn", 260, false, true},
  };
  for (const move_step& st : steps) {
    SCOPED_TRACE(st.name);
    s().main_camera.set_position(st.x, 10, 3);
    log.clear();
    s().update_height_maps();
    EXPECT_EQ(maps_drawn(), (std::vector<bool>{st.map0, st.map1}));
  }
  EXPECT_FLOAT_EQ(w.height_map_centre[0][0], 250 + 1000);
  EXPECT_FLOAT_EQ(w.height_map_centre[0][1], 3 - 500);
  EXPECT_FLOAT_EQ(w.height_map_centre[1][0], 260 + 1000);
  EXPECT_FLOAT_EQ(w.height_map_frame[1].w, 256 * 2.0f);

  // A current vehicle's body is the reference, not the camera.
  frame body;
  body.set_position(260 + 70, 0, 3);
  vehicle v;
  v.body_frame = &body;
  s().current_vehicle = &v;
  log.clear();
  s().update_height_maps();
  EXPECT_EQ(maps_drawn(), (std::vector<bool>{true, false}));
  EXPECT_FLOAT_EQ(w.height_map_centre[0][0], 330 + 1000);
  s().current_vehicle = nullptr;

  // New (empty) grids after a reset are drawn again where the camera stands.
  w.release_render_targets();
  w.create_render_targets();
  log.clear();
  s().update_height_maps();
  EXPECT_EQ(maps_drawn(), (std::vector<bool>{true, true}));
}

TEST_F(OffscreenStateMaps, TheGridTakesTheDrawnMapAndAFailedLockKeepsGridAndCentre) {
  scene_proxie& w = g_scene_proxie;
  // What the surface holds after the draw (the record device keeps no pixels of it): each cell
  // its own index, so that a row or column read from the wrong place shows.
  const gfx::surface_ptr& surface = w.render_targets[3].surface;
  gfx::locked_rect lr;
  ASSERT_EQ(surface->lock_rect(lr), gfx::ok);
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col)
      reinterpret_cast<float*>(static_cast<std::uint8_t*>(lr.bits) + row * lr.pitch)[col] =
          static_cast<float>(row * 512 + col);
  surface->unlock_rect();
  std::fill_n(w.height_map_buffers[0], 512 * 512, 7.0f);
  s().update_height_maps();
  int wrong = 0;
  for (int i = 0; i < 512 * 512; ++i)
    if (w.height_map_buffers[0][i] != static_cast<float>(i)) ++wrong;
  EXPECT_EQ(wrong, 0);

  std::fill_n(w.height_map_buffers[0], 512 * 512, 7.0f);
  w.render_targets[3].surface->storage()->refuse_locks();
  g_app.log_text.clear();
  s().main_camera.set_position(100, 10, 0);
  log.clear();
  s().update_height_maps();
  EXPECT_EQ(maps_drawn(), (std::vector<bool>{true, false}));
  EXPECT_EQ(std::count(w.height_map_buffers[0], w.height_map_buffers[0] + 512 * 512, 7.0f), 512 * 512);
  EXPECT_FLOAT_EQ(w.height_map_centre[0][0], 0);
  EXPECT_FALSE(g_app.log_text.empty());
  // The next frame tries again.
  log.clear();
  s().update_height_maps();
  EXPECT_EQ(maps_drawn(), (std::vector<bool>{true, false}));
}

// ---------------------------------------------------------------- the world context's entry points

TEST_F(OffscreenStateMaps, TheWorldContextsEntryPointsRunTheProgramScenesPasses) {
  scene_proxie& w = g_scene_proxie;
  ASSERT_TRUE(w.update_height_maps);
  ASSERT_TRUE(w.render_screen_texture);
  for (const auto* entry : {&w.render_reflection_texture, &w.render_refraction_texture, &w.render_shadow_cascades,
                            &w.render_shore_wake_texture, &w.refresh_shadow_map})
    EXPECT_TRUE(*entry);
  w.update_height_maps();
  // The program's scene drew both maps at its own camera.
  EXPECT_GT(w.height_map_frame[0].w, 0);
  EXPECT_GT(w.height_map_frame[1].w, 0);
  EXPECT_FLOAT_EQ(w.height_map_centre[0][0], g_scene.main_camera.get_x() + w.origin_x);
  EXPECT_TRUE(log.empty());  // not this test's scene
}

// ---------------------------------------------------------------- snapshot

struct snapshot_case {
  const char* name;
  bool alpha;
  gfx::format fmt;
  const char* rts_line;
};

TEST_F(OffscreenStateMaps, SnapshotFormatsAndTheOldTextureReleasedFirst) {
  const snapshot_case cases[] = {
      {"with alpha", true, gfx::format::a8r8g8b8, "create_render_to_surface 200x100 A8R8G8B8 D24S8"},
      {"without alpha", false, gfx::format::x8r8g8b8, "create_render_to_surface 200x100 X8R8G8B8 D24S8"},
  };
  for (const snapshot_case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::texture_ptr picture;
    g_app.device->create_texture(8, 8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, picture);
    std::weak_ptr<gfx::texture> old = picture;
    record_app_test::clear_device_log();
    log.clear();
    s().render_snapshot(picture, 200, 100, c.alpha);
    EXPECT_TRUE(old.expired());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->fmt(), c.fmt);
    EXPECT_EQ(picture->width(), 200);
    EXPECT_EQ(picture->height(), 100);
    EXPECT_EQ(picture->levels(), 1);
    EXPECT_TRUE(picture->is_render_target());
    const auto calls = record_app_test::device_log();
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.rts_line), calls.end());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().target->container(), picture);
  }

  // A size no device makes gives no picture, and says so; the old texture still goes.
  gfx::texture_ptr picture;
  g_app.device->create_texture(8, 8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, picture);
  std::weak_ptr<gfx::texture> old = picture;
  g_app.log_text.clear();
  s().render_snapshot(picture, 0, 100, false);
  EXPECT_EQ(picture, nullptr);
  EXPECT_TRUE(old.expired());
  EXPECT_NE(g_app.log_text.find("No snapshot of 0 x 100 pixels"), std::string::npos);
}

}  // namespace
