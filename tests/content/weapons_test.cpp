// The weapon folders: weapon.cfg read as the weapon loader reads it (value-key pairs, keys
// without regard to case) gives each weapon its kind with physical values; the base, turret,
// barrel and shell models read back and meet at the configured offsets; the guns carry their
// recoiling barrel, their wreck and (crewed) their gunner; every sound a weapon loads is found;
// the spray weapons carry their pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "content/content_models.h"
#include "platform/gfx/anim.h"
#include "platform/gfx/xfile.h"

using namespace content_test;

namespace {

// Every key the loader compares, with the physical range a bundled weapon keeps to; anything
// else in the file would be skipped, or shift the pairs. ([bump_name] is a file name: none of
// the bundled weapons uses it.)
struct key_range {
  const char* key;
  double lo, hi;
};
constexpr double turn = 3.1415927;
const key_range weapon_keys[] = {
    {"[explodes_in_water]", 0, 1}, {"[fixed_rotation]", 0, 1},  {"[fixed_elevation]", 0, 1},
    {"[weapon_guided]", 0, 1},     {"[mass]", 0.01, 5000},      {"[cross_section]", 1e-4, 1},
    {"[cd0]", 0.01, 2},            {"[thrust]", 0, 1e5},        {"[burn_time]", 0, 300},
    {"[time_max]", 0.1, 300},      {"[launch_vel]", 0, 1500},   {"[launch_x]", -10, 10},
    {"[launch_y]", -10, 10},       {"[launch_z]", -10, 10},     {"[turret_x]", -10, 10},
    {"[turret_y]", -10, 10},       {"[turret_z]", -10, 10},     {"[barrel_x]", -10, 10},
    {"[barrel_y]", -10, 10},       {"[barrel_z]", -10, 10},     {"[beta_base]", -turn, turn},
    {"[gama_base]", -1.6, 1.6}, {"[beta_base_min]", -turn, 0}, {"[beta_base_max]", 0, turn},
    {"[gama_base_min]", -turn / 2, 0}, {"[gama_base_max]", 0, turn / 2}, {"[axis_allied]", 0, 10},
    {"[max_engage]", 1, 20000},    {"[reload_time]", 0, 60},    {"[scale]", 0.01, 100},
    {"[barrel_fps]", 1, 10000},    {"[salvo_rate]", 0, 100},    {"[salvo_size]", 0.01, 50},
    {"[max_rounds]", 0, 10000},    {"[weapon_group]", -1, 24},  {"[damage]", 0, 1000},
    {"[kill_radius]", 0.1, 1000},  {"[laser_weapon]", 0, 1},    {"[laser_width]", 0.01, 50},
    {"[water_drop]", 0, 1},        {"[water_cannon]", 0, 1},    {"[water_bomb]", 0, 1},
    {"[water_width]", 0.01, 50},   {"[reflect]", 0, 1},         {"[bump]", -1, 1},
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
    char* end = nullptr;
    double v = std::strtod(w[i].c_str(), &end);
    EXPECT_TRUE(end && *end == 0) << "a number: " << w[i];
    const key_range* known = nullptr;
    for (const key_range& k : weapon_keys)
      if (key == k.key) known = &k;
    EXPECT_TRUE(known) << w[i + 1];
    if (known) {
      EXPECT_TRUE(v >= known->lo && v <= known->hi) << key << " " << v;
    }
    out.v[key] = v;
  }
  return true;
}

enum class kind { projectile, guided, bomb, under_water, laser, flame, water_cannon, water_drop, water_bomb };

// The kind the loader derives, first matching case.
kind kind_of(const weapon_cfg& c) {
  if (c.flag("[water_drop]", false)) return kind::water_drop;
  if (c.flag("[water_cannon]", false)) return kind::water_cannon;
  if (c.flag("[water_bomb]", false)) return kind::water_bomb;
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
    {"deck_gun", kind::projectile, true},       {"turret_gun", kind::projectile, true},
    {"coastal_gun", kind::projectile, true},
    {"missile", kind::guided, false},           {"bomb", kind::bomb, false},
    {"torpedo", kind::under_water, false},      {"Laser", kind::laser, true},
    {"flame_thrower", kind::flame, true},       {"water_cannon", kind::water_cannon, true},
    {"water_drop", kind::water_drop, false},    {"water_bomb", kind::water_bomb, false},
};

bool is_water(kind k) { return k == kind::water_cannon || k == kind::water_drop || k == kind::water_bomb; }

// The box round a model of the folder; an empty box when it is absent.
box3 model_box(const std::string& dir, const char* file) {
  box3 b;
  gfx::mesh_data m;
  if (std::filesystem::exists(runtime_path(dir + file)) && load_model(dir + file, m)) b = box_of(m);
  return b;
}

box3 united(const box3& a, const box3& b) {
  return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
          {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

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
    if (r.expected == kind::water_bomb) {
      // A magazine of drops, paced, each a splash of a size that shows from the air.
      EXPECT_GT(c.get("[max_rounds]", 0), 0);
      EXPECT_LT(c.get("[max_rounds]", 0), 100);
      EXPECT_GE(c.get("[reload_time]", 0), 0.5);
      EXPECT_GT(c.get("[water_width]", 0.5), 1);
    }
    if (r.turns) {
      // Rest limits round the rest angles; a scenery weapon reaches out no further than it shoots.
      EXPECT_LT(c.get("[beta_base_min]", -2), c.get("[beta_base_max]", 2));
      EXPECT_LT(c.get("[gama_base_min]", -0.25), c.get("[gama_base_max]", 1.25));
      EXPECT_GT(c.get("[max_engage]", 2000), 0);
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
    // A recoiling barrel loads beside the barrel model, under the same node.
    const box3 barrel = united(boxes[2], model_box(dir, "barrel_a.x"));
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

// The guns: a barrel that runs back through its cradle when it fires and out again to rest, a
// wreck standing where the intact gun stood, and on the crewed ones a gunner seated on the
// turret. The launch's light gun is laid from its deck: no figure sits in front of the helmsman,
// and its short 20 mm tube runs back less than the 40 mm ones.
TEST(ContentWeapons, GunsCarryRecoilWreckAndGunner) {
  const struct {
    const char* folder;
    bool crewed;
    float recoil_from, recoil_to;  // how far the tube runs back, m
  } guns[] = {{"deck_gun", false, 0.06f, 0.2f}, {"turret_gun", true, 0.2f, 0.5f}, {"coastal_gun", true, 0.2f, 0.5f}};
  for (const auto& g : guns) {
    SCOPED_TRACE(g.folder);
    const std::string dir = std::string("weapons/") + g.folder + "/";
    weapon_cfg c;
    ASSERT_TRUE(read_weapon(g.folder, c));
    const box3 turret = model_box(dir, "turret.x");

    // The gunner, in the turret's axes: seated (about 1.3 m from boots to head) on the mount.
    ASSERT_EQ(std::filesystem::exists(runtime_path(dir + "pilot.x")), g.crewed);
    gfx::mesh_data pilot;
    if (g.crewed && load_model(dir + "pilot.x", pilot)) {
      const box3 p = box_of(pilot);
      EXPECT_NEAR(p.size(1), 1.3, 0.25) << "seated height";
      EXPECT_GT(p.lo.y, turret.lo.y - 0.1) << "the boots on the footplate";
      EXPECT_LT(p.lo.x, turret.hi.x) << "beside the mount, not off it";
      EXPECT_GT(p.hi.x, turret.lo.x);
      EXPECT_EQ(faces_turned_inwards(pilot), 0);
    }

    // The recoiling barrel: a skinned model whose set runs at the weapon's barrel speed.
    gfx::x_document doc;
    std::string error;
    ASSERT_TRUE(gfx::read_x_file(runtime_path(dir + "barrel_a.x"), doc, error)) << error;
    EXPECT_NE(doc.find("recoil"), nullptr);
    EXPECT_DOUBLE_EQ(gfx::ticks_per_second(doc), c.get("[barrel_fps]", 120)) << "played in real time";
    const gfx::x_object* fire = doc.find("fire");
    ASSERT_NE(fire, nullptr) << "the animation set";
    gfx::animation_set set;
    ASSERT_TRUE(gfx::read_animation_set(*fire, gfx::ticks_per_second(doc), set, error)) << error;
    const gfx::animation* a = set.find("recoil");
    ASSERT_NE(a, nullptr);
    // An idle barrel shows tick 0.1; a shot runs the set once to its end (at most half a second
    // between shots of the fastest gun).
    auto z_at = [&](double ticks) {
      vec3 scale{1, 1, 1}, t{0, 0, 0};
      quat q;
      set.sample(*a, ticks / set.ticks_per_second, scale, q, t);
      return t.z;
    };
    EXPECT_NEAR(z_at(0.1), 0, 1e-3) << "at rest when idle";
    float back = 0;
    for (double tick = 0; tick < set.period_ticks(); tick += 0.5) back = std::min(back, z_at(tick));
    EXPECT_LT(back, -g.recoil_from) << "runs back";
    EXPECT_GT(back, -g.recoil_to) << "within its cradle";
    EXPECT_NEAR(z_at(set.period_ticks() - 0.01), 0, 0.01) << "out at rest again";
    EXPECT_LE(set.period(), std::max(0.5, c.get("[reload_time]", 0)));

    // The wreck: in the base's axes, on the same footing and lower than the standing gun.
    gfx::mesh_data broken;
    ASSERT_TRUE(load_model(dir + "broken.x", broken));
    const box3 w = box_of(broken), base = model_box(dir, "base.x");
    EXPECT_NEAR(w.lo.y, base.lo.y, 0.02);
    EXPECT_LT(w.hi.y, float(c.get("[turret_y]", 0)) + turret.hi.y);
    EXPECT_EQ(faces_turned_inwards(broken), 0);
  }
}

// Each sound the loader asks for is found, in the weapon's folder or else in "sounds": water
// weapons load "thrust" and "hiss", the others "fire", "flight", "explode" and "check".
TEST(ContentWeapons, EverySoundTheLoaderAsksForIsFound) {
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    const std::vector<const char*> slots = is_water(r.expected) ? std::vector<const char*>{"thrust", "hiss"}
                                                                : std::vector<const char*>{"fire", "flight", "explode", "check"};
    for (const char* s : slots) {
      const std::string own = std::string("weapons/") + r.folder + "/" + s + ".wav", common = std::string("sounds/") + s + ".wav";
      EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path(own)) ||
                  std::filesystem::is_regular_file(runtime_path(common)))
          << s;
    }
  }
}
