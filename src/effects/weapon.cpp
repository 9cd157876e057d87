// The weapon record: weapon.cfg with its derived defaults, the loading of the node chain, models,
// effects and sounds, the sound housekeeping and the release.
#include "effects/weapon.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "app/cfg_words.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "app/sound_manager.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "platform/file_io.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// A weapon.cfg of a few dozen pairs with comments fits many times over.
constexpr std::size_t max_weapon_file = 64 * 1024;

// Selects how parse_cfg treats the value word: a flag is true for a number above 0, a real is held
// to its range, a whole number is also cut to an integer, and text is taken as the word itself.
enum class kind { flag, real, whole, text };

// One row of the key table. The member pointer that matches k must be set, since parse_cfg
// dereferences it without a test. The text kind has no pointer because its one key writes
// bump_name directly, and range is read for the real and whole kinds only.
struct key_entry {
  const char* key;  // lower case, as compared
  kind k;
  float weapon::* real = nullptr;
  std::int32_t weapon::* whole = nullptr;
  bool weapon::* flag = nullptr;
  value_range range{"", 0, 0};
};

namespace wr {
constexpr value_range mass{"mass", 0, 100000};               // kg
constexpr value_range area{"cross section", 0, 100};         // m2
constexpr value_range cd0{"drag coefficient", 0, 100};
constexpr value_range thrust{"thrust", 0, 1e7f};             // N
constexpr value_range seconds{"time", 0, 3600};              // s
constexpr value_range speed{"speed", 0, 10000};              // m/s
constexpr value_range offset{"offset", -1000, 1000};         // m within the weapon's chain
constexpr value_range angle{"angle", -7, 7};                 // radians, a turn and some
constexpr value_range side{"side", -1000, 1000};
constexpr value_range range_m{"range", 0, 100000};           // m
constexpr value_range scale{"scale", 0.001f, 1000};
constexpr value_range rate{"rate", 0, 100000};               // per second, ticks per second
constexpr value_range size{"size", 0, 1000};                 // m
constexpr value_range rounds{"round count", 0, 1e6f};
constexpr value_range group{"group", -1000, 1000};
constexpr value_range damage{"damage", 0, 1e6f};
constexpr value_range factor{"factor", -10, 10};
}  // namespace wr

// The keys in the order in which they are compared.
const key_entry keys[] = {
    {"[explodes_in_water]", kind::flag, nullptr, nullptr, &weapon::explodes_in_water},
    {"[fixed_rotation]", kind::flag, nullptr, nullptr, &weapon::fixed_rotation},
    {"[fixed_elevation]", kind::flag, nullptr, nullptr, &weapon::fixed_elevation},
    {"[weapon_guided]", kind::flag, nullptr, nullptr, &weapon::weapon_guided},
    {"[mass]", kind::real, &weapon::mass, nullptr, nullptr, wr::mass},
    {"[cross_section]", kind::real, &weapon::cross_section, nullptr, nullptr, wr::area},
    {"[cd0]", kind::real, &weapon::cd0, nullptr, nullptr, wr::cd0},
    {"[thrust]", kind::real, &weapon::thrust, nullptr, nullptr, wr::thrust},
    {"[burn_time]", kind::real, &weapon::burn_time, nullptr, nullptr, wr::seconds},
    {"[time_max]", kind::real, &weapon::time_max, nullptr, nullptr, wr::seconds},
    {"[launch_vel]", kind::real, &weapon::launch_vel, nullptr, nullptr, wr::speed},
    {"[beta_base]", kind::real, &weapon::beta_base, nullptr, nullptr, wr::angle},
    {"[gama_base]", kind::real, &weapon::gama_base, nullptr, nullptr, wr::angle},
    {"[beta_base_min]", kind::real, &weapon::beta_base_min, nullptr, nullptr, wr::angle},
    {"[beta_base_max]", kind::real, &weapon::beta_base_max, nullptr, nullptr, wr::angle},
    {"[gama_base_min]", kind::real, &weapon::gama_base_min, nullptr, nullptr, wr::angle},
    {"[gama_base_max]", kind::real, &weapon::gama_base_max, nullptr, nullptr, wr::angle},
    {"[axis_allied]", kind::whole, nullptr, &weapon::axis_allied, nullptr, wr::side},
    {"[max_engage]", kind::real, &weapon::max_engage, nullptr, nullptr, wr::range_m},
    {"[reload_time]", kind::real, &weapon::reload_time, nullptr, nullptr, wr::seconds},
    {"[scale]", kind::real, &weapon::scale, nullptr, nullptr, wr::scale},
    {"[barrel_fps]", kind::real, &weapon::barrel_fps, nullptr, nullptr, wr::rate},
    {"[salvo_rate]", kind::real, &weapon::salvo_rate, nullptr, nullptr, wr::rate},
    {"[salvo_size]", kind::real, &weapon::width, nullptr, nullptr, wr::size},
    {"[max_rounds]", kind::whole, nullptr, &weapon::max_rounds, nullptr, wr::rounds},
    {"[weapon_group]", kind::whole, nullptr, &weapon::weapon_group, nullptr, wr::group},
    {"[damage]", kind::real, &weapon::damage, nullptr, nullptr, wr::damage},
    {"[kill_radius]", kind::real, &weapon::kill_radius, nullptr, nullptr, wr::size},
    {"[laser_weapon]", kind::flag, nullptr, nullptr, &weapon::laser_weapon},
    {"[laser_width]", kind::real, &weapon::width, nullptr, nullptr, wr::size},
    {"[water_drop]", kind::flag, nullptr, nullptr, &weapon::water_drop},
    {"[water_cannon]", kind::flag, nullptr, nullptr, &weapon::water_cannon},
    {"[water_bomb]", kind::flag, nullptr, nullptr, &weapon::water_bomb},
    {"[water_width]", kind::real, &weapon::width, nullptr, nullptr, wr::size},
    {"[reflect]", kind::real, &weapon::reflect, nullptr, nullptr, wr::factor},
    {"[bump]", kind::real, &weapon::bump, nullptr, nullptr, wr::factor},
    {"[bump_name]", kind::text},
};

// The three-float keys: x, y, z of one offset.
struct vector_key {
  // Ends just before the axis letter; vector_axis expects that letter and a closing bracket after
  // it.
  const char* prefix;  // "[launch_" ...
  vec3 weapon::* member;
};
const vector_key vector_keys[] = {
    {"[launch_", &weapon::launch_offset},
    {"[turret_", &weapon::turret_offset},
    {"[barrel_", &weapon::barrel_offset},
};

// Only the file's word is lowered, so a table key with a capital letter would never match. The
// lengths are compared first, which keeps both indexes in bounds and stops a key from matching as
// a mere prefix of a longer word.
bool same_key(std::string_view word, const char* known) {
  const std::size_t n = std::strlen(known);
  if (word.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) != known[i]) return false;
  return true;
}

// The axis of "[launch_x]" and the like, or -1.
int vector_axis(std::string_view word, const char* prefix) {
  // "[launch_" has 8 characters, so "[launch_x]" must have exactly 10, with the bracket at index
  // 9. Testing the length first keeps the reads at n and n + 1 inside the word.
  const std::size_t n = std::strlen(prefix);
  if (word.size() != n + 2 || word[n + 1] != ']') return -1;
  if (!same_key(word.substr(0, n), prefix)) return -1;
  switch (std::tolower(static_cast<unsigned char>(word[n]))) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    default: return -1;
  }
}

// Converts toward zero without the undefined behaviour of casting a float that no int32 can hold.
// 2147483520 is the largest float below 2^31, so values from there on give INT32_MAX, and those at
// or below its negative give INT32_MIN. NaN fails both comparisons and gives 0; -3.7 gives -3.
std::int32_t truncated(float v) {
  if (!(v > -2147483520.0f)) return v < 0 ? INT32_MIN : 0;
  return v >= 2147483520.0f ? INT32_MAX : static_cast<std::int32_t>(v);
}

}  // namespace

weapon::weapon() = default;

// Repeating the release after an earlier explicit call does no harm, because that call leaves the
// node references and sound slots null.
weapon::~weapon() { release(); }

// The limit is inclusive. Both the weapon's folder name and the bump texture name pass through
// here before they are joined to a path.
bool weapon::single_component(std::string_view text, std::size_t limit) {
  return text.size() <= limit && plain_component(text);
}

// ---------------------------------------------------------------------------------------------
// weapon.cfg

bool weapon::read_cfg(const std::string& in_folder) {
  const std::string path = in_folder + "\\weapon.cfg";
  std::string text;
  const auto native = g_file_util.resolve(path);
  // A path that does not resolve is handled like a failed read, so both end in the same log line
  // and false.
  const platform::read_extent read =
      native ? platform::read_file_prefix(*native, max_weapon_file, text) : platform::read_extent::failed;
  if (read == platform::read_extent::failed) {
    g_app.log_message("Failed to load %s", path.c_str());
    return false;
  }
  // A cut file is not a failure: what was read is still parsed, and only the log tells of the
  // rest.
  if (read == platform::read_extent::cut)
    g_app.log_message("%s is longer than %zu bytes; only those are read", path.c_str(), max_weapon_file);
  parse_cfg(text, path.c_str());
  return true;
}

// The text is a run of pairs with the value in front of its key, as in "250 [mass]". Unknown keys
// are passed over and a repeated key overwrites the earlier value. [salvo_size], [laser_width] and
// [water_width] all write width, so the last of them in the file wins.
void weapon::parse_cfg(std::string_view text, const char* source) {
  cfg_words words(text);
  for (;;) {
    const std::string_view value_word = words.word();
    const std::string_view key = words.word();
    if (words.ended()) break;
    float v = cfg_words::leading_number(value_word);
    for (const key_entry& e : keys) {
      if (!same_key(key, e.key)) continue;
      switch (e.k) {
        // explodes_in_water, fixed_rotation and fixed_elevation start out true, so a file has to
        // give them 0 to switch them off.
        case kind::flag: this->*e.flag = v > 0; break;
        case kind::real:
          hold_to_range(v, e.range, source, this->*e.real);
          this->*e.real = v;
          break;
        case kind::whole: {
          // Truncated before and after the range check, because hold_to_range works on floats: 2.9
          // becomes 2, is held as 2.0 and is stored as 2.
          float held = static_cast<float>(truncated(v));
          hold_to_range(held, e.range, source, 0);
          this->*e.whole = truncated(held);
          break;
        }
        case kind::text:
          // The texture must stay inside the weapon's folder.
          if (single_component(value_word, name_limit)) {
            bump_name.assign(value_word);
          } else {
            // A string_view need not end in a zero, which %s relies on, hence the temporary
            // string. The precisions bound the length of the log line.
            g_app.log_message("%.200s: [bump_name] %.60s is not a file of the weapon's folder; ignored", source,
                              std::string(value_word).c_str());
          }
          break;
      }
    }
    // Offset keys are in a table of their own because three keys share one vec3 member. Each
    // component is set by itself, so a file that gives only [launch_z] leaves x and y as they
    // were.
    for (const vector_key& vk : vector_keys) {
      const int axis = vector_axis(key, vk.prefix);
      if (axis < 0) continue;
      hold_to_range(v, wr::offset, source, 0);
      vec3& o = this->*vk.member;
      (axis == 0 ? o.x : axis == 1 ? o.y : o.z) = v;
    }
  }

  // Kind and firing defaults: a default replaces only a value still 0.
  auto defaults = [this](std::int32_t rounds, float reload) {
    // A 0 written in the file cannot be told from a missing key, so [max_rounds] 0 also receives
    // the default.
    if (max_rounds == 0) max_rounds = rounds;
    if (reload_time == 0) reload_time = reload;
  };
  // The first matching kind wins, so the order matters: a water cannon with a positive
  // [salvo_rate] stays a water weapon and is not marked as a flame thrower. This must run after
  // the whole file is read, since keys can come in any order.
  if (water_drop || water_cannon || water_bomb) {
    defaults(5000, 0.2f);
  } else if (laser_weapon) {
    defaults(5000, 0.1f);
  } else if (salvo_rate > 0) {
    is_flame = true;
    defaults(500, 0.2f);
  } else if (weapon_guided) {
    defaults(1, 1);
  } else {
    // A weapon with neither launch speed nor burn time is simply dropped; build gives such a bomb
    // its impact marker.
    is_bomb = launch_vel == 0 && burn_time == 0;
    defaults(1, 1);
  }
  // Flame throwers fixed on both axes fire together.
  if (weapon_group == 0 && is_flame && fixed_rotation && fixed_elevation) weapon_group = -1;
  // Uses the mass as the file gave it, before build changes it. A mass of 1000 gives 5 * 10 = 50
  // and the default mass of 1 gives 5.
  if (damage == 0) damage = is_flame ? 1 : 5 * std::cbrt(mass);
}

// ---------------------------------------------------------------------------------------------
// Loading

void weapon::load_model(frame& parent, const char* file, mesh** out) {
  std::string path = folder + "\\" + file;
  // Models are optional: a missing file is not logged, and *out stays untouched, so callers must
  // set it to null beforehand.
  if (!g_file_util.file_exists(path, ".xx")) return;
  mesh* m = nullptr;
  if (create_mesh(&parent, m) != 0 || !m) return;
  if (!m->load(path)) {
    // The mesh already hangs under parent at this point, so an unloaded one has to be taken out of
    // the tree again.
    delete_frame(m);
    return;
  }
  m->scale(scale, scale, scale);
  // Hits are credited through this field. Callers set the parent's owner before loading; the
  // base's parent, which is the node the weapon was built under, is only the fallback.
  m->owner = parent.owner ? parent.owner : base.get() ? base.get()->parent : nullptr;
  if (reflect != 0 || bump != 0) m->set_extra_map(bump, reflect, (folder + "\\" + bump_name).c_str());
  if (out) *out = m;
}

// Called by build, and again by fire and recover_shell when the shell node has vanished. The node
// exists even if there is no shell.x, so the flight sound and the launch still have something to
// follow.
bool weapon::make_shell() {
  frame* b = barrel.get();
  if (!b) return false;
  frame* s = nullptr;
  if (!create_frame(b, s, "shell")) return false;
  shell.reset(s);
  s->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  s->owner = b->owner;
  mesh* model = nullptr;
  load_model(*s, "shell.x", &model);
  // The box is in unscaled model units: a rear end at z = -1.5 with a scale of 2 gives 3, and fire
  // then puts the smoke and flame at z = -3. Without a model the earlier value stays.
  if (model) shell_rear = std::fabs(model->local_box_min.z * scale);
  return true;
}

bool weapon::load(frame* owner) {
  if (!owner) return false;
  // Checked before anything else uses the name, because the folder of every later file access is
  // built from it.
  if (!single_component(name, name_limit)) {
    g_app.log_message("Weapon name %.80s is not a folder of its own; not loaded", name.c_str());
    return false;
  }
  folder = "weapons\\" + name;
  g_file_util.redirect_to_vehicle_folder(folder);
  if (!read_cfg(folder)) return false;
  return build(owner);
}

// Fails only without an owner or when one of the three chain nodes cannot be made. A missing
// model, effect or sound leaves a weapon that works without it. The configuration must be applied
// first, since the kind flags, offsets and sizes decide what is made here.
bool weapon::build(frame* owner) {
  if (!owner) return false;
  frame *b = nullptr, *t = nullptr, *r = nullptr;
  if (!create_frame(owner, b, "base")) return false;
  // Stored before the turret and barrel are attempted, so release still finds the partial chain if
  // one of them fails.
  base.reset(b);
  if (!create_frame(b, t, "turret") || !create_frame(t, r, "barrel")) return false;
  turret.reset(t);
  barrel.reset(r);
  // Hits on the weapon's models count as hits on the owner.
  b->owner = t->owner = r->owner = owner;
  b->set_position(base_offset.x, base_offset.y, base_offset.z);
  t->set_position(turret_offset.x, turret_offset.y, turret_offset.z);
  r->set_position(barrel_offset.x, barrel_offset.y, barrel_offset.z);
  // The mount starts at its base angles, with the same negated signs that slew uses later.
  t->set_orientation(-beta_base, 0, 0);
  r->set_orientation(0, -gama_base, 0);

  load_model(*b, "base.x", nullptr);
  load_model(*t, "turret.x", nullptr);
  mesh* gunner = nullptr;
  load_model(*t, "pilot.x", &gunner);
  if (gunner) {
    gunner->min_view_distance = 0.65f;
    pilot = gunner;
  }
  load_model(*r, "barrel.x", nullptr);
  std::string anim_path = folder + "\\barrel_a.x";
  if (g_file_util.file_exists(anim_path, ".xx")) {
    CSkinnedMesh* a = nullptr;
    if (create_CSkinnedMesh(r, a) == 0 && a) {
      // Here 0 means success, whereas the load of a plain mesh in load_model returns true for it.
      if (a->load(anim_path) == 0) {
        a->scale(scale, scale, scale);
        a->owner = owner;
        barrel_anim = a;
      } else {
        delete_frame(a);
      }
    }
  }
  // The result can be ignored: fire tries again when there is no shell.
  make_shell();

  if (water_cannon || water_drop || is_flame) {
    sprinkle* s = nullptr;
    if (create_sprinkle(r, s) && s) {
      spray = s;
      s->count = 0;
      s->size = width;
      if (salvo_rate > 0) {
        // Emissions per second become milliseconds between them: a rate of 20 gives 50 ms.
        // parse_cfg marks a flame thrower only when the rate is positive, so it is the water kinds
        // that can reach the other branch.
        s->interval_ms = static_cast<std::int32_t>(1000 / salvo_rate);
      } else {
        // Without a rate the stream would have no interval at all: once a second.
        g_app.log_message("Weapon %.80s sprays without a positive [salvo_rate]; it emits once a second", name.c_str());
        s->interval_ms = 1000;
      }
      s->speed = launch_vel;
      const bool water = water_cannon || water_drop;
      const std::string texture = folder + (water ? "\\bsplash.dds" : "\\flame.dds");
      s->setup(texture.c_str(), water_cannon ? sprinkle_kind::water_cannon
                                : water_drop ? sprinkle_kind::water_drop
                                             : sprinkle_kind::flame_spray);
      s->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
      if (water) owner->radius = b->radius = t->radius = r->radius = static_cast<frame*>(s)->radius = 1000;
    }
  } else if (is_bomb) {
    // The marker has no parent in the weapon's chain, because the predicted impact point must not
    // move with the mount. For the same reason release deletes it separately.
    frame* marker = nullptr;
    if (create_frame(nullptr, marker, "ccip")) {
      ccip.reset(marker);
      g_scene_proxie.add_to_managed(marker);
    }
  }
  if (laser_weapon) {
    visual* v = nullptr;
    if (create_visual(r, v) == 0 && v) {
      beam = v;
      v->make_laser_beam();
      // The other laser dimensions follow from the width: 0.1 gives a flare of 1, a beam length of
      // 1000 and a smoke growth of 2.
      v->beam_width = width;
      v->flare_size = 10 * width;
      v->beam_length = 10000 * width;
      smoke* hit = nullptr;
      if (create_smoke(v, hit) && hit) {
        smoke_node = hit;
        hit->count = 64;
        hit->start_size = v->flare_size;
        hit->growth = 2 * v->flare_size;
        hit->setup("graphics\\smoke.dds");
        hit->set_color(255, 255, 255);
        // Silent until fire switches it on. It hangs under the beam at its far end and so turns
        // with the barrel.
        hit->emitting = false;
        hit->set_position(0, 0, v->beam_length);
      }
    }
  }

  if (g_sound_manager.ready) {
    // Water weapons fill only the first two slots; their explosion and check slots stay null.
    if (water_drop || water_cannon || water_bomb) {
      load_sound("thrust.wav", fire_sound, 200, folder);
      load_sound("hiss.wav", flight_sound, 200, folder);
    } else {
      load_sound("fire.wav", fire_sound, 200, folder);
      load_sound("flight.wav", flight_sound, 100, folder);
      // The distance grows with the blast: the default kill radius of 25 gives 250.
      load_sound("explode.wav", explode_sound, 10 * kill_radius, folder);
      load_sound("check.wav", check_sound, 50, folder);
    }
  }

  apply_sound_volume();
  flight_time = 0;
  // Lasers and flame throwers throw no body and get 0; the others get at least 1, even when the
  // file says 0. It has to come after parse_cfg, which derives the damage from the original mass.
  mass = laser_weapon || is_flame ? 0 : std::fmax(mass, 1);
  aim_beta = aim_gama = 0;
  // The current angles must agree with the orientations set on the turret and barrel above,
  // because slew continues from them.
  beta = beta_base;
  gama = gama_base;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sounds

bool weapon::load_sound(const char* file, int slot, float min_distance, const std::string& in_folder) {
  if (slot < 0 || slot >= sound_slots) return false;
  std::string path = in_folder + "\\" + file;
  // The weapon's own folder comes first and the common sounds folder second; only when both lack
  // the file is the failure logged.
  if (!g_file_util.file_exists(path)) {
    path = std::string("sounds\\") + file;
    if (!g_file_util.file_exists(path)) {
      g_app.log_message("Failed to load %s", path.c_str());
      return false;
    }
  }
  sound_buffer*& b = sounds[static_cast<std::size_t>(slot)];
  // Cleared before the buffer it was queried from is released, so no stale pointer remains if a
  // later step fails.
  sounds_3d[static_cast<std::size_t>(slot)] = nullptr;
  if (b) {
    b->release();
    b = nullptr;
  }
  if (!g_sound_manager.load_wave(path, b)) {
    g_app.log_message("Failed to load %s", path.c_str());
    return false;
  }
  sound_3d* controls = nullptr;
  // If the controls cannot be had, the buffer stays in its slot and can still be played;
  // place_sound then finds null and leaves it unplaced.
  if (!g_app.check_result(b->query_interface(sound_interface::buffer_3d, &controls), "weapon", __LINE__)) return false;
  sounds_3d[static_cast<std::size_t>(slot)] = controls;
  return g_app.check_result(controls->set_min_distance(min_distance, true), "weapon", __LINE__);
}

void weapon::apply_sound_volume() {
  for (sound_buffer* b : sounds) g_sound_manager.set_volume(b, g_sound_manager.volume_sounds);
}

// The slot is not checked, so callers must pass one of the enum's values. aim_vector serves as
// scratch space here and is overwritten even when the slot has no sound.
void weapon::place_sound(int slot, frame* node) {
  sound_3d* s = sounds_3d[static_cast<std::size_t>(slot)];
  if (!node) return;
  g_scene_proxie.camera_relative_motion(node, aim_vector, sound_velocity);
  if (!s) return;
  s->set_position(aim_vector, true);
  s->set_velocity(sound_velocity, true);
}

void weapon::update_sounds() {
  if (!g_sound_manager.ready || !g_sound_manager.sound_on) return;
  place_sound(fire_sound, base.get());
  // A flying shell is away from the mount, so its sound follows the shell node and not the base.
  place_sound(flight_sound, shell.get());
  if (is_bomb && sounds[flight_sound]) {
    // The falling bomb's whistle grows with its speed.
    const float level = std::fmin(static_cast<float>(g_sound_manager.volume_sounds), dynamic_pressure - 5000);
    // A dynamic pressure of 3000 gives a level of -2000 and 5000 gives 0; from there it rises
    // until it is capped at the general sound volume.
    g_sound_manager.set_volume(sounds[flight_sound], truncated(level));
  }
}

// ---------------------------------------------------------------------------------------------
// Release

void weapon::release() {
  // Each node only while it still exists: a group cleared under it has deleted it already.
  if (light* l = light_node.get()) delete_frame(l);
  if (sprinkle* s = spray.get()) delete_frame(s);
  if (smoke* s = smoke_node.get()) delete_frame(s);
  if (flame* f = flame_node.get()) delete_frame(f);
  if (CSkinnedMesh* a = barrel_anim.get()) delete_frame(a);
  // Deleted on its own because a shell in flight no longer hangs under the barrel, and removing
  // the base would miss it.
  if (frame* s = shell.get()) delete_frame(s);
  // The turret and barrel hang under the base and have no deletion of their own here.
  if (frame* b = base.get()) delete_frame(b);
  if (frame* c = ccip.get()) delete_frame(c);
  for (int i = 0; i < sound_slots; ++i) {
    sounds_3d[static_cast<std::size_t>(i)] = nullptr;
    // Bound by reference so that the slot itself becomes null, which keeps a second release from
    // touching the same buffer.
    if (sound_buffer*& b = sounds[static_cast<std::size_t>(i)]) {
      b->release();
      b = nullptr;
    }
  }
}
