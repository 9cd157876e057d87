// A vehicle's interplay with the water: the wakes, sprays, splash and propeller washes it makes
// once when it loads, the hull profile scanned from a side view of its body, and the catamaran
// test. The effect objects come from the effect factories; the visual state drives them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "app/file_util.h"
#include "platform/math.h"
#include "scene_graph/frame.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"

namespace {

void box_of(const frame* f, vec3& low, vec3& high) {
  low = f ? f->box_min : vec3{0, 0, 0};
  high = f ? f->box_max : vec3{0, 0, 0};
}

}  // namespace

// ---- water effects

void vehicle::create_water_effects() {
  if (!smoke_frame) return;
  const vehicle_effect_factories& made = g_vehicle_effects;
  vec3 low, high;
  box_of(model, low, high);
  const float beam = high.x - low.x;
  const float zmin = low.z, zmax = high.z;
  const float half_length = (zmax - zmin) / 2, middle = (zmax + zmin) / 2;
  const float reach = pi * std::sqrt(std::max(size, 0.0f));
  const bool catamaran = has_catamaran != 0;

  // A slot already holding its effect (a second call) keeps it.
  auto wake = [&](frame*& slot, bool stern, float width, float z, bool across) {
    if (slot || !made.make_wake) return;
    slot = made.make_wake(*smoke_frame, wake_request{stern, reach, width});
    if (!slot) return;
    slot->set_position(0, 0, z);
    if (across) slot->set_orientation(pi / 2, 0, 0);
  };
  // The folder's own picture when it has one, else the shared one.
  auto texture = [this](const char* file) {
    if (auto own = folder_path(file)) {
      std::string found = *own;
      if (g_file_util.file_exists(found)) return found;
    }
    return std::string("graphics\\") + file;
  };
  auto spray = [&](float particle_size, float spacing, float z) {
    if (sprinkle1 || !made.make_sprinkle) return;
    sprinkle_request r;
    r.kind = 3;
    r.texture = texture("bsplash.dds");
    r.size = particle_size;
    r.spacing = spacing;
    sprinkle1 = made.make_sprinkle(*smoke_frame, r);
    if (sprinkle1) sprinkle1->set_position(0, 0, z);
  };

  const float root_size = std::sqrt(std::max(size, 0.0f));
  if (type == vehicle_type::boat || type == vehicle_type::sub) {
    wake(wake1, false, catamaran ? 0.35f * beam : 0, 0, false);
    wake(wake2, true, 0.25f * beam, 0.75f * zmin, false);
    wake(wake3, true, 0.15f * beam, middle + 0.75f * half_length, true);
    wake(wake4, true, 0.15f * beam, middle - 0.75f * half_length, true);
    spray(0.25f * wave_scale * root_size, catamaran ? 0.85f * beam : 0, 0);
    if (!sprinkle2 && made.make_sprinkle) {
      sprinkle_request r;
      r.kind = 1;
      r.texture = texture("ssplash.dds");
      r.particles = 255;
      r.energy = splash_scale * beam;
      r.size = 0.06f * r.energy;
      r.tint = {0.5f, 0.7f, 0.5f};
      r.delete_after_burst = false;
      sprinkle2 = made.make_sprinkle(*smoke_frame, r);
    }
  } else if (type == vehicle_type::land) {
    wake(wake1, false, 0.25f * wave_scale * beam, zmax, false);
    wake(wake2, true, 0.25f * beam, 0.75f * zmin, false);
    spray(0.25f * root_size, beam, 0.75f * zmax);
  } else {
    spray(0.25f * wave_scale * root_size, 2 * main_gear_x, zmax);
  }
  // The wakes hang under smoke_frame; on a sea with waves the shore-and-wake picture draws them
  // from there (and the sea shows them as foam).
  if (wake1 || wake2 || wake3 || wake4) wake_frame = smoke_frame;

  // Each propeller's wash, after the smokes of smokes.cfg, while a smoke slot is free.
  const bool surface = type == vehicle_type::boat || type == vehicle_type::sub || type == vehicle_type::land;
  if (!surface || attach_props != 0 || !made.make_smoke) return;
  for (int slot = 24; slot <= 27 && smoke_count < max_effects; ++slot) {
    const frame* prop = part_frames[slot];
    if (!prop) continue;
    const float scale = scale_factor != 0 ? scale_factor : 1.0f;
    smoke_request r;
    r.size = 0.25f * std::abs(prop->box_max.x - prop->box_min.x) * scale;
    r.growth = 0.5f * r.size;
    r.speed = 0;
    r.under_water = true;
    r.wash_drift = true;
    r.red = r.green = r.blue = 255;
    frame* wash = made.make_smoke(*smoke_frame, r);
    if (!wash) continue;
    const vec3 at = part_rest[slot].position() * scale;
    wash->set_position(at.x, at.y, at.z);
    smokes[smoke_count++] = wash;
  }
}

// ---- hull profile and catamaran test

bool vehicle::scan_profile(const std::uint32_t* texels, int width, int height) {
  if (!texels || width != profile_size || height != profile_size) return false;
  vec3 low, high;
  box_of(body_frame, low, high);
  const float dz = (high.z - low.z) / (profile_size - 1);
  for (int row = 0; row < profile_size; ++row) {
    const std::uint32_t* line = texels + static_cast<std::size_t>(row) * profile_size;
    for (int column = profile_size - 1; column >= 0; --column) {
      if (line[column] == 0) continue;
      profile[profile_size - 1 - row] = low.z + static_cast<float>(column) * dz;
      break;
    }
  }
  return true;
}

void vehicle::check_catamaran() {
  vec3 low, high;
  box_of(model, low, high);
  const float beam = std::max(high.x - low.x, 1.0f);
  const float length = std::max(high.z - low.z, 1.0f);
  if (beam / length > 0.4f && has_sails != 0) has_catamaran = 1;
}
