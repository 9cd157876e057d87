// Building an instrument's frames and models, and the adjustments each type needs after loading.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "panels/instrument.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"

namespace {

bool one_of(int type, std::initializer_list<int> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// A model node under `parent`, scaled alike on all axes, out of the shadow passes.
void load_model(frame* parent, float scale, const std::string& path) {
  // If no mesh can be made, the part is left out without a message and loading goes on.
  mesh* model = nullptr;
  if (create_mesh(parent, model) != gfx::ok || !model) return;
  model->scale(scale, scale, scale);
  model->load(path);
  model->in_passes = false;
  model->receives_shadow = false;
}

}  // namespace

void needle::load(frame* instrument_frame, int index, std::string_view folder) {
  if (!instrument_frame) return;
  delete_frame(needle_frame);
  if (!create_frame(instrument_frame, needle_frame, "needle_frame")) return;
  load_model(needle_frame, scale, std::string(folder) + "\\needle" + std::to_string(index) + ".x");
  // The place goes on the frame rather than the model, so the needle laws turn and slide the frame
  // and the model follows.
  needle_frame->set_position(x, y, z);
}

// Name and type must be set beforehand: the name picks the folder, and the type decides how far
// loading goes.
void instrument::load(frame* parent, class panel* owner, bool marine) {
  release();
  panel = owner;
  this->marine = marine;
  if (!parent) return;
  const std::string_view own(name, strnlen(name, name_size));
  if (!plain_component(own)) {
    // A name from outside that could leave the instruments folder loads nothing but its frame.
    g_app.log_message("Instrument %.63s is no plain folder name: not loaded", name);
    type = 0;
    create_frame(parent, instrument_frame, name);
    return;
  }
  std::string folder = "instruments\\" + std::string(own);
  // This may rewrite the folder, so it comes before the config, dial and needle paths are built
  // from it.
  g_file_util.redirect_to_vehicle_folder(folder);
  if (!create_frame(parent, instrument_frame, name)) return;
  // Windows and plug-ins (201 and up) stop here with a bare frame, neither placed nor given a
  // dial.
  if (type >= first_window_type) return;

  if (!read_cfg(folder)) {
    // Without its config the instrument still gets a dial, but type 0 matches no adjustment and a
    // count of 0 keeps the needle loop from running.
    type = 0;
    needle_count = 0;
  }
  load_model(instrument_frame, scale, folder + "\\dial.x");
  instrument_frame->set_position(x, y, z);
  instrument_frame->set_orientation(beta, alfa, gama);
  for (int i = 0; i < needle_count; ++i) needles[i]->load(instrument_frame, i, folder);
  // The adjustments re-parent needle frames and change their meshes, so they can only follow the
  // needle loads.
  adjust_after_load(marine);
}

void instrument::adjust_after_load(bool marine) {
  // An index past the loaded needles gives null, so a chain or lamp the config has no needle for
  // is skipped.
  auto frame_of = [this](int i) -> frame* { return i < needle_count && needles[i] ? needles[i]->needle_frame : nullptr; };
  // Needle k follows needle j's motion.
  auto hang = [&](int k, int j) {
    frame* child = frame_of(k);
    frame* holder = frame_of(j);
    if (child && holder) holder->attach(child);
  };
  if (one_of(type, {15, 44, 45})) hang(1, 0);
  if (one_of(type, {27, 29, 63})) {
    // Needle 2 hangs on 1 and 1 on 0, so needle 2 carries both other motions on top of its own.
    hang(1, 0);
    hang(2, 1);
  }
  if (one_of(type, {41, 42, 43}) && !marine) hang(1, 0);
  if (type == 13 && marine) type = 12;
  if (type == 18 && marine && needle_count > 0) {
    type = 62;
    if (frame* f = frame_of(0)) f->absolute_placement = true;
  }
  // Small scales are raised tenfold: 0.2 gives 2, while 0.25 stays 0.25.
  slide_scale = scale < 0.25f ? 10 * scale : scale;
  needle* first = needle_count > 0 ? needles[0] : nullptr;
  // A range ending below 500 is stretched to 0..500 over the same angles. The gain must change
  // with it because lin uses the stored gain: a sweep of 3 radians gives 0.006 per unit.
  if (first && one_of(type, {1, 2, 3}) && first->max_value < 500) {
    first->min_value = 0;
    first->max_value = 500;
    first->gain = (first->max_angle - first->min_angle) / 500;
  }
  // A range ending above 2 becomes 0..1, so the gain is the whole sweep: from -1 to 1 radian it is
  // 2, and a value of 0.5 gives angle 0.
  if (first && one_of(type, {9, 41, 42, 43}) && first->max_value > 2) {
    first->min_value = 0;
    first->max_value = 1;
    first->gain = first->max_angle - first->min_angle;
  }
  // Lamps: the needles after the lever or knob (every needle of a stall warner) shine by
  // themselves.
  int first_lamp = -1;
  if (one_of(type, {1, 2, 3, 30, 32, 33, 36, 53, 60, 61, 80, 81, 82, 83, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95}))
    first_lamp = 1;
  else if (type == 84)
    first_lamp = 0;
  if (first_lamp < 0) return;
  for (int i = first_lamp; i < needle_count; ++i) {
    frame* f = frame_of(i);
    if (!f || f->child_count == 0) continue;
    frame* model = nullptr;
    // The child list can hold empty entries, so the first real child is taken as the model.
    for (frame* c : f->children)
      if (c) {
        model = c;
        break;
      }
    // A child that is no mesh is passed over, and the mesh's own additive setting is handed back
    // unchanged.
    if (auto* m = dynamic_cast<mesh*>(model)) m->set_light_modes(true, m->additive);
  }
}
