// Crew figures and their files, the pilot figure with its named sets, the posing of the pilot,
// the wing and the crew, the ejected pilot with its canopy, the vehicle's parachute and the
// ejection toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "platform/gfx/anim.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "support/fake_physics_world.h"
#include "support/vehicle_fixture.h"
#include "vehicle/crew/crew.h"
#include "vehicle/crew/ejector.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

namespace {

// A two-bone strip whose "Tip" bone each named set moves up by (its number + 1) over the set's
// length, so that a pose tells which set and time made it.
std::string skinned_figure(const std::vector<std::pair<std::string, double>>& sets) {
  // Six vertices make two quads side by side. The middle pair, 2 and 3, is weighted half to each
  // bone, so a moving Tip bends the strip. Tip rests at x = 1, and the -1 in its skin matrix takes
  // that offset out again, so the rest pose leaves the mesh where it was drawn.
  std::string s = R"(xof 0303txt 0032
Frame Root {
  Mesh Strip {
    6;
    0;0;0;, 0;1;0;, 1;0;0;, 1;1;0;, 2;0;0;, 2;1;0;;
    2;
    4;0,1,3,2;,
    4;2,3,5,4;;
    XSkinMeshHeader { 2; 4; 2; }
    SkinWeights { "Root"; 4; 0,1,2,3; 1,1,0.5,0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    SkinWeights { "Tip"; 4; 2,3,4,5; 0.5,0.5,1,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; }
  }
  Frame Tip {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
  }
}
)";
  int n = 0;
  for (const auto& [name, seconds] : sets) {
    // Key times are in ticks, 4800 to the second, the default rate of the .x format. A set of 1.25
    // s therefore ends at tick 6000.
    const int end = static_cast<int>(seconds * 4800);
    s += "AnimationSet " + name + " {\n  Animation {\n    { Tip }\n    AnimationKey { 4; 2;\n";
    s += "      0;16;1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;;,\n";
    // The last key repeats the first except for its height, which takes the running number. The
    // first set raises Tip by 1, the second by 2, so the order of the list shows in the poses.
    s += "      " + std::to_string(end) + ";16;1,0,0,0, 0,1,0,0, 0,0,1,0, 1," + std::to_string(++n) + ",0,1;;;\n";
    s += "    }\n  }\n}\n";
  }
  return s;
}

// The pilot's eight sets, each its own length, in an order other than the table's.
const std::vector<std::pair<std::string, double>> pilot_sets = {
    {"RUN", 0.8}, {"stop", 2}, {"prone", 1}, {"pull", 1.25}, {"left", 1.5},
    {"stand", 1.75}, {"push", 0.5}, {"right", 0.75}};

// A key-framed model whose one frame moves over 100 key units.
std::string keyed_model() {
  // Key type 2 holds positions, three values a key. The keys lie at 0 and 100, so tests can read a
  // figure's animation position directly in key units.
  return x_file(R"(Frame Body {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
}
AnimationSet Work {
  Animation { { Body } AnimationKey { 2; 2; 0;3;0,0,0;;, 100;3;0,1,0;;; } }
}
)");
}

// Base of all the crew tests. It adds a clock under the test's control to the vehicle files
// fixture, and helpers that write a figure, load it and read back what its animation tracks play.
class crew_test : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    saved_now_ = g_scene_proxie.now_ms;
    saved_dt_ = g_scene_proxie.frame_seconds;
    // Starting at 100000 ms leaves room for moments in the past, such as a ground contact 5000 ms
    // ago. A frame is 0.1 s, so ten frames make a second in the frame counts of the tests.
    set_clock(100000, 0.1f);
  }
  void TearDown() override {
    // The clock lives in a global that outlasts the test, so it is put back for whichever test
    // runs next.
    g_scene_proxie.now_ms = saved_now_;
    g_scene_proxie.frame_seconds = saved_dt_;
    vehicle_files_test::TearDown();
  }
  static void set_clock(std::int32_t now, float dt) {
    g_scene_proxie.now_ms = now;
    g_scene_proxie.frame_seconds = dt;
  }
  // The clock moved by one frame.
  static void tick() {
    // Only the clock moves, by 100 ms for a frame of 0.1 s. Nothing is posed until the test calls
    // an animate method itself.
    const float dt = g_scene_proxie.frame_seconds;
    g_scene_proxie.now_ms += static_cast<std::int32_t>(dt * 1000);
  }
  // The pilot figure of pilots\<name>\pilot.x on the vehicle.
  void give_pilot(const char* name = "hanger") {
    // The file has to be there before the load, which finds it by the name left in pilot_name. The
    // three zeros are the offset added to the pilot's position. A failed assertion here leaves
    // this helper but does not stop the calling test.
    tree().file(std::string("pilots/") + name + "/pilot.x", skinned_figure(pilot_sets));
    std::snprintf(v->pilot_name, sizeof v->pilot_name, "%s", name);
    v->load_pilot_figure(0, 0, 0);
    ASSERT_NE(v->pilot_model, nullptr);
  }
  // A para glider's wing of those sets on a wing frame of the body.
  void give_wing(const std::vector<std::pair<std::string, double>>& sets) {
    tree().file("wing.x", skinned_figure(sets));
    frame* wing_frame = nullptr;
    // The model needs a frame of its own as parent, which in turn hangs from the body. The sets
    // are not looked up here, so a test that poses the wing must call find_model_animation_sets
    // first.
    create_frame(v->body_frame, wing_frame, "wing_frame");
    v->wing_frame = wing_frame;
    ASSERT_EQ(create_CSkinnedMesh(wing_frame, v->wing_model), gfx::ok);
    ASSERT_EQ(v->wing_model->load("wing.x"), gfx::ok);
  }
  int track_set(CSkinnedMesh* m, int track) const { return m->anim_controller->track_state(track).set; }
  std::string track_name(CSkinnedMesh* m, int track) const {
    const int s = track_set(m, track);
    // A negative set index means that the track has no set, and gives an empty name instead of an
    // index out of bounds.
    return s < 0 ? "" : m->anim_controller->set(static_cast<std::size_t>(s)).name;
  }
  bool track_on(CSkinnedMesh* m, int track) const { return m->anim_controller->track_state(track).enabled; }
  double track_time(CSkinnedMesh* m, int track) const { return m->anim_controller->track_state(track).position; }
  float track_weight(CSkinnedMesh* m, int track) const { return m->anim_controller->track_state(track).weight; }

 private:
  std::int32_t saved_now_ = 0;
  float saved_dt_ = 0;
};

// ---------------------------------------------------------------- crew files

using CrewFigures = crew_test;

TEST_F(CrewFigures, TheFileSetsEachFieldByItsKeyWholeAndWithoutRegardToCase) {
  // Each case pairs the text of a file with the checks on the figure that comes out of it. In the
  // text the model's name comes first, then each number stands before the key it belongs to.
  struct file_case {
    const char* text;
    std::function<void(const crew_figure&)> check;
  };
  const file_case cases[] = {
      {"man 0.2 [X_POS] 1.1 [y_pos] -2 [z_pos] 3.14 [alfa] 10 [loop0] 40 [loop1]",
       [](const crew_figure& c) {
         EXPECT_STREQ(c.name, "man");
         EXPECT_FLOAT_EQ(c.x_pos, 0.2f);
         EXPECT_FLOAT_EQ(c.y_pos, 1.1f);
         EXPECT_FLOAT_EQ(c.z_pos, -2);
         EXPECT_FLOAT_EQ(c.alfa, 3.14f);
         // The span is the end less the start, 40 - 10 = 30, and the sum is 10 + 40 = 50. Posing
         // uses both to map a control value into the range.
         EXPECT_FLOAT_EQ(c.span[crew_figure::loop], 30);
         EXPECT_FLOAT_EQ(c.sum[crew_figure::loop], 50);
       }},
      {"man 1.5 [delay]", [](const crew_figure& c) { EXPECT_EQ(c.delay, 1500); }},
      {"man 1 [scale_throt]", [](const crew_figure& c) { EXPECT_FLOAT_EQ(c.scale_throt, 0.01f); }},
      {"man 0 [auto_loop] 0 [auto_hide]",
       [](const crew_figure& c) {
         EXPECT_FALSE(c.auto_loop);
         EXPECT_FALSE(c.auto_hide);
       }},
      {"man 0.5 [auto_loop]", [](const crew_figure& c) { EXPECT_TRUE(c.auto_loop); }},
      // A key with a comma glued to it is no key: its number is skipped.
      {"man 3 [x_pos], 4 [y_pos]",
       [](const crew_figure& c) {
         EXPECT_FLOAT_EQ(c.x_pos, 0);
         EXPECT_FLOAT_EQ(c.y_pos, 4);
       }},
      // A number that does not read ends the file.
      {"man 3 [x_pos] many [y_pos] 4 [z_pos]",
       [](const crew_figure& c) {
         EXPECT_FLOAT_EQ(c.x_pos, 3);
         EXPECT_FLOAT_EQ(c.z_pos, 0);
       }},
      // Out of range: logged and not used; the rest of the file still counts.
      {"man 1e30 [x_pos] 7 [fps] 1e30 [steer1] 2 [steer1]",
       [](const crew_figure& c) {
         EXPECT_FLOAT_EQ(c.x_pos, 0);
         EXPECT_FLOAT_EQ(c.fps, 7);
         // The first [steer1] was refused, yet the same key given again with a usable number still
         // sets the field.
         EXPECT_FLOAT_EQ(c.key1(crew_figure::steer), 2);
       }},
  };
  for (const file_case& fc : cases) {
    SCOPED_TRACE(fc.text);
    // A new figure for each case, so that a field the text does not set shows its default and not
    // a value left by the case before.
    crew_figure c;
    c.parse_cfg(fc.text, "pilot0.cfg");
    fc.check(c);
  }
  EXPECT_TRUE(logged("pilot0.cfg: [x_pos] 1e+30 is out of range; not used"));
}

TEST_F(CrewFigures, AModelNameThatIsNotOnePlainShortNameRefusesTheFigure) {
  // A path that climbs out of the folder, a name with a slash, and one of 40 characters. Refusal
  // covers the whole file: the name stays empty and the valid x_pos after it is not taken either.
  for (const std::string& bad : {std::string("..\\..\\secret"), std::string("a/b"), std::string(40, 'm')}) {
    SCOPED_TRACE(bad);
    crew_figure c;
    c.parse_cfg(bad + " 1 [x_pos]", "pilot0.cfg");
    EXPECT_STREQ(c.name, "");
    EXPECT_FLOAT_EQ(c.x_pos, 0);
  }
  crew_figure fits;
  // 39 characters is the longest name accepted, one less than the refused 40.
  fits.parse_cfg(std::string(39, 'm'), "pilot0.cfg");
  EXPECT_EQ(std::string(fits.name), std::string(39, 'm'));
}

TEST_F(CrewFigures, FilesNumberedWithoutAGapLoadFromTheirThreePlacesAndBindTheControls) {
  // One model for each place searched: the vehicle's own folder, its pilots folder, and the pilots
  // folder shared by all vehicles.
  tree().file("vehicles/tug/own.x", keyed_model());
  tree().file("vehicles/tug/pilots/local.x", keyed_model());
  tree().file("pilots/shared.x", keyed_model());
  file("pilot0.cfg", "own 1 [x_pos]");
  file("pilot1.cfg", "nowhere 1 [x_pos]");  // no model: dropped, the next file takes its slot
  file("pilot2.cfg", "local 2 [x_pos]");
  file("pilot3.cfg", "shared 3 [x_pos]");
  file("pilot5.cfg", "own 5 [x_pos]");  // after the gap at 4: never read
  v->type = vehicle_type::boat;
  v->load_crew();
  // Files 0, 2 and 3 give the three figures. The x positions checked below, 1, 2 and 3, prove that
  // they are packed in file order, without a hole where file 1 was dropped.
  ASSERT_EQ(v->crew_count, 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(v->crew[i], nullptr);
    ASSERT_NE(v->crew[i]->model, nullptr);
    EXPECT_EQ(v->crew[i]->model->parent, v->body_frame);
    // The figures hold pointers into the vehicle, not copies, so they see each change of a control
    // without being told. For the same reason they must not be used after the vehicle is gone.
    EXPECT_EQ(v->crew[i]->steer_value, &v->stick_x);
    EXPECT_EQ(v->crew[i]->throt_value, &v->throttle);
    EXPECT_EQ(v->crew[i]->sailb_value, &v->main_sail_angle);
    EXPECT_EQ(v->crew[i]->sails_value, &v->jib_angle);
    EXPECT_EQ(v->crew[i]->reefb_value, &v->main_sail);
    EXPECT_EQ(v->crew[i]->reefs_value, &v->jib_sail);
    EXPECT_EQ(v->crew[i]->vehicle_type, vehicle_type::boat);
  }
  EXPECT_FLOAT_EQ(v->crew[0]->model->get_local_x(), 1);
  EXPECT_FLOAT_EQ(v->crew[1]->model->get_local_x(), 2);
  EXPECT_FLOAT_EQ(v->crew[2]->model->get_local_x(), 3);
  EXPECT_EQ(v->crew[3], nullptr);

  // Unloading deletes them all.
  v->unload();
  EXPECT_EQ(v->crew_count, 0);
  EXPECT_EQ(v->crew[0], nullptr);
}

TEST_F(CrewFigures, TheScaleFactorPlacesAndSizesTheFiguresAndZeroMeansNoScaling) {
  tree().file("vehicles/tug/own.x", keyed_model());
  file("pilot0.cfg", "own 1 [x_pos] 0.5 [y_pos] 0 [auto_hide]");
  // The same vehicle loads its crew three times and the count stays at 1, so a new load replaces
  // the old figures. With a factor of 2, y goes from 0.5 to 1; a factor of 0 acts as 1, since it
  // would otherwise shrink the figure to nothing.
  for (const auto& [factor, expected] : {std::pair{2.0f, 2.0f}, std::pair{0.0f, 1.0f}, std::pair{0.5f, 0.5f}}) {
    SCOPED_TRACE(factor);
    v->scale_factor = factor;
    v->load_crew();
    ASSERT_EQ(v->crew_count, 1);
    const SHierarchy& m = *v->crew[0]->model;
    EXPECT_FLOAT_EQ(m.get_local_x(), 1 * expected);
    EXPECT_FLOAT_EQ(m.get_local_y(), 0.5f * expected);
    EXPECT_NEAR(m.local_scale_x(), expected, 1e-5f);
    EXPECT_NEAR(m.local_scale_y(), expected, 1e-5f);
  }
}

TEST_F(CrewFigures, AutoHideKeepsTheFigureBetweenOneAndAHalfAndAHundredAndFiftyRadii) {
  tree().file("vehicles/tug/own.x", keyed_model());
  file("pilot0.cfg", "own 3.14 [alfa]");
  v->load_crew();
  ASSERT_EQ(v->crew_count, 1);
  const SHierarchy& m = *v->crew[0]->model;
  // With a radius of zero both distances below would be zero too, and the comparisons would prove
  // nothing.
  ASSERT_GT(m.radius, 0);
  EXPECT_FLOAT_EQ(m.max_view_distance, 150 * m.radius);
  EXPECT_FLOAT_EQ(m.min_view_distance, 1.5f * m.radius);
  // Heading 3.14: facing backward.
  EXPECT_NEAR(m.local.m[2][2], -1, 1e-3f);
}

TEST_F(CrewFigures, ThePilotFigureFindsItsSetsByNameAndStartsStopped) {
  // The numbers all differ, so a mixed-up axis or argument would show. The load adds its offset to
  // them: x is 1 + 0.5 = 1.5 and z is 3 - 1 = 2, neither multiplied by the scale of 2.
  v->pilot_x = 1;
  v->pilot_y = 2;
  v->pilot_z = 3;
  v->pilot_scale = 2;
  v->component_count = 4;
  tree().file("pilots/hanger/pilot.x", skinned_figure(pilot_sets));
  std::snprintf(v->pilot_name, sizeof v->pilot_name, "hanger");
  v->load_pilot_figure(0.5f, 0, -1);
  ASSERT_NE(v->pilot_model, nullptr);
  EXPECT_EQ(v->pilot_model->parent, v->pilot_frame);
  EXPECT_EQ(v->pilot_anim.state, 0);
  // Each set's index in the model and its period, by the table's order.
  const struct {
    int pair;
    const char* name;
    float period;
  } expected[] = {{pilot_set::stop, "stop", 2},     {pilot_set::run, "RUN", 0.8f},     {pilot_set::prone, "prone", 1},
                  {pilot_set::pull, "pull", 1.25f}, {pilot_set::left, "left", 1.5f},   {pilot_set::stand, "stand", 1.75f},
                  {pilot_set::push, "push", 0.5f},  {pilot_set::right, "right", 0.75f}};
  // The file lists its sets in another order than the table, so a lookup by position would give
  // wrong indices. The eight different lengths catch a period stored with the wrong pair.
  for (const auto& e : expected) {
    EXPECT_EQ(v->pilot_anim.index(e.pair), v->pilot_model->anim_controller->find_set(e.name)) << e.name;
    EXPECT_NEAR(v->pilot_anim.period(e.pair), e.period, 1e-4f) << e.name;
  }
  EXPECT_EQ(track_name(v->pilot_model, 0), "stop");
  EXPECT_FALSE(track_on(v->pilot_model, 1));
  EXPECT_FLOAT_EQ(v->pilot_frame->get_local_x(), 1.5f);
  EXPECT_FLOAT_EQ(v->pilot_frame->get_local_z(), 2);
  EXPECT_NEAR(v->pilot_frame->local_scale_y(), 2, 1e-5f);
  EXPECT_EQ(v->pilot_frame->tag, 4);
  // The name is consumed: a later call without a new one keeps the figure.
  EXPECT_STREQ(v->pilot_name, "");
  // The pointer must stay the same, which shows that the second call neither deletes nor reloads
  // the model.
  CSkinnedMesh* kept = v->pilot_model;
  v->load_pilot_figure(0, 0, 0);
  EXPECT_EQ(v->pilot_model, kept);
}

TEST_F(CrewFigures, APilotWithoutModelOrWithoutSetsLeavesThePairsAtZero) {
  // No folder of this name exists. The pilot frame is still placed, as its height of 2 shows, but
  // there is no model, so the search for sets has to return false.
  std::snprintf(v->pilot_name, sizeof v->pilot_name, "ghost");
  v->pilot_y = 2;
  v->load_pilot_figure(0, 0, 0);
  EXPECT_EQ(v->pilot_model, nullptr);
  EXPECT_FLOAT_EQ(v->pilot_frame->get_local_y(), 2);
  EXPECT_FALSE(v->find_pilot_animation_sets());

  // This model loads, but its single set has a name that the table does not know. A period of 0 is
  // how a missing set can be told from a found one.
  tree().file("pilots/still/pilot.x", skinned_figure({{"wave", 1}}));
  std::snprintf(v->pilot_name, sizeof v->pilot_name, "still");
  v->load_pilot_figure(0, 0, 0);
  ASSERT_NE(v->pilot_model, nullptr);
  for (int p = 0; p < 8; ++p) EXPECT_FLOAT_EQ(v->pilot_anim.period(p), 0) << p;
}

TEST_F(CrewFigures, TheWingFindsItsPullLeftAndCloseSets) {
  // The capital in "Close" is deliberate here: other tests use "close", and both spellings must
  // reach the same pair.
  give_wing({{"Close", 2}, {"pull", 1}, {"left", 1}});
  EXPECT_TRUE(v->find_model_animation_sets());
  const gfx::animation_controller& sets = *v->wing_model->anim_controller;
  EXPECT_EQ(v->wing_anim.index(wing_set::close), sets.find_set("Close"));
  EXPECT_NEAR(v->wing_anim.period(wing_set::close), 2, 1e-4f);
  EXPECT_EQ(v->wing_anim.index(wing_set::pull), sets.find_set("pull"));
  EXPECT_EQ(v->wing_anim.index(wing_set::left), sets.find_set("left"));
  EXPECT_NEAR(v->wing_anim.period(wing_set::left), 1, 1e-4f);
}

// The bundled vehicles through the program's own loading steps: the sloop's helmsman and trimmer,
// the seated, hanging and harnessed pilots with every named set, the para glider's wing closed.
TEST_F(CrewFigures, TheBundledVehiclesLoadTheirCrewPilotsAndWing) {
  namespace fs = std::filesystem;
  const fs::path runtime(QUELMAR_RUNTIME_DIR);
  std::error_code ec;
  // The files are copied into the test's own tree, so that loading works on a copy. The error code
  // keeps a failed copy from throwing, and the next assertion reports it.
  fs::copy(runtime / "pilots", fs::path(tree().root()) / "pilots", fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  for (const char* name : {"sloop", "trainer", "hang_glider", "para_glider"})
    copy_vehicle_folder((runtime / "vehicles" / name).string(), name);
  // The copies were made directly through the file system, so listings held from before them would
  // not include the new folders.
  platform::forget_listings();
  // Loading goes through a table of steps. These checks make sure that the two crew steps are
  // installed before their results are tested.
  ASSERT_TRUE(g_vehicle_load_steps.load_crew);
  ASSERT_TRUE(g_vehicle_load_steps.load_pilot_figure);

  v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("sloop", 0)) << g_app.log_text;
  ASSERT_EQ(v->crew_count, 2);
  EXPECT_STREQ(v->crew[0]->name, "helmsman");
  EXPECT_STREQ(v->crew[1]->name, "trimmer");
  EXPECT_NE(v->crew[0]->span[crew_figure::steer], 0);
  EXPECT_NE(v->crew[1]->span[crew_figure::sailb], 0);
  EXPECT_EQ(v->crew[1]->model->parent, v->body_frame);

  // The para glider must stay last, because the wing checks after the loop use the vehicle that
  // the loop leaves behind.
  for (const char* name : {"trainer", "hang_glider", "para_glider"}) {
    SCOPED_TRACE(name);
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(name, 0)) << g_app.log_text;
    ASSERT_NE(v->pilot_model, nullptr);
    EXPECT_EQ(v->pilot_model->parent, v->pilot_frame);
    EXPECT_EQ(v->pilot_anim.state, 0);
    for (int p = pilot_set::stop; p <= pilot_set::right; ++p) EXPECT_GT(v->pilot_anim.period(p), 0) << p;
  }
  ASSERT_NE(v->wing_model, nullptr);
  // State 8 is the folded wing, which the "close" set on track 0 confirms.
  EXPECT_EQ(v->wing_anim.state, 8);
  EXPECT_GT(v->wing_anim.period(wing_set::close), 0);
  EXPECT_EQ(track_name(v->wing_model, 0), "close");
}

// ---------------------------------------------------------------- posing

class CrewAnimation : public crew_test {
 protected:
  // Sets up one figure with a key-framed model whose controls are plain numbers of the fixture. A
  // test can move a single control without running the vehicle's own input.
  void SetUp() override {
    crew_test::SetUp();
    tree().file("figure.x", keyed_model());
    ASSERT_TRUE(c.load_model("figure.x", v->body_frame));
    c.steer_value = &steer;
    c.throt_value = &throttle;
    c.sailb_value = &main_sheet;
    c.sails_value = &jib_sheet;
    c.reefb_value = &main_reef;
    c.reefs_value = &jib_reef;
  }
  void TearDown() override {
    // The model is a child of the vehicle's body frame, so it is deleted first, while that frame
    // still exists.
    delete_frame(c.model);
    crew_test::TearDown();
  }
  void hang_glider() {
    v->type = vehicle_type::hang_glider;
    v->visible = 1;
    // With a span of 10 the surface counts as near below 5 while climbing and below 10 while
    // sinking or level. The heights in the tests lie on either side of those limits.
    v->wing_span = 10;
    give_pilot();
  }
  // Sets a range as if read from a file. Span and sum must agree with the two keys, since posing
  // works from them: 50 and 90 give a span of 40 and a sum of 140.
  void ranges(int r, float k0, float k1) {
    c.keys[r][0] = k0;
    c.keys[r][1] = k1;
    c.span[r] = k1 - k0;
    c.sum[r] = k0 + k1;
  }
  void animate() { c.animate(g_scene_proxie.now_ms, g_scene_proxie.frame_seconds); }
  crew_figure c;
  // The sails start unreefed at 1 and the other controls in their middle at 0.
  float steer = 0, throttle = 0, main_sheet = 0, jib_sheet = 0, main_reef = 1, jib_reef = 1;
};

TEST_F(CrewAnimation, NearTheSurfaceDependsOnClimbOrSinkAndSetsTheGear) {
  hang_glider();
  const struct {
    float climb, height;
    bool near;
  } cases[] = {{1, 4.9f, true}, {1, 5.1f, false}, {-1, 9.9f, true}, {-1, 10.1f, false}, {0, 9.9f, true}};
  // The loop's c is the test case and hides the fixture's figure of the same name.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.climb << " " << c.height);
    v->vertical_speed = c.climb;
    v->height_above_surface = c.height;
    // Going back to state 0 makes each case choose afresh. Near the surface the pilot stands,
    // state 6; away from it he starts going prone, state 2.
    v->pilot_anim.state = 0;
    v->animate_hang_glider_pilot();
    EXPECT_EQ(v->gear_down, c.near ? 1 : 0);
    EXPECT_EQ(v->pilot_anim.state, c.near ? 6 : 2);
  }
}

TEST_F(CrewAnimation, TouchDownPlaysProneBackwardThenRunsThenStands) {
  hang_glider();
  // State 3 is flight on the bar. Coming near the surface leads to state 2, which plays the prone
  // set; the time starts at the set's end because it has to run backward.
  v->pilot_anim.state = 3;
  v->height_above_surface = 1;
  v->on_ground = 1;
  v->water_speed = 8;
  v->animate_hang_glider_pilot();
  EXPECT_EQ(v->pilot_anim.state, 2);
  EXPECT_EQ(track_name(v->pilot_model, 0), "prone");
  EXPECT_FLOAT_EQ(v->pilot_anim.time, 1);
  // The prone set (1 s) runs backward over 1 s of frames.
  int frames = 0;
  // The bound of 50 frames turns a state that never ends into a failed check instead of a hanging
  // test.
  while (v->pilot_anim.state == 2 && frames < 50) {
    tick();
    v->animate_hang_glider_pilot();
    ++frames;
  }
  EXPECT_GE(frames, 10);  // one second, whatever the rounding of the last frame
  EXPECT_LE(frames, 11);
  // On the ground at a speed of 8 the pilot runs, state 1. At 0.2 he is slow enough to stand,
  // state 6, where "push" and "right" share the two tracks.
  EXPECT_EQ(v->pilot_anim.state, 1);
  EXPECT_EQ(track_name(v->pilot_model, 0), "RUN");
  tick();
  v->animate_hang_glider_pilot();
  EXPECT_EQ(v->pilot_anim.state, 1);
  v->water_speed = 0.2f;
  tick();
  v->animate_hang_glider_pilot();
  EXPECT_EQ(v->pilot_anim.state, 6);
  EXPECT_EQ(track_name(v->pilot_model, 0), "push");
  EXPECT_EQ(track_name(v->pilot_model, 1), "right");
}

TEST_F(CrewAnimation, OneSecondWithoutContactKeepsTheStandButStartsNoRun) {
  hang_glider();
  v->pilot_anim.state = 6;
  v->height_above_surface = 1;
  v->on_ground = 1;
  // This call, made while touching the ground, notes the time of contact. The next one comes 1000
  // ms later without contact, too late for its speed of 2 to start a run.
  v->animate_hang_glider_pilot();
  v->on_ground = 0;
  v->water_speed = 2;
  g_scene_proxie.now_ms += 1000;
  v->animate_hang_glider_pilot();
  EXPECT_EQ(v->pilot_anim.state, 6);
  // The ground pose still follows the bar.
  v->stick_y_lag = 0.6f;
  v->animate_hang_glider_pilot();
  // The weight is the bar's deflection plus 0.01, so a bar in the middle still leaves the track a
  // little weight.
  EXPECT_NEAR(track_weight(v->pilot_model, 0), 0.61f, 1e-5f);
  EXPECT_NEAR(track_time(v->pilot_model, 0), 0.2 * 0.5, 1e-5);  // c(0.5 (1 - 0.6)) of "push"
  // Within the second the run starts.
  v->on_ground = 1;
  v->animate_hang_glider_pilot();
  EXPECT_EQ(v->pilot_anim.state, 1);
}

TEST_F(CrewAnimation, NearButWithoutContactTheProneSetEndsStanding) {
  hang_glider();
  v->pilot_anim.state = 3;
  v->height_above_surface = 1;
  // A contact five seconds old no longer counts. That is why the prone set ends in standing here
  // and not in running, as it does after a real touch-down.
  v->last_ground_contact = g_scene_proxie.now_ms - 5000;
  v->animate_hang_glider_pilot();  // touch-down pose without a touch
  ASSERT_EQ(v->pilot_anim.state, 2);
  for (int i = 0; i < 11 && v->pilot_anim.state == 2; ++i) {
    tick();
    v->animate_hang_glider_pilot();
  }
  EXPECT_EQ(v->pilot_anim.state, 6);
  EXPECT_EQ(track_name(v->pilot_model, 0), "push");
  EXPECT_EQ(track_name(v->pilot_model, 1), "right");
  // The frame that ends the prone set puts both new sets on at time 0. The pose for a centred bar,
  // half of "push" or 0.25 s, is not applied in that frame.
  EXPECT_DOUBLE_EQ(track_time(v->pilot_model, 0), 0);
  EXPECT_DOUBLE_EQ(track_time(v->pilot_model, 1), 0);
}

TEST_F(CrewAnimation, TakeOffGoesProneAndFliesOnTheBar) {
  hang_glider();
  v->pilot_anim.state = 6;
  // Well above the limits the pilot leaves the stand. State 2 now plays the prone set forward and
  // ends in state 3, the reverse of the touch-down.
  v->height_above_surface = 30;
  v->animate_hang_glider_pilot();
  EXPECT_EQ(v->pilot_anim.state, 2);
  int frames = 0;
  while (v->pilot_anim.state == 2 && frames < 50) {
    tick();
    v->animate_hang_glider_pilot();
    ++frames;
  }
  EXPECT_EQ(v->pilot_anim.state, 3);
  EXPECT_EQ(track_name(v->pilot_model, 0), "pull");
  EXPECT_EQ(track_name(v->pilot_model, 1), "left");
  v->stick_y_lag = 1;
  v->stick_x_lag = -1;
  v->animate_hang_glider_pilot();
  // A bar at its stop asks for the whole set, but the share is held at 0.99 so that the time stays
  // short of the set's end: 0.99 x 1.25 = 1.2375 s for "pull" and 0.99 x 1.5 = 1.485 s for "left".
  EXPECT_NEAR(track_time(v->pilot_model, 0), 0.99 * 1.25, 1e-4);
  EXPECT_NEAR(track_time(v->pilot_model, 1), 0.99 * 1.5, 1e-4);
}

TEST_F(CrewAnimation, TheHangGliderFramesFollowTheBar) {
  hang_glider();
  v->wing_height = 1.6f;
  v->pilot_x = 0.1f;
  v->pilot_y = -1.6f;
  v->pilot_z = 0.5f;
  v->stick_y_lag = 0.4f;
  v->stick_x_lag = 0.2f;
  v->height_above_surface = 30;
  v->animate_crew();
  // The body takes half of each bar value: 0.4 fore and aft gives a pitch of 0.2, and 0.2 sideways
  // gives a roll of 0.1. There is no yaw.
  const mat4 expected = mat4::rotation_yaw_pitch_roll(0, 0.2f, 0.1f);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v->body_frame->local.m[r][k], expected.m[r][k], 1e-5f) << r << k;
  // This is the height component of the body's forward axis. The pilot hangs 0.5 along that axis,
  // and the wing height of 1.6 cancels the pilot's -1.6, so his height comes to 0.5 times this
  // value.
  const float f = v->body_frame->local.m[2][1];
  EXPECT_NEAR(v->pilot_frame->get_local_y(), -1.6f + 1.6f + 0.5f * f, 1e-5f);
  EXPECT_NEAR(v->pilot_frame->get_local_x(), 0.1f, 1e-5f);
}

TEST_F(CrewAnimation, TheWingFoldsBelowTheLimitAndOpensAgainAfterPlayingItBack) {
  give_wing({{"close", 1}, {"pull", 1}, {"left", 1}});
  ASSERT_TRUE(v->find_model_animation_sets());
  v->visible = 1;
  // State 3 is the open wing. The two pitches below lie just either side of the limit of -1.25, so
  // the first must change nothing.
  v->wing_anim.state = 3;
  v->canopy_pitch = -1.24f;
  v->animate_para_glider_wing();
  EXPECT_EQ(v->wing_anim.state, 3);
  v->canopy_pitch = -1.26f;
  v->animate_para_glider_wing();
  EXPECT_EQ(v->wing_anim.state, 8);
  EXPECT_EQ(track_name(v->wing_model, 0), "close");
  // Twenty frames would play two seconds of a one-second set, so this shows that the time stops at
  // 0.99. The clock is not moved: each call advances the set by the frame time alone.
  for (int i = 0; i < 20; ++i) v->animate_para_glider_wing();
  EXPECT_NEAR(v->wing_anim.time, 0.99f, 1e-5f);
  v->canopy_pitch = 0;
  int frames = 0;
  while (v->wing_anim.state == 8 && frames < 50) {
    v->animate_para_glider_wing();
    ++frames;
  }
  // Nine steps of 0.1 bring the time from 0.99 to 0.09 and the tenth takes it below zero. Only
  // then does the wing open, so it never jumps from folded to spread.
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(track_name(v->wing_model, 0), "pull");
  EXPECT_EQ(track_name(v->wing_model, 1), "left");
}

TEST_F(CrewAnimation, TheSeatedPilotMovesItsHandToTheControlThatMovedLast) {
  v->type = vehicle_type::airplane;
  v->visible = 1;
  give_pilot("seated");
  v->animate_crew();  // state 0: onto the stick
  EXPECT_EQ(v->pilot_anim.state, 3);
  EXPECT_EQ(track_name(v->pilot_model, 0), "pull");
  struct step {
    float stick_y, rudder, throttle;
    int state;
    const char* track0;
  };
  const step steps[] = {
      {0, 0.5f, 0, 7, "right"},     // the pedals
      {0.5f, 0.5f, 0, 3, "pull"},   // back on the stick
      {0.5f, 1, 0.5f, 6, "push"},   // throttle and rudder together: the throttle wins
      {0.5f, 1, 0.5f, 6, "push"},   // nothing moved far from the copies
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.track0);
    // Each control is compared with a copy that trails behind it, and a large enough difference
    // moves the hand. Setting the copies equal at the end of the pass makes the next step see only
    // its own change.
    v->stick_y = s.stick_y;
    v->rudder = s.rudder;
    v->throttle = s.throttle;
    v->animate_pilot();
    EXPECT_EQ(v->pilot_anim.state, s.state);
    EXPECT_EQ(track_name(v->pilot_model, 0), s.track0);
    EXPECT_EQ(track_name(v->pilot_model, 1), "left");
    // The copies caught up before the next change.
    v->pilot_stick_y = v->stick_y;
    v->pilot_rudder = v->rudder;
    v->pilot_throttle = v->throttle;
  }
  // The throttle pose: track 0 at the throttle's share of "push".
  v->animate_pilot();
  // Half throttle is half of "push", which lasts 0.5 s, so 0.25 s. The weight is again the value
  // plus 0.01.
  EXPECT_NEAR(track_time(v->pilot_model, 0), 0.5 * 0.5, 1e-5);
  EXPECT_NEAR(track_weight(v->pilot_model, 0), 0.51f, 1e-5f);
}

TEST_F(CrewAnimation, SteeringGoesBeforeTheSheetAndFollowsTheRange) {
  ranges(crew_figure::steer, 50, 90);
  ranges(crew_figure::sailb, 10, 40);
  // Without the loop a sheet goes straight to its position, where it would otherwise wind round
  // its range.
  c.auto_loop = false;
  steer = -1;
  main_sheet = 1;
  animate();
  // The position is half of span times value plus sum: 0.5 (40 x -1 + 140) = 50 at full left, and
  // 0.5 (40 + 140) = 90 at full right. One call serves one control, so the sheet's change stays
  // pending meanwhile.
  EXPECT_FLOAT_EQ(c.anim_pos, 50);
  EXPECT_FLOAT_EQ(c.sailb_last, 0);  // the sheet waits
  EXPECT_EQ(c.last_change, g_scene_proxie.now_ms);
  EXPECT_NEAR(c.model->applied_time, 50, 1e-4f);
  steer = 1;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 90);
  // Now the sheet: clamped into its range, done at once.
  animate();
  // The figure comes from 90 at the steering, outside the sheet's range of 10 to 40, and is
  // brought to the nearer end.
  EXPECT_FLOAT_EQ(c.anim_pos, 40);
  EXPECT_FLOAT_EQ(c.sailb_last, 1);
}

TEST_F(CrewAnimation, SheetsWindRoundTheirRangeUntilTheWinchHasTurnedOnce) {
  ranges(crew_figure::sailb, 50, 74);
  ranges(crew_figure::sails, 50, 74);
  // The sheet's last value moves only when the winch has gone round. From 55 the first two frames
  // give 52.6 and 50.2; the third would give 47.8, below the start at 50, so the position jumps to
  // 74 and the sheet counts as done.
  c.fps = 24;  // 2.4 key units a frame
  c.anim_pos = 55;
  main_sheet = 0.5f;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 52.6f);  // winding back while hauling in
  EXPECT_FLOAT_EQ(c.sailb_last, 0);
  animate();
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 74);  // wrapped: one turn done
  EXPECT_FLOAT_EQ(c.sailb_last, 0.5f);
  // The jib sheet winds round even without the loop, the other way when easing out.
  c.auto_loop = false;
  // Easing out winds forward: 73 + 2.4 = 75.4 is past 74, so a single frame wraps to 50 and
  // completes the turn.
  c.anim_pos = 73;
  jib_sheet = -0.5f;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 50);
  EXPECT_FLOAT_EQ(c.sails_last, -0.5f);
}

TEST_F(CrewAnimation, WithTheLoopASteerOfOneAndAHalfActsAsAHalf) {
  ranges(crew_figure::steer, 50, 90);
  c.auto_loop = true;
  steer = 1.5f;
  // With the loop, one is taken off a value above 1. Without it the value is limited instead: 1.5
  // would lead to 100, and the position stops at the range's end, 90.
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 80);  // 0.5 (40 x 0.5 + 140)
  c.auto_loop = false;
  // Steering back to the middle makes the second 1.5 a new change; without a change the figure
  // would not be posed by the steering again.
  steer = 0;
  animate();
  steer = 1.5f;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 90);
}

TEST_F(CrewAnimation, AReefOfAHalfTakesThreeWinchLoops) {
  ranges(crew_figure::reefb, 80, 104);
  c.fps = 24;
  c.anim_pos = 80;
  main_reef = 0.5f;
  c.reefb_last = 1;  // the sail was full
  std::vector<float> lasts;
  // Each turn of the winch takes up at most 0.2 of the sail: from 1 to 0.8, then 0.6, and a last
  // shorter step to the wanted 0.5. Most frames leave the last value alone, so only its changes
  // are collected.
  for (int i = 0; i < 100 && std::fabs(main_reef - c.reefb_last) > 0.01f; ++i) {
    const float before = c.reefb_last;
    animate();
    if (c.reefb_last != before) lasts.push_back(c.reefb_last);
  }
  ASSERT_EQ(lasts.size(), 3u);
  EXPECT_NEAR(lasts[0], 0.8f, 1e-5f);
  EXPECT_NEAR(lasts[1], 0.6f, 1e-5f);
  EXPECT_NEAR(lasts[2], 0.5f, 1e-5f);
}

TEST_F(CrewAnimation, TheIdleLoopWaitsForTheDelayAfterEachChange) {
  ranges(crew_figure::loop, 0, 48);
  ranges(crew_figure::steer, 50, 90);
  // The delay is in milliseconds and the wait must be longer than it. The steering sets the time
  // of the last change; 2000 ms later nothing moves, and 2001 ms later the loop runs.
  c.delay = 2000;
  c.fps = 24;
  c.auto_loop = true;
  steer = 0.5f;
  animate();
  const float after_steer = c.anim_pos;
  g_scene_proxie.now_ms += 2000;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, after_steer);  // not later than the delay yet
  g_scene_proxie.now_ms += 1;
  // One frame short of the end: 47 + 2.4 = 49.4 is past 48.
  c.anim_pos = 47;
  animate();
  // Past its end: back to the start, and the wrap counts as a change.
  EXPECT_FLOAT_EQ(c.anim_pos, 0);
  EXPECT_EQ(c.last_change, g_scene_proxie.now_ms);
  // The wrap has started the wait anew, so 100 ms later the loop still rests at its start.
  g_scene_proxie.now_ms += 100;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 0);
}

TEST_F(CrewAnimation, BoatsRunTheLoopByTheThrottleAboutItsMiddle) {
  ranges(crew_figure::loop, 0, 48);
  c.fps_rpm = 10;
  c.anim_pos = 20;
  c.vehicle_type = vehicle_type::boat;
  throttle = 0.25f;
  // The last value equals the throttle, so there is no throttle change waiting and the idle loop
  // gets the frame.
  c.throt_last = throttle;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 20 - 0.5f);  // 10 x 2 (0.25 - 0.5) x 0.1
  c.vehicle_type = vehicle_type::airplane;
  // Other vehicles take the throttle as it is, with no middle to turn about: 10 x 0.25 x 0.1 =
  // 0.25 forward. A boat at the same throttle runs backward.
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 19.5f + 0.25f);
}

TEST_F(CrewAnimation, ASpanThatIsNoNumberStillCountsAndMovesNothing) {
  // A range counts as present when its span is not zero, and a NaN is unequal to zero. The
  // steering therefore takes the frame and notes its value, but the position is not overwritten
  // with a NaN, which would stay in it from then on.
  c.keys[crew_figure::steer][0] = std::numeric_limits<float>::quiet_NaN();
  c.keys[crew_figure::steer][1] = 90;
  c.span[crew_figure::steer] = std::numeric_limits<float>::quiet_NaN();
  c.sum[crew_figure::steer] = std::numeric_limits<float>::quiet_NaN();
  ranges(crew_figure::throt, 10, 20);
  c.anim_pos = 5;
  steer = 1;
  throttle = 1;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 5);
  EXPECT_FLOAT_EQ(c.throt_last, 0);  // the steering took the frame
  EXPECT_FLOAT_EQ(c.steer_last, 1);
}

TEST_F(CrewAnimation, AFigureOutOfViewIsNotPosed) {
  ranges(crew_figure::steer, 50, 90);
  // The change of steering is there and the range is valid, so the view flag is the one thing that
  // keeps the position at 0.
  c.model->in_view = false;
  steer = 1;
  animate();
  EXPECT_FLOAT_EQ(c.anim_pos, 0);
}

// ---------------------------------------------------------------- ejection

class Ejection : public crew_test {
 protected:
  void SetUp() override {
    crew_test::SetUp();
    // Ejectors hang themselves under the scene's effects group, so the test lends the scene a
    // group of its own for the time it runs.
    create_frame(nullptr, effects_, "effects");
    saved_effects_ = g_scene_proxie.effects_group;
    g_scene_proxie.effects_group = &effects_;
    tree().file("pilots/eject_pilot/pilot.x", skinned_figure({{"stand", 2}, {"left", 1}, {"stop", 3}}));
    // Paused: the tree keeps what a test puts in it.
    saved_world_ = g_physics_world;
    world.pause = true;
    // Ten steps of 0.01 s make 0.1 s, the same as one frame of the fixture's clock, so physics and
    // animation keep the same pace.
    world.steps = 10;
    world.step_seconds = 0.01f;
    world.real_seconds = 0.1f;
    world.ground = 0;
    // The sea lies far below the ground at 0, so a descent ends on land.
    world.sea_level = -100;
    g_physics_world = &world;
  }
  void TearDown() override {
    // An ejector launched by the vehicle is a child of the effects group. The vehicle goes first,
    // so that it can delete its ejector before the group is deleted.
    v.reset();
    delete_frame(effects_);
    g_scene_proxie.effects_group = saved_effects_;
    // The fake world is a member of the fixture, so the global must stop pointing at it before the
    // fixture ends.
    g_physics_world = saved_world_;
    crew_test::TearDown();
  }
  frame* effects_ = nullptr;
  fake_physics_world world;

 private:
  frame** saved_effects_ = nullptr;
  physics_world* saved_world_ = nullptr;
};

TEST_F(Ejection, TheLaunchMakesTheFigureAndTheTreeAtTheSeat) {
  // The ejector is local to the test. It goes at the end of the body, before TearDown deletes the
  // group it hangs under.
  ejector e;
  mat4 seat = mat4::translation({1, 50, 2});
  ASSERT_TRUE(e.launch("eject_pilot", seat, {0, 25, 10}));
  EXPECT_EQ(e.type, frame::type_ejector);
  EXPECT_EQ(e.parent, effects_);
  EXPECT_EQ(e.name, "eject_pilot");
  EXPECT_FLOAT_EQ(e.radius, 10);
  ASSERT_NE(e.figure, nullptr);
  EXPECT_EQ(track_name(e.figure, 0), "stand");
  // The second entry of a pair is the set's length, here the 3 s of "stop".
  EXPECT_NEAR(e.anim_sets[ejector_set::stop][1], 3, 1e-4f);
  ASSERT_NE(e.root, nullptr);
  EXPECT_EQ(e.root->kind, element_kind::body);
  EXPECT_FLOAT_EQ(e.root->mass, 100);
  EXPECT_FLOAT_EQ(e.root->i_yy, 100);
  int points = 0;
  // Adding the comparison counts the point elements and passes over the canopy, which is a drag
  // element under the same body.
  for (element* c = e.root->first_child; c; c = c->next_sibling) points += c->kind == element_kind::point;
  EXPECT_EQ(points, 5);
  ASSERT_NE(e.canopy, nullptr);
  EXPECT_EQ(e.canopy->kind, element_kind::drag);
  EXPECT_FLOAT_EQ(e.canopy->wing_sur, 0.1f);
  EXPECT_FLOAT_EQ(e.canopy->wing_cd0, 1);
  EXPECT_TRUE(near3(e.get_position(), {1, 50, 2}));
  EXPECT_TRUE(near3(e.root->velocity, {0, 25, 10}));
}

TEST_F(Ejection, AMissingFigureIsLoggedAndTheEjectorStillFlies) {
  ejector e;
  // The physics tree does not depend on the figure, so the ejector can still fall and land with
  // nothing to show.
  e.launch("nobody", mat4::identity(), {0, 0, 0});
  EXPECT_EQ(e.figure, nullptr);
  EXPECT_NE(e.root, nullptr);
  EXPECT_TRUE(logged("Failed to load pilots\\nobody\\pilot.x"));
}

TEST_F(Ejection, TheCanopyIsHeldSmallAtSpeedOpensInFourSecondsAndCollapsesOnLanding) {
  ejector e;
  e.launch("eject_pilot", mat4::identity(), {0, 0, 0});
  // The world is paused, so an airspeed or contact written here stays until the test changes it.
  e.root->airspeed = 100;
  e.frame_move();
  EXPECT_FLOAT_EQ(e.canopy->wing_sur, 0.5f);
  e.root->airspeed = 20;
  int frames = 0;
  while (e.canopy->wing_sur < e.canopy_area && frames < 100) {
    e.frame_move();
    ++frames;
  }
  EXPECT_EQ(frames, 40);  // 4 s of 0.1 s frames
  // "stand" lasts 2 s and is held at 0.99 of its length, 1.98 s, long before the canopy is fully
  // open.
  EXPECT_NEAR(e.anim_time, 0.99f * 2, 1e-4f);
  EXPECT_FALSE(e.landed);
  e.root->on_ground = true;
  e.frame_move();
  EXPECT_TRUE(e.landed);
  EXPECT_EQ(track_name(e.figure, 0), "stop");
  frames = 0;
  while (!e.finished && frames < 100) {
    e.frame_move();
    ++frames;
  }
  // The landing takes ten frames, or one second, although the "stop" set itself is 3 s long. The
  // canopy is back at its packed area of 0.1 by then.
  EXPECT_EQ(frames, 11);  // ten frames of landing, then finished
  EXPECT_FLOAT_EQ(e.canopy->wing_sur, 0.1f);
}

TEST_F(Ejection, ThePilotFallsUnderTheOpeningCanopyLandsAndTheNodeFollowsTheTree) {
  world.pause = false;
  ejector e;
  e.launch("eject_pilot", mat4::translation({0, 40, 0}), {0, 0, 0});
  float fastest = 0;
  int frames = 0;
  while (!e.finished && frames < 600) {
    e.frame_move();
    // The world's clock is advanced by hand, 100 ms a pass, to match the 0.1 s of physics in each
    // frame.
    world.now += 100;
    fastest = std::max(fastest, -e.root->velocity.y);
    ++frames;
  }
  ASSERT_TRUE(e.finished) << e.get_y();
  EXPECT_TRUE(e.landed);
  // Held by the open canopy well under a free fall from 40 m (28 m/s).
  EXPECT_LT(fastest, 15);
  // The scene node has no motion of its own: it takes its position from the root of the physics
  // tree.
  EXPECT_NEAR(e.get_y(), e.root->local.m[3][1], 1e-4f);
  EXPECT_LT(e.get_y(), 2);
  EXPECT_FLOAT_EQ(e.canopy->wing_sur, 0.1f);
}

TEST_F(Ejection, TheWeaponsStepTakesTheEjectorBackOnceItsLandingHasPlayed) {
  const vehicle_step_operations ops = default_step_operations();
  v->eject_pilot();
  ASSERT_NE(v->ejector, nullptr);
  // Landing alone must not remove the ejector, or the landing animation would be cut off. The step
  // deletes it once finished is set.
  v->ejector->landed = true;
  ops.step_weapons(*v);
  ASSERT_NE(v->ejector, nullptr);
  v->ejector->finished = true;
  ops.step_weapons(*v);
  EXPECT_EQ(v->ejector, nullptr);
}

TEST_F(Ejection, TheParachuteElementIsMadeAndRemovedAndNeverWritten) {
  // The smallest tree a parachute can hang on: one body, entered both as the root and as the first
  // element. The vehicle takes it over, and the test does not delete it.
  v->root_element = new element;
  v->root_element->kind = element_kind::body;
  std::snprintf(v->root_element->name, sizeof v->root_element->name, "tug");
  v->elements[0] = v->root_element;
  v->element_count = 1;
  tree().file("common/chute.x", keyed_model());
  v->size = 20;
  v->hook_y = 3;
  v->parachute_deployed = 1;
  v->deploy_parachute();
  ASSERT_NE(v->main_chute, nullptr);
  EXPECT_EQ(v->main_chute->parent, v->root_element);
  // A size of 20 gives a scale of 2. The area grows with its square, 30 x 2 x 2 = 120, while the
  // hook's height of 3 below is used unscaled.
  EXPECT_FLOAT_EQ(v->main_chute->wing_sur, 30 * 2 * 2);
  // The mark sets a made element apart from those of the file. The text written for the elements
  // must not contain it, or the next load would bring in a second parachute.
  EXPECT_TRUE(v->main_chute->generated);
  ASSERT_NE(v->parachute_model, nullptr);
  EXPECT_NEAR(v->parachute_model->local_scale_x(), 2, 1e-5f);
  EXPECT_FLOAT_EQ(v->parachute_model->get_local_y(), 3);
  EXPECT_EQ(v->elements_cfg_text().find("main_chute"), std::string::npos);
  v->parachute_deployed = 0;
  v->deploy_parachute();
  EXPECT_EQ(v->main_chute, nullptr);
  EXPECT_EQ(v->parachute_model, nullptr);
  EXPECT_EQ(v->root_element->first_child, nullptr);
}

TEST_F(Ejection, EjectingTwiceLaunchesThenDeletesTheEjectorWithItsTexts) {
  std::vector<std::string> camera;
  // The two hooks are global and the ones set below refer to local vectors, so the saved ones have
  // to be back before the test ends.
  auto saved_camera = g_scene_proxie.ejection_camera;
  auto saved_forget = g_scene_proxie.forget_camera_target;
  g_scene_proxie.ejection_camera = [&](vehicle&, frame* e) { camera.push_back(e ? "chase" : "free"); };
  std::vector<frame*> forgotten;
  g_scene_proxie.forget_camera_target = [&](frame* node) { forgotten.push_back(node); };
  v->user_controlled = 1;
  v->velocity = {0, 0, 30};
  v->view_frame->set_position(0, 1, 2);
  v->eject_pilot();
  ASSERT_NE(v->ejector, nullptr);
  EXPECT_EQ(g_scene_proxie.status_text, "Ejected Safely");
  // The launch adds 25 upward to the vehicle's own velocity, so the 30 forward is kept. The
  // starting place comes from the view frame.
  EXPECT_TRUE(near3(v->ejector->root->velocity, {0, 25, 30}));
  EXPECT_TRUE(near3(v->ejector->get_position(), {0, 1, 2}));
  // Kept only to compare addresses. The second call deletes the ejector, so this pointer must not
  // be followed afterwards.
  frame* first = v->ejector;
  v->eject_pilot();
  EXPECT_EQ(v->ejector, nullptr);
  EXPECT_EQ(g_scene_proxie.status_text, "Landed Safely");
  EXPECT_EQ(camera, (std::vector<std::string>{"chase", "free"}));
  // The camera must be told to forget this very node, exactly once, or it would go on following a
  // deleted frame.
  EXPECT_EQ(forgotten, std::vector<frame*>{first});
  // Unloading with an ejector under way lets the camera go first too.
  v->eject_pilot();
  frame* second = v->ejector;
  v->unload();
  EXPECT_EQ(v->ejector, nullptr);
  EXPECT_EQ(forgotten.back(), second);
  g_scene_proxie.ejection_camera = saved_camera;
  g_scene_proxie.forget_camera_target = saved_forget;
}

}  // namespace
