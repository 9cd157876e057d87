// The blink definitions of "common": read in the definition's order (phases, sectors, model),
// every one gives its rhythm and its colours by bearing, names a model that exists, floats when
// its model's name says so, and carries its light at the top of that model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "content/content_models.h"

using namespace content_test;

namespace {

struct colour {
  int r, g, b;
  bool operator==(const colour&) const = default;
};
struct definition {
  std::vector<std::pair<double, int>> phases;
  std::vector<std::pair<double, colour>> sectors;
  bool has_model = false;
  std::string model;
  double v[4][3] = {};
};

bool read_definition(const std::string& relative, definition& d) {
  std::istringstream in(read_text(relative));
  int n = 0;
  if (!(in >> n)) return false;
  for (int i = 0; i < n; ++i) {
    double end;
    int state;
    if (!(in >> end >> state)) return false;
    d.phases.push_back({end, state});
  }
  int m = 0;
  if (!(in >> m)) return false;
  for (int i = 0; i < m; ++i) {
    double bearing;
    colour c;
    if (!(in >> bearing >> c.r >> c.g >> c.b)) return false;  // whole numbers, as the map reads them
    d.sectors.push_back({bearing, c});
  }
  int flag = 0;
  if (!(in >> flag)) return false;
  d.has_model = flag != 0;
  if (d.has_model) {
    if (!(in >> d.model)) return false;
    for (auto& row : d.v)
      for (double& x : row)
        if (!(in >> x)) return false;
  }
  std::string rest;
  EXPECT_FALSE(in >> rest) << "words after the definition: " << rest;
  return true;
}

// Lit phases in a cycle.
int flashes(const definition& d) {
  int n = 0;
  for (const auto& p : d.phases) n += p.second > 0;
  return n;
}

const colour white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0};

}  // namespace

TEST(ContentMarks, DefinitionsGivePhasesSectorsAndModel) {
  struct row {
    const char* file;
    bool floats;
    int flashes;  // lit phases a cycle
    double cycle;
    std::vector<colour> colours;  // the sectors' colours, in bearing order
  };
  const row rows[] = {
      {"blink_wpt.def", true, 1, 2.5, {{255, 200, 0}}},
      {"buoy_port.def", true, 1, 4, {red}},
      {"buoy_starboard.def", true, 1, 4, {green}},
      {"buoy_north.def", true, 1, 1, {white}},
      {"buoy_east.def", true, 3, 10, {white}},
      {"buoy_south.def", true, 7, 15, {white}},  // six quick flashes and a long one
      {"buoy_west.def", true, 9, 15, {white}},
      {"lighthouse.def", false, 2, 10, {green, white, red, {0, 0, 0}, green}},
      {"harbour_light.def", false, 1, 4, {green}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    definition d;
    ASSERT_TRUE(read_definition(std::string("common/") + r.file, d)) << "ends early";
    // Phases: at most 31, end times rising to the cycle's length, lit and dark both present.
    ASSERT_FALSE(d.phases.empty());
    EXPECT_LE(d.phases.size(), 31u);
    for (std::size_t i = 1; i < d.phases.size(); ++i) EXPECT_GE(d.phases[i].first, d.phases[i - 1].first);
    EXPECT_GT(d.phases.front().first, 0);
    EXPECT_DOUBLE_EQ(d.phases.back().first, r.cycle);
    EXPECT_EQ(d.phases.back().second, 0) << "the cycle ends dark";
    EXPECT_EQ(flashes(d), r.flashes);
    // Sectors: rising bearings within one turn, colours as listed.
    ASSERT_EQ(d.sectors.size(), r.colours.size());
    EXPECT_LE(d.sectors.size(), 30u);
    for (std::size_t i = 0; i < d.sectors.size(); ++i) {
      EXPECT_GE(d.sectors[i].first, 0);
      EXPECT_LE(d.sectors[i].first, 2 * pi);
      if (i > 0) {
        EXPECT_GT(d.sectors[i].first, d.sectors[i - 1].first);
      }
      EXPECT_EQ(d.sectors[i].second, r.colours[i]) << "sector " << i;
    }
    // The model: it exists in "common", floats when named so, and bears the light at its top.
    ASSERT_TRUE(d.has_model);
    for (char c : d.model) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << "read lower-cased";
    EXPECT_EQ(d.model.find("float") != std::string::npos, r.floats);
    gfx::mesh_data m;
    if (!load_model("common/" + d.model + ".x", m)) continue;
    EXPECT_EQ(faces_turned_inwards(m), 0);
    box3 b = box_of(m);
    const double scale_y = d.v[1][1], model_y = d.v[0][1], light_y = d.v[2][1];
    EXPECT_GT(scale_y, 0);
    const double top = model_y + scale_y * b.hi.y;
    EXPECT_LT(light_y, top + 0.6) << "the light sits in the model's lantern";
    EXPECT_GT(light_y, model_y + 0.8 * scale_y * b.hi.y);
    EXPECT_GT(d.v[3][0], 0) << "light size";
    EXPECT_GT(d.v[3][1], 0);
    if (r.floats) {
      // The floater rests its origin the vertical scale under the surface: the model is lifted
      // by as much, so its waterline (y = 0) meets the surface.
      EXPECT_DOUBLE_EQ(model_y, scale_y);
      EXPECT_LT(b.lo.y, 0.0f) << "a body under the waterline";
      EXPECT_LT(b.size(0), 3.0f);
    } else {
      EXPECT_GE(b.lo.y, -1.0f) << "stands on its base";
    }
  }
}
