// The weapon folders: weapon.cfg read as the weapon loader reads it (value-key pairs, keys
// without regard to case) gives each weapon its kind with physical values; the base, turret,
// barrel and shell models read back and meet at the configured offsets; the spray weapons carry
// their pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "content/content_models.h"

using namespace content_test;

namespace {

// Every key the loader compares; anything else in the file would be skipped, or shift the pairs.
const char* const weapon_keys[] = {
    "[explodes_in_water]", "[fixed_rotation]", "[fixed_elevation]", "[weapon_guided]", "[mass]",
    "[cross_section]",     "[cd0]",            "[thrust]",          "[burn_time]",     "[time_max]",
    "[launch_vel]",        "[launch_x]",       "[launch_y]",        "[launch_z]",      "[turret_x]",
    "[turret_y]",          "[turret_z]",       "[barrel_x]",        "[barrel_y]",      "[barrel_z]",
    "[beta_base]",         "[gama_base]",      "[beta_base_min]",   "[beta_base_max]", "[gama_base_min]",
    "[gama_base_max]",     "[axis_allied]",    "[max_engage]",      "[reload_time]",   "[scale]",
    "[barrel_fps]",        "[salvo_rate]",     "[salvo_size]",      "[max_rounds]",    "[weapon_group]",
    "[damage]",            "[kill_radius]",    "[laser_weapon]",    "[laser_width]",   "[water_drop]",
    "[water_cannon]",      "[water_bomb]",     "[water_width]",     "[reflect]",       "[bump]",
    "[bump_name]",
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct weapon_cfg {
  std::map<std::string, double> v;
  double get(const std::string& key, double fallback) const {
    auto it = v.find(key);
    return it == v.end() ? fallback : it->second;
  }
  bool flag(const std::string& key, bool fallback) const { return get(key, fallback ? 1 : 0) > 0; }
};

bool read_weapon(const std::string& folder, weapon_cfg& out) {
  std::string text = read_text("weapons/" + folder + "/weapon.cfg");
  if (text.empty()) return false;
  std::vector<std::string> w = words_of(text);
  EXPECT_EQ(w.size() % 2, 0u) << "value-key pairs";
  for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
    std::string key = lower(w[i + 1]);
    bool known = false;
    for (const char* k : weapon_keys) known = known || key == k;
    EXPECT_TRUE(known) << w[i + 1];
    char* end = nullptr;
    double v = std::strtod(w[i].c_str(), &end);
    EXPECT_TRUE(end && *end == 0) << "a number: " << w[i];
    EXPECT_LT(std::fabs(v), 1e5) << key;
    out.v[key] = v;
  }
  return true;
}

enum class kind { projectile, guided, bomb, under_water, laser, flame, water_cannon, water_drop };

// The kind the loader derives, first matching case.
kind kind_of(const weapon_cfg& c) {
  if (c.flag("[water_drop]", false)) return kind::water_drop;
  if (c.flag("[water_cannon]", false)) return kind::water_cannon;
  if (c.flag("[laser_weapon]", false)) return kind::laser;
  if (c.get("[salvo_rate]", 0) > 0) return kind::flame;
  if (!c.flag("[explodes_in_water]", true)) return kind::under_water;
  if (c.flag("[weapon_guided]", false)) return kind::guided;
  if (c.get("[launch_vel]", 0) == 0 && c.get("[burn_time]", 0) == 0) return kind::bomb;
  return kind::projectile;
}

struct row {
  const char* folder;
  kind expected;
  bool turns;  // the turret and barrel move
};
const row rows[] = {
    {"deck_gun", kind::projectile, true},   {"missile", kind::guided, false},
    {"bomb", kind::bomb, false},            {"torpedo", kind::under_water, false},
    {"Laser", kind::laser, true},           {"flame_thrower", kind::flame, true},
    {"water_cannon", kind::water_cannon, true}, {"water_drop", kind::water_drop, false},
};

}  // namespace

TEST(ContentWeapons, ConfigurationsGiveEachItsKind) {
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    weapon_cfg c;
    ASSERT_TRUE(read_weapon(r.folder, c)) << "missing weapon.cfg";
    EXPECT_EQ(kind_of(c), r.expected);
    EXPECT_EQ(!c.flag("[fixed_rotation]", true) && !c.flag("[fixed_elevation]", true), r.turns);
    const double mass = c.get("[mass]", 1);
    EXPECT_TRUE(mass > 0 && mass < 5000) << mass;
    EXPECT_LE(c.get("[launch_vel]", 0), 1500);
    EXPECT_GE(c.get("[cross_section]", 0.1), 0);
    EXPECT_GE(c.get("[time_max]", 100), c.get("[burn_time]", 0)) << "the motor stops before the flight ends";
    if (r.expected == kind::guided || r.expected == kind::under_water) {
      EXPECT_GT(c.get("[thrust]", 0), 0) << "a motor";
      EXPECT_GT(c.get("[burn_time]", 0), 0);
      // Thrust beats drag at launch speed: the weapon speeds up.
      const double rho = r.expected == kind::under_water ? 1000 : 1.2, v = c.get("[launch_vel]", 0) + 1;
      EXPECT_GT(c.get("[thrust]", 0), 0.5 * rho * v * v * c.get("[cd0]", 1) * c.get("[cross_section]", 0.1));
    }
    if (r.expected == kind::flame || r.expected == kind::water_cannon || r.expected == kind::water_drop) {
      EXPECT_GT(c.get("[salvo_rate]", 0), 0) << "an emission interval";
      EXPECT_GT(c.get("[burn_time]", 0), 0) << "a spray that lasts";
    }
    if (r.expected == kind::laser) {
      EXPECT_GT(c.get("[laser_width]", 0.5), 0);
    }
    if (r.expected == kind::water_drop) {
      // The barrel points down at rest: its pitch is minus the rest elevation.
      EXPECT_NEAR(c.get("[gama_base]", 0), -1.5708, 1e-3);
    }
  }
}

// The four models load, face outwards, and the muzzle (the launch offset) lies at the barrel.
TEST(ContentWeapons, ModelsMeetAtTheirOffsets) {
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    weapon_cfg c;
    ASSERT_TRUE(read_weapon(r.folder, c));
    const std::string dir = std::string("weapons/") + r.folder + "/";
    box3 boxes[4];
    const char* parts[] = {"base.x", "turret.x", "barrel.x", "shell.x"};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(parts[k]);
      gfx::mesh_data m;
      if (!load_model(dir + parts[k], m)) continue;
      EXPECT_EQ(faces_turned_inwards(m), 0);
      boxes[k] = box_of(m);
      for (int a = 0; a < 3; ++a) EXPECT_LT(boxes[k].size(a), 10.0f) << "axis " << a;
    }
    const box3& barrel = boxes[2];
    const float lx = float(c.get("[launch_x]", 0)), ly = float(c.get("[launch_y]", 0)), lz = float(c.get("[launch_z]", 0));
    const float reach = 0.2f;
    EXPECT_TRUE(lx > barrel.lo.x - reach && lx < barrel.hi.x + reach && ly > barrel.lo.y - reach &&
                ly < barrel.hi.y + reach && lz > barrel.lo.z - reach && lz < barrel.hi.z + reach)
        << "muzzle at " << lx << ", " << ly << ", " << lz;
    // The shell's rear: where a motor's flame and smoke trail start.
    if (r.expected == kind::projectile || r.expected == kind::guided || r.expected == kind::bomb ||
        r.expected == kind::under_water) {
      EXPECT_GT(-boxes[3].lo.z, 0.05f);
    }
  }
}

TEST(ContentWeapons, SprayWeaponsCarryTheirPictures) {
  const char* files[] = {"weapons/flame_thrower/flame.dds", "weapons/water_cannon/bsplash.dds",
                         "weapons/water_drop/bsplash.dds"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    gfx::dds_image img;
    if (!read_dds_file(f, img)) continue;
    EXPECT_EQ(img.fmt, gfx::format::a8r8g8b8);
    int clear = 0, solid = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        int a = alpha_of(texel(img, x, y));
        clear += a == 0;
        solid += a > 200;
      }
    EXPECT_GT(clear, 0) << "alpha in the file";
    EXPECT_GT(solid, 0);
  }
}
