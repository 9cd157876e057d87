// The bundled scenery: its elevation pair read the way the terrain reads it, and its text files
// pointing at places and files that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "content/content_files.h"
#include "content/island_elevations.h"
#include "platform/gfx/dds.h"

using namespace content_test;

namespace {

const std::string scenery = "scenery/kestrel_island/";

struct place { std::string name; double lon, lat; };

// Lines "east north rest" of the locations and titles files.
std::vector<place> places(const std::string& file) {
  std::vector<place> out;
  for (const std::string& line : lines_of(read_text(scenery + file))) {
    std::istringstream in(line);
    place p;
    if (!(in >> p.lon >> p.lat)) continue;
    std::getline(in, p.name);
    p.name.erase(0, p.name.find_first_not_of(" \t"));
    out.push_back(p);
  }
  return out;
}

bool exists(const std::string& relative) { return std::filesystem::is_regular_file(runtime_path(relative)); }

// The README puts the bay's car "on the beach east of the pier" (it once said a quay, which the
// scenery has none of): the situation's car stands ashore, on low ground, east of the scenery's
// pier and within two hundred metres of it.
TEST(ContentScenery, TheBaysCarStandsWhereTheReadmeSays) {
  std::ifstream readme(std::filesystem::path(quelmar_test_paths::fixtures()) / ".." / ".." / "README.md");
  const std::string said((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("the car on the beach east of the pier"), std::string::npos);
  double pier_lon = 0, pier_lat = 0, car_lon = 0, car_lat = 0;
  for (const std::string& line : lines_of(read_text(scenery + "objects.txt"))) {
    std::istringstream in(line);
    std::string name;
    if (in >> name && name == "pier.x") in >> pier_lon >> pier_lat;
  }
  std::string last_name;
  for (const std::string& line : lines_of(read_text("situations/Kestrel Bay.txt"))) {
    std::istringstream in(line);
    std::string value, key;
    if (!(in >> value >> key)) continue;
    if (key == "[vehicle_name]") last_name = value;
    if (last_name != "car") continue;
    if (key == "[vehicle_east]") car_lon = std::atof(value.c_str());
    if (key == "[vehicle_north]") car_lat = std::atof(value.c_str());
  }
  ASSERT_NE(pier_lon, 0);
  ASSERT_NE(car_lon, 0);
  elevations e;
  ASSERT_TRUE(load_elevations(e));
  const int ground = e.at(car_lon, car_lat);
  EXPECT_GT(ground, 0) << "ashore";
  EXPECT_LT(ground, 15) << "on the beach, not up the hill";
  const double east = (car_lon - pier_lon) * 111120 * std::cos(car_lat * 3.14159265 / 180);
  const double north = (car_lat - pier_lat) * 111120;
  EXPECT_GT(east, 0) << "east of the pier";
  EXPECT_LT(std::hypot(east, north), 200) << "beside it";
}

}  // namespace

TEST(ContentScenery, HeaderAndGridAgree) {
  elevations e;
  ASSERT_TRUE(load_elevations(e)) << "the .bin file must hold rows x columns x 2 bytes";
  EXPECT_EQ(e.format, "int16");
  EXPECT_NE(e.title.find("has_depth"), std::string::npos) << "the grid carries its own sea floor";
  EXPECT_LT(e.west, e.east);
  EXPECT_LT(e.south, e.north);
  EXPECT_LE(e.north - e.south, 0.5) << "a small box";
  auto [lo, hi] = std::minmax_element(e.grid.begin(), e.grid.end());
  EXPECT_EQ(e.min_elevation, *lo);
  EXPECT_EQ(e.max_elevation, *hi);
  EXPECT_LT(*lo, 0);
  EXPECT_GT(*hi, 500) << "the hill reaches the snow line of scenery.txt";
  // Square cells of about 30 m, and the box square in degrees so that the terrain's
  // 1 / cos(latitude) stretch gives true metres east-west.
  EXPECT_NEAR((e.north - e.south) * 111120 / e.rows, 30.0, 0.5);
  EXPECT_NEAR((e.east - e.west) / e.cols, (e.north - e.south) / e.rows, 1e-9);

  // The indexer reads the bounds from the lines holding "=".
  double bounds[4] = {0, 0, 0, 0};
  const char* keys[4] = {"left_map_x", "lower_map_y", "right_map_x", "upper_map_y"};
  for (const std::string& line : lines_of(read_text(scenery + "kestrel_island.hdr"))) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    for (int k = 0; k < 4; ++k)
      if (line.find(keys[k]) != std::string::npos) bounds[k] = std::atof(line.c_str() + eq + 1);
  }
  EXPECT_EQ(bounds[0], e.west);
  EXPECT_EQ(bounds[1], e.south);
  EXPECT_EQ(bounds[2], e.east);
  EXPECT_EQ(bounds[3], e.north);
}

// The named places sit where the grid says they are, which also shows the southern row first:
// the bay lies in the south-east and the summit north-west of the middle.
// The build lays out what a first start of the scenery would make: the map picture and the
// airstrip and lights the situation maps draw on it.
TEST(ContentScenery, TheMapPictureAndTheRunwayAndBeaconListsComeWithTheBuild) {
  std::vector<std::uint8_t> jpg;
  ASSERT_TRUE(read_bytes(scenery + "map.jpg", jpg));
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(jpg.data(), static_cast<int>(jpg.size()), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  stbi_image_free(px);
  EXPECT_EQ(w, 2048);
  EXPECT_EQ(h, 2048);
  EXPECT_TRUE(read_bytes(scenery + "topo.jpg", jpg));
  // The airstrip of objects.txt: its place, its heading and 100 times its length factor.
  const std::vector<std::string> runways = lines_of(read_text(scenery + "runways.txt"));
  ASSERT_EQ(runways.size(), 1u);
  double east = 0, north = 0, heading = 0, length = 0;
  ASSERT_EQ(std::sscanf(runways[0].c_str(), "%lf %lf %lf %lf", &east, &north, &heading, &length), 4);
  EXPECT_NEAR(east, -40.037761, 1e-5);
  EXPECT_NEAR(north, 35.0661, 1e-5);
  EXPECT_NEAR(heading, 1.570796, 1e-5);
  EXPECT_NEAR(length, 1000, 1e-3);
  // The lighthouse's beam, the pier's blinker, three lamps and four marks.
  const std::vector<std::string> beacons = lines_of(read_text(scenery + "beacons.txt"));
  EXPECT_EQ(beacons.size(), 9u);
}

TEST(ContentScenery, PlacesMatchTheGround) {
  elevations e;
  ASSERT_TRUE(load_elevations(e));
  std::vector<place> titles = places("titles.txt");
  struct row { const char* title; int min_height, max_height; };
  const row rows[] = {
      {"Kestrel Bay", -60, -3}, {"Mount Merlin", 400, 2000}, {"Lighthouse Point", 1, 40}, {"Kestrel Island", 1, 2000}};
  for (const row& r : rows) {
    auto it = std::find_if(titles.begin(), titles.end(), [&](const place& p) { return p.name == r.title; });
    ASSERT_NE(it, titles.end()) << r.title;
    EXPECT_TRUE(e.contains(it->lon, it->lat)) << r.title;
    int h = e.at(it->lon, it->lat);
    EXPECT_GE(h, r.min_height) << r.title;
    EXPECT_LE(h, r.max_height) << r.title;
  }
  // Start positions are on the water, inside the box, except a runway's start on its strip (the
  // scenery load adds one for each runway row: listed here, the load finds it and leaves the file).
  std::vector<std::pair<double, double>> runways;
  for (const std::string& line : lines_of(read_text(scenery + "objects.txt"))) {
    char name[128];
    double east = 0, north = 0;
    if (std::sscanf(line.c_str(), "%127s %lf %lf", name, &east, &north) == 3 && std::strstr(name, "runway"))
      runways.emplace_back(east, north);
  }
  std::vector<place> starts = places("locations.txt");
  ASSERT_FALSE(starts.empty());
  int runway_starts = 0;
  for (const place& p : starts) {
    EXPECT_TRUE(e.contains(p.lon, p.lat)) << p.lon << " " << p.lat;
    const bool on_runway = std::any_of(runways.begin(), runways.end(), [&](const auto& r) {
      return std::fabs(r.first - p.lon) < 1e-4 && std::fabs(r.second - p.lat) < 1e-4;
    });
    runway_starts += on_runway;
    if (on_runway)
      EXPECT_GT(e.at(p.lon, p.lat), 0) << p.lon << " " << p.lat << ": a runway start";
    else
      EXPECT_LT(e.at(p.lon, p.lat), 0) << p.lon << " " << p.lat;
    double heading = std::atof(p.name.c_str());
    EXPECT_GE(heading, 0);
    EXPECT_LT(heading, 6.2832);
  }
  EXPECT_EQ(runway_starts, static_cast<int>(runways.size())) << "each runway's start is listed";
}

// The texture and array tables as the terrain reads them: words in a fixed order.
TEST(ContentScenery, TextureAndArrayTablesNameExistingFiles) {
  std::vector<std::string> w = words_of(read_text(scenery + "scenery.txt"));
  ASSERT_GE(w.size(), 2u);
  std::size_t at = 0;
  int textures = std::atoi(w[at++].c_str());
  int width = std::atoi(w[at++].c_str());
  EXPECT_EQ(textures, 4);
  EXPECT_GE(width, 256);
  std::vector<std::string> names;
  struct rule { double min_alt, max_alt, min_slope, max_slope, probability; };
  std::vector<rule> rules;
  for (int t = 0; t < textures; ++t) {
    ASSERT_LE(at + 6, w.size());
    rule r{std::atof(w[at].c_str()), std::atof(w[at + 1].c_str()), std::atof(w[at + 2].c_str()),
           std::atof(w[at + 3].c_str()), std::atof(w[at + 4].c_str())};
    rules.push_back(r);
    names.push_back(w[at + 5]);
    at += 6;
    EXPECT_LE(r.min_alt, r.max_alt);
    EXPECT_LE(r.min_slope, r.max_slope);
    EXPECT_TRUE(r.probability >= 0 && r.probability <= 1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"beach.jpg", "grass.jpg", "snow.jpg", "rock.jpg"}));
  for (const std::string& n : names) {
    EXPECT_TRUE(exists(scenery + n)) << n;
    EXPECT_TRUE(exists(scenery + "dense_" + n)) << "dense_" << n;
  }
  // The last rule takes whatever the others leave, so no cell falls back to texture 0 by accident.
  EXPECT_LE(rules.back().min_alt, -10000);
  EXPECT_GE(rules.back().max_alt, 10000);
  EXPECT_EQ(rules.back().min_slope, 0);
  EXPECT_EQ(rules.back().probability, 1);

  ASSERT_LT(at, w.size());
  int arrays = std::atoi(w[at++].c_str());
  ASSERT_GE(arrays, 1);
  for (int a = 0; a < arrays; ++a) {
    ASSERT_LE(at + 6, w.size());
    unsigned mask = unsigned(std::strtoul(w[at + 4].c_str(), nullptr, 16));
    std::string model = w[at + 5];
    at += 6;
    EXPECT_NE(mask, 0u) << model;
    EXPECT_EQ(mask >> textures, 0u) << model << " stands on textures the table has";
    EXPECT_TRUE(exists(scenery + model)) << model;
  }
  // Everything after the last array line is the description the writer adds.
  EXPECT_EQ(w[at], "//");

  // The shared array table replaces a scenery array with a model in "common".
  int pairs = 0;
  for (const std::string& line : lines_of(read_text("common/array_table.txt"))) {
    if (line.empty() || line.find("//") != std::string::npos) continue;
    auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_TRUE(exists("common/" + line.substr(tab + 1))) << line;
    ++pairs;
  }
  EXPECT_GE(pairs, 1);
}

TEST(ContentScenery, ObjectsAreInTheBoxAndTheirModelsExist) {
  elevations e;
  ASSERT_TRUE(load_elevations(e));
  int models = 0, keywords = 0, weapons = 0, runways = 0;
  for (const std::string& line : lines_of(read_text(scenery + "objects.txt"))) {
    if (line.empty() || line.find("//") != std::string::npos) continue;
    char name[128];
    double east, north, p[5];
    ASSERT_EQ(std::sscanf(line.c_str(), "%127s\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf", name, &east, &north, &p[0], &p[1],
                          &p[2], &p[3], &p[4]),
              8)
        << line;
    EXPECT_TRUE(e.contains(east, north)) << line;
    const std::string n = name;
    const bool definition = n.ends_with(".def"), sound = n.ends_with(".wav");
    if (n.find('[') != std::string::npos) {
      ++keywords;
    } else if (const std::size_t wpn = n.find(".wpn"); wpn != std::string::npos) {
      // A scenery weapon: its folder (the name before ".wpn"), the scenery's own or the common one.
      ++weapons;
      const std::string folder = n.substr(0, wpn);
      EXPECT_TRUE(exists(scenery + "weapons/" + folder + "/weapon.cfg") || exists("weapons/" + folder + "/weapon.cfg"))
          << n;
      EXPECT_GT(e.at(east, north), 0) << n << " stands on land";
    } else if (sound) {
      // An emitter's sound comes from the sounds folder; the surf stands at the water's edge.
      EXPECT_TRUE(exists("sounds/" + n)) << n;
      if (n.find("surf") != std::string::npos) { EXPECT_LT(std::fabs(e.at(east, north)), 15) << n << " on the shore"; }
    } else if (n.find("runway") != std::string::npos) {
      ++runways;
      EXPECT_TRUE(exists(scenery + n)) << n << ": its texture";
      // Paved from its point along the heading for 100 x P2 metres on ground that is level
      // (within the grid's rounding) and dry, 100 m to each side.
      const double length = 100 * p[2], heading = p[1];
      EXPECT_GE(length, 800) << "room for the bundled aeroplanes' roll-out";
      const double level = e.at(east, north);
      EXPECT_GT(level, 5) << line;
      for (double s = -length; s <= length; s += 100)
        for (double t : {-90.0, 0.0, 90.0}) {
          const double x = s * std::cos(heading) + t * std::sin(heading), z = -s * std::sin(heading) + t * std::cos(heading);
          const double lat = north + z / 111120, lon = east + x / (111120 * std::cos(lat * 3.14159265358979 / 180));
          EXPECT_NEAR(e.at(lon, lat), level, 1.5) << line << ": " << s << " m along, " << t << " m across";
        }
    } else {
      ++models;
      // A blink definition comes from the scenery or from "common"; a buoy's floats.
      EXPECT_TRUE(exists(scenery + n) || (definition && exists("common/" + n))) << n;
      if (n.find("float") != std::string::npos || (definition && n.find("buoy") != std::string::npos))
        EXPECT_LT(e.at(east, north), -2) << n << " floats on the sea";
      else
        EXPECT_GT(e.at(east, north), 0) << n << " stands on land";
    }
  }
  EXPECT_GE(models, 3);
  EXPECT_GE(keywords, 1);
  EXPECT_GE(weapons, 1) << "the coastal gun";
  EXPECT_EQ(runways, 1) << "the airstrip";
  EXPECT_TRUE(exists("graphics/beam.x")) << "the [Beam] keyword loads it";
  EXPECT_TRUE(exists("graphics/light.dds")) << "the light keywords load it";
}

// A scenery weapon engages on its own whatever comes within its range inside its arcs: none of
// the scenery's start places nor the bay's situation may lie there, or the user is shot at as
// the program starts.
TEST(ContentScenery, WeaponsLeaveTheStartPlacesAlone) {
  std::vector<place> starts = places("locations.txt");
  std::map<std::string, double> situation;
  const std::vector<std::string> w = words_of(read_text("situations/Kestrel Bay.txt"));
  for (std::size_t i = 0; i + 1 < w.size(); ++i) situation[w[i + 1]] = std::atof(w[i].c_str());
  starts.push_back({"situation", situation["[camera_east]"], situation["[camera_north]"]});
  ASSERT_GE(starts.size(), 2u);
  int weapons = 0;
  for (const std::string& line : lines_of(read_text(scenery + "objects.txt"))) {
    char name[128];
    double east, north, height, heading;
    if (std::sscanf(line.c_str(), "%127s\t%lf\t%lf\t%lf\t%lf", name, &east, &north, &height, &heading) != 5) continue;
    const std::string n = name;
    if (n.find(".wpn") == std::string::npos) continue;
    ++weapons;
    // weapon.cfg as value-key pairs; the loader's defaults where a key is absent.
    std::map<std::string, double> cfg = {{"[max_engage]", 2000}, {"[beta_base]", 0}, {"[beta_base_min]", -2},
                                         {"[beta_base_max]", 2}};
    const std::vector<std::string> c = words_of(read_text("weapons/" + n.substr(0, n.find(".wpn")) + "/weapon.cfg"));
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) cfg[c[i + 1]] = std::atof(c[i].c_str());
    for (const place& p : starts) {
      SCOPED_TRACE(n + " and " + p.name);
      const double x = (p.lon - east) * 111120 * std::cos(north * 3.141592653589793 / 180), z = (p.lat - north) * 111120;
      if (std::hypot(x, z) >= cfg["[max_engage]"]) continue;
      double a = std::atan2(x, z) - heading - cfg["[beta_base]"];
      a = std::remainder(a, 2 * 3.141592653589793);
      EXPECT_FALSE(a > cfg["[beta_base_min]"] && a < cfg["[beta_base_max]"]) << "within reach and inside the arcs";
    }
  }
  EXPECT_GE(weapons, 1);
}

// The navigation database the scenery's navaid file is written from: three lines of preamble,
// then kind, latitude, longitude, elevation, frequency, range, heading and name. On the island it
// holds one beacon, one VOR and one localiser (the kinds that are written), besides others.
TEST(ContentScenery, NavigationDatabaseHoldsOneStationOfEachKindOnTheIsland) {
  elevations e;
  ASSERT_TRUE(load_elevations(e));
  const std::vector<std::string> lines = lines_of(read_text("tools/earth_nav.dat"));
  ASSERT_GT(lines.size(), 3u);
  std::vector<int> kinds;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    int kind = 0;
    double lat, lon, elevation, freq, range, heading;
    std::string name;
    if (!(in >> kind >> lat >> lon >> elevation >> freq >> range >> heading >> name)) continue;
    if (!e.contains(lon, lat) || (kind != 2 && kind != 3 && kind != 4 && kind != 12)) continue;
    kinds.push_back(kind);
    EXPECT_LE(name.size(), 23u);
    if (kind == 2) {
      EXPECT_TRUE(freq >= 190 && freq <= 1750) << "kHz: " << lines[i];
    } else {
      EXPECT_TRUE(freq >= 10800 && freq <= 11800) << "10 kHz: " << lines[i];
    }
    if (kind == 4 || kind == 12) {
      EXPECT_TRUE(heading > 0 && heading < 360) << lines[i];
    }
  }
  EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4}));
}

// The terrain loads every texture of the table, and its "dense_" detail, as square tiles with a
// power-of-two side no wider than the table's maximum; the arrays' sprites have power-of-two
// sides too.
TEST(ContentScenery, TerrainTexturesAreSquarePowerOfTwoTiles) {
  std::vector<std::string> w = words_of(read_text(scenery + "scenery.txt"));
  ASSERT_GE(w.size(), 2u);
  int textures = std::atoi(w[0].c_str()), max_width = std::atoi(w[1].c_str());
  ASSERT_GE(textures, 1);
  ASSERT_LE(std::size_t(2 + 6 * textures), w.size());
  auto power_of_two = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
  for (int t = 0; t < textures; ++t) {
    const std::string name = w[std::size_t(2 + 6 * t + 5)];
    for (const std::string& file : {name, "dense_" + name}) {
      SCOPED_TRACE(file);
      picture p;
      ASSERT_TRUE(load_picture(scenery + file, p)) << "does not resolve";
      EXPECT_EQ(p.width, p.height);
      EXPECT_TRUE(power_of_two(p.width)) << p.width;
      EXPECT_LE(p.width, max_width);
    }
  }
  std::size_t at = std::size_t(2 + 6 * textures);
  int arrays = std::atoi(w[at++].c_str());
  for (int a = 0; a < arrays && at + 6 <= w.size(); ++a, at += 6) {
    const std::string file = w[at + 5];
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(read_bytes(scenery + file, bytes)) << file;
    int pw = 0, ph = 0, comp = 0;
    if (file.ends_with(".dds")) {
      gfx::dds_image img;
      std::string error;
      ASSERT_TRUE(gfx::read_dds(bytes, img, error)) << file << ": " << error;
      pw = img.width;
      ph = img.height;
    } else {
      ASSERT_TRUE(stbi_info_from_memory(bytes.data(), int(bytes.size()), &pw, &ph, &comp)) << file;
    }
    EXPECT_TRUE(power_of_two(pw) && power_of_two(ph)) << file << " " << pw << " x " << ph;
  }
  // The sea's textures that every scenery uses.
  for (std::string file : {"graphics/spray.jpg", "graphics/water.jpg"}) EXPECT_TRUE(exists(file)) << file;
  for (int i = 0; i < 32; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "graphics/waves%03d.jpg", i);
    EXPECT_TRUE(exists(name)) << name;
  }
}

// The bundled situation's boats float in the bay, its land vehicles and aircraft stand ashore,
// a little above the ground they drop onto, and the jet flies well clear of the hills. The
// balloon, which the wind drags along the ground, drifts clear of the other vehicles ashore
// (set down 28 m upwind of the helicopter, it struck it after some minutes and wrecked it).
TEST(ContentScenery, TheBundledSituationsVehiclesStandWhereTheyBelong) {
  elevations e;
  ASSERT_TRUE(load_elevations(e));
  struct vehicle_place {
    std::string name;
    double lon = 0, lat = 0, alt = 0;
    std::vector<std::pair<double, double>> marks;  // its route
  };
  std::vector<vehicle_place> vehicles;
  double wind_beta = 0;
  for (const std::string& line : lines_of(read_text("situations/Kestrel Bay.txt"))) {
    std::istringstream in(line);
    std::string value, key;
    if (!(in >> value >> key)) continue;
    if (key == "[wind_beta]") wind_beta = std::atof(value.c_str());
    if (line.find("[vehicle_waypoint]") != std::string::npos && !vehicles.empty()) {
      vehicles.back().marks.emplace_back(std::atof(value.c_str()), std::atof(key.c_str()));
      continue;
    }
    if (key == "[vehicle_name]") vehicles.emplace_back().name = value;
    if (vehicles.empty()) continue;
    if (key == "[vehicle_east]") vehicles.back().lon = std::atof(value.c_str());
    if (key == "[vehicle_north]") vehicles.back().lat = std::atof(value.c_str());
    if (key == "[vehicle_alt]") vehicles.back().alt = std::atof(value.c_str());
  }
  ASSERT_EQ(vehicles.size(), 11u);  // three launches: one towing the sloop, one on patrol
  for (const vehicle_place& v : vehicles) {
    ASSERT_TRUE(e.contains(v.lon, v.lat)) << v.name;
    const int ground = e.at(v.lon, v.lat);
    const bool afloat = v.name == "launch" || v.name == "sloop" || v.name == "submarine" || v.name == "ship";
    if (v.name == "jet") {
      EXPECT_GT(v.alt, ground + 300) << v.name << ": flying";
    } else if (afloat) {
      EXPECT_LT(ground, -5) << v.name << ": deep enough to float";
      EXPECT_EQ(v.alt, 0) << v.name;
      // A boat's marks lie in the bay's water too.
      for (const auto& [lon, lat] : v.marks) EXPECT_LT(e.at(lon, lat), -5) << v.name << " mark " << lon << " " << lat;
    } else {
      EXPECT_GT(ground, 0) << v.name << ": ashore";
      EXPECT_GT(v.alt, ground) << v.name;
      EXPECT_LT(v.alt, ground + 5) << v.name << ": standing, not flying";
    }
  }
  // The wind carries the air toward (sin, cos) of its angle, east and north.
  const auto balloon = std::find_if(vehicles.begin(), vehicles.end(), [](const vehicle_place& v) { return v.name == "balloon"; });
  ASSERT_NE(balloon, vehicles.end());
  const double metres_east = 111120 * std::cos(balloon->lat * 3.14159265 / 180);
  for (const vehicle_place& v : vehicles) {
    if (&v == &*balloon || v.alt <= 0 || v.name == "jet") continue;
    const double x = (v.lon - balloon->lon) * metres_east, z = (v.lat - balloon->lat) * 111120;
    const double ahead = x * std::sin(wind_beta) + z * std::cos(wind_beta);
    const double aside = std::fabs(x * std::cos(wind_beta) - z * std::sin(wind_beta));
    if (ahead > -20) { EXPECT_GT(aside, 25) << v.name << " lies in the balloon's drift, " << ahead << " m downwind"; }
  }
}
