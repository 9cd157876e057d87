// Flames and trails: the mesh and its colour ramp, the texture scroll, the trail a flame feeds,
// the trail's level law, shift and collapse, the ribbon turned to the camera, and both drawn on
// the record device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/effect_world.h"
#include "effects/flame.h"
#include "effects/trail.h"
#include "platform/random.h"
#include "support/record_app.h"

namespace {

class flame_trail_test : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(32, 32);
    seed_rand15(3);
  }
  std::vector<std::string> draws() const {
    std::vector<std::string> out;
    for (const std::string& l : device_log())
      if (l.rfind("draw_primitive_from_memory ", 0) == 0) out.push_back(l);
    return out;
  }
  // Steps the trail at `now_ms` with frame time dt.
  static void step(trail& t, float w, std::int32_t now_ms, float dt = 0.01f) {
    g_scene_proxie.now_ms = now_ms;
    g_scene_proxie.frame_seconds = dt;
    t.update(w);
  }
  static vec3 at(const sprite_vertex& v) { return {v.x, v.y, v.z}; }
  effect_world world;
};

using FlameMesh = flame_trail_test;
using TrailStep = flame_trail_test;

std::uint32_t argb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

TEST_F(FlameMesh, DomeAndTubeOfSixHundredFortyEightVertices) {
  flame f;
  EXPECT_EQ(f.type, frame::type_flame);
  EXPECT_EQ(f.name, "flame");
  ASSERT_TRUE(f.setup());
  EXPECT_EQ(f.vertex_count, flame::mesh_vertices);
  EXPECT_EQ(f.trail, nullptr);
  for (int k = 0; k < f.vertex_count; ++k) {
    const sprite_vertex& v = f.vertices[static_cast<std::size_t>(k)];
    SCOPED_TRACE(k);
    if (k < 576) {  // the unit hemisphere towards +z
      EXPECT_NEAR(length(at(v)), 1.0f, 1e-5f);
      EXPECT_GE(v.z, -1e-6f);
    } else {  // the tube from radius 1 at z = 0 to 1.25 at z = -3
      const float r = std::hypot(v.x, v.y);
      EXPECT_TRUE((v.z == 0 && std::fabs(r - 1) < 1e-5f) || (v.z == -3 && std::fabs(r - 1.25f) < 1e-5f));
    }
    EXPECT_FLOAT_EQ(v.v, 0.25f * v.z);
    EXPECT_GE(v.u, 0.0f);
    EXPECT_LE(v.u, 1.0f + 1e-6f);
  }
  // Setup again releases and rebuilds; a trail only with has_trail.
  f.has_trail = true;
  ASSERT_TRUE(f.setup());
  ASSERT_NE(f.trail, nullptr);
  EXPECT_EQ(f.trail->vertex_count, 512);
  EXPECT_EQ(f.vertex_count, flame::mesh_vertices);
}

TEST_F(FlameMesh, ColourRampFromTheWavelength) {
  struct row {
    float wavelength;
    std::uint32_t c0, c8;
  };
  const row rows[] = {
      {0.4f, argb(255, 0, 97, 220), argb(127, 249, 193, 0)},
      {0.5f, argb(255, 137, 235, 220), 0},
      {0.7f, argb(255, 252, 97, 0), 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.wavelength);
    flame f;
    f.wavelength = r.wavelength;
    const auto c = f.color_ramp();
    EXPECT_EQ(c[0], r.c0);
    if (r.c8) {
      EXPECT_EQ(c[8], r.c8);
    }
    EXPECT_EQ(c[9], c[8] & 0xFFFFFFu);  // c9: the colour of c8, alpha 0
    for (int k = 1; k <= 8; ++k) EXPECT_LE(c[static_cast<std::size_t>(k)] >> 24, c[static_cast<std::size_t>(k - 1)] >> 24);

    // The dome's upper ring vertices take c_i, the lower c_i+1; the tube c8 then c9.
    f.setup();
    f.build_colors();
    EXPECT_EQ(f.vertices[0].color, c[0]);
    EXPECT_EQ(f.vertices[1].color, c[1]);
    EXPECT_EQ(f.vertices[72 * 7 + 3].color, c[8]);
    EXPECT_EQ(f.vertices[576].color, c[8]);
    EXPECT_EQ(f.vertices[577].color, c[9]);
    EXPECT_EQ(f.vertices[647].color, c[9]);
  }
}

TEST_F(FlameMesh, TextureScrollsOnlyInView) {
  flame f;
  f.setup();
  const float v0 = f.vertices[10].v;
  g_scene_proxie.frame_seconds = 0.5f;
  f.in_view = false;
  f.frame_move();
  EXPECT_FLOAT_EQ(f.vertices[10].v, v0);
  f.in_view = true;
  f.frame_move();
  EXPECT_FLOAT_EQ(f.vertices[10].v, v0 + 1.5f);
}

TEST_F(FlameMesh, TheFlameFeedsItsTrail) {
  flame f;
  f.has_trail = true;
  f.setup();
  f.scale_x = 2;
  f.set_position(5, 0, 0);
  g_scene_proxie.now_ms = 100;
  f.update();
  // The trail follows the flame with a half-width of 1.5 x scale_x: a new section at 765.
  EXPECT_EQ(f.trail->get_position(), (vec3{5, 0, 0}));
  EXPECT_EQ(f.trail->level[0], 765 - 0.01f * 765);
  // Each edge has already moved out by dt x its decayed spread within the same step.
  const float widened = 1 + 0.01f * (1 - 0.01f);
  EXPECT_NEAR(distance(at(f.trail->vertices[0]), at(f.trail->vertices[1])), 2 * 3.0f * widened, 1e-3f);

  // Above 1 micrometre (below about 1449 K) no trail is laid: the head is a point at level 0.
  f.wavelength = 1.01f;
  f.update();
  EXPECT_EQ(f.trail->level[0], 0.0f);
  EXPECT_EQ(f.trail->vertices[0].color >> 24, 0u);
  EXPECT_NEAR(distance(at(f.trail->vertices[0]), at(f.trail->vertices[1])), 2 * 0.01f * (1 - 0.01f), 1e-4f);
}

TEST_F(FlameMesh, HasTrailChangedAfterSetup) {
  // Set only after setup: there is no trail, and nothing uses one.
  flame late;
  late.setup();
  late.has_trail = true;
  late.update();
  EXPECT_EQ(late.live_trail(), nullptr);
  clear_device_log();
  late.render();
  EXPECT_EQ(draws().size(), 2u);

  // Cleared after setup: the trail is kept but neither stepped, drawn nor shifted.
  flame f;
  f.has_trail = true;
  f.setup();
  f.has_trail = false;
  const vec3 before = at(f.trail->vertices[0]);
  f.set_position(9, 9, 9);
  f.update();
  g_scene_proxie.origin_shift = {1, 1, 1};
  f.shift_origin();
  EXPECT_EQ(at(f.trail->vertices[0]), before);
  clear_device_log();
  f.render();
  EXPECT_EQ(draws().size(), 2u);
  EXPECT_NE(f.trail, nullptr);  // deleted with the flame (the leak checker sees it)
}

TEST_F(FlameMesh, TwoAdditivePassesAroundTheTrailWithTheStatesBack) {
  flame f;
  f.has_trail = true;
  f.setup();
  f.build_colors();
  clear_device_log();
  f.render();
  const auto d = draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], "draw_primitive_from_memory 4 216 24");  // triangle list, clockwise culled
  EXPECT_EQ(d[1], "draw_primitive_from_memory 5 510 24");  // the trail's strip
  EXPECT_EQ(d[2], "draw_primitive_from_memory 4 216 24");
  gfx::device& dev = *g_app.device;
  EXPECT_EQ(dev.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  EXPECT_EQ(dev.render_state(gfx::rs::fog_color), g_app.fog_color);
  EXPECT_EQ(dev.render_state(gfx::rs::lighting), 1u);
  EXPECT_EQ(dev.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(dev.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));

  // The body and cockpit pass draws no flame; a disabled flame draws nothing.
  g_scene_proxie.vehicle_pass = 1;
  clear_device_log();
  f.render();
  EXPECT_TRUE(draws().empty());
  g_scene_proxie.vehicle_pass = 0;
  f.enabled = false;
  f.render();
  EXPECT_TRUE(draws().empty());
}

TEST_F(FlameMesh, DrawTransformMovesBackThenScalesThenPlaces) {
  flame f;
  f.offset = 1;
  f.scale_x = 2, f.scale_y = 3, f.scale_z = 4;
  f.set_position(10, 0, 0);
  const mat4 m = f.draw_transform(1);
  vec3 tip = transform_coord(vec3{0, 0, 1}, m);  // the dome's tip moved back by the offset, scaled
  EXPECT_NEAR(tip.x, 10, 1e-5f);
  EXPECT_NEAR(tip.z, 0, 1e-5f);
  tip = transform_coord(vec3{1, 1, 0}, f.draw_transform(1.05f));
  EXPECT_NEAR(tip.x, 10 + 2 * 1.05f, 1e-4f);
  EXPECT_NEAR(tip.y, 3 * 1.05f, 1e-4f);
  EXPECT_NEAR(tip.z, -4 * 1.05f, 1e-4f);
}

// A boat's lever astern gives its flame negative sizes: the flame is drawn the same size turned
// through the nozzle (every point mirrored through the node's place), pointing forward; both
// passes still draw it, as the mirror turns its faces over, and its trail lays no smoke.
TEST_F(FlameMesh, ANegativeSizeTurnsTheFlameThroughItsNozzleWithoutATrail) {
  flame ahead, astern;
  for (flame* f : {&ahead, &astern}) {
    f->has_trail = true;
    f->setup();
    f->set_position(10, 2, 0);
    f->update_world();
  }
  ahead.scale_x = ahead.scale_y = 1, ahead.scale_z = 4;
  astern.scale_x = astern.scale_y = -1, astern.scale_z = -4;
  const vec3 nozzle{10, 2, 0};
  for (int k : {0, 100, 400, 647}) {
    const vec3 v = at(ahead.vertices[static_cast<std::size_t>(k)]);
    const vec3 a = transform_coord(v, ahead.draw_transform(1)), b = transform_coord(v, astern.draw_transform(1));
    EXPECT_NEAR(distance(b, nozzle), distance(a, nozzle), 1e-4f) << k;
    EXPECT_NEAR(distance(a + b, 2 * nozzle), 0, 1e-4f) << k;
  }
  clear_device_log();
  astern.render();
  EXPECT_EQ(draws().size(), 3u) << "both passes and the trail";
  g_scene_proxie.now_ms = 100;
  astern.update();
  EXPECT_EQ(astern.trail->level[0], 0.0f);
}

TEST_F(TrailStep, SetupAndColour) {
  trail t;
  EXPECT_EQ(t.type, frame::type_trail);
  EXPECT_EQ(t.name, "trail");
  ASSERT_TRUE(t.setup());
  EXPECT_EQ(t.vertex_count, 512);
  EXPECT_EQ(t.vertices[6].u, 0.0f);
  EXPECT_EQ(t.vertices[7].u, 1.0f);
  EXPECT_EQ(t.vertices[6].v, 1.0f);  // section 3
  EXPECT_EQ(t.vertices[8].v, 0.0f);
  t.set_color(0.75f, 0.5f, 0.25f);
  EXPECT_EQ(t.material.diffuse.g, 0.5f);
  EXPECT_EQ(t.material.ambient.b, 0.25f);
  EXPECT_EQ(t.material.diffuse.a, 1.0f);
}

TEST_F(TrailStep, LevelLawFadesInThenHoldsThenFadesOut) {
  trail t;
  t.setup();
  t.level[5] = 765;
  // now stays within 250 ms of the last shift: the sections stay where they are.
  float time = 0;
  int phase = 0;
  float reached_510 = 0, reached_255 = 0;
  while (time < 20 && phase < 2) {
    step(t, 0, 0, 0.001f);
    time += 0.001f;
    if (phase == 0 && t.level[5] <= 510) reached_510 = time, phase = 1;
    else if (phase == 1 && t.level[5] <= 255) reached_255 = time, phase = 2;
  }
  EXPECT_NEAR(reached_510, std::log(1.5f), 0.01f);          // about 0.41 s
  EXPECT_NEAR(reached_255 - reached_510, std::log(2.0f) / 0.1f, 0.05f);  // about 6.9 s

  struct row {
    float level;
    std::uint32_t alpha;
  };
  for (const row& r : {row{765, 0}, row{600, 165}, row{400, 255}, row{100, 100}}) {
    t.level[9] = r.level;
    step(t, 0, 0);
    EXPECT_EQ(t.vertices[18].color >> 24, r.alpha) << r.level;
    EXPECT_EQ(t.vertices[19].color & 0xFFFFFFu, 0xFFFFFFu);
  }
}

TEST_F(TrailStep, SectionsShiftEveryQuarterSecondAndCollapseAfterAPause) {
  trail t;
  t.setup();
  t.set_position(0, 0, 10);
  step(t, 1, 2000);  // more than a second since the last shift: collapsed onto the head
  const vec3 head{0, 0, 8};  // two widths behind the node along its forward axis
  for (int k = 0; k < 512; k += 37) EXPECT_EQ(at(t.vertices[static_cast<std::size_t>(k)]), head);
  EXPECT_EQ(t.last_shift_ms, 2000);

  step(t, 1, 2200);  // within 250 ms: no shift
  EXPECT_EQ(t.last_shift_ms, 2000);
  EXPECT_EQ(at(t.vertices[2]), head);
  t.level[1] = 300;
  step(t, 1, 2251);  // a shift: every section moved back one place, the head copied into 1
  EXPECT_EQ(t.last_shift_ms, 2251);
  EXPECT_EQ(at(t.vertices[2]), at(t.vertices[0]));
  EXPECT_EQ(at(t.vertices[3]), at(t.vertices[1]));
  EXPECT_EQ(t.level[1], t.level[0]);
  EXPECT_FLOAT_EQ(t.level[2], 300 - 0.1f * 0.01f * 300);
  step(t, 1, 2260);  // the new head's v differs from the section behind it
  EXPECT_NE(t.vertices[0].v, t.vertices[2].v);
  EXPECT_NE(t.vertices[1].v, t.vertices[3].v);
}

TEST_F(TrailStep, TheRibbonFacesTheCamera) {
  // Property: for any forward axis and camera position, the side vector is a unit vector
  // perpendicular to the axis and to the line from the camera.
  seed_rand15(11);
  auto unit = [] { return static_cast<float>(rand15()) / 16383.5f - 1; };
  trail t;
  t.setup();
  for (int i = 0; i < 200; ++i) {
    const float yaw = 3.2f * unit(), pitch = 1.5f * unit();
    t.local = mat4::rotation_yaw_pitch_roll(yaw, pitch, 0) * mat4::translation(10 * unit(), 10 * unit(), 10 * unit());
    t.update_world();
    const vec3 camera{50 * unit(), 50 * unit(), 50 * unit()};
    world.place_camera(camera);
    step(t, 0.5f, 0);
    // Half-width 0.5, and widened by dt x the decayed spread within the step.
    const vec3 side = (at(t.vertices[0]) - at(t.vertices[1])) * (1 / (2 * 0.5f * (1 + 0.01f * (1 - 0.01f))));
    const vec3 f = t.get_forward();
    const vec3 line = normalize(t.get_position() - camera);
    EXPECT_NEAR(length(side), 1, 1e-3f);
    EXPECT_NEAR(dot(side, f), 0, 1e-3f);
    EXPECT_NEAR(dot(side, line), 0, 1e-3f);
  }
  // The camera on the emitter's axis: the last side is kept, no vertex is not a number.
  const vec3 kept = at(t.vertices[0]) - at(t.vertices[1]);
  world.place_camera(t.get_position() - 30 * t.get_forward());
  step(t, 0.5f, 0);
  const vec3 side = at(t.vertices[0]) - at(t.vertices[1]);
  EXPECT_TRUE(std::isfinite(side.x) && std::isfinite(side.y) && std::isfinite(side.z));
  EXPECT_NEAR(distance(side, kept), 0, 1e-3f);
}

TEST_F(TrailStep, DrawnAsOneStripOfWorldPointsAndShiftedWithTheOrigin) {
  trail t;
  t.setup();
  step(t, 1, 2000);
  clear_device_log();
  t.render();
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0], "draw_primitive_from_memory 5 510 24");
  gfx::device& dev = *g_app.device;
  EXPECT_EQ(dev.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(dev.render_state(gfx::rs::ambient), 0u);
  EXPECT_EQ(dev.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));

  const vec3 before = at(t.vertices[300]);
  g_scene_proxie.origin_shift = {100, -2, 3};
  t.shift_origin();
  EXPECT_EQ(at(t.vertices[300]), (before - vec3{100, -2, 3}));

  g_scene_proxie.vehicle_pass = 1;
  clear_device_log();
  t.render();
  EXPECT_TRUE(draws().empty());
}

TEST_F(TrailStep, FactoriesMakeOwnedNodes) {
  frame parent;
  trail* t = nullptr;
  flame* f = nullptr;
  ASSERT_TRUE(create_trail(&parent, t));
  ASSERT_TRUE(create_flame(&parent, f));
  EXPECT_TRUE(t->owned && f->owned);
  EXPECT_EQ(t->parent, &parent);
  EXPECT_EQ(f->parent, &parent);
  flame* loose = nullptr;
  ASSERT_TRUE(create_flame_unattached(loose));
  EXPECT_EQ(loose->parent, nullptr);
  delete_frame(loose);
}

}  // namespace
