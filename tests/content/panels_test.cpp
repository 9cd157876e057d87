// The cockpit panels: a selection file for every vehicle type and the free camera, each naming a
// panel folder whose panel.cfg names instruments that exist; every instrument's name gives it a
// needle law, its instrument.cfg holds the block that law needs and one needle%d.x per needle,
// and the marks on its dial lie where the needles point for the ends of their scales.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "content/content_models.h"
#include "panels/instrument.h"
#include "panels/instrument_windows.h"

using namespace content_test;
namespace fs = std::filesystem;

namespace {

// The program's own name table: the first part found in a name gives its type.
int type_of(const std::string& name) { return instrument::type_of_name(name); }

bool has_needle_law(int t) {
  return (t >= 1 && t <= 37) || (t >= 40 && t <= 56) || (t >= 60 && t <= 64) || (t >= 70 && t <= 74) ||
         (t >= 80 && t <= 95);
}
bool is_readout(int t) { return t >= 101 && t <= 122; }
// Drawn by its own library, which lies in its folder.
bool is_plugin(int t) { return t == 250; }
// A window the panel draws on its face (the GPS, the chart...): a bracket, no needles.
bool is_window(int t) { return is_window_type(t) && !is_plugin(t); }

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A panel.cfg as the panel reader takes it: value-key pairs, the header up to "[instruments]",
// then one instrument from each "[name]".
struct panel_entry {
  std::string name;
  double x = 0, y = 0, z = 0, scale = 1;
};
struct panel_file {
  int declared = -1;
  std::vector<panel_entry> instruments;
};
panel_file read_panel_cfg(const std::string& text) {
  panel_file p;
  std::vector<std::string> w = words_of(text);
  bool header = true;
  for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
    std::string key = lower(w[i + 1]);
    double v = std::atof(w[i].c_str());
    if (header) {
      if (key == "[instruments]") {
        p.declared = int(v);
        header = false;
      }
      continue;
    }
    if (key == "[name]") {
      p.instruments.push_back({w[i]});
    } else if (!p.instruments.empty()) {
      panel_entry& e = p.instruments.back();
      if (key == "[xpos]") e.x = v;
      if (key == "[ypos]") e.y = v;
      if (key == "[zpos]") e.z = v;
      if (key == "[scale]") e.scale = v;
    }
  }
  return p;
}

struct needle_cal {
  double x, y, z, scale, min_value, max_value, min_angle, max_angle;
};
// instrument.cfg of an analog instrument: the count and eight values a needle, each value with
// a label after it.
bool read_needles(const std::string& text, std::vector<needle_cal>& out, int& declared) {
  std::vector<std::string> w = words_of(text);
  if (w.size() < 2) return false;
  declared = std::atoi(w[0].c_str());
  for (int k = 0; k < declared; ++k) {
    std::size_t at = 2 + std::size_t(k) * 16;
    if (at + 16 > w.size()) return false;
    double v[8];
    for (int j = 0; j < 8; ++j) v[j] = std::atof(w[at + std::size_t(j) * 2].c_str());
    out.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  return true;
}

std::vector<std::string> instrument_folders() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(runtime_path("instruments")))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Clockwise angle from 12 o'clock, in [0, 2 pi).
double clockwise(double x, double y) {
  double t = std::atan2(x, y);
  return t < 0 ? t + 2 * pi : t;
}
double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 2 * pi);
  return std::min(d, 2 * pi - d);
}

}  // namespace

// The scene picks a selection file by vehicle type (and the free camera's compass.cfg); the
// words come in value-name pairs and a name is found by the part it contains.
TEST(ContentPanels, SelectionFilesNameTheirPanels) {
  const char* files[] = {"hang_glider", "para_glider", "twin", "ultralight", "glider", "plane", "trike",
                         "paraplane",   "autogyro",    "helicopter", "balloon", "car", "boat_azipod",
                         "boat_twin",   "sail",        "boat",       "sub",     "compass"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    std::string text = read_text(std::string("panels/") + f + ".cfg");
    ASSERT_FALSE(text.empty()) << "missing";
    std::vector<std::string> w = words_of(text);
    ASSERT_EQ(w.size() % 2, 0u);
    std::map<std::string, std::string> keys;
    for (std::size_t i = 0; i + 1 < w.size(); i += 2)
      for (const char* k : {"panel_name", "panel_scale", "panel_x", "panel_y", "panel_z", "panel_alfa", "panel_beta",
                            "panel_gama"})
        if (w[i + 1].find(k) != std::string::npos) keys[k] = w[i];
    ASSERT_TRUE(keys.count("panel_name"));
    // Without it the panel would lean one radian to the side.
    EXPECT_TRUE(keys.count("panel_gama"));
    EXPECT_DOUBLE_EQ(std::atof(keys["panel_gama"].c_str()), 0.0);
    EXPECT_DOUBLE_EQ(std::atof(keys["panel_scale"].c_str()), 1.0);
    for (const char* k : {"panel_x", "panel_y", "panel_z"}) EXPECT_LT(std::fabs(std::atof(keys[k].c_str())), 2.0) << k;
    EXPECT_GT(std::atof(keys["panel_z"].c_str()), 0.3) << "in front of the eye";
    const std::string folder = "panels/" + keys["panel_name"] + "/";
    EXPECT_TRUE(fs::is_regular_file(runtime_path(folder + "panel.cfg")));
    gfx::mesh_data board;
    load_model(folder + "panel.x", board);
  }
}

// Every instrument a panel names has its folder, and sits on the panel's board.
TEST(ContentPanels, PanelsNameInstrumentsThatExist) {
  int panels = 0;
  for (const auto& e : fs::directory_iterator(runtime_path("panels"))) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    ++panels;
    panel_file p = read_panel_cfg(read_text("panels/" + name + "/panel.cfg"));
    ASSERT_GT(p.declared, 0);
    ASSERT_LE(p.declared, 128);
    EXPECT_EQ(std::size_t(p.declared), p.instruments.size());
    gfx::mesh_data board;
    if (!load_model("panels/" + name + "/panel.x", board)) continue;
    box3 b = box_of(board);
    for (const panel_entry& i : p.instruments) {
      SCOPED_TRACE(i.name);
      EXPECT_TRUE(fs::is_directory(runtime_path("instruments/" + i.name)));
      const int type = type_of(i.name);
      EXPECT_TRUE(has_needle_law(type) || is_readout(type) || is_plugin(type) || is_window(type));
      EXPECT_TRUE(i.x > b.lo.x && i.x < b.hi.x && i.y > b.lo.y && i.y < b.hi.y) << "on the board";
      EXPECT_TRUE(i.z < 0 && i.z > -0.05) << "just in front of the board's face";
      // A plug-in's or a window's scale is its picture's width, and it has no slides.
      if (!is_plugin(type) && !is_window(type)) { EXPECT_GT(i.scale, 0.25) << "slides would be scaled tenfold"; }
    }
  }
  EXPECT_EQ(panels, 18);
}

// The name decides the law; the file must hold what that law reads: the readout block, or the
// needles with one model each.
TEST(ContentPanels, InstrumentsHoldTheirNeedlesOrReadout) {
  for (const std::string& name : instrument_folders()) {
    SCOPED_TRACE(name);
    const int type = type_of(name);
    ASSERT_TRUE(has_needle_law(type) || is_readout(type) || is_plugin(type) || is_window(type)) << "type " << type;
    const std::string dir = "instruments/" + name + "/";
    if (is_plugin(type)) {
      EXPECT_TRUE(fs::is_regular_file(runtime_path(dir + "instrument64.so")));
      EXPECT_FALSE(fs::exists(runtime_path(dir + "needle0.x")));
      continue;
    }
    gfx::mesh_data dial;
    load_model(dir + "dial.x", dial);
    std::string text = read_text(dir + "instrument.cfg");
    ASSERT_FALSE(text.empty());
    int files = 0;
    while (fs::exists(runtime_path(dir + "needle" + std::to_string(files) + ".x"))) ++files;
    if (is_window(type)) {
      EXPECT_GT(dial.face_count(), 0u) << "the window's bracket";
      EXPECT_EQ(files, 0);
      continue;
    }
    if (is_readout(type)) {
      std::vector<std::string> w = words_of(text);
      ASSERT_EQ(w.size(), 18u) << "nine values, each with its label";
      EXPECT_GT(std::atof(w[6].c_str()), 0) << "text size";
      for (int k = 4; k < 8; ++k) {
        int c = std::atoi(w[std::size_t(k) * 2].c_str());
        EXPECT_TRUE(c >= 0 && c <= 255) << "colour component " << k;
      }
      EXPECT_EQ(std::atoi(w[14].c_str()), 255) << "opaque text";
      EXPECT_EQ(files, 0);
      continue;
    }
    std::vector<needle_cal> needles;
    int declared = 0;
    ASSERT_TRUE(read_needles(text, needles, declared));
    EXPECT_GE(declared, 1);
    EXPECT_LE(declared, 8);
    EXPECT_EQ(declared, files) << "one needle%d.x per needle";
    for (int k = 0; k < files; ++k) {
      gfx::mesh_data needle;
      load_model(dir + "needle" + std::to_string(k) + ".x", needle);
      EXPECT_EQ(faces_turned_inwards(needle), 0) << "needle " << k;
    }
    EXPECT_EQ(faces_turned_inwards(dial), 0);
    for (const needle_cal& n : needles) {
      EXPECT_GT(n.scale, 0);
      EXPECT_LT(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 0.1) << "on the instrument";
    }
  }
}

// Pointers that the laws turn about z over a scale: at the ends of the needle's value range the
// pointer stands on the first and the last mark of the dial, and no mark lies outside the arc
// it sweeps. Marks are the dial's pure white faces.
TEST(ContentPanels, DialMarksMatchTheNeedleCalibration) {
  const std::set<int> pointer_types = {1, 4, 5, 6, 7, 8, 9, 10, 11, 14, 19, 20, 21, 50, 51, 52, 54, 55, 56, 72};
  int checked = 0;
  for (const std::string& name : instrument_folders()) {
    if (!pointer_types.count(type_of(name))) continue;
    SCOPED_TRACE(name);
    const std::string dir = "instruments/" + name + "/";
    std::vector<needle_cal> needles;
    int declared = 0;
    ASSERT_TRUE(read_needles(read_text(dir + "instrument.cfg"), needles, declared));
    ASSERT_FALSE(needles.empty());
    const needle_cal& n = needles[0];
    gfx::mesh_data dial, pointer;
    if (!load_model(dir + "dial.x", dial) || !load_model(dir + "needle0.x", pointer)) continue;
    box3 pb = box_of(pointer);
    EXPECT_GT(pb.hi.y, 3 * std::fabs(pb.lo.y)) << "the pointer points along +y at angle 0";
    // Mark directions: centres of the white quads seen from the needle's pivot.
    std::vector<double> marks;
    const auto& ix = dial.indices();
    for (std::uint32_t f = 0; f < dial.face_count(); ++f) {
      const auto& d = dial.materials()[dial.attributes()[f]].mat.diffuse;
      if (d.r != 1.0f || d.g != 1.0f || d.b != 1.0f) continue;
      double cx = 0, cy = 0;
      for (int k = 0; k < 3; ++k) {
        vec3 p = dial.position(ix[std::size_t(f) * 3 + std::size_t(k)]);
        cx += p.x / 3;
        cy += p.y / 3;
      }
      marks.push_back(clockwise(cx - n.x, cy - n.y));
    }
    ASSERT_GE(marks.size(), 4u) << "the dial has a scale";
    auto nearest = [&](double t) {
      double best = 10;
      for (double m : marks) best = std::min(best, angle_gap(m, t));
      return best;
    };
    const double tol = 1.5 * pi / 180;
    // The laws turn the needle counter-clockwise by the angle: clockwise by its negative.
    EXPECT_LT(nearest(-n.min_angle), tol) << "a mark at the start of the scale";
    EXPECT_LT(nearest(-n.max_angle), tol) << "a mark at the end of the scale";
    const double sweep = std::fabs(n.max_angle - n.min_angle);
    if (sweep < 2 * pi - 0.01) {
      double lo = std::min(-n.min_angle, -n.max_angle), hi = std::max(-n.min_angle, -n.max_angle);
      for (double m : marks) {
        double t = m;
        while (t < lo - tol) t += 2 * pi;
        while (t > hi + tol) t -= 2 * pi;
        EXPECT_TRUE(t >= lo - tol && t <= hi + tol) << "a mark outside the arc at " << m * 180 / pi << " degrees";
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
}
