// Design mode's objects: the view-centre point, creating one object by its name (every row and
// its traps), cloning per kind, deleting, clearing every object, and the click picking.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "design/design_objects.h"
#include "design/design_view_fixture.h"
#include "effects/floater.h"
#include "effects/ground_weapon.h"
#include "effects/smoke.h"
#include "platform/window.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/robot.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/sound_emitter.h"
#include "support/box_model.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace design_objects_test {

// A box every face of which a ray test meets, from either side.
const box_model two_sided{{-1, -1, -1}, {1, 1, 1}, box_winding::both};

// Pi / 4 in radians. From a camera 100 m up, the centre line then falls 1 m for each metre north
// and meets level ground 100 m out, the z = 100 that the tests below expect.
constexpr float quarter_pi = 0.78539816f;

// Collects the child pointers in slot order and skips null slots, so the size can be smaller than
// child_count. A null frame gives an empty list, because the loop condition tests f first.
std::vector<frame*> children_of(const frame* f) {
  std::vector<frame*> out;
  for (int i = 0; f && i < f->child_count; ++i)
    if (frame* c = f->children[static_cast<std::size_t>(i)]) out.push_back(c);
  return out;
}

// The camera 100 m up at the origin, looking north 45 degrees down; ground from `ground`, water
// at `water`; design mode on with picking.
class DesignObjects : public design_view_test {
 protected:
  DesignObjects() : design_view_test(100) {}
  // The base must run first: it saves the world's values, makes the record device and empties the
  // lists. If it fails fatally, the macro leaves SetUp at once.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(design_view_test::SetUp());
    look(quarter_pi);
    g_scene_proxie.design_tool = design_bits::pick;
    // The camera keeps its own ground and water heights apart from the terrain query and the water
    // level. A test that changes the height under the camera has to set both, as the sea case
    // below does.
    s().main_camera.ground_height = ground(0, 0);
    s().main_camera.water_height = g_scene_proxie.water_level;
    tree.file("graphics/light.dds", "");
    tree.file("common/house.x", box_x(two_sided));
  }
  // The design lists are emptied before the objects they refer to are released, and the base comes
  // last because it puts the shared world values back. The input reset drops CTRL or SHIFT presses
  // that the click test feeds in without a release.
  void TearDown() override {
    g_scene_proxie.clear_design_lists();
    s().clear_all_objects();
    platform::reset_input_state();
    design_view_test::TearDown();
  }
};

TEST_F(DesignObjects, TheViewCentreMeetsTheGroundInThreeRounds) {
  scene_proxie& w = g_scene_proxie;
  // Level ground: exactly where the line meets it.
  vec3 p = view_centre_point(s(), w, false);
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.y, 0, 1e-3);
  EXPECT_NEAR(p.z, 100, 1e-2);
  // A rising slope: 100, 90, 91 north after the three rounds (the line meets it at 90.9).
  ground = [](float, float z) { return 0.1f * z; };
  p = view_centre_point(s(), w, false);
  // Round by round: ground 0 gives z = 100, the ground of 10 there gives 90, and the ground of 9
  // there gives 91. The tolerance of 0.05 is less than the 0.09 to the true meeting point, so
  // running more rounds would fail here.
  EXPECT_NEAR(p.z, 91, 0.05);
  // The height is that of the ground at z = 91, which is 9.1; the view line itself is at 9 there.
  EXPECT_NEAR(p.y, 9.1, 0.01);
  // Over the sea: the water when it is higher, only with the flag.
  ground = [](float, float) { return -20.0f; };
  s().main_camera.ground_height = -20;
  w.water_level = 0;
  s().main_camera.water_height = 0;
  EXPECT_NEAR(view_centre_point(s(), w, false).y, -20, 1e-3);
  p = view_centre_point(s(), w, true);
  EXPECT_NEAR(p.y, 0, 1e-3);
  // The line falls 100 m to the water, so it also ends 100 m north; down to the bed at -20 it
  // would have run 120 m.
  EXPECT_NEAR(p.z, 100, 1e-2);
  // A level view: the point lies ten times the camera's height ahead.
  look(0);
  ground = [](float, float) { return 0.0f; };
  s().main_camera.ground_height = 0;
  EXPECT_NEAR(view_centre_point(s(), w, false).z, 1000, 0.1);
}

// One name given to create_design_object and what must come of it. A null check means that the row
// has nothing to compare beyond the shared expectations.
struct creation_row {
  const char* name;
  int type;  // -1: nothing is created
  std::function<void(frame&, const vec3& centre)> check;
};
void PrintTo(const creation_row& r, std::ostream* os) { *os << r.name; }

class Creation : public DesignObjects, public ::testing::WithParamInterface<creation_row> {};

TEST_P(Creation, EachNameMakesItsKindAtTheViewCentreSelected) {
  const creation_row& r = GetParam();
  scene_proxie& w = g_scene_proxie;
  frame before;
  // `before` is a local that belongs to no scene group. Creation has to drop it from the
  // selection, and this is checked for refused names too.
  w.add_to_selection(&before);
  frame* made = create_design_object(s(), w, r.name);
  EXPECT_FALSE(w.is_selected(&before));
  if (r.type < 0) {
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(w.selected_count(), 0);
    EXPECT_TRUE(children_of(s().objects).empty());
    return;
  }
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, r.type);
  EXPECT_EQ(made->parent, s().objects);
  EXPECT_EQ(w.selected_count(), 1);
  EXPECT_EQ(w.last_selected.get(), made);
  EXPECT_TRUE(made->show_box);
  if (r.check) r.check(*made, {0, 0, 100});
}

bool at(const frame& f, const vec3& p) {
  const vec3 q = f.get_position();
  return std::fabs(q.x - p.x) < 0.05f && std::fabs(q.y - p.y) < 0.05f && std::fabs(q.z - p.z) < 0.05f;
}

// Each row becomes a test named by row_test_name, so "[Light]" turns into _Light_. GoogleTest
// needs these names to differ, so two rows that differ just in which punctuation they use would
// clash.
INSTANTIATE_TEST_SUITE_P(
    Rows, Creation,
    ::testing::Values(
        creation_row{"[Fire]", frame::type_smoke,
                     [](frame& f, const vec3& c) {
                       auto& s = static_cast<smoke&>(f);
                       EXPECT_TRUE(s.is_fire);
                       EXPECT_EQ(s.rise, 5);
                       EXPECT_EQ(s.interval, 0.1f);
                       EXPECT_EQ(f.name, "[Fire]");
                       EXPECT_TRUE(at(f, c));
                     }},
        creation_row{"[Smoke]", frame::type_smoke,
                     [](frame& f, const vec3&) {
                       auto& s = static_cast<smoke&>(f);
                       EXPECT_FALSE(s.is_fire);
                       EXPECT_EQ(s.red + s.green + s.blue, 3 * 255);
                     }},
        creation_row{"[Blink]", frame::type_decal,
                     [](frame& f, const vec3&) {
                       auto& d = static_cast<decal&>(f);
                       EXPECT_TRUE(d.blinking && d.light_decal);
                       EXPECT_EQ(d.width, 2);
                     }},
        creation_row{"[Beam]", frame::type_mesh,
                     [](frame& f, const vec3&) {
                       EXPECT_TRUE(static_cast<mesh&>(f).hide_by_day);
                       EXPECT_EQ(f.spin_rate, 1);
                     }},
        creation_row{"[DecalRed]", frame::type_decal,
                     [](frame& f, const vec3&) {
                       auto& d = static_cast<decal&>(f);
                       EXPECT_FALSE(d.blinking);
                       EXPECT_TRUE(d.light_decal);
                       EXPECT_NEAR(d.material.ambient.r, 1, 1e-3);
                       EXPECT_NEAR(d.material.ambient.g, 0, 1e-3);
                     }},
        // Case-sensitive: not a "[Decal" light, but the plain "decal" row takes it.
        creation_row{"[decalred]", frame::type_decal,
                     [](frame& f, const vec3&) { EXPECT_FALSE(static_cast<decal&>(f).light_decal); }},
        creation_row{"[LightArray]", frame::type_array,
                     [](frame& f, const vec3&) {
                       auto& a = static_cast<array&>(f);
                       EXPECT_TRUE(a.light_array);
                       EXPECT_EQ(a.count, 64);
                       EXPECT_EQ(a.field_radius, 100);
                     }},
        creation_row{"[Light]", frame::type_light,
                     [](frame& f, const vec3& c) { EXPECT_TRUE(at(f, {c.x, c.y + 50, c.z})); }},
        creation_row{"[PathStrobe]", frame::type_array,
                     [](frame& f, const vec3&) {
                       auto& a = static_cast<array&>(f);
                       EXPECT_TRUE(a.along_line && a.light_array && a.strobe);
                       EXPECT_EQ(a.layout.y, 1);
                       EXPECT_EQ(a.layout.z, 20);
                     }},
        creation_row{"street_decal_array.dds", frame::type_array,
                     [](frame& f, const vec3&) {
                       auto& a = static_cast<array&>(f);
                       EXPECT_FALSE(a.along_line);
                       EXPECT_EQ(a.width, 10);
                     }},
        creation_row{"fence_line_array.dds", frame::type_array,
                     [](frame& f, const vec3&) { EXPECT_TRUE(static_cast<array&>(f).along_line); }},
        creation_row{"Fixed_Decal.DDS", frame::type_decal,
                     [](frame& f, const vec3&) { EXPECT_FALSE(static_cast<decal&>(f).sway); }},
        creation_row{"patch_grass.dds", frame::type_visual, nullptr},
        creation_row{"runway_road.dds", frame::type_visual,
                     [](frame& f, const vec3&) {
                       EXPECT_TRUE(static_cast<visual&>(f).spare_flags[scene::runway_mark]);
                       EXPECT_NEAR(f.get_scale_x(), 5, 1e-3);  // turned: the axis length
                     }},
        creation_row{"track_mud.dds", frame::type_visual, nullptr},
        creation_row{"pier_group.x", frame::type_hierarchy, nullptr},
        creation_row{"flag_anim.x", frame::type_shierarchy,
                     [](frame& f, const vec3&) { EXPECT_TRUE(static_cast<SHierarchy&>(f).animated); }},
        creation_row{"barge_float.x", frame::type_floater,
                     [](frame& f, const vec3&) {
                       EXPECT_EQ(f.child_count, 1);
                       EXPECT_NEAR(f.get_y(), -1000, 1e-2);  // on the water, even far below
                     }},
        creation_row{"common\\house.x", frame::type_mesh,
                     [](frame& f, const vec3& c) {
                       EXPECT_TRUE(at(f, c));
                       EXPECT_GT(f.local_box_max.x, 0);  // the model loaded
                     }},
        creation_row{"buoy.def", frame::type_blinker, nullptr},
        creation_row{"gun.wpn", frame::type_ground_weapon, nullptr},
        creation_row{"..\\..\\gun.wpn", -1, nullptr},
        creation_row{"horn.wav", frame::type_sound, nullptr},
        creation_row{"notes.txt", -1, nullptr},
        creation_row{"..\\..\\outside\\house.x", -1, nullptr}),
    row_test_name{});

TEST_F(DesignObjects, BlinkersAndWeaponsRestOnTheWaterWhateverTheFlag) {
  scene_proxie& w = g_scene_proxie;
  w.water_level = 3;
  for (const char* name : {"buoy.def", "gun.wpn", "house.x"}) {
    frame* f = create_design_object(s(), w, name);
    ASSERT_NE(f, nullptr) << name;
    const bool rests = std::string(name) != "house.x";
    // A weapon stands with the bottom of its box on the water, so a box_min.y of -1 would put it
    // at 3 - (-1) = 4. The buoy's origin goes to 3 and the house stays on the ground at 0.
    EXPECT_NEAR(f->get_y(), rests ? 3 - (f->type == frame::type_ground_weapon ? f->box_min.y : 0) : 0, 1e-3)
        << name;
  }
  w.objects_above_water = true;
  frame* house = create_design_object(s(), w, "house.x");
  ASSERT_NE(house, nullptr);
  EXPECT_NEAR(house->get_y(), 3, 1e-3);
}

// The kind follows from the name, so a missing model still gives a mesh node that is selected like
// any other, and the failure shows in the log. A refused name such as notes.txt gives null
// instead.
TEST_F(DesignObjects, AFileThatFailsToLoadLeavesTheNodePlacedAndSelected) {
  frame* f = create_design_object(s(), g_scene_proxie, "common\\missing.x");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->type, frame::type_mesh);
  EXPECT_TRUE(g_scene_proxie.is_selected(f));
  EXPECT_TRUE(logged("missing.x"));
}

// The program's own samples of "common", one of each kind the window offers, each loaded whole:
// the crane animated and driven by its script, the crates a group of three, the raft floating on
// its hull, the surfaces, the array and the decal with their pictures.
TEST_F(DesignObjects, TheBundledSamplesCreateTheirKindsAndLoad) {
  namespace fs = std::filesystem;
  const fs::path common = fs::path(QUELMAR_RUNTIME_DIR) / "common";
  fs::create_directories(fs::path(tree.root()) / "common");
  for (const char* file : {"crane_anim_robo.x", "crane_anim_robo.txt", "crate_group.x", "raft_float.x", "deck.jpg",
                           "asphalt_road.jpg", "gravel_track.jpg", "sand_patch.jpg", "grass_runway.jpg",
                           "shrub_array.dds", "oil_decal.dds"}) {
    std::error_code ec;
    fs::copy_file(common / file, fs::path(tree.root()) / "common" / file, ec);
    ASSERT_FALSE(ec) << file << ": " << ec.message();
  }
  // The order of this table counts: the checks after the loop find the objects by their place
  // among the children, 0 for the crane, 1 for the crates, 2 for the raft and 6 for the grass
  // runway.
  struct sample {
    const char* name;
    int type;
  } samples[] = {{"crane_anim_robo.x", frame::type_shierarchy}, {"crate_group.x", frame::type_hierarchy},
                 {"raft_float.x", frame::type_floater},         {"asphalt_road.jpg", frame::type_visual},
                 {"gravel_track.jpg", frame::type_visual},      {"sand_patch.jpg", frame::type_visual},
                 {"grass_runway.jpg", frame::type_visual},      {"shrub_array.dds", frame::type_array},
                 {"oil_decal.dds", frame::type_decal}};
  for (const sample& x : samples) {
    SCOPED_TRACE(x.name);
    // Cleared for each sample so that the check at the end of the loop sees just this one's lines.
    // A failed load names the file in the log, as the missing.x test shows, so silence is taken as
    // success.
    g_app.log_text.clear();
    frame* f = create_design_object(s(), g_scene_proxie, std::string("common\\") + x.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, x.type);
    EXPECT_FALSE(logged(x.name)) << g_app.log_text;
  }
  auto* crane = static_cast<SHierarchy*>(children_of(s().objects)[0]);
  EXPECT_TRUE(crane->animated);
  EXPECT_GT(crane->anim_length, 0);
  const std::vector<frame*> driver = children_of(crane);
  ASSERT_FALSE(driver.empty());
  auto* script = dynamic_cast<robot*>(driver.back());
  ASSERT_NE(script, nullptr);
  EXPECT_GT(script->line_count, 3);
  EXPECT_EQ(children_of(children_of(s().objects)[1]).size(), 3u);  // a node a crate
  const frame* raft = children_of(s().objects)[2];
  ASSERT_EQ(raft->child_count, 1);
  EXPECT_GT(static_cast<const mesh*>(raft->children[0])->material_count, 0);
  EXPECT_TRUE(static_cast<visual*>(children_of(s().objects)[6])->spare_flags[scene::runway_mark]);
}

struct clone_row {
  const char* name;
  bool cloned;
};

TEST_F(DesignObjects, CloningCopiesEachKindOnTopAndTakesItsPlace) {
  scene_proxie& w = g_scene_proxie;
  const clone_row rows[] = {{"[Smoke]", true}, {"[Light]", true},    {"[Blink]", true},     {"house.x", true},
                            {"road_a.dds", true}, {"tree_array.dds", true}, {"horn.wav", false}, {"flag_anim.x", false},
                            {"gun.wpn", false}};
  for (const clone_row& r : rows) {
    SCOPED_TRACE(r.name);
    frame* source = create_design_object(s(), w, r.name);
    ASSERT_NE(source, nullptr);
    // Moves the source off the view centre: an object made at (0, 0, 100) now stands at (3, 0,
    // 104). A copy placed at the view centre would fail the position check.
    source->move_by(3, 0, 4);
    clone_selection(s(), w);
    ASSERT_EQ(w.selected_count(), 1);
    frame* now = w.selected_objects[0];
    if (!r.cloned) {
      EXPECT_EQ(now, source);
      continue;
    }
    ASSERT_NE(now, source);
    EXPECT_EQ(now->type, source->type);
    EXPECT_FALSE(source->show_box);
    EXPECT_TRUE(now->show_box);
    EXPECT_EQ(w.last_selected.get(), now);
    EXPECT_TRUE(at(*now, source->get_position()));
    if (now->type == frame::type_decal) {
      // A [Blink] decal is created blinking, but its copy comes out steady: the flag is not
      // carried over.
      EXPECT_FALSE(static_cast<decal*>(now)->blinking);
    }
  }
}

// The search goes down through plain frames: the group holds `inner`, `inner` holds the light, and
// the copy is a light.
TEST_F(DesignObjects, AGroupIsClonedByItsFirstRealChildAtTheGroupsPlace) {
  scene_proxie& w = g_scene_proxie;
  frame* group = nullptr;
  ASSERT_TRUE(create_frame(s().objects, group, "group"));
  frame* inner = nullptr;
  ASSERT_TRUE(create_frame(group, inner, "inner"));
  light* l = nullptr;
  ASSERT_EQ(create_light(inner, l), gfx::ok);
  l->set_range(321);
  // The light gets no offset of its own, so the 7, 1, 9 checked at the end has to come from the
  // group.
  group->set_position(7, 1, 9);
  w.add_to_selection(group);
  clone_selection(s(), w);
  frame* copy = w.selected_objects[0];
  ASSERT_NE(copy, group);
  EXPECT_EQ(copy->type, frame::type_light);
  EXPECT_EQ(static_cast<light*>(copy)->device_light.range, 321);
  EXPECT_TRUE(at(*copy, {7, 1, 9}));
}

TEST_F(DesignObjects, DeletingWorksOnlyInDesignMode) {
  scene_proxie& w = g_scene_proxie;
  frame* a = create_design_object(s(), w, "house.x");
  ASSERT_NE(a, nullptr);
  w.design_tool = 0;
  delete_selection(s(), w);
  EXPECT_EQ(children_of(s().objects).size(), 1u);
  EXPECT_EQ(w.selected_count(), 1);
  // This value counts as design mode on although no tool is in use, so the deletion goes through.
  w.design_tool = design_bits::no_tool;
  delete_selection(s(), w);
  EXPECT_TRUE(children_of(s().objects).empty());
  EXPECT_EQ(w.selected_count(), 0);
  EXPECT_EQ(w.last_selected.get(), nullptr);
  delete_selection(s(), w);  // nothing selected: nothing
}

TEST_F(DesignObjects, ClearingEveryObjectGoesStepByStep) {
  scene_proxie& w = g_scene_proxie;
  std::vector<std::string> steps;
  // The hook holds a reference to the local `steps`. It must be taken off before the test ends,
  // because TearDown clears the objects again and would write into a vector that is gone.
  s().on_release_step = [&steps](const char* step) { steps.emplace_back(step); };
  ASSERT_NE(create_design_object(s(), w, "house.x"), nullptr);
  frame* extra = nullptr;
  // Puts one frame into each of the other groups. `extra` ends up at the last one, under
  // s().managed, which then goes into the hidden list as well.
  for (frame* g : {s().effects, s().anchors, s().transps, s().roads, s().runways, s().managed})
    ASSERT_TRUE(create_frame(g, extra, "x"));
  w.hidden_objects.append(extra);
  s().clear_all_objects();
  s().on_release_step = nullptr;
  // The order is part of the check: the design lists are emptied before the groups whose frames
  // they refer to, and the models go last.
  EXPECT_EQ(steps, (std::vector<std::string>{"vehicles", "terrain arrays", "managed", "design lists", "groups",
                                             "models"}));
  for (frame* g : {s().objects, s().effects, s().anchors, s().transps, s().roads, s().runways, s().managed})
    EXPECT_TRUE(children_of(g).empty()) << g->name;
  EXPECT_EQ(w.selected_count() + w.hidden_count(), 0);
  EXPECT_EQ(w.last_selected.get(), nullptr);
  EXPECT_EQ(s().model_count, 0);
  EXPECT_EQ(s().instance_count, 0);
}

// A SHIFT drag from the press point to the last move: exactly the objects whose positions project
// inside, by the test's own projection of each.
TEST_F(DesignObjects, AWindowSelectsTheObjectsProjectedInside) {
  scene_proxie& w = g_scene_proxie;
  mat4 view = mat4::identity();
  camera_ = mat4::rotation_x(0.3f) * mat4::translation(5, 50, -20);
  ASSERT_TRUE(inverse(camera_, view));
  // The base fixture does not save camera_view, so the test does. It points at the local `view`
  // until the last line puts the old pointer back.
  mat4* saved_view = w.camera_view;
  w.camera_view = &view;
  std::vector<frame*> nodes;
  for (int i = 0; i < 25; ++i) {
    frame* f = nullptr;
    ASSERT_TRUE(create_frame(s().objects, f, "post"));
    f->set_position(static_cast<float>(i % 5) * 15 - 30, 0, static_cast<float>(i / 5) * 25 + 20);
    nodes.push_back(f);
  }
  frame* behind = nullptr;
  ASSERT_TRUE(create_frame(s().objects, behind, "behind"));
  // This is 180 m behind the camera. Dividing by its negative depth would mirror it to the middle
  // column, about 0.56 up, inside the window's -0.4 to 0.6, so the sign of the depth has to keep
  // it out.
  behind->set_position(5, 50, -200);
  int width = 0, height = 0;
  w.back_buffer_pixels(width, height);
  mouse& m = s().mouse;
  // On 640 x 480 the press is at (480, 96) and the drag of (-320, 240) ends at (160, 336). It runs
  // leftwards, so the press point is the right edge and the selection has to sort the two ends.
  m.drag_x = width * 3 / 4;
  m.drag_y = height / 5;
  m.drag_dx = static_cast<float>(-width / 2);
  m.drag_dy = static_cast<float>(height / 2);
  select_objects_in_window(s(), w);
  const mat4 vp = view * projection_;
  const float left = 2.0f * static_cast<float>(width / 4) / static_cast<float>(width) - 1;
  const float right = 2.0f * static_cast<float>(width * 3 / 4) / static_cast<float>(width) - 1;
  // The sign turns because pixels count downwards and clip units upwards: row 96 gives 0.6, row
  // 336 gives -0.4.
  const float top = -(2.0f * static_cast<float>(height / 5) / static_cast<float>(height) - 1);
  const float bottom = -(2.0f * static_cast<float>(height / 5 + height / 2) / static_cast<float>(height) - 1);
  int inside = 0;
  for (frame* f : nodes) {
    const vec4 q = transform(f->get_position(), vp);
    const bool in = q.z > 0 && left < q.x / q.z && q.x / q.z < right && bottom < q.y / q.z && q.y / q.z < top;
    inside += in;
    EXPECT_EQ(w.is_selected(f), in) << f->get_x() << "," << f->get_z();
  }
  // Some posts must fall inside and some outside; with all on one side the comparisons above would
  // prove little.
  EXPECT_GT(inside, 0);
  EXPECT_LT(inside, 25);
  EXPECT_FALSE(w.is_selected(behind));
  EXPECT_EQ(w.status_text, std::to_string(inside) + " objects selected");
  w.camera_view = saved_view;
}

// Feeds a key press in as an SDL event. No release follows, so the key stays down until
// platform::reset_input_state is called.
void key(SDL_Scancode code, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  platform::translate_event(e);
}

// Two houses 20 m apart ahead of the camera on level ground; a click at the screen centre hits
// the nearer one.
TEST_F(DesignObjects, TheClickTable) {
  scene_proxie& w = g_scene_proxie;
  look(0);
  // The eye is 1 m up, level with the centres of both houses, so the ray through the screen centre
  // runs straight through the two and the nearer one has to win.
  camera_ = mat4::translation(0, 1, 0);
  frame* near_house = create_design_object(s(), w, "common\\house.x");
  frame* far_house = create_design_object(s(), w, "common\\house.x");
  ASSERT_TRUE(near_house && far_house);
  near_house->set_position(0, 1, 30);
  far_house->set_position(0, 1, 50);
  s().objects->compute_radius();
  w.clear_selection();
  int width = 0, height = 0;
  w.back_buffer_pixels(width, height);
  const int cx = width / 2, cy = height / 2;
  int events = 0;
  gui_window_proc saved = g_gui.procs.object_design;
  // The callback is a plain function pointer, so its lambda can capture nothing and counts through
  // a static pointer to the local `events`.
  static int* counter = nullptr;
  counter = &events;
  g_gui.procs.object_design = [](gui_window*, int event) { *counter += event == 15; };
  // The design window as the root's child; the click finds it by its callback.
  g_gui.add_child();
  g_gui.last_child()->callback = g_gui.procs.object_design;

  // The lists are compared in order, so an added object must come last. `event` tells whether
  // event 15 must reach the window: it must not when the click keeps the selection, takes an
  // object out or misses with CTRL.
  struct row {
    const char* name;
    bool aim_at_house, ctrl;
    std::vector<frame*> before, after;
    bool event;
  } rows[] = {
      {"a click picks the nearest", true, false, {}, {near_house}, true},
      {"a click on the selection keeps all of it", true, false, {far_house, near_house}, {far_house, near_house},
       false},
      {"a click replaces another selection", true, false, {far_house}, {near_house}, true},
      {"CTRL adds", true, true, {far_house}, {far_house, near_house}, true},
      {"CTRL takes a selected one out", true, true, {far_house, near_house}, {far_house}, false},
      {"a miss clears", false, false, {far_house}, {}, true},
      {"a miss with CTRL changes nothing", false, true, {far_house}, {far_house}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    w.clear_selection();
    for (frame* f : r.before) w.add_to_selection(f);
    platform::reset_input_state();
    if (r.ctrl) key(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    events = 0;
    // Screen row 0 looks about 0.5 radians up, and its ray is some 17 m high at the near house, so
    // it hits nothing.
    select_object_at(s(), w, cx, r.aim_at_house ? cy : 0);
    std::vector<frame*> now;
    for (int i = 0; i < w.selected_count(); ++i) now.push_back(w.selected_objects[i]);
    EXPECT_EQ(now, r.after);
    EXPECT_EQ(events > 0, r.event);
  }
  // SHIFT: the click is left to the window selection.
  w.clear_selection();
  platform::reset_input_state();
  key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  select_object_at(s(), w, cx, cy);
  EXPECT_EQ(w.selected_count(), 0);
  // The window is looked up by its callback, so it must be closed before the saved callback goes
  // back in its place.
  g_gui.close_child(g_gui.procs.object_design);
  g_gui.procs.object_design = saved;
}

}  // namespace design_objects_test
