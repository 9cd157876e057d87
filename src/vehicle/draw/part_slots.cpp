// The part slot table of a vehicle: the named part frames found in its model or its components,
// what the found parts tell about the vehicle (rest matrices, visibility, capability flags), and
// the small operations on the table that other modules call. The table points into the model, so
// it is filled again after every change of the model or of its components.
#include "vehicle/draw/part_slots.h"

#include <algorithm>
#include <array>

#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace part_slot {

// The position in this table is the slot number. The groups below and the tests in
// init_part_frames use those numbers directly, so an entry inserted or moved here shifts them all.
// The second text is what the search has to leave out, as for "pitch", which would otherwise be
// confused with "ppitch".
const slot_name names[count] = {
    {"elevatorl", nullptr}, {"elevatorr", nullptr}, {"elevatorm", nullptr}, {"elevatort", nullptr},
    {"rudderl", nullptr},   {"rudderr", nullptr},   {"rudderm", nullptr},   {"ruddert", nullptr},
    {"aileronl", nullptr},  {"aileronr", nullptr},  {"ailerontl", nullptr}, {"ailerontr", nullptr},
    {"elevonl", nullptr},   {"elevonr", nullptr},   {"stickl", nullptr},    {"stickr", nullptr},
    {"wheell", nullptr},    {"wheelr", nullptr},    {"yokel", nullptr},     {"yoker", nullptr},
    {"yokepl", nullptr},    {"yokepr", nullptr},    {"stwheel", nullptr},   {"stwheer", nullptr},
    {"spropl", nullptr},    {"spropr", nullptr},    {"sproptl", nullptr},   {"sproptr", nullptr},
    {"fpropl", nullptr},    {"fpropr", nullptr},    {"fproptl", nullptr},   {"fproptr", nullptr},
    {"srotorl", nullptr},   {"frotorl", nullptr},   {"strotorl", nullptr},  {"ftrotorl", nullptr},
    {"srotorr", nullptr},   {"frotorr", nullptr},   {"strotorr", nullptr},  {"ftrotorr", nullptr},
    {"srotor", nullptr},    {"frotor", nullptr},    {"strotor", nullptr},   {"ftrotor", nullptr},
    {"pedalr", nullptr},    {"pedall", nullptr},    {"pedaltr", nullptr},   {"pedaltl", nullptr},
    {"thrott", nullptr},    {"throt1", nullptr},    {"throt2", nullptr},    {"pthrot", nullptr},
    {"flexwing", nullptr},  {"parawing", nullptr},  {"handlel", nullptr},   {"handler", nullptr},
    {"brakel", nullptr},    {"braker", nullptr},    {"brakeh", nullptr},    {"cableh", nullptr},
    {"flapl", nullptr},     {"flapr", nullptr},     {"flaptl", nullptr},    {"flaptr", nullptr},
    {"spoill", nullptr},    {"spoilr", nullptr},    {"spoiltl", nullptr},   {"spoiltr", nullptr},
    {"string", nullptr},    {"radarl", nullptr},    {"radarr", nullptr},    {"vtaill", nullptr},
    {"vtailr", nullptr},    {"collect", nullptr},   {"flamel", nullptr},    {"flamer", nullptr},
    {"flamem", nullptr},    {"flameu", nullptr},    {"flamed", nullptr},    {"burnerh", nullptr},
    {"canopyh", nullptr},   {"flapsh", nullptr},    {"trimh", nullptr},     {"gearh", nullptr},
    {"pcable", nullptr},    {"ppitch", nullptr},    {"pitch", "ppitch"},    {"pmixt", nullptr},
    {"mixt", "pmixt"},      {"steer", nullptr},     {"steer1", nullptr},    {"steer2", nullptr},
    {"steer3", nullptr},    {"wheel1", nullptr},    {"wheel2", nullptr},    {"wheel3", nullptr},
    {"wheel4", nullptr},    {"wheel5", nullptr},    {"wheel6", nullptr},    {"wheel7", nullptr},
    {"wheel8", nullptr},    {"sailb", nullptr},     {"sailb2", nullptr},    {"sailb3", nullptr},
    {"sailbl", nullptr},    {"sailb2l", nullptr},   {"sailb3l", nullptr},   {"sailbr", nullptr},
    {"sailb2r", nullptr},   {"sailb3r", nullptr},   {"sailbf", nullptr},    {"sailb2f", nullptr},
    {"sailb3f", nullptr},   {"sails", nullptr},     {"sails2", nullptr},    {"sails3", nullptr},
    {"sailsl", nullptr},    {"sailsl2", nullptr},   {"sailsl3", nullptr},   {"sailsr", nullptr},
    {"sailsr2", nullptr},   {"sailsr3", nullptr},   {"sailsf", nullptr},    {"sailsf2", nullptr},
    {"sailsf3", nullptr},   {"spin", nullptr},      {"doorl", "pdoor"},     {"doorr", "pdoor"},
    {"pdoorl", nullptr},    {"pdoorr", nullptr},    {"sweepl", nullptr},    {"sweepr", nullptr},
    {"foldl", nullptr},     {"foldr", nullptr},     {"reversel", nullptr},  {"reverser", nullptr},
    {"lightsl", nullptr},   {"lightsr", nullptr},   {"lightsm", nullptr},   {"lightst", nullptr},
};

namespace {

// Each group in the order its duplicates fill it.
constexpr int g_elevators[] = {0, 1, 2, 3}, g_rudders[] = {4, 5, 6, 7}, g_ailerons_left[] = {8, 10},
              g_ailerons_right[] = {9, 11}, g_sticks[] = {14, 15}, g_hand_wheels[] = {16, 17}, g_helms[] = {22, 23},
              g_slow_props[] = {24, 25, 26, 27}, g_fast_props[] = {28, 29, 30, 31}, g_slow_rotors[] = {40, 32, 36},
              g_fast_rotors[] = {41, 33, 37}, g_slow_tail_rotors[] = {42, 34, 38},
              g_fast_tail_rotors[] = {43, 35, 39}, g_air_brakes[] = {56, 57}, g_flaps[] = {60, 61, 62, 63},
              g_spoilers[] = {64, 65, 66, 67}, g_flames[] = {74, 75, 77, 78, 76}, g_steered[] = {89, 90, 91, 92},
              g_wheels[] = {93, 94, 95, 96, 97, 98, 99, 100}, g_main_centre[] = {101, 102, 103},
              g_main_left[] = {104, 105, 106}, g_main_right[] = {107, 108, 109}, g_main_furled[] = {110, 111, 112},
              g_jib_centre[] = {113, 114, 115}, g_jib_left[] = {116, 117, 118}, g_jib_right[] = {119, 120, 121},
              g_jib_furled[] = {122, 123, 124};

// The groups share no slot. That matters because group_of has room for one group per slot, and a
// slot listed twice would keep only the later one.
constexpr std::span<const int> groups[] = {
    g_elevators,      g_rudders,     g_ailerons_left, g_ailerons_right, g_sticks,         g_hand_wheels,
    g_helms,          g_slow_props,  g_fast_props,    g_slow_rotors,    g_fast_rotors,    g_slow_tail_rotors,
    g_fast_tail_rotors, g_air_brakes, g_flaps,        g_spoilers,       g_flames,         g_steered,
    g_wheels,         g_main_centre, g_main_left,     g_main_right,     g_main_furled,    g_jib_centre,
    g_jib_left,       g_jib_right,   g_jib_furled,
};

// The group index of every slot, -1 for none.
const std::array<signed char, count> group_of = [] {
  // Built once at start-up by turning the groups round, so that a slot finds its group without a
  // search. A signed char is wide enough for the group numbers and the -1.
  std::array<signed char, count> table{};
  // Zero is a real group, the elevators, so empty entries need a value of their own.
  table.fill(-1);
  for (std::size_t g = 0; g < std::size(groups); ++g)
    for (int s : groups[g]) table[static_cast<std::size_t>(s)] = static_cast<signed char>(g);
  return table;
}();

}  // namespace

// A slot out of range or without a group gives an empty span, so a caller can loop over the result
// without testing it. Slot 61 gives 60 to 63, while slot 73 gives nothing.
std::span<const int> spill_group(int slot) {
  if (slot < 0 || slot >= count) return {};
  const int g = group_of[static_cast<std::size_t>(slot)];
  return g < 0 ? std::span<const int>{} : groups[g];
}

}  // namespace part_slot

// ---------------------------------------------------------------------------------------------
// Finding the parts

void vehicle::find_part_frames(hierarchy& model_tree) {
  for (int i = 0; i < part_slots; ++i) {
    // A filled slot is never searched again. This protects parts placed by other means, but it
    // also means that a caller who wants a fresh search has to clear the table first.
    if (part_frames[i]) continue;
    const part_slot::slot_name& n = part_slot::names[i];
    part_frames[i] = model_tree.find_mesh(n.text, n.excluded);
  }
}

void vehicle::gather_parts() {
  // Cleared on every path, including the one that finds no model, so refresh_parts does not reload
  // again until something marks the parts stale.
  parts_stale = 0;
  // The count is clamped to the array before it is used as a loop limit.
  const int count = std::clamp(component_count, 0, max_components);
  if (count == 0) {
    // Slots placed from parts.cfg (and the light parts) keep their nodes.
    if (auto* h = dynamic_cast<hierarchy*>(model)) find_part_frames(*h);
    return;
  }
  // The result is collected apart from part_frames, because that table serves as scratch space for
  // the search in each component.
  frame* result[part_slots] = {};
  for (int c = 0; c < count; ++c) {
    if (!components[c]) continue;
    // Without this, slots filled by the previous component would be skipped and its parts counted
    // again.
    std::fill(std::begin(part_frames), std::end(part_frames), nullptr);
    find_part_frames(*components[c]);
    for (int j = 0; j < part_slots; ++j) {
      frame* found = part_frames[j];
      // The same frame met twice in its slot is not a second part and must not spill over into the
      // group.
      if (!found || result[j] == found) continue;
      if (!result[j]) {
        result[j] = found;
        continue;
      }
      // A second part of the same kind takes the first free slot of its group, or is dropped.
      for (int s : part_slot::spill_group(j)) {
        if (!result[s]) {
          result[s] = found;
          break;
        }
      }
    }
  }
  // The whole table is replaced, so with components in use nothing that stood in it before the
  // call survives.
  std::copy(std::begin(result), std::end(result), std::begin(part_frames));
}

void vehicle::init_part_frames() {
  // The rest matrix has to be taken while the parts still stand as loaded; taken after a part was
  // moved, it would record the moved place. Empty slots keep the rest they had.
  for (int i = 0; i < part_slots; ++i)
    if (part_frames[i]) part_rest[i] = part_frames[i]->local;

  // Flame parts stand in for the flames of flames.cfg: they show only without those.
  for (int i = part_slot::flames; i < part_slot::flames + 5; ++i) {
    frame* f = part_frames[i];
    if (!f) continue;
    // This needs the flame count to be known already, so the flames have to be read before this
    // call.
    set_part_enabled(i, flame_count == 0);
    // Only a mesh has light modes; a part of another frame type is still switched on or off above.
    if (auto* m = dynamic_cast<mesh*>(f)) m->set_light_modes(true, true);
    f->bounds_enabled = false;
  }

  // The numbers passed below are positions in the names table. The flags are only ever raised
  // here, so one set earlier by other means stays set even if no part is found.
  auto any = [this](std::initializer_list<int> slots) {
    return std::any_of(slots.begin(), slots.end(), [this](int s) { return part_frames[s] != nullptr; });
  };
  auto any_in = [this](int first, int last) {
    // Both ends are included, hence the one added to the last slot.
    return std::any_of(part_frames + first, part_frames + last + 1, [](const frame* f) { return f != nullptr; });
  };
  // Slot 81, flapsh, is outside the flap group but is enough on its own to give the vehicle flaps;
  // slot 58, brakeh, does the same for the brakes.
  if (any({60, 61, 62, 63, 81})) has_flaps = 1;
  if (any({56, 57, 58, 64, 65, 66, 67})) has_brakes = 1;
  if (any_in(28, 31)) has_fast_props = 1;
  // The two ranges leave out slots 110 to 112 and 122 to 124, the furled sails. A model with
  // nothing but furled sails therefore does not count as having sails, and its parts stay visible.
  if (any_in(101, 109) || any_in(113, 121)) has_sails = 1;

  if (has_sails) {
    // A vehicle that can set its sails begins with the furled ones hidden, or both would show at
    // once.
    for (int i = 0; i < 3; ++i) {
      set_part_enabled(part_slot::main_sail_furled + i, false);
      set_part_enabled(part_slot::jib_furled + i, false);
    }
  }

  // Both slots must be filled. For a boat they are the first two slow propellers, and since spare
  // parts spill over, two components with one spropl each also make a twin.
  if (type == vehicle_type::boat && part_frames[24] && part_frames[25]) twin_engines = 1;
  // An airplane is judged by its flamel and flamer parts instead, so its propellers have no say
  // here.
  if (type == vehicle_type::airplane && part_frames[74] && part_frames[75]) twin_engines = 1;
}

void vehicle::refresh_parts() {
  // Cheap to call often: the reload runs only while the stale mark is set.
  if (parts_stale) reload_parts();
}

// ---------------------------------------------------------------------------------------------
// Small operations on the table

void vehicle::set_part_enabled(int slot, bool on) {
  // Empty and out-of-range slots are ignored, so callers may switch a part without knowing whether
  // the model has it.
  if (slot < 0 || slot >= part_slots || !part_frames[slot]) return;
  part_frames[slot]->enabled = on;
}

std::int32_t vehicle::get_cable_mask() const {
  // Bit i stands for mooring point i: cables at points 0 and 2 give 1 + 4 = 5, and no cables give
  // 0.
  std::int32_t mask = 0;
  for (int i = 0; i < mooring_points; ++i)
    if (dock_cables[i]) mask |= 1 << i;
  return mask;
}

void vehicle::sync_element_frames() {
  if (!root_element || !mass_frame) return;
  // The local matrix is copied first because update_world works from it; in the other order the
  // elements would lag behind the mass frame.
  root_element->local = mass_frame->local;
  root_element->update_world();
}
