// Loading and unloading a panel, its effects file, and the instruments the editor adds or removes.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "gui/gui.h"
#include "app/cfg_words.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"

namespace {
// An effects.cfg of a few parts; larger is no panel's.
constexpr std::size_t max_effects_file = 64 * 1024;
}  // namespace

// Starts with unload, so calling it on a loaded panel replaces the old content. The frame is made
// first; a refused name or a failed read_cfg then returns with that frame in place but no model,
// readout visual or windows.
void panel::load(frame* parent, bool marine) {
  unload();
  const std::string_view own(name, strnlen(name, name_size));
  if (!create_frame(parent, panel_frame, name)) return;
  if (!plain_component(own)) {
    g_app.log_message("Panel %.119s is no plain folder name: not loaded", name);
    return;
  }
  std::string folder = "panels\\" + std::string(own);
  g_file_util.redirect_to_vehicle_folder(folder);
  if (!read_cfg(folder)) return;

  panel_frame->set_position(x, y, z);
  panel_frame->set_orientation(beta, alfa, gama);
  panel_frame->max_view_distance = 50;
  mesh* model = nullptr;
  if (create_mesh(panel_frame, model) == gfx::ok && model) {
    model->scale(scale, scale, scale);
    model->move_local(xpos, ypos, zpos);
    model->load(folder + "\\panel.x");
  }
  for (int i = 0; i < instrument_count; ++i) instruments[i]->load(panel_frame, this, marine);
  if (create_visual(panel_frame, readout_visual) == gfx::ok && readout_visual) {
    readout_visual->set_position(0, 0, -0.01f * scale);
    // draw_readouts casts this pointer back to a panel, so the panel must stay at the same address
    // for as long as the visual lives.
    readout_visual->user_data = this;
    readout_visual->draw_callback = &panel::draw_readouts;
  }
  panel_frame->compute_radius();
  // The visual draws through its callback and loads no mesh, so its radius is given by hand, after
  // compute_radius has run.
  if (readout_visual) readout_visual->radius = 25;
  rebuild_instrument_windows();
  // Comes after the models are loaded, because the entries find their parts by name.
  load_effects(folder);
}

void panel::unload() {
  unbind_values();
  delete_windows();
  delete_instruments();
  readout_visual = nullptr;  // deleted with the panel frame's tree
  delete_frame(panel_frame);
  readout_count = 0;
  // Picks are stored one-based, so 0 means nothing is picked.
  picked_instrument = picked_window = picked_type = 0;
  label[0] = '\0';
  std::fill(std::begin(window_instrument), std::end(window_instrument), 0);
}

// Reads a count, then for each entry a part name, the reflect and bump numbers and a texture name.
// Without a readable file the panel stays as loaded, and a count of zero or less skips the loop.
void panel::load_effects(std::string_view folder) {
  const std::string path = std::string(folder) + "\\effects.cfg";
  std::string text;
  const auto native = g_file_util.resolve(path);
  if (!native || !read_file_bounded(*native, max_effects_file, text)) return;
  cfg_words words(text);
  std::int32_t count = 0;
  if (!words.integer(count)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string part(words.word());
    float reflect = 0, bump = 0;
    if (!words.number(reflect) || !words.number(bump)) break;
    const std::string texture(words.word());
    // An entry cut short applies nothing, and nothing after it is read.
    if (words.ended()) break;
    if (!panel_frame) continue;
    const std::string texture_path = std::string(folder) + "\\" + texture;
    panel_frame->set_extra_map_by_name(reflect, bump, texture_path.c_str(), part.c_str());
  }
}

// The new instrument takes the slot at instrument_count, and the count grows last, so
// setup_instrument receives the new index. A full panel ignores the call.
void panel::add_instrument(std::string_view instrument_name, bool marine) {
  if (instrument_count >= max_instruments) return;
  auto* in = new instrument;
  instruments[instrument_count] = in;
  in->set_name(instrument_name);
  in->scale *= scale;
  in->set_type_from_name();
  in->load(panel_frame, this, marine);
  if (panel_frame) panel_frame->compute_radius();
  setup_instrument(instrument_count);
  ++instrument_count;
}

void panel::remove_instrument(int index) {
  if (index < 0 || index >= instrument_count) return;
  delete instruments[index];
  // Closes the gap: removing index 1 of 4 moves 2 and 3 down to 1 and 2, then slot 3 is nulled and
  // the count becomes 3.
  std::move(instruments + index + 1, instruments + instrument_count, instruments + index);
  instruments[--instrument_count] = nullptr;
  // The pick's indexes would name other instruments and windows now.
  release_pick();
  rebuild_instrument_windows();
}
