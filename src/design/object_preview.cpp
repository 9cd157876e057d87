/*
 * Picks how an object file is shown from its lower-cased ending and hands the picture's texture to
 * the renderer or loader that fills it. A sound plays instead and has no picture. Callers release
 * the old preview first, because the sound branch and a blink definition without a mesh name leave
 * the picture untouched.
 */
#include "design/object_preview.h"

#include <cctype>

#include "app/d3d_app.h"
#include "effects/ground_weapon.h"
#include "gui/gui.h"
#include "scenery/blink_def.h"
#include "world/scene_proxie.h"
#include "world/scene_proxie_pictures.h"

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ends_with(const std::string& text, const char* end) {
  const std::string e(end);
  return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

// The weapon exists only for its picture: a load that fails skips the rendering but still reaches
// delete_frame().
void weapon_preview(gfx::texture_ptr& texture, const std::string& name) {
  ground_weapon* g = nullptr;
  if (!create_ground_weapon(nullptr, g) || !g) return;
  const std::string folder = name.substr(0, name.rfind('.'));
  if (g->load(folder + ".wpn")) model_pictures::render_weapon_preview(g, texture);
  delete_frame(g);
}

}  // namespace

void release_object_preview(gui_rect* picture) {
  if (picture) picture->picture.reset();
  g_scene_proxie.play_sound_file("");
}

void show_object_preview(gui_rect* pic, const std::string& path, float model_zoom) {
  if (!pic) return;
  const std::string p = lower(path);
  // Both tests are needed, since "tree.xx" does not end in ".x".
  if (ends_with(p, ".x") || ends_with(p, ".xx")) {
    model_pictures::render_model_thumbnail(p, pic->picture, model_zoom);
  } else if (ends_with(p, ".dds")) {
    g_app.load_texture(p, pic->picture, 0, false);
  } else if (ends_with(p, ".def")) {
    std::string model;
    if (read_blinker_mesh_name(p, model) && !model.empty()) model_pictures::render_model_thumbnail(model, pic->picture, 1);
  } else if (ends_with(p, ".wav")) {
    g_scene_proxie.play_sound_file(p);
  } else if (ends_with(p, ".wpn")) {
    weapon_preview(pic->picture, p);
  } else {
    g_app.load_texture(p, pic->picture, 0, false);
  }
}
