/*
 * Simulates a smoke or fire emitter whose particles are stored relative to it. The owner sets the
 * members and calls setup; frame_move then works out the emission interval, splits the frame into
 * sub-steps, ages and moves the records, and puts new ones in at place 0. life_of and
 * particle_color turn a record's age and stored interval into what is drawn. count bounds the live
 * part of the ring, and also sets the bounds, the burn-out time and the particles' life.
 */
#include "effects/smoke.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

namespace {

// -1..1 from the shared generator.
float signed_unit() { return 1.0f - 2.0f * static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }

}  // namespace

smoke::smoke() {
  type = type_smoke;
  set_name("smoke");
  set_color(127, 127, 127);
}

smoke::~smoke() {
  smoke::release_children();
  // A pointer to this smoke kept by the spawners would dangle after this point.
  g_effect_spawners.forget(this);
}

void smoke::set_color(float r, float g, float b) {
  // Truncated as given; only what no integer holds (not a number, beyond 1e9) is bounded, the
  // drawing clamps to 0..255 anyway.
  auto whole = [](float v) { return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(v, -1e9f, 1e9f)) : 0; };
  red = whole(r);
  green = whole(g);
  blue = whole(b);
}

void smoke::reset_particles() {
  for (smoke_particle& p : particles) p.age = parked_age;
}

void smoke::update_bounds() {
  count = std::clamp(count, 0, capacity);
  // Half the length of count particles laid side by side: 25 of start size 2 give 25. It is redone
  // in each active step because the owner may change count.
  float r = 0.5f * static_cast<float>(count) * start_size;
  if (!std::isfinite(r)) r = 0;
  radius = local_radius = r;
  box_min = local_box_min = {-r, -r, -r};
  box_max = local_box_max = {r, r, r};
}

bool smoke::setup(const char* texture_path) {
  for (int i = 0; i < capacity; ++i) {
    smoke_particle& p = particles[static_cast<std::size_t>(i)];
    slot_order[static_cast<std::size_t>(i)] = i;
    p.slot = i;
    p.size = start_size;
    // Unused records wait far below the emitter until an emission replaces them.
    p.position = {0, -1000000.0f, 0};
  }
  set_name(is_fire ? "[Fire]" : "[Smoke]");
  if (texture_path && *texture_path) g_app.load_texture(texture_path, texture, 2, true);
  vertices_.assign(static_cast<std::size_t>(capacity) * 6, sprite_vertex{});
  update_bounds();
  emit_timer = 0;
  return true;
}

void smoke::shift_ring() {
  // Copies from the oldest end, so that a record is read before it is overwritten; the one at
  // count - 1 drops out. slot is left alone, as it names the place and not the particle.
  for (int i = count - 1; i >= 1; --i) {
    smoke_particle& to = particles[static_cast<std::size_t>(i)];
    const smoke_particle& from = particles[static_cast<std::size_t>(i - 1)];
    to.position = from.position;
    to.size = from.size;
    to.age = from.age;
    to.interval = from.interval;
  }
  smoke_particle& p = particles[0];
  const float h = 0.5f * start_size;
  p.position.z = h * signed_unit();
  p.position.y = h * signed_unit();
  p.position.x = h * signed_unit();
  p.size = start_size;
  // On a burning-out emitter start_age has grown, so new particles appear already partly faded.
  p.age = start_age;
  p.interval = interval;
}

void smoke::frame_move() {
  if (!enabled || count <= 0) {
    if (count < 0) count = 0;
    frame::frame_move();
    return;
  }
  scene_proxie& w = g_scene_proxie;
  const float dt = w.frame_seconds.load(std::memory_order_relaxed);
  update_bounds();

  if (emitting) {
    const float speed = std::sqrt(get_velocity_x() * get_velocity_x() + get_velocity_y() * get_velocity_y() +
                                  get_velocity_z() * get_velocity_z());
    float v = std::max(speed, length(eject_velocity) + rise);
    if (!(v >= 1)) v = 1;
    // Spaces the puffs by interval_factor x start_size along the faster of the emitter's and the
    // smoke's own motion: size 2 at 10 m/s gives 0.2 s. The floor of 1 on v also replaces a value
    // that is not a number.
    interval = interval_factor * start_size / v;
  }
  // A start size of 0 (or a factor of 0) would ask for int(dt / 0) sub-steps.
  if (!(interval >= min_interval)) interval = min_interval;

  if (burn_rate != 0) {
    // With 25 particles at 0.2 s the limit is 2.5 s, half of their 5 s life; a burn rate of 0.5
    // gets there in about 5 s.
    if (start_age > 0.5f * static_cast<float>(count) * interval)
      remove_pending = true;
    else
      start_age += burn_rate * dt;
  }

  int n = 1;
  // Keeps a sub-step shorter than the interval unless the cap of 100 applies: 0.5 s at an interval
  // of 0.2 gives 3 sub-steps. At most one particle is emitted in each.
  if (dt > 0) n = static_cast<int>(std::min(dt / interval, static_cast<float>(max_sub_steps - 1))) + 1;
  const float h = dt > 0 ? dt / static_cast<float>(n) : 0;

  // The water level as height above the emitter, to match the particles' positions.
  const float water_line = w.water_level - w.origin_y - get_y();
  const vec3 own{get_velocity_x(), get_velocity_y(), get_velocity_z()};
  // Taking away the emitter's own velocity leaves released smoke behind in the world instead of
  // carrying it along.
  const vec3 air = h * (vec3{w.wind_x, rise, w.wind_z} + eject_velocity - own);
  const vec3 water = h * (vec3{w.current_x, rise, w.current_z} + eject_velocity - own);

  for (int step = 0; step < n; ++step) {
    for (int i = 0; i < count; ++i) {
      smoke_particle& p = particles[static_cast<std::size_t>(i)];
      if (emitting) p.size += h * growth;
      p.age += h;
      p.position += p.position.y > water_line ? air : water;
    }
    emit_timer += h;
    if (emit_timer > interval && emitting) {
      shift_ring();
      emit_timer = 0;
    }
  }
  // slot never moves, so this puts the first count entries back in the order 0, 1, 2 and on.
  for (int i = 0; i < count; ++i) slot_order[static_cast<std::size_t>(i)] = particles[static_cast<std::size_t>(i)].slot;

  frame::frame_move();
}

float smoke::life_of(const smoke_particle& p) const {
  // Uses the interval stored at emission, so a later speed change does not alter the life of older
  // particles.
  const float life = static_cast<float>(count) * std::min(p.interval, interval_factor);
  return life < 0.1f || !std::isfinite(life) ? 0.1f : life;
}

bool smoke::particle_color(float fade, std::uint32_t& argb) const {
  auto byte = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  if (is_fire) {
    // Fades from white through orange to dark red: 1 gives 255 in all channels, 0.5 gives red 255,
    // green 128, blue 0, and 0.25 gives red 128 alone at alpha 128.
    const float f = 512.0f * fade;
    if (!(f >= 10)) return false;
    const int i = static_cast<int>(f);
    argb = byte(i) << 24 | byte(i) << 16 | byte(i - 128) << 8 | byte(i - 256);
    return true;
  }
  const float a = static_cast<float>(alpha) * fade;
  // Written so that a fade that is not a number is also not drawn; argb is then left untouched.
  if (!(a >= 10)) return false;
  argb = byte(static_cast<int>(std::min(a, 255.0f))) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
  return true;
}

void smoke::release_children() {
  frame::release_children();
  if (texture) g_app.release_texture(texture);
}

bool create_smoke_unattached(smoke*& out) { return create_owned_node(nullptr, out); }

bool create_smoke(frame* parent, smoke*& out) { return create_owned_node(parent, out); }
