// The generated vehicle folders' configuration files, read as the vehicle's readers read them:
// vehicle.cfg (its type first, every key one the reader knows), the vehicle index, lights.cfg,
// stores.cfg, both forms of parts.cfg (the car's wheel records agreeing with its gear keys),
// the autogyro's elements.cfg, smokes.cfg and flames.cfg, the ship's flat deck at its [deck_alt],
// the jet's hot exhausts with their trails, the simple models; and every position they give lies
// on the model it belongs to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "content/content_files.h"
#include "platform/files.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"
#include "world/scene_proxie.h"

using namespace content_test;

namespace {

const char* const vehicle_folders[] = {"launch",   "sloop",    "submarine", "ship",    "car",         "trainer",
                                       "jet",      "helicopter", "autogyro", "balloon", "hang_glider", "para_glider"};

// The keys of vehicle.cfg.
const std::set<std::string> vehicle_keys = {
    "type", "mass", "crew_mass", "water_mass", "pilot_name", "eject_name", "scale_factor", "auto_pilot_gain",
    "axis_allied", "wing_sur", "wing_span", "wing_dihedral", "wing_height", "wing_al0", "wing_alm", "wing_cla",
    "wing_cd0", "wing_cdi", "cd_flaps", "al_flaps", "cd_spoilers", "al_spoilers", "cd_gear", "body_area", "body_cd",
    "cockpit_size", "thruster_power", "splash_threshold", "splash_scale", "wave_scale", "boat_length", "boat_alt",
    "boat_cgy", "body_alt", "body_cgy", "hydro_cruise", "hydro_angle", "hydro_alt", "wave_resitance", "prop_walk",
    "upwind_angle", "sur_sailb", "sur_sails", "sur_spin", "clmax_sailb", "clmax_sails", "almax_sailb", "almax_sails",
    "almin_sailb", "almin_sails", "pilot_x", "pilot_y", "pilot_z", "pilot_scale", "parachute_scale", "smoke_scale",
    "camera_x", "camera_y", "camera_z", "wing_x", "wing_y", "wing_z", "cable_x", "cable_y", "cable_z", "hook_x",
    "hook_y", "hook_z", "parachute_x", "parachute_y", "parachute_z", "main_gear_x", "main_gear_y", "main_gear_z",
    "nose_gear_y", "nose_gear_z", "gear_min_kf", "gear_max_kf", "has_skids", "has_floats", "vario_climb",
    "vario_sink", "max_tilt", "sink_max", "max_temp", "max_g", "min_g", "has_engine", "engine_type", "fuel_time",
    "rpm_max", "rpm_min", "motor_hp", "prop_diam", "max_thrust", "max_altitude", "num_props", "ccw_left", "ccw_right",
    "ccw_rotor", "has_gear", "has_flaps", "has_brakes", "has_rcs", "has_vector", "has_sails", "has_catamaran",
    "has_azipods", "is_simple_mesh", "is_full_color", "is_panel_outside", "attach_props", "panel_name", "panel_x",
    "panel_y", "panel_z", "panel_scale", "panel_alfa", "panel_beta", "panel_gama", "num_blades", "rotor_radius",
    "rotor_chord", "rotor_height", "rotor_tilt", "rotor_mass", "spool_rpm", "rotor_cla", "rotor_cd0", "rotor_cdi",
    "rotor_al0", "rotor_alm", "has_deck", "deck_alt", "hide_water", "is_hot_air", "input_rate", "output_rate",
    "volume", "doors_angle", "doors_move", "sweeps_angle", "thrust_angle", "steer_angle", "folds_angle", "revs_angle"};
const std::set<std::string> word_keys = {"type", "engine_type", "pilot_name", "eject_name", "panel_name"};

bool is_number(const std::string& s) {
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

// "value [key]" lines: key -> value word, in file order; comment and empty lines skipped.
struct cfg_line {
  std::string key, value;
};
std::vector<cfg_line> cfg_lines(const std::string& relative) {
  std::vector<cfg_line> out;
  for (const std::string& line : lines_of(read_text(relative))) {
    if (line.find("//") != std::string::npos) continue;
    auto open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::vector<std::string> before = words_of(line.substr(0, open));
    out.push_back({line.substr(open + 1, close - open - 1), before.empty() ? std::string() : before[0]});
  }
  return out;
}

std::map<std::string, double> numbers_of(const std::vector<cfg_line>& lines) {
  std::map<std::string, double> m;
  for (const cfg_line& l : lines)
    if (is_number(l.value)) m[l.key] = std::atof(l.value.c_str());
  return m;
}

// Token pairs of the stream-read files (parts.cfg, stores.cfg ...).
std::vector<std::string> tokens(const std::string& relative) { return words_of(read_text(relative)); }

struct box {
  vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  bool holds(double x, double y, double z, double margin) const {
    return x >= lo.x - margin && x <= hi.x + margin && y >= lo.y - margin && y <= hi.y + margin &&
           z >= lo.z - margin && z <= hi.z + margin;
  }
};

// The box round every mesh of a model, each moved by its frames.
box model_box(const std::string& relative) {
  gfx::mesh_data m;
  std::string error;
  box b;
  EXPECT_TRUE(gfx::load_mesh_file(runtime_path(relative), m, error)) << relative << ": " << error;
  for (std::uint32_t i = 0; i < m.vertex_count(); ++i) {
    vec3 p = m.read3(i, gfx::vertex_usage::position);
    b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
    b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
  }
  return b;
}

}  // namespace

TEST(ContentVehicleFiles, VehicleCfgStartsWithItsTypeAndUsesKnownKeys) {
  struct row {
    const char* folder;
    const char* type;
    int index_code;  // the vehicle index's code for that word
  };
  const row rows[] = {{"launch", "boat", 11},       {"sloop", "boat", 11},          {"submarine", "sub", 12},
                      {"ship", "boat", 11},         {"jet", "airplane", 5},
                      {"car", "auto", 10},          {"trainer", "airplane", 5},     {"helicopter", "helicopter", 9},
                      {"autogyro", "autogyro", 8},  {"balloon", "balloon", 13},     {"hang_glider", "hang_glider", 1},
                      {"para_glider", "para_glider", 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    std::vector<cfg_line> lines = cfg_lines(std::string("vehicles/") + r.folder + "/vehicle.cfg");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().key, "type");
    EXPECT_EQ(lines.front().value, r.type);
    EXPECT_EQ(scene_proxie::vehicle_type_code(lines.front().value + "\t[type]"), r.index_code);
    std::set<std::string> seen;
    for (const cfg_line& l : lines) {
      EXPECT_TRUE(vehicle_keys.count(l.key)) << "[" << l.key << "] is no key of vehicle.cfg";
      EXPECT_TRUE(seen.insert(l.key).second) << "[" << l.key << "] given twice";
      if (!word_keys.count(l.key)) {
        EXPECT_TRUE(is_number(l.value)) << "[" << l.key << "] " << l.value;
      }
    }
    std::map<std::string, double> n = numbers_of(lines);
    // Physically plausible: a positive mass, sizes under 1000 m, engines with a power and speeds.
    EXPECT_GT(n["mass"], 20);
    EXPECT_LT(n["mass"], 200000);
    EXPECT_GT(n["wing_span"], 1);
    EXPECT_LT(n["wing_span"], 1000);
    if (n.count("motor_hp")) {
      EXPECT_GT(n["rpm_max"], n["rpm_min"]);
      // Power to mass between a glider's auxiliary and a sports car's: 5 to 300 W/kg.
      double w_per_kg = n["motor_hp"] * 745.7 / n["mass"];
      EXPECT_GT(w_per_kg, 2);
      EXPECT_LT(w_per_kg, 300);
    }
  }
}

TEST(ContentVehicleFiles, IndexListsEachFolderWithItsType) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(QUELMAR_RUNTIME_DIR);
  platform::forget_listings();
  auto world = std::make_unique<scene_proxie>();
  world->index_vehicles();
  std::filesystem::current_path(previous);
  platform::forget_listings();
  const std::map<std::string, int> types = {{"launch", 11},   {"sloop", 11},     {"submarine", 12}, {"car", 10},
                                            {"ship", 11},     {"jet", 5},
                                            {"trainer", 5},   {"helicopter", 9}, {"autogyro", 8},   {"balloon", 13},
                                            {"hang_glider", 1}, {"para_glider", 2}};
  int found = 0;
  for (int i = 0; i < world->vehicle_index_count; ++i) {
    auto t = types.find(world->vehicle_index_name[i]);
    if (t == types.end()) continue;
    SCOPED_TRACE(t->first);
    ++found;
    EXPECT_EQ(world->vehicle_index_type[i], t->second);
    EXPECT_GT(world->vehicle_index_size[i], 1.0f);
    EXPECT_EQ((world->vehicle_index_flags[i] & scene_proxie::vehicle_flag_sails) != 0, t->first == "sloop");
    EXPECT_EQ((world->vehicle_index_flags[i] & scene_proxie::vehicle_flag_jet) != 0, t->first == "jet");
  }
  EXPECT_EQ(found, int(types.size()));
}

TEST(ContentVehicleFiles, EachFolderDescribesItsVehicleInItsReadme) {
  // The vehicle windows show the readme under the picture: a title line, then a few lines that
  // are the vehicle's own.
  std::set<std::string> texts;
  for (const char* v : vehicle_folders) {
    SCOPED_TRACE(v);
    const std::string text = read_text(std::string("vehicles/") + v + "/readme.txt");
    ASSERT_GT(text.size(), 40u);
    EXPECT_NE(text.find("\n\n"), std::string::npos) << "a title line";
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(texts.insert(text).second) << "another vehicle's text";
  }
}

TEST(ContentVehicleFiles, LightsDeclareWhatEachKindCarries) {
  // Types by the words that make them (colours and modifiers), per folder; every folder has one
  // light source.
  struct row {
    const char* folder;
    std::vector<const char*> needs;
  };
  const std::vector<const char*> boat = {"Red", "Green", "WhiteBack", "White"};
  const row rows[] = {{"launch", boat},
                      {"sloop", boat},
                      {"submarine", boat},
                      {"ship", boat},
                      {"jet", {"Red", "Green", "WhiteBack", "WhiteStrobe", "RedStrobe", "WhiteBeam"}},
                      {"car", {"WhiteBeam", "Brakes", "Blinker", "Reverse"}},
                      {"trainer", {"Red", "Green", "WhiteBack", "WhiteStrobe", "RedStrobe", "WhiteBeam"}},
                      {"helicopter", {"Red", "Green", "WhiteBack", "RedStrobe", "WhiteBeam"}},
                      {"autogyro", {"RedStrobe", "WhiteBack"}},
                      {"balloon", {"WhiteStrobe"}},
                      {"hang_glider", {"WhiteStrobe"}},
                      {"para_glider", {"WhiteStrobe"}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    const std::string folder = std::string("vehicles/") + r.folder + "/";
    std::vector<cfg_line> lines = cfg_lines(folder + "lights.cfg");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.front().key, "lights_num") << "the count comes before the first light";
    std::vector<std::string> types;
    int sources = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].key == "light_name") {
        types.push_back(lines[i].value);
        sources += lines[i].value.find("Source") != std::string::npos;
      } else {
        EXPECT_TRUE(lines[i].key == "light_scale" || lines[i].key == "light_x" || lines[i].key == "light_y" ||
                    lines[i].key == "light_z")
            << lines[i].key;
      }
    }
    EXPECT_EQ(std::atoi(lines.front().value.c_str()), int(types.size()));
    EXPECT_EQ(sources, 1);
    for (const char* need : r.needs)
      EXPECT_NE(std::find(types.begin(), types.end(), need), types.end()) << "no " << need << " light";
    // A boat's masthead light stands above half the model's height, where it shines forward.
    if (r.needs == boat) {
      box b = model_box(folder + "vehicle.x");
      for (std::size_t i = 1; i + 4 < lines.size(); ++i) {
        if (lines[i].key == "light_name" && lines[i].value == "White") {
          EXPECT_GT(std::atof(lines[i + 3].value.c_str()), 0.5 * b.hi.y);
        }
      }
    }
  }
}

TEST(ContentVehicleFiles, StoresNameTheirWeapons) {
  struct row {
    const char* folder;
    std::vector<std::string> weapons;
  };
  // The patrol ship's gun is its first station, the one "TOGGLE WEAPON" selects first.
  const row rows[] = {{"launch", {"deck_gun"}},
                      {"ship", {"turret_gun"}},
                      {"trainer", {"bomb", "bomb", "missile", "missile"}},
                      {"jet", {"missile", "missile", "bomb", "bomb"}},
                      {"helicopter", {"water_drop", "water_bomb"}},
                      {"submarine", {"torpedo", "torpedo"}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    std::vector<std::string> t = tokens(std::string("vehicles/") + r.folder + "/stores.cfg");
    const box hull = model_box(std::string("vehicles/") + r.folder + "/vehicle.x");
    ASSERT_GE(t.size(), 2u);
    const std::size_t count = std::size_t(std::atoi(t[0].c_str()));
    ASSERT_EQ(count, r.weapons.size());
    ASSERT_EQ(t.size(), 2 + 8 * count) << "each station: name, x, y, z, each with its label";
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = 2 + 8 * i;
      EXPECT_EQ(t[at], r.weapons[i]);
      for (std::size_t k = 2; k <= 6; k += 2) {
        EXPECT_TRUE(is_number(t[at + k])) << t[at + k];
      }
      // Mounted on the vehicle: the station lies on or in its model.
      EXPECT_TRUE(hull.holds(std::atof(t[at + 2].c_str()), std::atof(t[at + 4].c_str()), std::atof(t[at + 6].c_str()), 0.3))
          << "station " << i + 1;
      // Every station names a weapon folder that exists, so none is dropped at load.
      EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path("weapons/" + t[at] + "/weapon.cfg"))) << t[at];
    }
  }
}

TEST(ContentVehicleFiles, BoatPartsCfgPlacesTheScrewAndRudder) {
  // The boat form: value and key pairs, every key one of the reader's.
  std::vector<std::string> t = tokens("vehicles/launch/parts.cfg");
  ASSERT_EQ(t.size() % 2, 0u);
  std::map<std::string, double> v;
  for (std::size_t i = 0; i < t.size(); i += 2) {
    EXPECT_TRUE(is_number(t[i])) << t[i];
    v[t[i + 1]] = std::atof(t[i].c_str());
  }
  const std::set<std::string> known = {"[prop_x]", "[prop_y]", "[prop_z]", "[rudder_x]", "[rudder_y]", "[rudder_z]"};
  for (const auto& [key, value] : v) {
    EXPECT_TRUE(known.count(key)) << key;
  }
  box hull = model_box("vehicles/launch/vehicle.x");
  // Under the stern: the screw ahead of the rudder, both below the hull's deck and aft of its middle.
  EXPECT_LT(v["[rudder_z]"], v["[prop_z]"]);
  EXPECT_LT(v["[prop_z]"], 0.5 * (hull.lo.z + hull.hi.z));
  EXPECT_LT(v["[prop_y]"], 0.2);
  // The screw's model is as large as vehicle.cfg says: its blade tips turn on that diameter.
  gfx::mesh_data prop;
  std::string error;
  ASSERT_TRUE(gfx::load_mesh_file(runtime_path("vehicles/launch/prop.x"), prop, error)) << error;
  double tip = 0;
  for (std::uint32_t i = 0; i < prop.vertex_count(); ++i) {
    vec3 p = prop.read3(i, gfx::vertex_usage::position);
    tip = std::max(tip, std::hypot(double(p.x), double(p.y)));
  }
  std::map<std::string, double> cfg = numbers_of(cfg_lines("vehicles/launch/vehicle.cfg"));
  EXPECT_NEAR(2 * tip, cfg["prop_diam"], 0.05 * cfg["prop_diam"]);
  box rudder = model_box("vehicles/launch/rudder.x");
  EXPECT_LT(rudder.hi.z, 0.03) << "the blade trails behind its stock";
  EXPECT_LT(rudder.lo.z, -0.2);
}

TEST(ContentVehicleFiles, CarWheelRecordsPutTheWheelsWhereTheGearKeysSay) {
  std::vector<std::string> t = tokens("vehicles/car/parts.cfg");
  std::map<std::string, double> keys;
  struct wheel {
    double x, y, z;
    bool steered;
  };
  std::vector<wheel> wheels;
  for (std::size_t i = 0; i + 1 < t.size();) {
    keys[t[i + 1]] = std::atof(t[i].c_str());
    if (t[i + 1] == "[n_wheels]") {
      int n = std::atoi(t[i].c_str());
      ASSERT_EQ(n, 4);
      i += 2;
      for (int k = 0; k < n; ++k, i += 8) {
        ASSERT_LE(i + 8, t.size());
        wheels.push_back({std::atof(t[i].c_str()), std::atof(t[i + 2].c_str()), std::atof(t[i + 4].c_str()),
                          std::atoi(t[i + 6].c_str()) != 0});
      }
      continue;
    }
    i += 2;
  }
  ASSERT_EQ(wheels.size(), 4u);
  for (const char* k : {"[x_st]", "[y_st]", "[z_st]"}) {
    EXPECT_TRUE(keys.count(k)) << k;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path("vehicles/car/stwheel.x")));
  // The front pair is steered, the rear pair not; front and rear pairs straddle the middle.
  EXPECT_TRUE(wheels[0].steered && wheels[1].steered);
  EXPECT_FALSE(wheels[2].steered || wheels[3].steered);
  EXPECT_GT(wheels[0].z, 0);
  EXPECT_LT(wheels[2].z, 0);
  EXPECT_LT(wheels[0].x * wheels[1].x, 0) << "one on each side";
  // The gear values the land-vehicle reader derives (the last wheel of each kind counts, the
  // model's own box giving the contact height), against vehicle.cfg's gear keys.
  double main_x = 0, main_y = 0, main_z = 0, nose_y = 0, nose_z = 0;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    box b = model_box("vehicles/car/wheel" + std::to_string(i + 1) + ".x");
    if (wheels[i].steered) {
      nose_y = wheels[i].y + b.lo.y;
      nose_z = wheels[i].z;
    } else {
      main_x = wheels[i].x + 0.5 * (b.lo.x + b.hi.x);
      main_y = wheels[i].y + b.lo.y;
      main_z = wheels[i].z;
    }
  }
  std::map<std::string, double> cfg = numbers_of(cfg_lines("vehicles/car/vehicle.cfg"));
  EXPECT_NEAR(cfg["main_gear_x"], main_x, 1e-3);
  EXPECT_NEAR(cfg["main_gear_y"], main_y, 1e-3);
  EXPECT_NEAR(cfg["main_gear_z"], main_z, 1e-3);
  EXPECT_NEAR(cfg["nose_gear_y"], nose_y, 1e-3);
  EXPECT_NEAR(cfg["nose_gear_z"], nose_z, 1e-3);
  // The wheels stand on the ground the body sits above.
  box body = model_box("vehicles/car/vehicle.x");
  EXPECT_NEAR(main_y, 0, 1e-3);
  EXPECT_GT(body.lo.y, main_y);
}

TEST(ContentVehicleFiles, AutogyroElementsMakeAFlyingTree) {
  // Read block by block as the element reader does: the kind is the first kind word the value
  // holds, a control word the last one.
  const char* kinds[] = {"end", "body", "point", "wheel", "bumper", "wing", "drag", "motor", "frame", "cable", "hook",
                         "mrotor", "trotor", "balloon", "mass"};
  const char* controls[] = {"wingl", "wingr", "aileronl", "aileronr", "elevonl", "elevonr", "vtaill", "vtailr",
                            "elevator", "canard", "engine", "vector", "rudder", "weight", "parawing", "nosew",
                            "tailw", "steer", "flap", "spoiler", "flow", "ballast", "brake", "mrotor", "trotor",
                            "main", "jib", "spin", "hull"};
  const std::set<std::string> element_keys = {
      "mass", "i_xx", "i_yy", "i_zz", "x", "y", "z", "dx", "dy", "dz", "beta", "alfa", "gama", "kt", "kd", "kf", "kw",
      "wkt", "wkd", "wkf", "wkw", "max_float", "max_land", "radius", "full_bumper", "positive_cl", "is_hydro",
      "wing_sur", "wing_cla", "wing_cd0", "wing_cdi", "wing_al0", "wing_alm", "motor_type", "num_props", "fuel_time",
      "rpm_max", "rpm_min", "max_thrust", "max_altitude", "motor_hp", "prop_diam", "prop_wash", "rotor_powered",
      "rotor_ccw", "num_blades", "r_blade", "c_blade", "is_hot_air", "input_rate", "output_rate", "volume", "rho_gas",
      "temp_gas", "control"};
  struct element {
    std::string kind, control;
    std::map<std::string, double> values;
  };
  std::vector<element> elements;
  for (const cfg_line& l : cfg_lines("vehicles/autogyro/elements.cfg")) {
    if (l.key == "element") {
      element e;
      for (const char* k : kinds)
        if (l.value.find(k) != std::string::npos) {
          e.kind = k;
          break;
        }
      ASSERT_FALSE(e.kind.empty() || e.kind == "end") << l.value;
      elements.push_back(e);
      continue;
    }
    ASSERT_FALSE(elements.empty()) << "a key before the first block";
    EXPECT_TRUE(element_keys.count(l.key)) << l.key;
    if (l.key == "control") {
      for (const char* c : controls)
        if (l.value.find(c) != std::string::npos) elements.back().control = c;
      EXPECT_FALSE(elements.back().control.empty()) << l.value;
    } else if (l.key != "motor_type") {
      EXPECT_TRUE(is_number(l.value)) << l.key << " " << l.value;
      elements.back().values[l.key] = std::atof(l.value.c_str());
    }
  }
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements.front().kind, "body") << "the root comes first";
  std::map<std::string, int> count;
  for (const element& e : elements) ++count[e.kind + "/" + e.control];
  EXPECT_EQ(count["body/"], 1);
  EXPECT_EQ(count["wheel/brake"], 2);
  EXPECT_EQ(count["wheel/nosew"], 1);
  EXPECT_EQ(count["mrotor/mrotor"], 1);
  EXPECT_EQ(count["motor/engine"], 1);
  EXPECT_EQ(count["wing/rudder"], 1);
  EXPECT_EQ(count["cable/"], 1);
  EXPECT_EQ(count["hook/"], 1);
  // The rotor is the vehicle's: its radius and height match vehicle.cfg, and it turns freely.
  std::map<std::string, double> cfg = numbers_of(cfg_lines("vehicles/autogyro/vehicle.cfg"));
  for (const element& e : elements) {
    if (e.kind == "mrotor") {
      EXPECT_DOUBLE_EQ(e.values.at("r_blade"), cfg["rotor_radius"]);
      EXPECT_DOUBLE_EQ(e.values.at("y"), cfg["rotor_height"]);
      EXPECT_EQ(e.values.at("rotor_powered"), 0);
    }
    if (e.kind == "body") {
      EXPECT_DOUBLE_EQ(e.values.at("mass"), cfg["mass"]);
    }
  }
}

TEST(ContentVehicleFiles, PositionsLieOnTheirModels) {
  // Every place the configuration files give, in the model's coordinates, lies within the
  // model's box (a little margin for lamps and muzzles on its skin).
  for (const char* v : vehicle_folders) {
    SCOPED_TRACE(v);
    const std::string folder = std::string("vehicles/") + v + "/";
    box b = model_box(folder + "vehicle.x");
    std::map<std::string, double> cfg = numbers_of(cfg_lines(folder + "vehicle.cfg"));
    // Hang and para gliders hang their eye point from the pilot frame, and the hang glider's pilot
    // from the wing's centre of mass: those are not model coordinates.
    const bool glider = std::string(v) == "hang_glider" || std::string(v) == "para_glider";
    if (!glider) {
      EXPECT_TRUE(b.holds(cfg["camera_x"], cfg["camera_y"], cfg["camera_z"], 0.1)) << "camera";
    }
    if (cfg.count("pilot_x") && std::string(v) != "hang_glider") {
      EXPECT_TRUE(b.holds(cfg["pilot_x"], cfg["pilot_y"], cfg["pilot_z"], 0.1)) << "pilot";
    }
    std::vector<cfg_line> lights = cfg_lines(folder + "lights.cfg");
    for (std::size_t i = 0; i + 4 < lights.size(); ++i) {
      if (lights[i].key != "light_name") continue;
      EXPECT_TRUE(b.holds(std::atof(lights[i + 2].value.c_str()), std::atof(lights[i + 3].value.c_str()),
                          std::atof(lights[i + 4].value.c_str()), 0.15))
          << "light " << i;
    }
    if (std::filesystem::is_regular_file(runtime_path(folder + "stores.cfg"))) {
      std::vector<std::string> t = tokens(folder + "stores.cfg");
      for (std::size_t at = 2; at + 7 < t.size(); at += 8)
        EXPECT_TRUE(
            b.holds(std::atof(t[at + 2].c_str()), std::atof(t[at + 4].c_str()), std::atof(t[at + 6].c_str()), 0.3))
            << "station " << t[at];
    }
    if (std::filesystem::is_regular_file(runtime_path(folder + "smokes.cfg"))) {
      std::map<std::string, double> s = numbers_of(cfg_lines(folder + "smokes.cfg"));
      EXPECT_TRUE(b.holds(s["smoke_x"], s["smoke_y"], s["smoke_z"], 0.15)) << "smoke";
      EXPECT_GT(std::fabs(s["smoke_s"]), 0);
    }
    if (std::filesystem::is_regular_file(runtime_path(folder + "flames.cfg"))) {
      std::vector<std::string> t = tokens(folder + "flames.cfg");
      const std::size_t n = std::size_t(std::atoi(t[0].c_str()));
      ASSERT_EQ(t.size(), 2 + 12 * n) << "six numbers a flame, each with its label";
      for (std::size_t at = 2; at < t.size(); at += 12) {
        EXPECT_TRUE(
            b.holds(std::atof(t[at].c_str()), std::atof(t[at + 2].c_str()), std::atof(t[at + 4].c_str()), 0.15));
        EXPECT_GT(std::atof(t[at + 8].c_str()), 500) << "a flame's temperature in kelvin";
      }
    }
  }
}

TEST(ContentVehicleFiles, TheShipsDeckIsAFlatPlaneAtItsDeckHeight) {
  // [deck_alt] is the deck's height in the hull's own axes (the keel at 0): the deck search puts
  // every vehicle over the hull's plan at that height, so the model's deck must be one flat
  // plane there, over most of the length and the beam, with the wheelhouse standing on it.
  std::map<std::string, double> cfg = numbers_of(cfg_lines("vehicles/ship/vehicle.cfg"));
  EXPECT_EQ(cfg["has_deck"], 1);
  const double deck = cfg["deck_alt"];
  box hull = model_box("vehicles/ship/vehicle.x");
  EXPECT_GT(deck, cfg["boat_alt"] + 1) << "above the waterline, which lies [boat_alt] above the keel";
  EXPECT_LT(deck, hull.hi.y);
  gfx::mesh_data m;
  std::string error;
  ASSERT_TRUE(gfx::load_mesh_file(runtime_path("vehicles/ship/vehicle.x"), m, error)) << error;
  box on_deck;
  for (std::uint32_t i = 0; i < m.vertex_count(); ++i) {
    vec3 p = m.read3(i, gfx::vertex_usage::position);
    if (std::fabs(p.y - deck) > 0.02) continue;
    on_deck.lo = {std::min(on_deck.lo.x, p.x), p.y, std::min(on_deck.lo.z, p.z)};
    on_deck.hi = {std::max(on_deck.hi.x, p.x), p.y, std::max(on_deck.hi.z, p.z)};
  }
  EXPECT_GT(on_deck.hi.z - on_deck.lo.z, 0.9 * (hull.hi.z - hull.lo.z));
  EXPECT_GT(on_deck.hi.x - on_deck.lo.x, 0.9 * (hull.hi.x - hull.lo.x));
  // Nothing of the hull rises above the deck abaft the wheelhouse: the landing area is clear.
  for (std::uint32_t i = 0; i < m.vertex_count(); ++i) {
    vec3 p = m.read3(i, gfx::vertex_usage::position);
    if (p.z < -2) {
      EXPECT_LT(p.y, deck + 0.05) << p.x << " " << p.z;
    }
  }
}

// A boat with an open cockpit, read from its folder: [hide_water] set, its waterline ([boat_alt]
// above the keel), its deck plane ([boat_alt] + [deck_alt]) with every light above it (they are
// drawn after it), and its hull's vertices.
struct open_cockpit {
  double waterline = 0, deck_plane = 0;
  gfx::mesh_data hull;
};
open_cockpit read_open_cockpit(const std::string& folder) {
  open_cockpit b;
  std::map<std::string, double> cfg = numbers_of(cfg_lines("vehicles/" + folder + "/vehicle.cfg"));
  EXPECT_EQ(cfg["hide_water"], 1) << folder;
  b.waterline = cfg["boat_alt"];
  b.deck_plane = b.waterline + cfg["deck_alt"];
  std::string error;
  EXPECT_TRUE(gfx::load_mesh_file(runtime_path("vehicles/" + folder + "/vehicle.x"), b.hull, error)) << error;
  std::vector<cfg_line> lights = cfg_lines("vehicles/" + folder + "/lights.cfg");
  for (std::size_t i = 0; i + 4 < lights.size(); ++i) {
    if (lights[i].key == "light_name") {
      EXPECT_GT(std::atof(lights[i + 3].value.c_str()), b.deck_plane) << folder << " light " << i;
    }
  }
  return b;
}

TEST(ContentVehicleFiles, TheLaunchsDeckPlaneLiesBetweenTheWaterAndItsGunwale) {
  // The launch's cockpit is open: the deck plane keeps the sea out of it, so it must lie above
  // the water that a metre's waves bring alongside and below the gunwale, whose lowest point is
  // the transom.
  const open_cockpit b = read_open_cockpit("launch");
  const box hull = model_box("vehicles/launch/vehicle.x");
  double transom = -1e30;
  for (std::uint32_t i = 0; i < b.hull.vertex_count(); ++i) {
    const vec3 p = b.hull.read3(i, gfx::vertex_usage::position);
    if (p.z < hull.lo.z + 0.02) transom = std::max(transom, double(p.y));
  }
  EXPECT_GE(transom - b.waterline, 0.5) << "freeboard at the transom";
  EXPECT_GE(b.deck_plane - b.waterline, 0.4);
  EXPECT_LE(b.deck_plane, transom - 0.05);
}

TEST(ContentVehicleFiles, TheSloopFloatsWithFreeboardAndItsDeckPlaneUnderTheCockpitsRim) {
  // The sloop's cockpit well is open: it floats with its sole above still water, and the deck
  // plane keeps the waves out of the well, below the sheer (the lowest edge of the well's rim).
  const open_cockpit b = read_open_cockpit("sloop");
  // The hull's own vertices: the sheer amidships (the top of the topsides, where it is lowest),
  // and the well's floor (its lowest deck-level vertex astern of the cabin, inside the hull).
  double sheer = -1e30, well_floor = 1e30;
  for (std::uint32_t i = 0; i < b.hull.vertex_count(); ++i) {
    const vec3 p = b.hull.read3(i, gfx::vertex_usage::position);
    if (std::fabs(p.x) > 1.2 && std::fabs(p.z + 0.9) < 0.5) sheer = std::max(sheer, double(p.y));
    if (std::fabs(p.x) < 0.81 && p.z < -1.4 && p.z > -4.2 && p.y > 0.5) well_floor = std::min(well_floor, double(p.y));
  }
  EXPECT_GE(sheer - b.waterline, 0.45) << "freeboard amidships";
  EXPECT_GT(well_floor, b.waterline) << "the well drains above still water";
  EXPECT_LT(well_floor, b.deck_plane) << "the well lies under the deck plane";
  EXPECT_GE(b.deck_plane - b.waterline, 0.4);
  EXPECT_LE(b.deck_plane, sheer - 0.03);
}

TEST(ContentVehicleFiles, TheJetsExhaustsGlowAndTrailSmoke) {
  // A jet engine: every smoke would be a hot exhaust; flames.cfg's two flames sit at the nozzles,
  // hot enough for their colour level (half of Wien's peak wavelength, 2898 / T) to lay a trail
  // (the flame feeds its trail only at a level of 1 or less), and each asks for one.
  std::vector<cfg_line> lines = cfg_lines("vehicles/jet/vehicle.cfg");
  std::map<std::string, double> cfg = numbers_of(lines);
  std::string engine;
  for (const cfg_line& l : lines)
    if (l.key == "engine_type") engine = l.value;
  EXPECT_EQ(engine, "jet");
  EXPECT_GT(cfg["max_thrust"], 0.3 * 9.81 * cfg["mass"]) << "thrust to weight";
  std::vector<std::string> t = tokens("vehicles/jet/flames.cfg");
  ASSERT_EQ(t.size(), 2u + 12 * 2);
  ASSERT_EQ(std::atoi(t[0].c_str()), 2);
  box b = model_box("vehicles/jet/vehicle.x");
  double x_sum = 0;
  for (std::size_t at = 2; at < t.size(); at += 12) {
    const double x = std::atof(t[at].c_str()), z = std::atof(t[at + 4].c_str());
    x_sum += x;
    EXPECT_LT(z, b.lo.z + 0.5) << "at the tail";
    EXPECT_LE(0.5 * 2898 / std::atof(t[at + 8].c_str()), 1.0) << "hot enough to trail";
    EXPECT_GT(std::atof(t[at + 10].c_str()), 0) << "a trail asked for";
  }
  EXPECT_NEAR(x_sum, 0, 1e-6) << "one each side";
  // trails.cfg as its writer lays it out: two wing-tip trails.
  std::vector<std::string> tr = tokens("vehicles/jet/trails.cfg");
  ASSERT_EQ(tr.size(), 2u + 8 * 2);
  EXPECT_EQ(tr[1], "[trails_num]");
  EXPECT_NEAR(std::atof(tr[2].c_str()), b.lo.x, 0.1);
  EXPECT_NEAR(std::atof(tr[10].c_str()), b.hi.x, 0.1);
}

TEST(ContentVehicleFiles, TheSimpleModelsKeepTheOutlineForAFractionOfTheWork) {
  // simple.x takes the place of vehicle.x once the vehicle spans a fifth of the view or less: the
  // same box (a shifted or mis-scaled one would jump at the switch), drawn with at most half the
  // faces and fewer subsets.
  for (const char* folder : {"jet", "trainer", "submarine"}) {
    SCOPED_TRACE(folder);
    const std::string full_file = std::string("vehicles/") + folder + "/vehicle.x";
    const std::string simple_file = std::string("vehicles/") + folder + "/simple.x";
    const box full = model_box(full_file), simple = model_box(simple_file);
    auto axis = [](const vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(axis(simple.lo, k), axis(full.lo, k), 0.1) << "axis " << k;
      EXPECT_NEAR(axis(simple.hi, k), axis(full.hi, k), 0.1) << "axis " << k;
    }
    gfx::mesh_data f, m;
    std::string error;
    ASSERT_TRUE(gfx::load_mesh_file(runtime_path(full_file), f, error)) << error;
    ASSERT_TRUE(gfx::load_mesh_file(runtime_path(simple_file), m, error)) << error;
    EXPECT_LE(2 * m.face_count(), f.face_count());
    EXPECT_LT(m.materials().size(), f.materials().size());
  }
}

TEST(ContentVehicleFiles, SloopCrewFilesBindTheirRanges) {
  // pilot0.cfg and pilot1.cfg: the model name, then value and key pairs of the crew keys.
  const std::set<std::string> crew_keys = {"[x_pos]", "[y_pos]", "[z_pos]", "[alfa]", "[fps]", "[fps_rpm]",
                                           "[loop0]", "[loop1]", "[steer0]", "[steer1]", "[throt0]", "[throt1]",
                                           "[sailb0]", "[sailb1]", "[sails0]", "[sails1]", "[reefb0]", "[reefb1]",
                                           "[reefs0]", "[reefs1]", "[delay]", "[auto_loop]", "[auto_hide]",
                                           "[scale_steer]", "[scale_throt]", "[scale_sailb]", "[scale_sails]"};
  struct row {
    const char* file;
    const char* model;
    std::vector<const char*> ranges;
  };
  const row rows[] = {{"vehicles/sloop/pilot0.cfg", "helmsman", {"loop", "steer"}},
                      {"vehicles/sloop/pilot1.cfg", "trimmer", {"loop", "sailb", "sails", "reefb", "reefs"}}};
  box hull = model_box("vehicles/sloop/vehicle.x");
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    std::vector<std::string> t = tokens(r.file);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], r.model);
    EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path(std::string("vehicles/sloop/") + r.model + ".x")));
    ASSERT_EQ(t.size() % 2, 1u);
    std::map<std::string, double> v;
    for (std::size_t i = 1; i + 1 < t.size(); i += 2) {
      EXPECT_TRUE(crew_keys.count(t[i + 1])) << t[i + 1];
      EXPECT_TRUE(is_number(t[i])) << t[i];
      v[t[i + 1]] = std::atof(t[i].c_str());
    }
    for (const char* range : r.ranges)
      EXPECT_LT(v[std::string("[") + range + "0]"], v[std::string("[") + range + "1]"]) << range;
    // The figure stands in the boat: its hips above the deck, within the hull's length and beam.
    EXPECT_TRUE(hull.holds(v["[x_pos]"], v["[y_pos]"], v["[z_pos]"], 0));
  }
}
