// Sails: the set fractions of the main sail and the jib and the spinnaker handed to the sail
// elements, the sheets trimmed to the apparent wind each frame (by the boat itself or held in the
// user's limits), and the sail parts of the model turned, set and swung across as the wind
// crosses. A vehicle without sails is left alone.
#include <algorithm>
#include <cmath>

#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "vehicle/draw/part_slots.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace ps = part_slot;

constexpr int sail_sound = 8, luff_sound = 23;
constexpr int main_sail_control = 31, jib_control = 32;

// The side a sheet angle puts its sail on, relative to the apparent wind: 1 left, 0 right.
std::uint8_t sail_side(float wind_angle, float sheet) { return wrap_angle(pi + wind_angle + sheet) > 0 ? 1 : 0; }

// A fraction counts as set unless it is exactly 0 (a value that is not a number counts as set).
bool is_set(float fraction) { return !(fraction == 0); }

float limited(float sheet, float lowest, float highest) {
  return sign_of(sheet) * std::min(highest, std::max(lowest, std::fabs(sheet)));
}

}  // namespace

void vehicle::update_sails() {
  if (!has_sails) return;
  const int count = std::clamp(element_count, 0, max_elements);
  if (count > 0) {
    for (int i = 0; i < count; ++i) {
      element* e = elements[i];
      if (!e) continue;
      if (e->control == control_code::main) e->lift_factor = main_sail;
      if (e->control == control_code::jib) e->lift_factor = jib_sail;
      if (e->control == control_code::spin) e->enabled = spinnaker != 0;
    }
  } else {
    if (main_sail_element) main_sail_element->lift_factor = main_sail;
    if (jib_element) jib_element->lift_factor = jib_sail;
    if (spinnaker_element) spinnaker_element->enabled = spinnaker != 0;
  }

  // Furled, or set with the bellied parts on the side the sheet gives.
  auto show = [this](float fraction, float sheet, int centre, int left, int right, int furled) {
    const bool set = is_set(fraction);
    const std::uint8_t side = sail_side(wind_angle, sheet);
    for (int i = 0; i < 3; ++i) {
      set_part_enabled(furled + i, !set);
      set_part_enabled(centre + i, set);
      set_part_enabled(left + i, set && side == 1);
      set_part_enabled(right + i, set && side == 0);
    }
  };
  show(main_sail, main_sail_angle, ps::main_sail, ps::main_sail_left, ps::main_sail_right, ps::main_sail_furled);
  show(jib_sail, jib_angle, ps::jib, ps::jib_left, ps::jib_right, ps::jib_furled);
}

void vehicle::trim_sails(bool automatic) {
  if (!has_sails) return;
  const float lag = 5 * g_scene_proxie.frame_seconds;
  const bool dragging = selected_control == main_sail_control || selected_control == jib_control;

  if (automatic && !dragging) {
    // Sheets eased out as the wind comes aft, on the side away from the wind.
    const float t = std::min(pi / 2, std::max(0.0f, std::fabs(wind_angle) - 0.2f));
    const float target = -t * sign_of(wind_angle);
    for (float* sheet : {&main_sail_angle, &jib_angle}) {
      if (*sheet * target < 0) *sheet = -*sheet;
      *sheet += (target - *sheet) * lag;
    }
    if (part_frames[ps::spinnaker]) {
      const bool wanted = std::cos(wind_angle) < -0.8f;
      if (wanted != (spinnaker != 0)) {
        spinnaker = wanted ? 1 : 0;
        toggle_spinnaker();
      }
    }
  } else if (std::fabs(wind_angle) < pi / 2) {
    // Forward of the beam a sheet eased beyond the wind, or hauled to windward, goes back to the
    // centre (then to its smallest angle), unless the user is dragging it.
    auto correct = [this](float& sheet) {
      if (std::fabs(sheet) > std::fabs(wind_angle)) sheet = 0;
      if (sheet * wind_angle > 0) sheet = 0;
    };
    if (selected_control != main_sail_control) correct(main_sail_angle);
    if (selected_control != jib_control) correct(jib_angle);
  }

  main_sail_angle = limited(main_sail_angle, almin_sailb, almax_sailb);
  jib_angle = limited(jib_angle, almin_sails, almax_sails);

  spin_angle += (wrap_angle(pi - wind_angle) - spin_angle) * lag;

  const frame* body = body_frame ? body_frame : mass_frame;
  if (body) {
    const vec3 forward = body->get_forward();
    auto share = [&forward](const element& e) { return dot(e.force, forward) / std::max(1.0f, length(e.force)); };
    if (main_sail_element) main_sail_drive = share(*main_sail_element);
    if (jib_element) jib_drive = share(*jib_element);
  }

  if (airspeed > 5 && std::fabs(wind_angle) < 0.25f && std::max(main_sail, jib_sail) > 0)
    g_sound_manager.play_once(sounds[luff_sound]);
}

void vehicle::animate_sails() {
  if (!has_sails) return;
  if (part_frames[ps::spinnaker]) {
    set_part_enabled(ps::spinnaker, spinnaker != 0);
    rotate_part_y(ps::spinnaker, spin_angle);
  }

  // A set sail swings across when the wind crosses its sheet, with the sail sound once.
  auto swing = [this](float fraction, float sheet, std::uint8_t& last_side, int centre, int left, int right,
                      bool roller) {
    if (!is_set(fraction)) return;
    const std::uint8_t n = sail_side(wind_angle, sheet);
    if (n != last_side) g_sound_manager.play_once(sounds[sail_sound]);
    last_side = n;
    for (int i = 0; i < 3; ++i) {
      set_part_enabled(left + i, n == 1);
      set_part_enabled(right + i, n == 0);
    }
    for (int i = 0; i < 3; ++i) {
      for (int s : {centre + i, left + i, right + i}) {
        // The main sail is hoisted (scaled in height), the jib rolled out along its foot.
        if (roller)
          rotate_stretch_part_z(s, sheet, fraction);
        else
          rotate_scale_part_y(s, sheet, fraction);
      }
    }
  };
  swing(main_sail, main_sail_angle, main_sail_side, ps::main_sail, ps::main_sail_left, ps::main_sail_right, false);
  swing(jib_sail, jib_angle, jib_side, ps::jib, ps::jib_left, ps::jib_right, true);
}

void vehicle::toggle_spinnaker() {
  set_part_enabled(ps::spinnaker, spinnaker != 0);
  rotate_part_y(ps::spinnaker, spin_angle);
  g_sound_manager.play_once(sounds[sail_sound]);
  // The jib is struck while the spinnaker flies.
  jib_sail = spinnaker ? 0.0f : 1.0f;
  update_sails();
}
