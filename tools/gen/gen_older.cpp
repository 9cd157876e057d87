// Writes sample folders of the older layouts, which the start-up imports convert when they are
// copied into the program folder, and the navigation database the navaid files are written from.
// Usage: gen_older <folder> older      the sceneries and vehicles, under <folder>/scenery and
//                                      <folder>/vehicles
//        gen_older <folder> earth_nav  <folder>/tools/earth_nav.dat
//
// The sceneries: "older_harbour" in the cfg form (30 m samples, map.bmp) and "older_atoll" in
// the ini form (400 m over a divisor of 4, dtm.bmp), each an island with its depths, an object
// bitmap with two definition files, an object list in the old names with a group holding a
// group, a sound list, a port list, and models and graphics sub-folders (one model's name is
// taken in the folder already). The vehicles: "older_glider" (plane.cfg, glider.jpg) and
// "older_boat" (boat.cfg, boat.bmp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model_paint.h"
#include "tool_support.h"
#include "xfile_writer.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int side = 1024;

std::string num(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// An 8-bit bitmap as paint programs store it: 1078 bytes of headers and grey palette, rows from
// the bottom up, each padded to 4 bytes. `pixels` holds the rows bottom first.
bool write_bmp8(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels) {
  const int stride = (width + 3) & ~3;
  std::vector<std::uint8_t> out(1078 + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, std::uint32_t(out.size()));
  put32(10, 1078);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  out[26] = 1;
  out[28] = 8;
  put32(34, std::uint32_t(stride * height));
  for (int n = 0; n < 256; ++n)
    for (int c = 0; c < 3; ++c) out[54 + 4 * std::size_t(n) + std::size_t(c)] = std::uint8_t(n);
  for (int y = 0; y < height; ++y)
    std::copy_n(&pixels[std::size_t(y) * std::size_t(width)], width, &out[1078 + std::size_t(y) * std::size_t(stride)]);
  return write_file(path, out);
}

// A hut: walls and a roof, metres.
std::string hut_model() {
  mesh_builder m;
  const int wall = m.add_material(paint(0.85, 0.8, 0.7)), roof = m.add_material(paint(0.6, 0.2, 0.15));
  m.add_box({-3, 0, -4}, {3, 3, 4}, wall);
  m.add_box({-3.4, 3, -4.4}, {3.4, 4, 4.4}, roof);
  return m.to_x("Hut");
}

// A floating buoy, its waterline at y = 0.
std::string buoy_model() {
  mesh_builder m;
  const int red = m.add_material(paint(0.8, 0.1, 0.1));
  m.add_lathe({0, -0.6, 0}, {{0.5, 0}, {0.6, 0.6}, {0.3, 1.6}, {0, 1.8}}, 12, red);
  return m.to_x("Buoy");
}

// A row of sheds, the old scenery's "group" model.
std::string sheds_model() {
  mesh_builder m;
  const int wall = m.add_material(paint(0.55, 0.55, 0.6));
  for (int i = 0; i < 3; ++i) m.add_box({-15.0 + 10 * i, 0, -4}, {-7.0 + 10 * i, 4, 4}, wall);
  return m.to_x("Sheds");
}

// A stripe picture (roads) of 24-bit pixels.
std::vector<std::uint8_t> stripes(int w, int h, double r, double g, double b) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double k = (x > w * 7 / 16 && x < w * 9 / 16 && (y / 8) % 2 == 0) ? 1.0 : 0.35 + 0.1 * hash01(x, y, 7);
      std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
      p[0] = to_byte(r * k);
      p[1] = to_byte(g * k);
      p[2] = to_byte(b * k);
    }
  return px;
}

struct older_scenery {
  const char* name;
  bool ini;
  int divisor;
  double file_spacing;  // as the file holds it (the ini form divides it by the divisor)
  double step;          // metres a grey level
  double west, north;   // degrees
  const char* port;     // the port list's title
};

bool write_scenery(const std::string& root, const older_scenery& s) {
  const std::string dir = root + "/scenery/" + s.name + "/";
  const double spacing = s.ini ? s.file_spacing / s.divisor : s.file_spacing;
  const double deg_north = spacing / 111120.0;
  const double deg_east = deg_north / std::cos((s.north - 512 * deg_north) * pi / 180);
  auto lon = [&](double fx) { return s.west + fx * side * deg_east; };       // fx: 0 west .. 1 east
  auto lat = [&](double fy) { return s.north - (1 - fy) * side * deg_north; };  // fy: 0 south .. 1 north

  // The configuration: every value followed by its label; the north edge stored negated.
  std::string cfg;
  if (s.ini)
    cfg = num(s.file_spacing) + " sample_spacing\r\n" + std::to_string(s.divisor) + " divisor\r\n" + num(s.step) +
          " height_step\r\n0 unused\r\n" + num(s.west) + " west\r\n" + num(-s.north) + " north\r\n";
  else
    cfg = "1024 rows\r\n1024 columns\r\n" + num(s.file_spacing) + " sample_spacing\r\n" + num(s.step) +
          " height_step\r\n" + num(s.west) + " west\r\n" + num(-s.north) + " north\r\n";
  if (!write_text(dir + (s.ini ? "scenery.ini" : "scenery.cfg"), cfg)) return false;

  // An island with a hill, and the sea floor falling away from its shore.
  std::vector<std::uint8_t> elev(std::size_t(side) * side), depth(std::size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double dx = x - 512.0, dy = y - 470.0;
      const double d = std::sqrt(dx * dx * 1.3 + dy * dy) + 25 * fbm(x / 90.0, y / 90.0, 3, 0, 11);
      const double land = 1 - d / 300;
      const std::size_t i = std::size_t(y) * side + std::size_t(x);
      if (land > 0) {
        elev[i] = std::uint8_t(std::clamp(1 + 230 * std::pow(land, 1.6), 1.0, 255.0));
      } else {
        depth[i] = std::uint8_t(std::clamp(2 + (d - 300) / 6, 1.0, 60.0));
      }
    }
  if (!write_bmp8(dir + (s.ini ? "dtm.bmp" : "map.bmp"), side, side, elev) ||
      !write_bmp8(dir + "depth.bmp", side, side, depth))
    return false;

  // The object bitmap: palms (definition 1) on the land, buoys (2) off the south shore.
  const int obj_side = side / s.divisor;
  std::vector<std::uint8_t> obj(std::size_t(obj_side) * std::size_t(obj_side), 0);
  rng r(s.ini ? 21 : 12);
  for (int k = 0; k < 40; ++k) {
    const double a = r.uniform(0, 2 * pi), d = r.uniform(0, 180);
    const int x = int((512 + d * std::cos(a) / 1.14) / s.divisor), y = int((470 + d * std::sin(a)) / s.divisor);
    obj[std::size_t(y) * std::size_t(obj_side) + std::size_t(x)] = 1;
  }
  for (int k = 0; k < 6; ++k) {
    const int x = (380 + 50 * k) / s.divisor, y = 120 / s.divisor;
    obj[std::size_t(y) * std::size_t(obj_side) + std::size_t(x)] = 2;
  }
  if (!write_bmp8(dir + "obj.bmp", obj_side, obj_side, obj)) return false;
  // Definitions: places within a cell, a height in cells, then the object's own values.
  if (!write_text(dir + "p001.def", "2\r\nPalm 0.3 0.4 0 0.5 1 1 1\r\nPalm 0.7 0.6 0 2.1 1.2 1.2 1.2\r\n") ||
      !write_text(dir + "p002.def", "1\r\nFloat_buoy 0.5 0.5 0 0 3 3 3\r\n"))
    return false;

  // The object list in the old names, round the island's south shore.
  const double cx = 0.5, cy = 0.25;
  auto at = [&](double ex, double ny) { return num(lon(cx + ex)) + " " + num(lat(cy + ny)); };
  std::string objects =
      "// Objects of the older scenery\r\n"
      "\r\n"
      "Hut " + at(0, 0.02) + " 0 0.5 1 1 1\r\n"
      "Group4 " + at(0.01, 0.03) + " 0 1.2 1 1 1\r\n"
      "Light3 " + at(-0.01, 0.02) + " 8 2 255 230 180\r\n"
      "LightArray2 " + at(0.02, 0.015) + " 0 0 1 1 4\r\n"
      "RoadStrobe " + at(-0.02, 0.02) + " 0 0.4 20 300 1\r\n"
      "Road7 " + at(0.0, 0.04) + " 200 0.3 8 0 1\r\n"
      "Float_buoy " + at(0.005, -0.01) + " 0 0 3 3 3\r\n"
      "Sphere1 " + at(0.015, 0.0) + " 10 5 1 1 1\r\n"
      "Smoke1 " + at(-0.015, 0.05) + " 0 3 0.5 0.5 0.5\r\n"
      "harbour.txt " + at(0.03, 0.0) + " 0 0.3 1 1 1\r\n";
  // A group of the harbour in degrees from its line, holding the jetty's group.
  const std::string harbour =
      "Hut 0.0010 0.0006 0 0 1 1 1\r\n"
      "jetty.txt 0.0020 -0.0010 0 0.2 1 1 1\r\n";
  const std::string jetty =
      "Float_buoy 0.0004 0 0 0 2 2 2\r\n"
      "Light1 0.0008 0 5 0 255 255 255\r\n";
  if (!write_text(dir + "objects.txt", objects) || !write_text(dir + "harbour.txt", harbour) ||
      !write_text(dir + "jetty.txt", jetty))
    return false;
  // Sounds in pairs of lines: eight numbers, then the file; the MP3 is not taken.
  const std::string radio = num(lon(cx)) + " " + num(lat(cy + 0.02)) + " 0 0 0 0 80 0\r\nBELL.WAV\r\n" +
                            num(lon(cx + 0.01)) + " " + num(lat(cy)) + " 0 0 0 0 50 0\r\nhorn.mp3\r\n";
  if (!write_text(dir + "radio.txt", radio)) return false;
  std::vector<float> bell(11025);
  for (std::size_t i = 0; i < bell.size(); ++i) {
    const double t = double(i) / 22050;
    bell[i] = float(0.4 * std::exp(-5 * t) * (std::sin(2 * pi * 880 * t) + 0.5 * std::sin(2 * pi * 2210 * t)));
  }
  if (!write_wav(dir + "bell.wav", bell, 22050, 1)) return false;
  if (!write_text(dir + "ports.txt", num(lon(cx)) + "   " + num(lat(cy + 0.02)) + "   " + s.port + "\r\n")) return false;

  // Models and pictures in their sub-folders; a hut of an earlier import already in the folder.
  const std::string hut = hut_model();
  if (!write_text(dir + "models/hut.x", hut) || !write_text(dir + "hut.x", hut) ||
      !write_text(dir + "models/float_buoy.x", buoy_model()) || !write_text(dir + "models/group4.x", sheds_model()) ||
      !write_bmp(dir + "graphics/road7.bmp", 64, 64, 3, stripes(64, 64, 0.9, 0.9, 0.85)))
    return false;
  return true;
}

bool write_vehicles(const std::string& root) {
  const std::string glider = root + "/vehicles/older_glider/";
  const std::string plane_cfg =
      "1\t[glider_type]\r\n1\t[eng_type]\r\n1\t[has_engine]\r\n450\t[mass]\r\n2.5\t[sink_max]\r\n"
      "0.5\t[lg_kf]\r\n4.4\t[g_max]\r\n80\t[hp]\r\n2700\t[rpm_max]\r\n72\t[prop_diam]\r\n1\t[prop_num]\r\n"
      "12.5\t[sur_w]\r\n10.6\t[spn_w]\r\n0.3\t[al_max]\r\n0.05\t[al_dihed]\r\n0.02\t[al_inst]\r\n"
      "5.2\t[cla_w]\r\n0.02\t[cd0_w]\r\n0.04\t[cdi_w]\r\n0.4\t[camera_x0]\r\n1.1\t[camera_y0]\r\n"
      "0.2\t[camera_z0]\r\n-1.5\t[x_lg1]\r\n-0.9\t[y_lg1]\r\n2.1\t[x_lg2]\r\n-0.7\t[y_lg2]\r\n"
      "glider\t[panel]\r\n0.8\t[panel_scale]\r\n1.2\t[sur_b]\r\n0.03\t[cd0]\r\n"
      "0.5\t[prop_x_st]\r\n0.2\t[prop_y_st]\r\n2\t[n_wheels]\r\n"
      "-1.5\t[wheel_z]\r\n-0.9\t[wheel_y]\r\n0.3\t[wheel_r]\r\n1\t[wheel_k]\r\n"
      "2.1\t[wheel_z]\r\n-0.7\t[wheel_y]\r\n0.2\t[wheel_r]\r\n1\t[wheel_k]\r\n"
      "pilot@older.example Notes of the older glider\r\n"
      "A two-seat motor glider of the older layout.\r\n";
  mesh_builder plane;
  const int white = plane.add_material(paint(0.95, 0.95, 0.95));
  plane.add_box({-0.4, -0.4, -3.5}, {0.4, 0.5, 3.0}, white);
  plane.add_box({-5.3, 0.3, -0.3}, {5.3, 0.4, 0.8}, white);
  plane.add_box({-1.5, 0.3, -3.4}, {1.5, 0.35, -2.8}, white);
  std::vector<std::uint8_t> sky(128 * 96 * 3);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 128; ++x) {
      std::uint8_t* p = &sky[(std::size_t(y) * 128 + std::size_t(x)) * 3];
      const bool wing = std::abs(y - 48) < 3 && std::abs(x - 64) < 50;
      p[0] = wing ? 250 : std::uint8_t(90 + y);
      p[1] = wing ? 250 : std::uint8_t(140 + y / 2);
      p[2] = wing ? 250 : 230;
    }
  if (!write_text(glider + "plane.cfg", plane_cfg) || !write_text(glider + "plane.x", plane.to_x("Glider")) ||
      !write_jpg(glider + "glider.jpg", 128, 96, 3, sky))
    return false;

  const std::string boat = root + "/vehicles/older_boat/";
  const std::string boat_cfg =
      "28 boat_length\r\n3 boat_alt\r\n1 has_engine\r\n120 motor_hp\r\n10 max_fuel_time\r\n3500 mass\r\n"
      "40 cross_section_sur\r\n0.2 hydro_cdf\r\n18 hydro_cruise\r\n3 hydro_angle\r\n0.5 hydro_alt\r\n"
      "0 bridge_x\r\n6 bridge_y\r\n-4 bridge_z\r\n2 panel_number\r\n0.7 panel_scale\r\n0 panel_x\r\n"
      "5 panel_y\r\n-2 panel_z\r\n0 panel_dx\r\n0.5 panel_dy\r\n1 panel_dz\r\n"
      "-12 prop_z\r\n-1 prop_y\r\n-13 rudder_z\r\n-0.5 rudder_y\r\n";
  mesh_builder hull;  // in feet, as older boats were modelled
  const int paint_hull = hull.add_material(paint(0.9, 0.9, 0.85)), deck = hull.add_material(paint(0.6, 0.45, 0.3));
  hull.add_box({-5, -2, -14}, {5, 2, 12}, paint_hull);
  hull.add_box({-3, 2, -8}, {3, 6, 2}, deck);
  std::vector<std::uint8_t> picture(96 * 64 * 3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      std::uint8_t* p = &picture[(std::size_t(y) * 96 + std::size_t(x)) * 3];
      const bool hull_px = y > 30 && y < 42 && x > 14 && x < 82;
      p[0] = hull_px ? 240 : std::uint8_t(30 + y);
      p[1] = hull_px ? 240 : std::uint8_t(80 + y);
      p[2] = hull_px ? 235 : 160;
    }
  return write_text(boat + "boat.cfg", boat_cfg) && write_text(boat + "boat.x", hull.to_x("Hull")) &&
         write_bmp(boat + "boat.bmp", 96, 64, 3, picture);
}

// The navigation database: three lines of preamble, then records of kind, latitude, longitude,
// elevation, frequency, range, heading and identifier. Kestrel Island (35.0 to 35.125 north,
// 40.125 to 40.0 west) holds its beacon, VOR and localiser with stations of other kinds; the
// older harbour has a VOR of its own; the rest lies outside both.
std::string earth_nav() {
  return "I\r\n"
         "810 Version - sample navigation data of the bundled sceneries.\r\n"
         "\r\n"
         "2  35.047444 -40.040460     30   382   50      0.0 KST  Kestrel NDB\r\n"
         "3  35.066550 -40.070197    210 11430  130      0.0 KES  Kestrel VOR-DME\r\n"
         "4  35.052511 -40.051507      5 10990   18    349.0 IKB  KSTR 35 ILS-cat-I\r\n"
         "6  35.043000 -40.049800      5 10990   10 300349.0 IKB  KSTR 35 GS\r\n"
         "8  35.030000 -40.048000      0     0    0    349.0 ---- KSTR 35 MM\r\n"
         "13 35.047444 -40.040460     30   382   50      0.0 KST  Kestrel NDB DME\r\n"
         "2  35.200000 -40.060000      0   415   50      0.0 NRT  North Rock NDB\r\n"
         "3  34.900000 -40.300000      0 11280  130      0.0 SWT  South West VOR\r\n"
         "12 35.400000 -41.200000      0 10870   18    105.0 IWH  West Harbour 10 DME-ILS\r\n"
         "4  34.000000 -42.000000      0 10950   18    270.0 IAT  Atoll 27 ILS-cat-I\r\n"
         "3  35.850000 -40.850000     20 11610  130      0.0 HBR  Older Harbour VOR\r\n"
         "99\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[2] : "";
  if (what == "earth_nav") return write_text(std::string(argv[1]) + "/tools/earth_nav.dat", earth_nav()) ? 0 : fail("earth_nav.dat");
  if (what != "older") {
    std::fprintf(stderr, "usage: gen_older <folder> <older|earth_nav>\n");
    return 2;
  }
  const std::string root = argv[1];
  const older_scenery sceneries[] = {
      {"older_harbour", false, 1, 30, 2, -41.0, 36.0, "Older Harbour"},
      {"older_atoll", true, 4, 400, 3, -43.0, 34.5, "Older Atoll"},
  };
  for (const older_scenery& s : sceneries)
    if (!write_scenery(root, s)) return fail(s.name);
  if (!write_vehicles(root)) return fail("vehicles");
  return 0;
}
