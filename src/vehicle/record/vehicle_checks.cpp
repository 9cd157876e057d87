// The checks that run when a vehicle is read or rebuilt: the settings bounded so that later
// divisions are safe, and the element list classified into the vehicle's mass, lifting area,
// standard element slots, capability flags and default controls.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

// The order matters here: mass gets its floor before the rotor and water masses are derived from
// it, and rpm_min before rpm_max. The floors overwrite the stored fields, so later code reads the
// bounded values.
void vehicle::clamp_settings() {
  mass = std::max(mass, 1.0f);
  rotor_mass = std::max(rotor_mass, 0.03f * mass);
  wing_sur = std::max(wing_sur, 1.0f);
  fuel_time = std::max(fuel_time, 1.0f);
  // The floor of 5 caps the gain at 1: a max_g of 3 gives 5 / 5 = 1, while 10 gives 0.5.
  sway_gain = 5 / std::max(max_g, 5.0f);
  boat_alt = std::max(boat_alt, 0.1f);
  // Zero counts as unset and becomes a quarter of the mass already bounded above.
  if (water_mass == 0) water_mass = 0.25f * mass;
  rpm_min = std::max(rpm_min, 0.0f);
  rpm_max = std::max(rpm_max, rpm_min + 1);
  if (type == vehicle_type::airplane && num_props > 1) twin_engines = 1;
  if (type == vehicle_type::boat || type == vehicle_type::sub) {
    if (has_deck) hide_water = 0;
    // The area grows to the hull's and the coefficient shrinks, so their product stays.
    const float area = std::max(body_area, 0.2f * boat_length * boat_alt);
    // Both areas can be zero, and the division below would then fail, so the pair is left alone.
    if (area > 0) {
      // This must run before body_area is replaced. With body_cd 0.4, body_area 2 and a new area
      // of 4, the coefficient becomes 0.2 and the product stays 0.8.
      body_cd = body_cd * body_area / area;
      body_area = area;
    }
  }
  if (type == vehicle_type::boat) throttle = throttle1 = throttle2 = 0.5f;
}

// One pass over the elements fills the slots and gathers sums in locals. The vehicle's mass, area
// and stall values are replaced only afterwards, and only by sums above zero, so a list that
// supplies none keeps the stored settings.
void vehicle::classify_elements() {
  has_engine = has_vector = has_sails = ccw_rotor = 0;
  engine1 = engine2 = engine3 = nullptr;
  main_rotor = tail_rotor = tow_element = hook_element = nullptr;
  main_sail_element = jib_element = spinnaker_element = nullptr;
  float mass_sum = 0, area_sum = 0, largest_stall = 0;
  int engines = 0;
  // The earliest element in list order wins a slot; later ones of the same kind are ignored. This
  // relies on the slots being nulled above.
  auto first = [](element*& slot, element* e) {
    if (!slot) slot = e;
  };
  // Fills in a control only where none was set, so an explicit choice survives.
  auto default_control = [](element& e, std::int32_t code) {
    if (e.control == control_code::none) e.control = code;
  };

  // The clamp keeps a bad count from indexing past the array, and empty entries are skipped.
  for (int i = 0; i < std::clamp(element_count, 0, max_elements); ++i) {
    element* e = elements[i];
    if (!e) continue;
    switch (e->kind) {
      case element_kind::body:
      case element_kind::mass:
        mass_sum += e->mass;
        break;
      case element_kind::wheel:
        default_control(*e, control_code::brake);
        e->rest_y = e->local.m[3][1];
        break;
      case element_kind::wing:
        switch (e->control) {
          case control_code::flap:
            has_flaps = 1;
            area_sum += e->wing_sur;
            break;
          case control_code::spoiler:
            has_brakes = 1;
            break;
          case control_code::main:
            has_sails = 1;
            first(main_sail_element, e);
            break;
          case control_code::jib:
            has_sails = 1;
            first(jib_element, e);
            break;
          case control_code::spin:
            has_sails = 1;
            first(spinnaker_element, e);
            e->enabled = spinnaker != 0;
            break;
          case control_code::wingl:
          case control_code::wingr:
            area_sum += e->wing_sur;
            largest_stall = std::max(largest_stall, e->wing_alm);
            break;
          case control_code::aileronl:
          case control_code::aileronr:
          case control_code::elevonl:
          case control_code::elevonr:
          case control_code::elevator:
          case control_code::canard:
            area_sum += e->wing_sur;
            break;
          // An unrotated element has 1 here and counts; one rolled by 90 degrees, like a fin, has
          // 0 and does not.
          default:
            // A surface that lies flat enough lifts.
            if (e->local.m[1][1] > 0.5f) {
              area_sum += e->wing_sur;
              largest_stall = std::max(largest_stall, e->wing_alm);
            }
            break;
        }
        break;
      case element_kind::drag:
        area_sum += e->wing_sur;
        break;
      case element_kind::motor:
        default_control(*e, control_code::engine);
        if (e->control == control_code::vector) has_vector = has_flaps = 1;
        e->fuel_left = e->fuel_time;
        // A fourth motor finds no free slot but still adds to the engine count.
        if (!engine1)
          engine1 = e;
        else if (!engine2)
          engine2 = e;
        else if (!engine3)
          engine3 = e;
        has_engine = 1;
        ++engines;
        break;
      case element_kind::trotor:
        default_control(*e, control_code::trotor);
        first(tail_rotor, e);
        break;
      case element_kind::cable:
        first(tow_element, e);
        break;
      case element_kind::hook:
        first(hook_element, e);
        break;
      case element_kind::mrotor:
        default_control(*e, control_code::mrotor);
        // An unpowered rotor still takes the slot and adds area, but does not make the vehicle
        // engined.
        if (e->rotor_powered) has_engine = 1;
        if (e->rotor_ccw) ccw_rotor = 1;
        e->fuel_left = e->fuel_time;
        first(main_rotor, e);
        // The whole disc counts as lifting area: a blade radius of 5 adds about 78.5.
        area_sum += std::numbers::pi_v<float> * e->r_blade * e->r_blade;
        break;
      case element_kind::balloon:
        default_control(*e, control_code::flow);
        e->fuel_left = e->fuel_time;
        area_sum += e->wing_sur;
        break;
      default:
        break;
    }
  }

  const bool surface_hull = type == vehicle_type::boat || type == vehicle_type::sub;
  // For a weight of 9810 and a wing_sur of 16 this gives sqrt(9810 / 9.6), about 32. Boats and
  // subs keep their stored speed.
  auto reference_speed = [&] {
    if (!surface_hull && wing_sur > 0) ref_speed = std::sqrt(weight / (0.6f * wing_sur));
  };
  if (mass_sum > 0) {
    mass = mass_sum;
    weight = mass * 9.81f;
    reference_speed();
  }
  if (area_sum > 0) {
    wing_sur = area_sum;
    // Repeated because the area has just changed; it uses the new weight if the mass was summed,
    // otherwise the stored one.
    reference_speed();
  }
  if (largest_stall > 0) wing_alm = largest_stall;
  // Only motor elements were counted, so powered main rotors do not matter here.
  twin_engines = engines > 1 ? 1 : 0;
}
