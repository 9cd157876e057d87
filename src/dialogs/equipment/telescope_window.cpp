// The telescope: the main view turned into a sight with an eyepiece ring, heading and pitch tapes,
// a centre cross and the weapon target's mark, a zoom knob from 1x to 10x, night vision, and in
// free camera a laser range finder along the line of sight (with a vehicle current its button
// opens the weapons panel instead).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/d3d_app.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "effects/weapon.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/overlay_shapes.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "scene/scene_hud.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "world/scene_proxie.h"

namespace telescope {

// Turns the main camera into a sight by changing its field of view, and draws the scales over the
// picture. Opening lays out the knob and buttons and sends the window "reshown", which loads the
// laser and shows the zoom. Ticks then aim, fire and update the laser, while custom draws paint
// the ring, the scales and the measured range. Closing drops the laser, ends night vision and
// restores the default field of view. One shared g_scope holds the state, so two open windows
// would disturb each other, whereas draw_telescope_scales needs neither window nor g_scope.
float fov_of_knob(float knob, float fov_default) { return fov_default * (1 - 0.9f * std::clamp(knob, 0.0f, 1.0f)); }

// The inverse of the function above: with a default of 1, a field of view of 0.55 gives 0.5 and
// one of 0.1 gives 1. The knob is linear in field of view, not in magnification, so its middle
// shows about 1.8x. An unusable default or field of view gives 0, the unzoomed end.
float knob_of_fov(float fov, float fov_default) {
  if (!(fov_default > 0) || !std::isfinite(fov)) return 0;
  return std::clamp((1 - fov / fov_default) / 0.9f, 0.0f, 1.0f);
}

namespace {

// The labelled ticks of a tape starting at `start` degrees: the first from `start` truncated
// towards zero to a multiple of 10, those left of the start skipped, 0.016 units a degree.
int tape_ticks(float start, float step, tick* out, int capacity, bool heading) {
  int n = 0;
  // With a start of 337 and a step of 10, the first candidate is 330 at -0.512, which is skipped.
  // Then come 340 at -0.352, 350 at -0.192, 360 at -0.032, 10 at 0.128 and 20 at 0.288; the next
  // would lie past 0.4 and ends the loop.
  const float first = std::trunc(start / step) * step;
  for (int i = 0; i < 24 && n < capacity; ++i) {
    const float a = first + step * static_cast<float>(i);
    const float at = -0.4f + 0.016f * (a - start);
    // The small tolerance keeps a tick that falls exactly on an end of the tape despite rounding.
    if (at < -0.4f - 1e-4f) continue;
    if (at > 0.4f + 1e-4f) break;
    const int whole = static_cast<int>(std::lround(a));
    // Headings wrap, so 360 is labelled 0 and 370 is labelled 10. Pitch labels drop their sign.
    out[n++] = {at, heading ? ((whole % 360) + 360) % 360 : std::abs(whole)};
  }
  return n;
}

// Keeps infinities and non-numbers out of fmod and the rounding to whole labels, which have no
// useful result for them.
float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

// The tape spans 50 degrees, so its left end lies 25 before the heading, which puts the heading
// itself at 0. A heading of 2 starts the tape at -23, wrapped to 337.
int heading_ticks(float heading_degrees, tick* out, int capacity, float step) {
  float left = std::fmod(finite_or_zero(heading_degrees) - 25, 360.0f);
  if (left < 0) left += 360;
  return tape_ticks(left, step, out, capacity, true);
}

int pitch_ticks(float pitch_degrees, tick* out, int capacity, float step) {
  // The detour over 180 wraps the lower end into -180 to 180, so ticks below the horizon stay
  // negative until they are labelled. A pitch of 10 starts at -15, and the horizon's tick lands at
  // -0.16, below the centre.
  float bottom = std::fmod(finite_or_zero(pitch_degrees) - 25 + 180, 360.0f);
  if (bottom < 0) bottom += 360;
  return tape_ticks(bottom - 180, step, out, capacity, false);
}

// The sign is written apart from the zero-padded size: 12.5 gives "+ 012.5" and -7.5 gives "-
// 007.5".
std::string pitch_readout(float pitch_degrees) {
  char text[32];
  std::snprintf(text, sizeof text, "%c %05.1f", pitch_degrees > 0 ? '+' : '-',
                static_cast<double>(std::fabs(finite_or_zero(pitch_degrees))));
  return text;
}

// A null name means that nothing was hit, and the damage is then left out. The name is cut at 120
// characters to leave room for the numbers in the buffer.
std::string range_text(float range, const char* hit_name, int damage) {
  char text[200];
  if (hit_name)
    std::snprintf(text, sizeof text, "RANGE = %3.1f - Hit = %.120s - %d", static_cast<double>(range), hit_name, damage);
  else
    std::snprintf(text, sizeof text, "RANGE = %3.1f", static_cast<double>(range));
  return text;
}

}  // namespace telescope

namespace {

namespace ts = telescope;

constexpr float two_pi = 6.2831855f, degrees = 57.29578f;
constexpr int beep_sound = 7;

enum scope_slot : int { s_knob, s_off, s_night, s_laser };

// One telescope at a time.
struct scope_state {
  // The field of view the knob last showed; custom_draw compares it with the camera's to notice a
  // zoom changed elsewhere.
  float shown_fov = 0;
  std::unique_ptr<weapon> laser;  // its nodes are weak references: a cleared group leaves none
  // Scene clock time in milliseconds before which the laser does not fire again.
  std::int32_t next_shot = 0;
  // True while the laser button carries its "Weapons" label, as last set by tick().
  bool weapons_form = false;
};
scope_state g_scope;

// Hands out a slot's item only while the window still holds it, so callers test for null.
gui_rect* kept(const gui_window* w, int slot) {
  gui_rect* r = slot_of<gui_rect>(*w, slot);
  return r && w->index_of(r) ? r : nullptr;
}

// The camera is the source and the knob follows it. Recording the field of view at the end stops
// custom_draw from calling this again until it changes.
void show_zoom(gui_window* w) {
  camera& c = g_scene.main_camera;
  gui_rect* knob = kept(w, s_knob);
  if (!knob) return;
  knob->offset_x = ts::knob_of_fov(c.fov, c.fov_value);
  char text[32];
  std::snprintf(text, sizeof text, "X %3.1f", static_cast<double>(c.fov > 0 ? c.fov_value / c.fov : 1));
  knob->set_text(text);
  g_scope.shown_fov = c.fov;
}

gui_rect* picture_button(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(text);
  g_draw_2d.load_resource_texture(227, r->picture, 1);
  return r;
}

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->style = style_dialog;
  const draw_2d& d = g_draw_2d;
  // The smaller scale serves both directions, so the ring stays round on a wide screen.
  const float s = std::min(d.screen_scale_x, d.screen_scale_y);
  w->reset_transform();
  w->set_scale(s, s);
  w->slots.fill(nullptr);
  gui_rect* knob = w->add_rect(0.76f, -0.1f, 0.96f, 0.1f, kind_knob);
  knob->value_scale = 1;
  w->slots[s_knob] = knob;
  w->slots[s_off] = picture_button(w, 0.78f, 0.14f, 0.94f, 0.24f, "OFF");
  w->slots[s_night] = picture_button(w, 0.78f, -0.24f, 0.94f, -0.14f, "Night Vis");
  gui_rect* laser = picture_button(w, -0.94f, -0.06f, -0.78f, 0.06f, "Laser");
  // The button keeps its pressed state, and tick() fires for as long as it is checked.
  laser->toggle = true;
  w->slots[s_laser] = laser;
  // Matches the "Laser" label just given; if a vehicle is current, the first tick sees the
  // difference and relabels the button.
  g_scope.weapons_form = false;
  // Comes after the open flag and the knob's slot are set, since shown() relies on both.
  w->send(gui_event::reshown);
  w->wants_tick = true;
  w->custom_draw = true;
}

void shown(gui_window* w) {
  scope_state& st = g_scope;
  // One laser however often the window is shown.
  if (!st.laser && g_scene.effects) {
    auto laser = std::make_unique<weapon>();
    laser->name = "Laser";
    // The laser is kept only if it loads, so a failed load is tried again at the next showing.
    if (laser->load(g_scene.effects)) {
      // Freed from its fixed mount and given limits of a full turn either way, so that it can
      // follow the camera's line of sight.
      laser->fixed_rotation = laser->fixed_elevation = false;
      laser->damage = 5;
      laser->beta_base_min = laser->gama_base_min = -two_pi;
      laser->beta_base_max = laser->gama_base_max = two_pi;
      st.laser = std::move(laser);
    }
  }
  if (w->open)
    show_zoom(w);
  else
    g_scene.main_camera.fov = g_scene.main_camera.fov_value;
}

// Sets the camera from the knob and then the knob from the camera, which refreshes the label and
// clamps the knob to its range.
void dragged(gui_window* w) {
  const gui_rect* knob = kept(w, s_knob);
  if (!knob || w->current() != knob) return;
  camera& c = g_scene.main_camera;
  c.fov = ts::fov_of_knob(knob->offset_x, c.fov_value);
  show_zoom(w);
}

// The gui's own entry takes precedence over the scene's. Both may be null, so the caller tests the
// result.
gui_window_proc weapons_panel_proc() {
  return g_gui.procs.weapons_panel ? g_gui.procs.weapons_panel : g_scene.windows.weapons_panel;
}

void clicked(gui_window* w) {
  const gui_rect* r = w->current();
  if (!r) return;
  if (r == kept(w, s_night)) {
    g_app.night_vision = !g_app.night_vision;
    g_scene_proxie.play_scene_sound(beep_sound, 0);
  } else if (r == kept(w, s_off)) {
    w->close();
  } else if (r == kept(w, s_laser) && g_scope.weapons_form && g_scene.current_vehicle) {
    if (const gui_window_proc proc = weapons_panel_proc()) (w->parent ? *w->parent : g_gui).toggle_child(proc);
  }
}

void tick(gui_window* w) {
  scope_state& st = g_scope;
  gui_rect* button = kept(w, s_laser);
  const bool vehicle_current = g_scene.current_vehicle != nullptr;
  if (button && vehicle_current != st.weapons_form) {
    st.weapons_form = vehicle_current;
    button->set_text(vehicle_current ? "Weapons" : "Laser");
    button->toggle = !vehicle_current;
    // Unchecked at each change of form, so the laser does not resume firing by itself when the
    // vehicle is left.
    button->checked = false;
  }
  weapon* laser = st.laser.get();
  if (vehicle_current || !laser) return;
  scene_proxie& world = g_scene_proxie;
  if (button && button->checked && platform::ticks_between(st.next_shot, world.now_ms) >= 0) {
    laser->fire();
    // At least 100 ms between shots, so a held button gives no more than ten a second.
    st.next_shot = platform::tick_after(world.now_ms, 100);
  }
  // The base is held by a weak reference and may be gone. While it exists it is carried along, one
  // unit above the camera.
  if (frame* base = laser->base.get()) {
    const vec3 eye = g_scene.main_camera.get_position();
    base->set_position(eye.x, eye.y + 1, eye.z);
  }
  // A weapon's azimuth turns the other way from a heading: the camera's heading as it is would
  // send the beam out mirrored across the north line.
  laser->aim_beta = world.camera_heading ? -*world.camera_heading : 0;
  laser->aim_gama = world.camera_pitch ? *world.camera_pitch : 0;
  laser->slew();
  laser->update();
}

// The node's file name without its folders.
const char* bare_name(const std::string& name) {
  // Null for an empty name is what range_text takes as no hit. Otherwise the result points into
  // the string passed in and is good only while that string is unchanged.
  if (name.empty()) return nullptr;
  const char* n = name.c_str();
  const char* slash = std::strrchr(n, '\\');
  return slash ? slash + 1 : n;
}

void line(color_vertex* v, int& n, float x1, float y1, float x2, float y2, std::uint32_t c) {
  // The limit is the size of the caller's vertex array. A line without room is dropped whole, so
  // the count stays even.
  if (n + 2 > 256) return;
  v[n++] = {x1, y1, 0, c};
  v[n++] = {x2, y2, 0, c};
}

void custom_draw(gui_window* w) {
  camera& c = g_scene.main_camera;
  // Catches a field of view changed by something other than this window's knob.
  if (c.fov != g_scope.shown_fov) show_zoom(w);
  draw_2d& d = g_draw_2d;
  d.fill_ring(0, 0, 1.0f, 1.3f, 0x80000000, 36, 0);
  draw_telescope_scales();
  const weapon* laser = g_scope.laser.get();
  if (laser && laser->lasing && !g_scene.current_vehicle) {
    const visual* beam = laser->beam.get();
    const char* hit = bare_name(laser->hit_name);
    const std::string text = ts::range_text(beam ? beam->beam_length : 0, hit, hit ? laser->hit_damage : 0);
    // The text runs against the scene's green light: 0.2 gives a grey of 0.8, and full light gives
    // black.
    const float g = 255 * (1 - std::clamp(g_scene_proxie.light_color[1], 0.0f, 1.0f));
    const std::uint32_t grey = draw_2d::argb_of(g / 255, g / 255, g / 255, 1);
    d.draw_text_box_kind(-0.4f, -0.2f, 0.4f, -0.1f, text.c_str(), grey, 1, 1, font_bold, text_flag::centre);
  }
}

// The camera and night vision belong to the whole program, so they are put back here and do not
// outlast the window.
void closed() {
  g_scope.laser.reset();
  g_app.night_vision = false;
  g_scene.main_camera.fov = g_scene.main_camera.fov_value;
  g_scope.shown_fov = 0;
}

}  // namespace

// Null before a successful load and after closing; a caller must not keep the pointer past the
// close.
const weapon* telescope::laser() { return g_scope.laser.get(); }

// Texts are drawn at once, while the lines are gathered in one array and drawn together at the
// end. At most 40 lines arise, 80 of the 256 vertices.
void draw_telescope_scales() {
  draw_2d& d = g_draw_2d;
  const scene_proxie& world = g_scene_proxie;
  const float level = 1 - std::clamp(world.light_color[1], 0.0f, 1.0f);
  const std::uint32_t grey = draw_2d::argb_of(level, level, level, 1);
  // Folds the heading into 0 to 360: -0.1 radians is about -5.7 degrees and reads 354.3.
  const float heading = std::fmod(std::fmod((world.camera_heading ? *world.camera_heading : 0) * degrees, 360.0f) + 360,
                                  360.0f);
  const float pitch = (world.camera_pitch ? *world.camera_pitch : 0) * degrees;
  color_vertex v[256];
  int n = 0;
  char text[32];

  // Heading tape along the top: the 5-degree ticks, then the labelled ones.
  ts::tick ticks[16];
  const int heading_count = ts::heading_ticks(heading, ticks, 16);
  for (int i = 0; i < heading_count; ++i) {
    const float x = ticks[i].at;
    line(v, n, x, 0.7f, x, 0.75f, grey);
    std::snprintf(text, sizeof text, "%03d", ticks[i].label);
    d.draw_text_box_kind(x - 0.05f, 0.6f, x + 0.05f, 0.7f, text, grey, 1, 1, font_bold, text_flag::centre);
  }
  ts::tick short_ticks[16];
  // Steps of 5 also hit the labelled ticks, but these lines are shorter and vanish in the longer
  // ones.
  const int heading_short = ts::heading_ticks(heading, short_ticks, 16, 5);
  for (int i = 0; i < heading_short; ++i) line(v, n, short_ticks[i].at, 0.7f, short_ticks[i].at, 0.73f, grey);
  line(v, n, 0, 0.6f, 0, 0.78f, grey);
  std::snprintf(text, sizeof text, "%05.1f", static_cast<double>(heading));
  d.draw_text_box_kind(-0.06f, 0.82f, 0.06f, 0.9f, text, grey, 1, 1, font_bold, text_flag::centre);
  d.draw_rect_thick(-0.06f, 0.82f, 0.06f, 0.9f, grey);

  // Centre cross.
  line(v, n, -0.075f, 0, 0.075f, 0, grey);
  line(v, n, 0, -0.1f, 0, 0.1f, grey);

  // Pitch tape along the right.
  const int pitch_count = ts::pitch_ticks(pitch, ticks, 16);
  for (int i = 0; i < pitch_count; ++i) {
    const float y = ticks[i].at;
    line(v, n, 0.55f, y, 0.58f, y, grey);
    std::snprintf(text, sizeof text, "%02d", ticks[i].label);
    d.draw_text_box_kind(0.45f, y - 0.04f, 0.55f, y + 0.04f, text, grey, 1, 1, font_bold, text_flag::centre);
  }
  const int pitch_short = ts::pitch_ticks(pitch, short_ticks, 16, 5);
  for (int i = 0; i < pitch_short; ++i) line(v, n, 0.55f, short_ticks[i].at, 0.565f, short_ticks[i].at, grey);
  line(v, n, 0.45f, 0, 0.58f, 0, grey);
  const std::string readout = ts::pitch_readout(pitch);
  d.draw_text_box_kind(0.6f, -0.04f, 0.72f, 0.04f, readout.c_str(), grey, 1, 1, font_bold, text_flag::centre);
  d.draw_rect_thick(0.6f, -0.04f, 0.72f, 0.04f, grey);

  // The selected weapon's target.
  float vertical = 0, horizontal = 0;
  if (target_view_angles(g_scene, vertical, horizontal)) {
    const float s = std::min(d.screen_scale_x, d.screen_scale_y);
    // The angles come in units of the full screen, while this window uses the smaller scale both
    // ways. With scales of 1.5 across and 1 down, the horizontal value grows by 1.5 and the
    // vertical one stays. A zero scale leaves both as they are.
    const float x = s > 0 ? horizontal * d.screen_scale_x / s : horizontal;
    const float y = s > 0 ? vertical * d.screen_scale_y / s : vertical;
    line(v, n, x - 0.05f, y, x + 0.05f, y, grey);
    line(v, n, x, y - 0.05f, x, y + 0.05f, grey);
  }
  // Two vertices make a line, hence half the count.
  d.draw_thick_lines(v, n / 2, 0.002f);
}

void telescope_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::dragged: dragged(w); break;
    case gui_event::custom_draw: custom_draw(w); break;
    case gui_event::tick: tick(w); break;
    // Reached from lay_out as well as when the window is shown again, so it must stand being
    // repeated.
    case gui_event::reshown: shown(w); break;
    case gui_event::close: closed(); break;
    default: break;
  }
}
