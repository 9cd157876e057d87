// The vehicle's cockpit panel: made from [panel_name] through the panel module's factory, placed
// in body_frame, and its binding table pointed at the vehicle's values.
#include <cstring>

#include "panels/panel.h"
#include "panels/panel_bindings.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

::panel* make_panel(const panel_placement& at) {
  // The caller owns the result; delete_panel gives it back through the factory's destroy entry.
  auto* p = new ::panel;
  // The name is copied, since at.name points into a buffer of create_panel that is gone after the
  // call. A longer name is cut one short of the array, whose last byte stays as construction left
  // it.
  std::strncpy(p->name, at.name, sizeof p->name - 1);
  p->x = at.position.x;
  p->y = at.position.y;
  p->z = at.position.z;
  p->alfa = at.alfa;
  p->beta = at.beta;
  p->gama = at.gama;
  p->scale = at.scale;
  return p;
}

}  // namespace

// The cockpit panel module; tests put stand-ins here.
panel_factory g_panel_factory{
    .make = make_panel,
    .load = [](::panel& p, frame* parent) { p.load(parent, g_scene_proxie.surface_panel); },
    .bindings = [](::panel& p) -> panel_bindings& { return p.bindings; },
    // Deleting unloads, which unbinds first.
    .destroy = [](::panel* p) { delete p; },
    .frame_of = [](::panel& p) { return p.panel_frame; },
    .frame_move = [](::panel& p) { p.frame_move(); },
    .pick = [](::panel& p, int x, int y, std::uint32_t) { return p.pick(x, y); },
    .picked_command = [](::panel& p) { return p.picked_type; },
    .has_pick = [](::panel& p) { return p.picked_instrument != 0 || p.picked_window != 0; },
    // The drag's vertical amount turns a knob; a window follows the pointer itself.
    .turn_knob = [](::panel& p, int x, int y, std::uint32_t, float vertical, float) { p.turn_knob(x, y, vertical); },
    .hover_windows = [](::panel& p, int x, int y) { p.hover_windows(x, y); },
    .release_pick = [](::panel& p) { p.release_pick(); },
    .picked_name = [](::panel& p, std::string& text) { return p.get_picked_name(text); },
    .tune_radio = [](::panel& p, int navaid_index, int radio) { return p.tune_radio(navaid_index, radio); },
    .tuned_navaid = [](::panel& p, int radio, int& index) { return p.get_tuned_navaid(radio, index); },
    .navaid_distance = [](::panel& p, int radio, float& metres) { return p.get_navaid_distance(radio, metres); },
    .reset_radios = [](::panel& p) { p.reset_radios(); },
    .calibrate_gyro_adf = [](::panel& p) { p.calibrate_gyro_adf(); },
};

// An empty name returns before delete_panel, so the current panel stays. With a name the old panel
// goes first, and dx, dy, dz shift the configured position in body_frame.
void vehicle::create_panel(float dx, float dy, float dz) {
  if (panel_name[0] == '\0') return;
  delete_panel();
  const panel_factory& f = g_panel_factory;
  if (f.make && f.load) {
    // The last byte is forced to zero, so the name ends even when panel_name fills its whole
    // array.
    char folder[name_size];
    std::memcpy(folder, panel_name, sizeof folder);
    folder[name_size - 1] = '\0';
    panel_placement at;
    at.name = folder;
    at.position = {panel_x + dx, panel_y + dy, panel_z + dz};
    at.alfa = panel_alfa;
    at.beta = panel_beta;
    at.gama = panel_gama;
    at.scale = panel_scale;
    panel = f.make(at);
    if (panel) {
      // Must come before load, because the default load entry reads this world flag to choose the
      // instruments.
      g_scene_proxie.surface_panel = is_surface_type();
      f.load(*panel, body_frame);
      bind_panel_values(panel);
      // The vehicle's own panel; a component loader tags it with its number afterwards.
      panel_component = 0;
    }
  }
  // Consumed: a component without a panel of its own makes none.
  std::memset(panel_name, 0, sizeof panel_name);
}

// Clearing the pointer makes a repeated call harmless.
void vehicle::delete_panel() {
  if (panel && g_panel_factory.destroy) g_panel_factory.destroy(panel);
  panel = nullptr;
  panel_component = 0;
}

void vehicle::bind_panel_values(::panel* p) const {
  if (p && g_panel_factory.bindings) bind_panel_values(g_panel_factory.bindings(*p));
}

// The table takes addresses, not values, so the instruments follow the vehicle without rebinding,
// and the bound fields must outlive the binding. The slot number is the contract with the panel:
// renumbering a line gives an instrument another value.
void vehicle::bind_panel_values(panel_bindings& t) const {
  const scene_proxie& world = g_scene_proxie;
  t.bind(0, &auto_pilot);
  t.bind(1, &cockpit_light);
  t.bind(2, &engine_on);
  t.bind(3, &stalled);
  t.bind(4, &parking_brake);
  t.bind(5, &gear_down);
  // Not the hook alone: attach_hook sets this on the towing vehicle, and drop_anchor sets it for
  // the bow anchor.
  t.bind(6, &hook_down);
  // The lever's notch, while slot 31 has the eased position: notch 2 sends flaps_pos towards 0.25
  // x 2 = 0.5. Spoilers pair up likewise in slots 8 and 33.
  t.bind(7, &flaps);
  t.bind(8, &spoilers);
  t.bind(9, &rpm);
  t.bind(10, &rpm1);
  t.bind(11, &rpm2);
  t.bind(12, &fuel_fraction);
  t.bind(13, &angle_of_attack);
  t.bind(14, &heading);
  t.bind(15, &pitch);
  t.bind(16, &sideslip);
  t.bind(17, &bank);
  t.bind(18, &speed);
  t.bind(19, &altitude);
  t.bind(20, &vertical_speed);
  t.bind(21, &turn_rate);
  t.bind(22, &g_load);
  t.bind(23, &height_above_ground);
  t.bind(24, &wpt_index);
  t.bind(25, &wpt_course);
  t.bind(26, &wpt_distance);
  t.bind(27, &world.camera_east);
  // The camera and scenery slots come from the shared world, so they read the same for every
  // vehicle.
  t.bind(28, &world.camera_north);
  t.bind(29, world.scenery_name_text);
  t.bind(30, name);
  t.bind(31, &flaps_pos);
  t.bind(32, &brake);
  t.bind(33, &spoilers_pos);
  t.bind(34, &trim);
  // The gear model's animation time, which grows as the gear retracts; slot 5 is the switch that
  // drives it.
  t.bind(35, &gear_pos);
  t.bind(36, &rotor_speed);
  t.bind(37, &rotor_torque);
  t.bind(38, &stick_x);
  t.bind(39, &stick_y);
  t.bind(40, &rudder);
  t.bind(41, &throttle);
  t.bind(42, &throttle1);
  t.bind(43, &throttle2);
  t.bind(44, &prop_pitch);
  t.bind(45, &mixture);
  t.bind(46, &engine_reverse);
  t.bind(47, &ballast);
  t.bind(48, &flow);
  t.bind(49, &body_temp);
  t.bind(50, &volume);
  t.bind(51, &bow_thruster);
  t.bind(52, &stern_thruster);
  t.bind(53, &auto_sail);
  t.bind(54, &wind_angle);
  t.bind(55, &airspeed);
  t.bind(56, &jib_angle);
  t.bind(57, &main_sail_angle);
  t.bind(58, &main_sail_drive);
  t.bind(59, &jib_drive);
  t.bind(60, &main_sail);
  t.bind(61, &jib_sail);
  // Set by the low four mooring bits only, so a bow anchor word of 256 leaves it 0.
  t.bind(62, &docked);
  t.bind(63, &horn_until);
  // The light indices fall as the slots rise: 64, 65 and 66 read lights 130, 129 and 128.
  t.bind(64, &light_on[130]);
  t.bind(65, &light_on[129]);
  t.bind(66, &light_on[128]);
  t.bind(67, &azipod1);
  t.bind(68, &azipod2);
  t.bind(69, &ap_altitude);
  t.bind(70, &ap_heading);
  t.bind(71, &ap_speed);
  t.bind(72, &anim_values[0]);
  t.bind(73, &display_flags);
}
