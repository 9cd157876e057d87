// Small operations that the rest of the program calls to change a loaded vehicle's state: crash
// and repair, fuel, the box inertia of the body, and the selection, centring and clearing of the
// control the user works.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Sound slots of the crash.
constexpr int break_sound = 5, explode_sound = 10, splash_sound = 15;
// The scene's beep.
constexpr int beep_scene_sound = 7;
constexpr std::int32_t crash_gate_ms = 1000;
constexpr int click_sound = 27;

}  // namespace

std::function<bool()> vehicle::shift_held = [] { return platform::key_is_down(platform::vk::shift); };

// ---------------------------------------------------------------------------------------------
// Crash and repair

void vehicle::crash(float severity) { crash(severity, g_scene_proxie.now_ms); }

void vehicle::crash(float severity, std::int32_t now) {
  // Since the last crash modulo the clock's wrap: the 0 of a vehicle never crashed (or repaired)
  // opens the gate however long the program has run.
  if (platform::ticks_since(crash_time, now) <= crash_gate_ms) return;
  crash_effects(severity);
  if (root_element) root_element->set_broken(true, 0);
  crashed = 1;
  takeoff_push = 0;
  crash_time = now;
  hostile = salvo_left = station_selected = 0;
  auto_pilot = 0;
  clear_control_state();
  if (g_scene_proxie.detach_camera_if_current) g_scene_proxie.detach_camera_if_current(*this);
}

void vehicle::crash_effects(float severity) {
  if (!(severity > 0)) return;
  sound_manager& sounds_out = g_sound_manager;
  scene_proxie& world = g_scene_proxie;
  const vec3 at = mass_frame ? mass_frame->get_position() : vec3{0, 0, 0};
  auto smoke = [&] {
    if (smoke_frame && world.spawn_smoke) world.spawn_smoke(*smoke_frame, 2);
  };
  auto splash = [&] {
    if (mass_frame && world.spawn_splash_burst) world.spawn_splash_burst(at, nullptr, 25);
  };
  if (severity > 2) {
    sounds_out.restart_sound(sounds[explode_sound]);
    if (mass_frame && world.spawn_explosion_burst) world.spawn_explosion_burst(at, nullptr, 25);
    smoke();
  } else if (severity > 1) {
    if (on_ground) {
      sounds_out.restart_sound(sounds[break_sound]);
      splash();
    } else if (in_water) {
      sounds_out.restart_sound(sounds[splash_sound]);
      splash();
    } else {
      sounds_out.restart_sound(sounds[break_sound]);
      smoke();
    }
  } else {
    sounds_out.restart_sound(sounds[break_sound]);
  }
}

void vehicle::reset_physics() {
  if (fuel <= 0) refuel(-1);
  if (mass_frame) mass_frame->set_orientation(heading, 0, 0);
  if (root_element) {
    if (mass_frame) root_element->local = mass_frame->local;
    // Rotor tips at 200 m/s at least; a rotor of no radius keeps the vehicle's rotor speed.
    if (main_rotor) main_rotor->rotor_speed = std::max(rotor_speed, rotor_radius > 0 ? 200 / rotor_radius : 0.0f);
    root_element->update_world();
    root_element->set_broken(false, 0);
    root_element->angular_velocity = {0, 0, 0};
  }
  if (type != vehicle_type::balloon) body_temp = 0;
  crash_time = 0;
  crashed = 0;
  if (mass_frame) mass_frame->damage = 0;
  // The jump to the repaired pose is no motion: displacements of this frame do not count.
  if (g_graph_world) g_graph_world->origin_unchanged = false;
  if (smoke_frame && g_vehicle_effects.relight_smoke)
    for (frame* c : smoke_frame->children)
      if (c && c->type == frame::type_smoke) g_vehicle_effects.relight_smoke(*c);
}

void vehicle::refuel(float seconds) {
  const float x = seconds < 0 ? fuel_time : seconds;
  fuel = x;
  for (element* e : {engine1, main_rotor, engine2, engine3})
    if (e) e->fuel_left = x;
}

void vehicle::set_box_inertia() {
  if (!root_element) return;
  const vec3 extent = model ? model->box_max - model->box_min : vec3{0, 0, 0};
  const float w = std::max(extent.x, 1.0f);
  float h = std::max(extent.y, 1.0f);
  const float l = std::max(extent.z, 1.0f);
  if (type == vehicle_type::boat) h = w;
  // The square of the sum of the two edges, as the vehicles were tuned with.
  const float m = mass;
  root_element->mass = m;
  root_element->i_xx = m * (h + l) * (h + l) / 12;
  root_element->i_yy = m * (l + w) * (l + w) / 12;
  root_element->i_zz = m * (w + h) * (w + h) / 12;
}

// ---------------------------------------------------------------------------------------------
// The control the user works

void vehicle::clear_control_state() {
  std::fill(std::begin(ap_state), std::end(ap_state), 0.0f);
  stick_x_set = stick_y_set = rudder_set = throttle_set = 0;
  selected_control = 0;
  control_is_switch = 0;
}

namespace {

struct instrument_control {
  std::int32_t instrument;
  std::int32_t control;
  const char* name;
  bool is_switch;
};

// By the type code of the panel instrument.
constexpr instrument_control instrument_controls[] = {
    {19, 1, "Rudder", false},          {30, 5, "Flaps", false},
    {31, 16, "Spoilers", false},       {32, 14, "Trim", false},
    {33, 15, "Gear", true},            {34, 1, "Stick", false},
    {36, 40, "Gear", true},            {37, 41, "Brakes", false},
    {40, 2, "Throttle", false},        {41, 2, "Throttle", false},
    {42, 34, "Throttle 1", false},     {43, 35, "Throttle 2", false},
    {44, 50, "Azipod 1", false},       {45, 51, "Azipod 2", false},
    {46, 17, "Pitch", false},          {47, 17, "Pitch", false},
    {48, 18, "Mixture", false},        {49, 18, "Mixture", false},
    {53, 24, "Flow", false},           {60, 28, "Bow Thruster", false},
    {61, 29, "Stern Thruster", false}, {64, 43, "Horn", true},
    {70, 31, "Main Sail", false},      {73, 31, "Main Sail", false},
    {71, 32, "Jib Sail", false},       {74, 32, "Jib Sail", false},
    {80, 19, "Engine", true},          {81, 20, "Auto Pilot", true},
    {82, 30, "Auto Sail", true},       {83, 21, "Lights", true},
    {85, 22, "Park Brakes", true},     {86, 23, "Reverse", true},
    {87, 25, "Anchor", true},          {88, 36, "Dock", true},
    {89, 63, "Animation", true},       {90, 44, "Cab Lights", true},
    {91, 45, "Nav Lights", true},      {92, 46, "Anc Lights", true},
    {93, 60, "MAP", false},            {94, 61, "GPS", false},
    {95, 62, "RADAR", false},
};

// Flips a bit of the display flags, which hold their bits as a whole number in a float.
int toggle_display_bit(float& flags, int bit) {
  const int bits = static_cast<int>(flags) ^ bit;
  flags = static_cast<float>(bits);
  return bits & bit;
}

}  // namespace

void vehicle::select_control(std::int32_t instrument_type) {
  const auto* row = std::find_if(std::begin(instrument_controls), std::end(instrument_controls),
                                 [&](const instrument_control& c) { return c.instrument == instrument_type; });
  if (row == std::end(instrument_controls)) return;
  selected_control = row->control;
  control_is_switch = row->is_switch ? 1 : 0;
  std::snprintf(control_name, sizeof control_name, "%s", row->name);
  if (instrument_type == 89) {
    animation_on[0] = toggle_display_bit(display_flags, 8) != 0 ? 1 : 0;
  } else if (instrument_type >= 93 && instrument_type <= 95) {
    // The chart map (1), GPS (2) and radar (3) windows follow bits 1, 2 and 4.
    const int window = instrument_type - 92;
    const bool shown = toggle_display_bit(display_flags, 1 << (window - 1)) != 0;
    g_scene_proxie.open_nav_window(window, shown);
  }
}

void vehicle::center_selected_control(bool centre) {
  // The button is up: the panel's pick ends whatever the control does.
  if (panel && g_panel_factory.release_pick) g_panel_factory.release_pick(*panel);
  if (shift_held && shift_held()) return;
  if (centre) {
    g_scene_proxie.play_scene_sound(beep_scene_sound, 0);
    switch (selected_control) {
      case 1:
      case 4:
      case 37:
        stick_x = stick_y = 0;
        break;
      case 7: stick_y = 0; break;
      case 9: stick_x = 0; break;
      case 8:
        // A rudder part steers the vehicles that steer with the stick.
        if (type >= vehicle_type::balloon && type <= vehicle_type::sub)
          stick_x = 0;
        else
          rudder = 0;
        break;
      case 3: rudder = 0; break;
      case 2:
      case 34:
      case 35:
        throttle = throttle1 = throttle2 = type == vehicle_type::boat ? 0.5f : 0.0f;
        break;
      case 14: trim = 0; break;
      case 28: bow_thruster = 0; break;
      case 29: stern_thruster = 0; break;
      default: break;
    }
  }
  selected_control = 0;
  control_is_switch = 0;
  std::memset(control_name, 0, sizeof control_name);
  drag_value = drag_ref_x = 0;
  stick_x_set = stick_y_set = rudder_set = throttle_set = throttle_right_set = throttle_left_set = pitch_set =
      mixture_set = flow_set = thrusters_set = sheets_set = brakes_set = spoilers_set = flaps_set = 0;
}

// ---------------------------------------------------------------------------------------------
// Lights and the user's vehicle

void vehicle::set_lights(bool all) {
  constexpr int anchor_group = 128, navigation_group = 129, cabin_group = 130, sources_group = 131,
                parts_group = 132;
  constexpr int first_light_part = 136;
  constexpr float pi = 3.1415927f;
  if (all) {
    std::fill(std::begin(light_on), std::end(light_on), cockpit_light);
  } else {
    const int n = std::clamp(light_count, 0, max_lights);
    for (int i = 0; i < n; ++i) light_on[i] = light_on[light_cone[i] < pi ? navigation_group : anchor_group];
  }
  const bool master = cockpit_light != 0;
  // Each source switched, held lit for the user's own vehicle, and handed to the device now.
  auto apply = [this](light* l, bool on) {
    l->enabled = on;
    l->set_forced(user_controlled != 0);
    l->render();
  };
  if (cockpit_lamp) apply(cockpit_lamp, master && light_on[cabin_group] != 0);
  for (int i = 0; i < max_lights; ++i) {
    if (!light_objects[i]) continue;
    if (master) light_on[i] = light_on[sources_group];
    apply(light_objects[i], master && light_on[i] != 0);
  }
  const bool self_lit = master && light_on[parts_group] != 0;
  for (int i = first_light_part; i < part_slots; ++i)
    if (auto* m = dynamic_cast<mesh*>(part_frames[i])) m->set_light_modes(self_lit, false);
}

void vehicle::set_user_controlled(bool flag) {
  user_controlled = flag ? 1 : 0;
  for (int i = 0; i < station_count && i < max_effects; ++i)
    if (stations[i]) stations[i]->user_controlled = flag;
  set_lights(false);
}

// ---------------------------------------------------------------------------------------------
// Weapon stations

void vehicle::cycle_weapon_station() {
  g_sound_manager.play_once(sounds[click_sound]);
  const int count = std::clamp(station_count, 0, max_effects);
  station_selected = (std::clamp(station_selected, 0, count) + 1) % (count + 1);
  char text[scene_proxie::message_width];
  const weapon_station* s = station_selected > 0 ? stations[station_selected - 1] : nullptr;
  if (station_selected == 0)
    std::snprintf(text, sizeof text, "No weapon selected");
  else if (!s || s->is_empty())
    std::snprintf(text, sizeof text, "Empty station %d selected", station_selected);
  else
    std::snprintf(text, sizeof text, "%.60s station %d selected", s->weapon_name(), station_selected);
  g_scene_proxie.status_text = text;
}

void vehicle::fire_weapon(bool free_shot) {
  const int count = std::clamp(station_count, 0, max_effects);
  if (station_selected < 1 || station_selected > count) return;
  weapon_station* selected = stations[station_selected - 1];
  // A free shot needs no ammunition; the setting comes back after it.
  const bool limited = g_app.limited_ammo;
  if (free_shot) g_app.limited_ammo = false;
  if (selected && selected->group() != 0) {
    for (int i = 0; i < count; ++i)
      if (stations[i] && stations[i]->group() == selected->group()) stations[i]->fire();
  } else if (selected && !selected->is_destroyed()) {
    selected->fire();
  }
  firing = 1;
  g_app.limited_ammo = limited;
}
