#include "vehicle/record/vehicle_saved_state.h"

#include <algorithm>
#include <cstring>

#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"

void fill_saved_state(const vehicle& v, vehicle_saved_state& out) {
  out = {};
  out.fuel = v.fuel;
  out.main_sail_reef = v.main_sail;
  out.jib_reef = v.jib_sail;
  out.autopilot_speed = v.ap_speed;
  out.autopilot_heading = v.ap_heading;
  const int waypoints = std::clamp(v.wpt_count, 0, vehicle::max_route);
  for (int i = 0; i < waypoints; ++i) out.route.push_back({v.wpt_east[i], v.wpt_north[i], v.wpt_alt[i]});
  out.next_waypoint = std::clamp(v.wpt_index, 0, waypoints);
  if (const element* root = v.root_element; root && root->broken) {
    out.broken = true;
    out.sink_level = root->get_sink_level();
  }
  out.dock_word = v.dock_word;
  // A line on the ground or on an object keeps where its anchor lies; a floating one is placed
  // again on the water when the situation is applied.
  for (int i = 0; i < vehicle::mooring_points && v.mass_frame; ++i)
    if (const frame* marker = v.dock_markers[i]; marker && !marker->float_on_water)
      out.moorings.push_back({i, marker->get_position() - v.mass_frame->get_position()});
  out.autopilot_on = v.auto_pilot != 0;
  out.autopilot_mode = v.ap_flags;
  out.engine_running = v.engine_on != 0;
  out.light_master = v.cockpit_light != 0;
  out.cable_out = v.towing != 0;
  // The group switches: 132 mesh lights, 131 light sources, 130 cabin, 129 running, 128 anchor.
  for (int bit = 1; bit <= 5; ++bit)
    if (v.light_on[133 - bit]) out.light_bits |= 1 << bit;
  out.cable_holds = v.tow_element ? v.tow_element->attached_element : nullptr;
  out.hook = v.hook_element;
  // A script without a command has nothing to go on with.
  if (const ::script& sc = *v.script_record; sc.name[0] && sc.command_count > 0) {
    out.script.assign(sc.name, strnlen(sc.name, sizeof sc.name));
    out.script_pos = sc.current;
  }
  if (v.replay_file[0]) {
    out.replay = v.replay_file;
    out.replay_pos = v.replay_index;
  }
}
