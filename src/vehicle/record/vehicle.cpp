// The vehicle record's life cycle: construction with every start value, unloading everything the
// vehicle owns (again and again if need be), the root element put back on mass_frame, and the
// paths of the vehicle folder.
#include "vehicle/record/vehicle.h"

#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/crew/crew.h"
#include "vehicle/crew/ejector.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle_load.h"
#include "vehicle/script/script.h"
#include "vehicle/sound/vehicle_sounds.h"

// The scene's operations: those of the vehicle's state, the vehicle's own step and its draw
// passes.
vehicle_operations g_vehicle_operations = [] {
  vehicle_operations ops;
  // The general state operations go in first; the assignments after it then have the last word on
  // the entries they name.
  vehicle::fill_operations(ops);
  ops.step = [](vehicle& v) { v.step(); };
  ops.apply_sound_volume = vehicle_sounds::apply_volume;
  ops.render_body = [](vehicle& v, bool shadowed) { v.render_body(shadowed); };
  ops.render_deck = [](vehicle& v) {
    // The hook is tested on each call rather than at start-up, so it may be filled in later; the
    // deck is drawn only for a visible vehicle with hide_water set.
    if (g_vehicle_draw_steps.render_deck && v.visible && v.hide_water) g_vehicle_draw_steps.render_deck(v);
  };
  ops.render_model = [](vehicle& v) { v.render_model(); };
  ops.render = [](vehicle& v) { v.render(); };
  ops.render_viewed = [](vehicle& v) { v.render_viewed(); };
  ops.render_viewed_footprint = [](vehicle& v) { v.render_viewed_footprint(); };
  ops.render_for_water = [](vehicle& v) { v.render_for_water(); };
  return ops;
}();
vehicle_effect_factories g_vehicle_effects = effect_node_factories();

// The two tracks and the replay are allocated once at the same length, history_size, and unload
// leaves them alone, so they last as long as the vehicle.
vehicle::vehicle()
    : script_record(std::make_unique<::script>()),
      track(std::make_unique<vec3[]>(history_size)),
      long_track(std::make_unique<vec3[]>(history_size)),
      replay(std::make_unique<replay_record[]>(history_size)) {
  // Every light starts switched on, which a plain zero start value would not give.
  std::fill(std::begin(light_on), std::end(light_on), std::uint8_t{1});
}

vehicle::~vehicle() { unload(); }

// Can run repeatedly, and runs once more from the destructor: counts return to 0 and released
// slots to null, so a second pass finds nothing to free twice.
void vehicle::unload() {
  crew_count = 0;
  // The loop variable is a reference to the pointer, so the null lands in the array slot itself
  // and not in a copy.
  for (crew_figure*& c : crew) {
    delete c;
    c = nullptr;
  }
  delete_ejector();

  station_count = 0;
  station_selected = 0;
  for (weapon_station*& s : stations) {
    delete s;
    s = nullptr;
  }
  delete_frame(pov_camera);
  delete_frame(gear_model);
  delete_frame(parachute_model);
  for (SHierarchy*& m : anim_models) delete_frame(m);
  delete_frame(engine_model);
  delete_frame(wheels_model);
  delete_frame(wing_model);
  delete_frame(pilot_model);
  pilot_component = 0;
  delete_panel();

  delete_elements();

  flame_count = smoke_count = trail_count = 0;
  // Goes through all max_effects slots, since the counts were already cleared above and could no
  // longer bound the loop.
  for (int i = 0; i < max_effects; ++i) {
    delete_frame(smokes[i]);
    delete_frame(flames[i]);
    delete_frame(trails[i]);
    flame_component[i] = 0;
  }
  g_app.release_texture(rope_texture);
  g_app.release_texture(chain_texture);
  g_app.release_texture(light_texture);
  g_app.release_texture(deck_texture);
  rope_texture = chain_texture = light_texture = deck_texture = nullptr;
  delete_frame(cockpit_lamp);
  delete_frame(burner_lamp);
  for (light*& l : light_objects) delete_frame(l);
  delete_frame(sprinkle1);
  delete_frame(sprinkle2);
  delete_frame(wake1);
  delete_frame(wake2);
  delete_frame(engine_flame);

  // The nodes of the vehicle's tree go with mass_frame; the references to them are emptied.
  selected_component = component_count = 0;
  std::fill(std::begin(components), std::end(components), nullptr);
  std::fill(std::begin(part_frames), std::end(part_frames), nullptr);
  delete_frame(mass_frame);
  model = simple_model = broken_model = nullptr;
  body_frame = wing_frame = pilot_frame = view_frame = view_camera = smoke_frame = nullptr;
  wake3 = wake4 = wake_frame = nullptr;

  for (int i = 0; i < sound_slots; ++i) {
    sound_3d[i] = nullptr;  // belongs to its sound
    // Slots may be empty, hence the test; a sound is given back through release, not deleted.
    if (sounds[i]) sounds[i]->release();
    sounds[i] = nullptr;
  }
}

// Carries the vehicle's velocity and placement into the element tree, the opposite way to the
// physics step, which moves the root itself. Without a mass_frame the root keeps its own placement
// and takes only the velocity.
void vehicle::sync_root_element() {
  if (!root_element) return;
  root_element->velocity = velocity;
  if (mass_frame) root_element->local = mass_frame->local;
  // Must come last, because the world placement is derived from the local matrix set just above.
  root_element->update_world();
}

// True means the file was read and handed to parse, not that its content was good, as parse
// returns nothing. On a refused folder name or a failed read, parse is not called and the
// vehicle's fields stay as they were.
bool vehicle::read_folder_file(const char* file, void (vehicle::*parse)(std::string_view, const char*)) {
  const auto path = folder_path(file);
  if (!path) return false;
  const auto text = vehicle_files::read_file(*path);
  if (!text) return false;
  (this->*parse)(*text, path->c_str());
  return true;
}

std::optional<std::string> vehicle::folder_path(const char* file) const {
  // The length is bounded by the array's size, so a name that fills it without a terminator is not
  // read past its end.
  const std::string_view folder(name, strnlen(name, sizeof name));
  if (vehicle_files::check_name(folder, name_size - 1) != vehicle_files::name_check::ok) {
    g_app.log_message("The vehicle folder name %.40s is not a plain folder name; its files are not used", name);
    return std::nullopt;
  }
  // Reached only with a name that passed the check: folder "abc" and file "profile.csv" give
  // "vehicles\abc\profile.csv". The file part is not checked here.
  return "vehicles\\" + std::string(folder) + "\\" + file;
}
