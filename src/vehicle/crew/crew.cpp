// Crew figures and their files, the pilot figure and the animation-set look-ups.
#include "vehicle/crew/crew.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/gfx/anim.h"
#include "scene_graph/frame.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"

namespace vf = vehicle_files;

namespace {

// A key of the crew file and the range its number must lie in.
struct crew_key {
  // Written in lower case with its brackets, since the parser lowers the file's key before
  // comparing; an entry with a capital would never match.
  const char* key;
  vf::range limits;
};

constexpr vf::range key_times{-1e6f, 1e6f};  // animation times in key units
constexpr vf::range frame_rate{-10000, 10000};
constexpr vf::range delay_seconds{0, 86400};
constexpr vf::range factor{-1000, 1000};

// Whether a model of that path exists, as itself or as ".xx"; the path keeps the form found.
bool model_exists(std::string& path) { return g_file_util.file_exists(path, ".xx"); }

}  // namespace

// ---------------------------------------------------------------- the animation sets

bool find_animation_sets(CSkinnedMesh* model, const wanted_set* wanted, int count, float (*pairs)[2]) {
  // A null model or one without an animation controller leaves the pairs untouched and returns
  // false.
  if (!model || !model->anim_controller) return false;
  const gfx::animation_controller& c = *model->anim_controller;
  for (std::size_t i = 0; i < c.set_count(); ++i) {
    const gfx::animation_set& s = c.set(i);
    // Lowering the set's name makes the match ignore case, so the names in a wanted list must be
    // lower case themselves.
    const std::string name = vf::lower(s.name);
    for (int w = 0; w < count; ++w) {
      if (name != wanted[w].name) continue;
      // Each pair holds the set's index and its period, both as floats: set 3 with a period of 2.5
      // is stored as {3, 2.5}. If two sets share a name the later one overwrites the earlier.
      pairs[wanted[w].pair][0] = static_cast<float>(i);
      pairs[wanted[w].pair][1] = static_cast<float>(s.period());
    }
  }
  // True means only that the model has a controller; a wanted name that was not found leaves its
  // pair as the caller had it.
  return true;
}

bool vehicle::find_pilot_animation_sets() {
  static constexpr wanted_set wanted[] = {{"stop", pilot_set::stop}, {"run", pilot_set::run},
                                          {"prone", pilot_set::prone}, {"pull", pilot_set::pull},
                                          {"left", pilot_set::left}, {"stand", pilot_set::stand},
                                          {"push", pilot_set::push}, {"right", pilot_set::right}};
  return find_animation_sets(pilot_model, wanted, static_cast<int>(std::size(wanted)), pilot_anim.sets);
}

bool vehicle::find_model_animation_sets() {
  static constexpr wanted_set wanted[] = {{"pull", wing_set::pull}, {"left", wing_set::left}, {"close", wing_set::close}};
  return find_animation_sets(wing_model, wanted, static_cast<int>(std::size(wanted)), wing_anim.sets);
}

// ---------------------------------------------------------------- crew figures

crew_figure::~crew_figure() { delete_frame(model); }

// True says that the file could be read, not that its contents were accepted; a refused model name
// shows only in the figure's name.
bool crew_figure::read_cfg(const std::string& path) {
  const auto text = vf::read_file(path);
  if (!text) return false;
  parse_cfg(*text, path.c_str());
  return true;
}

void crew_figure::parse_cfg(std::string_view text, const char* source) {
  // The first 20 entries run in the same order as the field list below, which is indexed by
  // position in this table. A new plain float key goes in at the same place in both; keys that
  // need converting stay behind them.
  static const crew_key keys_table[] = {
      {"[x_pos]", vf::ranges::position}, {"[y_pos]", vf::ranges::position}, {"[z_pos]", vf::ranges::position},
      {"[alfa]", vf::ranges::angle},     {"[fps]", frame_rate},            {"[fps_rpm]", frame_rate},
      {"[loop0]", key_times},            {"[loop1]", key_times},           {"[steer0]", key_times},
      {"[steer1]", key_times},           {"[throt0]", key_times},          {"[throt1]", key_times},
      {"[sailb0]", key_times},           {"[sailb1]", key_times},          {"[sails0]", key_times},
      {"[sails1]", key_times},           {"[reefb0]", key_times},          {"[reefb1]", key_times},
      {"[reefs0]", key_times},           {"[reefs1]", key_times},          {"[delay]", delay_seconds},
      {"[auto_loop]", factor},           {"[auto_hide]", factor},          {"[scale_steer]", factor},
      {"[scale_throt]", factor},         {"[scale_sailb]", factor},        {"[scale_sails]", factor},
  };
  float* const fields[] = {&x_pos,        &y_pos,        &z_pos,        &alfa,         &fps,         &fps_rpm,
                           &keys[loop][0], &keys[loop][1], &keys[steer][0], &keys[steer][1], &keys[throt][0],
                           &keys[throt][1], &keys[sailb][0], &keys[sailb][1], &keys[sails][0], &keys[sails][1],
                           &keys[reefb][0], &keys[reefb][1], &keys[reefs][0], &keys[reefs][1]};
  vf::tokens in(text);
  std::string_view token;
  if (!in.next(token)) return;
  // The name becomes a file name in three folders: one plain component that fits the record.
  if (vf::check_name(token, name_size - 1) != vf::name_check::ok) {
    g_app.log_message("%.200s: the crew model name %.60s is not one plain name of at most %zu characters; "
                      "the figure is not used",
                      source, std::string(token).c_str(), name_size - 1);
    return;
  }
  // The token is a view into the text with no terminator of its own, so its length is passed as
  // the precision; the check above ensures that it fits.
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(token.size()), token.data());

  std::string_view number, key;
  while (in.next(number)) {
    float value = 0;
    // A number that does not read ends the file, as a key that is missing does.
    if (!vf::leading_float(number, value) || !in.next(key)) break;
    const std::string k = vf::lower(key);
    const auto* found = std::find_if(std::begin(keys_table), std::end(keys_table),
                                     [&](const crew_key& c) { return k == c.key; });
    // An unknown key is skipped together with its number, so reading stays in step with the pairs.
    if (found == std::end(keys_table)) continue;
    if (!found->limits.holds(value)) {
      g_app.log_message("%.200s: %s %g is out of range; not used", source, found->key, value);
      continue;
    }
    // Position in the table: 0 to 19 are stored directly through the field list, the rest are
    // converted in the branches below.
    const auto i = static_cast<std::size_t>(found - std::begin(keys_table));
    if (i < std::size(fields)) {
      *fields[i] = value;
    } else if (k == "[delay]") {
      // Seconds to milliseconds: 2.5 becomes 2500. The limit of 86400 s gives 86,400,000, which
      // still fits 32 bits.
      delay = static_cast<std::int32_t>(value * 1000);
    } else if (k == "[auto_loop]") {
      auto_loop = value > 0;
    } else if (k == "[auto_hide]") {
      auto_hide = value > 0;
    } else if (k == "[scale_steer]") {
      scale_steer = value;
    } else if (k == "[scale_throt]") {
      scale_throt = 0.01f * value;
    } else if (k == "[scale_sailb]") {
      scale_sailb = value;
    } else if (k == "[scale_sails]") {
      scale_sails = value;
    }
  }
  // Done after the loop because the two ends of a range may come in any order. Keys 10 and 30 give
  // a span of 20 and a sum of 40, twice the midpoint.
  for (int r = 0; r < range_count; ++r) {
    span[r] = keys[r][1] - keys[r][0];
    sum[r] = keys[r][0] + keys[r][1];
  }
  // Scaled in place, so parsing the same figure again without its position keys would scale the
  // old position a second time.
  x_pos *= scale;
  y_pos *= scale;
  z_pos *= scale;
}

// The new model is loaded completely before the old one is deleted, so a failure leaves the figure
// with the model it had. Position, angle and scale are taken from the figure, so its file has to
// be parsed first.
bool crew_figure::load_model(const std::string& path, frame* parent) {
  SHierarchy* node = nullptr;
  if (!parent || create_SHierarchy(parent, node) != gfx::ok || !node) return false;
  if (node->load(path) != gfx::ok) {
    delete_frame(node);
    return false;
  }
  delete_frame(model);
  model = node;
  model->set_orientation(alfa, 0, 0);
  model->set_position(x_pos, y_pos, z_pos);
  model->scale(scale, scale, scale);
  if (auto_hide) {
    model->compute_radius();
    // A radius of 2 gives a visible range from 3 to 300.
    model->max_view_distance = 150 * model->radius;
    model->min_view_distance = 1.5f * model->radius;
  }
  return true;
}

void vehicle::load_crew() {
  for (crew_figure*& c : crew) {
    delete c;
    c = nullptr;
  }
  crew_count = 0;
  for (int i = 0; i < max_crew; ++i) {
    char file[24];
    std::snprintf(file, sizeof file, "pilot%d.cfg", i);
    const auto path = folder_path(file);
    if (!path) return;
    std::string probe = *path;
    // Crew files are numbered without gaps.
    if (!g_file_util.file_exists(probe)) return;
    auto* figure = new (std::nothrow) crew_figure;
    if (!figure) return;
    // A vehicle without a scale factor keeps its figures at their own size.
    figure->scale = scale_factor != 0 ? scale_factor : 1;
    // The result is not needed: a figure left without a name loads no model and is dropped below.
    figure->read_cfg(*path);
    bool loaded = false;
    if (figure->name[0]) {
      const std::string model_file = std::string(figure->name) + ".x";
      // Searched in this order: the vehicle's own folder, its pilots subfolder, then the common
      // pilots folder. The first place where the model exists decides; if it fails to load there,
      // the later ones are not tried.
      std::string places[3] = {folder_path(model_file.c_str()).value_or(""),
                               folder_path(("pilots\\" + model_file).c_str()).value_or(""), "pilots\\" + model_file};
      for (std::string& place : places) {
        if (place.empty() || !model_exists(place)) continue;
        loaded = figure->load_model(place, body_frame);
        break;
      }
    }
    // A dropped figure leaves no hole in the array: if only pilot1 fails, pilot2 takes slot 1.
    if (!loaded) {
      delete figure;
      continue;
    }
    // The figure keeps pointers to the vehicle's own fields and so sees their current values; it
    // must not be used after the vehicle is gone.
    figure->steer_value = &stick_x;
    figure->throt_value = &throttle;
    figure->sailb_value = &main_sail_angle;
    figure->sails_value = &jib_angle;
    figure->reefb_value = &main_sail;
    figure->reefs_value = &jib_sail;
    figure->vehicle_type = type;
    crew[crew_count++] = figure;
  }
}

// ---------------------------------------------------------------- the pilot figure

void vehicle::load_pilot_figure(float dx, float dy, float dz) {
  // The name acts as a request that is cleared once handled; an empty one keeps the present
  // figure.
  if (!pilot_name[0]) return;
  delete_frame(pilot_model);
  // The length is bounded by the buffer, so a name that fills it without a terminator is not read
  // past its end.
  const std::string_view figure_name(pilot_name, strnlen(pilot_name, sizeof pilot_name));
  if (vf::name_usable(figure_name, name_size - 1, "pilot figure name", name) && pilot_frame) {
    std::string path = "pilots\\" + std::string(figure_name) + "\\pilot.x";
    g_file_util.redirect_to_vehicle_folder(path);
    if (model_exists(path)) {
      CSkinnedMesh* figure = nullptr;
      if (create_CSkinnedMesh(pilot_frame, figure) == gfx::ok && figure) {
        if (figure->load(path) == gfx::ok) {
          pilot_model = figure;
          // The stored set numbers belong to the previous model and are cleared before the new
          // one's are looked up.
          pilot_anim = {};
          if (find_pilot_animation_sets()) {
            pilot_model->select_animation_set(pilot_anim.index(pilot_set::stop));
            pilot_anim.state = 0;
          }
        } else {
          delete_frame(figure);
        }
      }
    }
  }
  // The frame is placed even when no figure could be loaded; a pilot scale of 0 leaves the frame's
  // scaling alone.
  if (pilot_frame) {
    if (pilot_scale != 0) pilot_frame->scale(pilot_scale, pilot_scale, pilot_scale);
    pilot_frame->set_position(pilot_x + dx, pilot_y + dy, pilot_z + dz);
    pilot_frame->tag = component_count;
  }
  pilot_name[0] = 0;
}
