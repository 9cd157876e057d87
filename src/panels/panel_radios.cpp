// The four nav-radio slots of a panel: tuning, what each radio is tuned to and how far it is,
// resetting and calibrating.
#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/panel_slots.h"
#include "world/scene_proxie.h"

namespace {

constexpr int navaid_adf = 1, navaid_vor = 2, navaid_ils = 3;
constexpr int radio_adf = 1, radio_nav1 = 2, radio_nav2 = 3;

// The instrument of a slot, null while the slot is empty.
instrument* in_slot(const panel& p, std::int32_t slot) {
  return slot >= 0 && slot < p.instrument_count ? p.instruments[slot] : nullptr;
}

bool tuned(const instrument* in) { return in && in->tuned_navaid >= 0; }

}  // namespace

bool panel::tune_radio(int navaid_index, int radio) {
  const scene_proxie& world = g_scene_proxie;
  // The index comes from windows and peers: one outside the table would be read by every law.
  if (navaid_index < 0 || navaid_index >= world.navaid_count || navaid_index >= scene_proxie::navaid_capacity)
    return false;
  const int kind = world.navaids[navaid_index].kind;
  std::int32_t slot = -1;
  if (kind == navaid_adf && radio == radio_adf) slot = adf_slot;
  if (kind == navaid_vor && radio == radio_nav1) slot = nav1_slot;
  if (kind == navaid_vor && radio == radio_nav2) slot = nav2_slot;
  if (kind == navaid_ils && radio == radio_nav1) slot = ils_slot;
  instrument* in = in_slot(*this, slot);
  if (!in) return false;
  in->tuned_navaid = navaid_index;
  return true;
}

bool panel::get_tuned_navaid(int radio, int& index) const {
  const instrument* in = nullptr;
  if (radio == radio_adf) in = in_slot(*this, adf_slot);
  if (radio == radio_nav1) {
    in = in_slot(*this, nav1_slot);
    if (!tuned(in)) in = in_slot(*this, ils_slot);
  }
  if (radio == radio_nav2) in = in_slot(*this, nav2_slot);
  if (!tuned(in)) return false;
  index = in->tuned_navaid;
  return true;
}

bool panel::get_navaid_distance(int radio, float& metres) const {
  const instrument* in = nullptr;
  if (radio == radio_adf) {
    in = in_slot(*this, adf_slot);
    if (in && !in->receiving) in = nullptr;
  }
  if (radio == radio_nav1) {
    in = in_slot(*this, nav1_slot);
    if (!tuned(in)) in = in_slot(*this, ils_slot);
    if (!tuned(in)) in = nullptr;
  }
  if (radio == radio_nav2) {
    in = in_slot(*this, nav2_slot);
    if (!tuned(in)) in = nullptr;
  }
  if (!in) return false;
  metres = in->navaid_distance;
  return true;
}

void panel::reset_radios() {
  for (int i = 0; i < instrument_count; ++i) {
    if (instrument* in = instruments[i]) {
      in->knob = 0;
      in->tuned_navaid = -1;
    }
  }
}

void panel::calibrate_gyro_adf() {
  const float heading = read(bindings, panel_slot::heading);
  for (int i = 0; i < instrument_count; ++i) {
    instrument* in = instruments[i];
    if (!in) continue;
    if (in->type == 22) in->knob = 0;
    if (in->type == 23) in->knob = heading;
  }
}
