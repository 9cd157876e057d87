// What every frame builder shares: the frames of the first build and their places, the models
// loaded once, a rebuild that keeps the frames, a tree of the vehicle's own left alone (but for
// the fixed wings' automatic-pilot gain), components, the thrust profile and the road-wheel
// links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_build_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace K = element_kind;

class VehicleBuild : public vehicle_build_test {
 protected:
  // Every frame of the vehicle by name, with its parent's name and local position.
  void expect_frame(frame* f, const char* name, const frame* parent, const vec3& at) const {
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->name, name);
    EXPECT_EQ(f->parent, parent) << name;
    const vec3 p = f->local.position();
    EXPECT_FLOAT_EQ(p.x, at.x) << name;
    EXPECT_FLOAT_EQ(p.y, at.y) << name;
    EXPECT_FLOAT_EQ(p.z, at.z) << name;
  }
  static std::string placed(const char* type) {
    return std::string(type) +
           "\t[type]\n1.5\t[wing_height]\n0.1\t[pilot_x]\n0.2\t[pilot_y]\n0.3\t[pilot_z]\n0.4\t[camera_x]\n"
           "0.5\t[camera_y]\n0.6\t[camera_z]\n1\t[wing_x]\n8\t[wing_y]\n-1\t[wing_z]\n";
  }
};

const vec3 small_low{-1, -0.5f, -2}, small_high{1, 1, 3};

// A thrust profile whose factors run from 0.5 at full astern to 0.7 at full ahead.
std::string profile_text() {
  std::string text = "throttle, factor\n";
  for (int i = 0; i < 21; ++i) text += std::to_string(-1 + 0.1 * i) + ", " + std::to_string(0.5 + 0.01 * i) + "\n";
  return text;
}

int children_of(const frame& f) {
  return static_cast<int>(std::count_if(f.children.begin(), f.children.end(), [](const frame* c) { return c; }));
}

TEST_F(VehicleBuild, TheFirstBuildMakesTheFramesOfItsTypeAndLoadsTheModelsOnce) {
  // The hang glider's body and pilot ride the wing's height above mass_frame, its eye on the
  // pilot; the para glider's eye is on the pilot and its wing on the body; every other type
  // has the pilot and the eye on the body.
  for (const char* type : {"hang_glider", "para_glider", "trike", "paraplane", "airplane", "autogyro", "helicopter",
                           "balloon", "auto", "boat", "sub"}) {
    SCOPED_TRACE(type);
    model_loads = 0;
    build(placed(type), small_low, small_high);
    EXPECT_EQ(model_loads, 1);
    frame* mass = v->mass_frame;
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(mass->name, "mass_frame");
    EXPECT_EQ(mass->parent, managed);
    const bool hang = std::strcmp(type, "hang_glider") == 0, para = std::strcmp(type, "para_glider") == 0;
    EXPECT_EQ(v->body_frame->name, "body_frame");
    EXPECT_EQ(v->body_frame->parent, mass);
    if (hang) {
      expect_frame(v->body_frame, "body_frame", mass, {0, 1.5f, 0});
      expect_frame(v->pilot_frame, "pilot_frame", mass, {0.1f, 1.7f, 0.3f});
    } else {
      expect_frame(v->pilot_frame, "pilot_frame", v->body_frame, {0.1f, 0.2f, 0.3f});
    }
    expect_frame(v->view_frame, "view_frame", hang || para ? v->pilot_frame : v->body_frame, {0.4f, 0.5f, 0.6f});
    expect_frame(v->view_camera, "view_camera", v->pilot_frame, {0, 0, 0});
    expect_frame(v->smoke_frame, "smoke_frame", v->body_frame, {0, 0, 0});
    if (para)
      expect_frame(v->wing_frame, "wing_frame", v->body_frame, {1, 8, -1});
    else
      EXPECT_EQ(v->wing_frame, nullptr);
    EXPECT_NE(v->root_element, nullptr);
    EXPECT_EQ(g_app.log_text, "");
  }
}

TEST_F(VehicleBuild, ARebuildKeepsTheFramesLoadsNothingAndMakesTheSameTreeAgain) {
  for (const char* type : {"hang_glider", "para_glider", "trike", "paraplane", "ultra_light", "glider", "airplane",
                           "autogyro", "helicopter", "balloon", "auto", "boat", "sub"}) {
    SCOPED_TRACE(type);
    model_loads = 0;
    build(placed(type) + "1\t[has_engine]\n500\t[fuel_time]\n", small_low, small_high);
    const frame* frames[] = {v->mass_frame, v->body_frame, v->pilot_frame, v->view_frame,
                             v->view_camera, v->smoke_frame, v->wing_frame, v->model};
    const vec3 body = v->body_frame->local.position();
    std::vector<std::string> names;
    for (const element* e : elements_below_root()) names.push_back(e->name);

    v->delete_elements();
    v->fuel = 3;
    v->build_frames();
    EXPECT_EQ(model_loads, 1);
    const frame* again[] = {v->mass_frame, v->body_frame, v->pilot_frame, v->view_frame,
                            v->view_camera, v->smoke_frame, v->wing_frame, v->model};
    EXPECT_TRUE(std::equal(std::begin(frames), std::end(frames), std::begin(again)));
    EXPECT_EQ(children_of(*managed), 1);
    std::vector<std::string> rebuilt;
    for (const element* e : elements_below_root()) rebuilt.push_back(e->name);
    EXPECT_EQ(rebuilt, names);
    EXPECT_FLOAT_EQ(v->fuel, 500);  // the tank is full again
    const vec3 body_again = v->body_frame->local.position();
    EXPECT_FLOAT_EQ(body_again.y, body.y);  // no second move
    EXPECT_FLOAT_EQ(body_again.z, body.z);
  }
}

TEST_F(VehicleBuild, ABoatsRebuildSpreadsItsBowWakeAndSprayOverACatamaransHulls) {
  std::vector<std::pair<const frame*, float>> widths, spacings;
  g_vehicle_build_services.set_wake_width = [&](frame& f, float w) { widths.push_back({&f, w}); };
  g_vehicle_build_services.set_spray_spacing = [&](frame& f, float s) { spacings.push_back({&f, s}); };
  after_models = [](vehicle& r) {
    create_frame(r.smoke_frame, r.wake1, "wake");
    create_frame(r.smoke_frame, r.sprinkle1, "spray");
  };
  for (const bool catamaran : {true, false}) {
    SCOPED_TRACE(catamaran);
    widths.clear();
    spacings.clear();
    build(std::string("boat\t[type]\n") + (catamaran ? "1\t[has_catamaran]\n" : ""), small_low, small_high);
    EXPECT_TRUE(widths.empty());  // the effects are made with their widths
    v->delete_elements();
    v->build_frames();
    ASSERT_EQ(widths.size(), 1u);
    ASSERT_EQ(spacings.size(), 1u);
    EXPECT_EQ(widths[0].first, v->wake1);
    EXPECT_EQ(spacings[0].first, v->sprinkle1);
    EXPECT_FLOAT_EQ(widths[0].second, catamaran ? 0.7f : 0);  // 0.35 and 0.85 of the beam of 2
    EXPECT_FLOAT_EQ(spacings[0].second, catamaran ? 1.7f : 0);
  }
}

// A tree of the folder's own: a root and one point; the reader adds the tow and hook points.
const std::string own_elements = "hull_body\t[element]\n500\t[mass]\n\nkeel_point\t[element]\n0\t[x]\n-1\t[y]\n0\t[z]\n";
const std::vector<std::string> own_tree = {"keel_point", "tow_cable", "hook_cable"};

TEST_F(VehicleBuild, ATreeFromElementsCfgGetsNoDefaultElement) {
  for (const char* type : {"hang_glider", "para_glider", "trike", "paraplane", "ultra_light", "glider", "airplane",
                           "autogyro", "helicopter", "balloon", "auto", "boat", "sub"}) {
    SCOPED_TRACE(type);
    file("elements.cfg", own_elements);
    build(placed(type) + "1\t[has_engine]\n3\t[auto_pilot_gain]\n", small_low, small_high);
    ASSERT_NE(v->root_element, nullptr);
    EXPECT_STREQ(v->root_element->name, "hull_body");
    EXPECT_EQ(names_below_root(), own_tree);
    EXPECT_NE(v->mass_frame, nullptr);
    EXPECT_EQ(v->element_count, 2);
    EXPECT_FLOAT_EQ(v->auto_pilot_gain, 3);
    EXPECT_EQ(g_app.log_text, "");
  }
}

TEST_F(VehicleBuild, AHullWithATreeOfItsOwnIsStillPlacedOnItsBaseLine) {
  file("elements.cfg", own_elements);
  // Beam 2, [boat_alt] 0.3: the hull lifts by 0.2; [boat_cgy] 0.4 and middle z 0.5.
  build("boat\t[type]\n0.3\t[boat_alt]\n0.4\t[boat_cgy]\n", small_low, small_high);
  EXPECT_FLOAT_EQ(v->hull_depth, 0.5f);
  EXPECT_FLOAT_EQ(v->body_frame->get_local_y(), -0.2f);
  EXPECT_FLOAT_EQ(v->body_frame->get_local_z(), -0.5f);
  EXPECT_FLOAT_EQ(v->main_gear_y, -0.1f);
}

TEST_F(VehicleBuild, AHullOfComponentsKeepsItsBodyFrameAndGetsOnlyTheComponentsElements) {
  file("components.cfg", "keel\t0\t0\t0\n");
  file("components/keel.x", box_model({-1, -0.5f, -2}, {1, 1, 3}));
  file("components/keel.cfg", "keel_point\t[element]\n0\t[x]\n-1\t[y]\n0\t[z]\n");
  file("profile.csv", profile_text());
  for (const char* type : {"boat", "sub"}) {
    SCOPED_TRACE(type);
    build(std::string(type) + "\t[type]\n0.3\t[boat_alt]\n0.4\t[boat_cgy]\n", small_low, small_high);
    ASSERT_EQ(v->component_count, 1);
    EXPECT_EQ(names_below_root(), own_tree);
    EXPECT_FLOAT_EQ(v->body_frame->get_local_y(), 0);  // not moved
    EXPECT_FLOAT_EQ(v->body_frame->get_local_z(), 0);
    EXPECT_FLOAT_EQ(v->hull_depth, 0.5f);  // the components' beam of 2 lifts the hull by 0.2
    EXPECT_TRUE(v->root_element->has_profile);
  }
}

TEST_F(VehicleBuild, BoatsAndSubmarinesReadTheirThrustProfileOntoTheRoot) {
  for (const bool present : {false, true}) {
    if (present) file("profile.csv", profile_text());
    for (const char* type : {"boat", "sub"}) {
      SCOPED_TRACE(std::string(type) + (present ? " with" : " without"));
      build(std::string(type) + "\t[type]\n", small_low, small_high);
      EXPECT_EQ(v->root_element->has_profile, present);
      if (present) {
        EXPECT_NEAR(v->root_element->profile_thrust[20], 0.7f, 1e-6f);
      }
      EXPECT_EQ(g_app.log_text, "");
    }
  }
}

TEST_F(VehicleBuild, TheCarsRoadWheelPartsFollowTheirWheels) {
  // Parts placed on the model where vehicle.cfg's gear was (the body frame then moves under
  // them), one of them off the ground's plan by 3 m.
  after_models = [](vehicle& r) {
    const vec3 at[] = {{-0.8f, 0.2f, -1.2f}, {0.8f, 0.2f, -1.2f}, {-0.75f, 0.2f, 1.4f}, {0.8f, 0.2f, 1.45f}, {3, 0, 0}};
    for (int i = 0; i < 5; ++i) {
      create_frame(r.model, r.part_frames[93 + i], "wheel");
      r.part_frames[93 + i]->set_position(at[i].x, at[i].y, at[i].z);
    }
  };
  build("auto\t[type]\n0\t[boat_cgy]\n0.8\t[main_gear_x]\n-0.3\t[main_gear_y]\n-1.2\t[main_gear_z]\n"
        "-0.3\t[nose_gear_y]\n1.4\t[nose_gear_z]\n",
        {-0.9f, -0.2f, -2}, {0.9f, 1.2f, 2.4f});
  EXPECT_EQ(v->wheel_part_elements[0], v->gear_left);
  EXPECT_EQ(v->wheel_part_elements[1], v->gear_right);
  EXPECT_EQ(v->wheel_part_elements[2], v->gear_nose);
  EXPECT_EQ(v->wheel_part_elements[3], v->gear_nose2);
  EXPECT_EQ(v->wheel_part_elements[4], nullptr);
  // The root stands where mass_frame does.
  EXPECT_EQ(v->root_element->local.position().y, v->mass_frame->local.position().y);
  v->delete_elements();
  for (const element* e : v->wheel_part_elements) EXPECT_EQ(e, nullptr);
}

TEST_F(VehicleBuild, AWheelLinksEveryRoadWheelPartWithin1mThatIsNearerThanTheLastOne) {
  build("auto\t[type]\n", small_low, small_high);
  v->mass_frame->set_position(100, 5, 200);
  element* wheel = v->gear_left;
  // Parts across the ground from the wheel by 0.6 m, then 0.2 m, then 0.4 m (not nearer than
  // 0.2), their heights anywhere.
  const vec3 w = wheel->local.position(), b = v->body_frame->local.position();
  const struct {
    int slot;
    float dx, y, dz;
  } parts[] = {{93, 0.6f, 7, 0}, {94, 0, -3, 0.2f}, {95, 0, 0, -0.4f}};
  for (const auto& p : parts) {
    create_frame(v->model, v->part_frames[p.slot], "wheel");
    v->part_frames[p.slot]->set_position(w.x - b.x + p.dx, p.y, w.z - b.z + p.dz);
  }
  element* const list[] = {wheel};
  v->bind_wheel_parts(list, 1);
  EXPECT_FLOAT_EQ(v->root_element->local.position().x, 100);  // the root stands on mass_frame
  EXPECT_FLOAT_EQ(v->root_element->local.position().z, 200);
  EXPECT_EQ(v->wheel_part_elements[0], wheel);
  EXPECT_EQ(v->wheel_part_elements[1], wheel);
  EXPECT_EQ(v->wheel_part_elements[2], nullptr);
  EXPECT_EQ(v->wheel_part_elements[3], nullptr);
}

TEST_F(VehicleBuild, AFixedWingWithItsOwnTreeTakesItsAutopilotGainFromTheTreesInertia) {
  // Box edges 10, 3 and 9: a box of the root's mass turns with m (3 + 9)^2 / 12 about x and
  // m (9 + 10)^2 / 12 about y; a small box counts as 1 m edges.
  const struct {
    const char* gain;
    float mass, i_xx, i_yy;
    vec3 low, high;
    float expected;
  } cases[] = {
      {"", 800, 19200, 72200, {-5, -1, -6}, {5, 2, 3}, 2},          // min(2, 3)
      {"", 800, 28800, 48133.33f, {-5, -1, -6}, {5, 2, 3}, 2},      // min(3, 2)
      {"", 800, 1, 1, {-5, -1, -6}, {5, 2, 3}, 0.1f},               // at least 0.1
      {"", 3, 2, 4, {-0.2f, -0.1f, -0.3f}, {0.2f, 0.1f, 0.3f}, 2},  // 2 / (3 x 4 / 12)
      {"1.5\t[auto_pilot_gain]\n", 800, 19200, 72200, {-5, -1, -6}, {5, 2, 3}, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    file("elements.cfg", "plane_body\t[element]\n" + std::to_string(c.mass) + "\t[mass]\n" + std::to_string(c.i_xx) +
                             "\t[i_xx]\n" + std::to_string(c.i_yy) + "\t[i_yy]\n");
    build(std::string("airplane\t[type]\n") + c.gain, c.low, c.high);
    EXPECT_NEAR(v->auto_pilot_gain, c.expected, 1e-4f);
    EXPECT_EQ(g_app.log_text, "");
  }
}

TEST_F(VehicleBuild, ARootWithoutMassLeavesTheGainAt1WithALogLine) {
  file("elements.cfg", "plane_body\t[element]\n0\t[mass]\n");
  build("airplane\t[type]\n", small_low, small_high);
  EXPECT_FLOAT_EQ(v->auto_pilot_gain, 1);
  EXPECT_NE(g_app.log_text.find("no mass"), std::string::npos) << g_app.log_text;
}

TEST_F(VehicleBuild, ARotorOfNoRadiusLeavesTheFlyingSpeedAsItWas) {
  for (const char* type : {"autogyro", "helicopter"}) {
    SCOPED_TRACE(type);
    build(std::string(type) + "\t[type]\n0\t[rotor_radius]\n", small_low, small_high);
    EXPECT_FLOAT_EQ(v->wing_sur, 0);
    EXPECT_FLOAT_EQ(v->ref_speed, 10);
  }
}

TEST_F(VehicleBuild, ASailsLiftSlopeTakesNoStallAngleBelowTheWingLaws) {
  const struct {
    float stall, slope;
  } cases[] = {{0, 15}, {0.05f, 15}, {0.1f, 15}, {0.5f, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stall);
    build("boat\t[type]\n1\t[has_sails]\n1.5\t[clmax_sailb]\n" + std::to_string(c.stall) + "\t[wing_alm]\n", small_low,
          small_high);
    ASSERT_NE(v->main_sail_element, nullptr);
    EXPECT_FLOAT_EQ(v->main_sail_element->wing_cla, c.slope);
    EXPECT_TRUE(std::isfinite(v->jib_element->wing_cla));
  }
}

// The vehicles laid out by the build, each built as it loads: vehicle.cfg, then its type's
// builder with the models and files read inside it. A build that laid out none fails here.
TEST_F(VehicleBuild, EverySampleVehicleBuildsWithoutALogLine) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(QUELMAR_RUNTIME_DIR) / "vehicles", ec))
    if (e.is_directory()) folders.push_back(e.path());
  ASSERT_FALSE(folders.empty()) << "no vehicle folder under " << QUELMAR_RUNTIME_DIR << "/vehicles";
  g_vehicle_build_services.load_models = [](vehicle& r) {
    read_models_and_files(r);
    const vec3 low = r.model ? r.model->box_min : vec3{0, 0, 0}, high = r.model ? r.model->box_max : vec3{0, 0, 0};
    r.size = std::max({r.wing_span, high.x - low.x, high.z - low.z});
  };
  for (const auto& f : folders) {
    const std::string name = f.filename().string();
    SCOPED_TRACE(name);
    copy_vehicle_folder(f.string(), name);
    v = std::make_unique<vehicle>();
    std::snprintf(v->name, sizeof v->name, "%s", name.c_str());
    g_app.log_text.clear();
    ASSERT_TRUE(v->read_vehicle_cfg());
    v->build_frames();
    EXPECT_EQ(g_app.log_text, "");
    ASSERT_NE(v->root_element, nullptr);
    const auto below = elements_below_root();
    EXPECT_FALSE(below.empty());
    for (const element* e : below) {
      const vec3 p = e->local.position();
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << e->name;
    }
  }
}

}  // namespace
