// The Video and Graphics window (display mode, colour scheme, display switches and the external
// windows) and the Sound properties window (volumes, speech, music and sound switches, voice),
// with the tab row they share with the joystick, buttons and keyboard windows.
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/shell/settings_controls.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/gfx/display_modes.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

using namespace settings_controls;

// The tab at index i is drawn over the x range at index i of device_tab_x. add_tabs() gets only
// the count of this array, so a tab added here needs its range there too.
constexpr tab device_tabs[] = {{"Video", 5}, {"Sound", 6}, {"Joystick", 7}, {"Buttons", 8}, {"Keyboard", 9}};
constexpr float device_tab_x[][2] = {{-0.75f, -0.48f}, {-0.45f, -0.18f}, {-0.15f, 0.12f}, {0.15f, 0.42f}, {0.45f, 0.72f}};

void add_device_tabs(gui_window& w) { add_tabs(w, device_tabs, std::size(device_tabs), device_tab_x, -1.1f, -1.0f); }

// ---------------------------------------------------------------- Video and Graphics

constexpr const char* scheme_names[] = {"Air Force", "Navy Blue", "Army Green", "Army Brown",
                                        "Dark Blue", "Dark Green", "Dark Grey",  "Grey White"};

// Indices into w.slots, where build_video() keeps the two lists so that the later events can find
// them again.
enum video_slot : std::size_t { video_modes, video_schemes };

// What the window found when it was built, for the comparison on Accept.
struct video_state {
  // Kept in the same order as the list lines, because accept_video() uses the selected line
  // directly as an index into it.
  std::vector<gfx::display_mode> modes;  // the lines of the mode list
  // The line of the mode in use when the window was built, or -1 when the list does not hold it.
  int mode_line = -1;
  // Clicks on the check boxes write to g_app at once, so by the time of Accept these copies are
  // the only record of the earlier values.
  bool windowed = true, vertical_sync = false, anti_aliasing = true;
};
// One state serves the window; each build_video() overwrites what the last one left.
video_state& video() {
  static video_state s;
  return s;
}

// The refresh rate counts too: 1920 x 1080 at 60 hz and at 144 hz are two different modes.
bool same_mode(const gfx::display_mode& a, const gfx::display_mode& b) {
  return a.width == b.width && a.height == b.height && a.refresh_rate == b.refresh_rate;
}

// Copies the boxes into g_app. It runs on each check box click and again on Accept, so repeating
// it with unchanged boxes must change nothing.
void apply_video_boxes(const gui_window& w) {
  d3d_app& a = g_app;
  const bool full = checked(w, "Full Screen");
  // window_mode is touched only when the full-screen switch really flips. Going full screen sets
  // it to 0, and coming back turns that 0 into 2; a click on another box leaves the present
  // window_mode as it is.
  if (full != !a.windowed) {
    a.windowed = !full;
    if (full)
      a.window_mode = 0;
    else if (a.window_mode == 0)
      a.window_mode = 2;
  }
  a.use_vertical_sync = checked(w, "Vertical Sync");
  a.use_anti_aliasing = checked(w, "Anti Aliasing");
  // The box says show while the field says hide, so the value is inverted here and again in
  // build_video().
  a.hide_mouse = !checked(w, "Show Mouse");
  a.use_external_camera = checked(w, "External Camera");
  a.use_external_map = checked(w, "External Map");
  a.use_external_radar = checked(w, "External Radar");
  a.use_external_horiz = checked(w, "External ATTI");
}

void build_video(gui_window& w) {
  d3d_app& a = g_app;
  video_state& s = video();
  w.clear();
  w.open = true;
  w.set_frame(-0.8f, -1, 0.8f, 1.08f, style_dialog);
  w.set_title("Video and Graphics");
  w.add_rect(-0.75f, 0.8f, 0, 0.88f, kind_heading)->set_text("Full Screen Modes");
  w.add_child();
  gui_window* modes = w.last_child();
  modes->set_frame(-0.75f, 0.1f, 0, 0.8f, style_list);
  // Without a device the list stays empty and mode_line stays -1, and Accept then leaves the
  // display mode alone.
  s.modes = a.d3d ? gfx::display_modes(*a.d3d) : std::vector<gfx::display_mode>{};
  const gfx::display_mode current = a.d3d ? a.d3d->current_display_mode() : a.display_mode;
  s.mode_line = -1;
  for (std::size_t i = 0; i < s.modes.size(); ++i) {
    const gfx::display_mode& m = s.modes[i];
    char line[64];
    std::snprintf(line, sizeof line, "%d x %d x %d hz", m.width, m.height, m.refresh_rate);
    modes->add_list_line(line);
    // The first match wins, so a mode listed twice selects its upper line.
    if (s.mode_line < 0 && same_mode(m, current)) s.mode_line = static_cast<int>(i);
  }
  if (s.mode_line >= 0) modes->select_list_line(s.mode_line);
  w.slots[video_modes] = modes;

  w.add_rect(0.05f, 0.8f, 0.75f, 0.88f, kind_heading)->set_text("Color Scheme");
  w.add_child();
  gui_window* schemes = w.last_child();
  schemes->set_frame(0.05f, 0.1f, 0.75f, 0.8f, style_list);
  for (const char* name : scheme_names) schemes->add_list_line(name);
  schemes->select_list_line(std::clamp(a.color_scheme, 0, 7));
  w.slots[video_schemes] = schemes;

  const float rows[4][2] = {{-0.1f, 0}, {-0.25f, -0.15f}, {-0.4f, -0.3f}, {-0.55f, -0.45f}};
  // These texts are also the keys by which apply_video_boxes() reads the boxes, so a label changed
  // here must be changed there as well. Each label pairs with the on value at the same index.
  const char* left[4] = {"Full Screen", "Vertical Sync", "Anti Aliasing", "Show Mouse"};
  const bool left_on[4] = {!a.windowed, a.use_vertical_sync, a.use_anti_aliasing, !a.hide_mouse};
  const char* right[4] = {"External Camera", "External Map", "External Radar", "External ATTI"};
  const bool right_on[4] = {a.use_external_camera, a.use_external_map, a.use_external_radar, a.use_external_horiz};
  for (int i = 0; i < 4; ++i) add_check(w, -0.65f, rows[i][0], -0.05f, rows[i][1], left[i], left_on[i]);
  for (int i = 0; i < 4; ++i) add_check(w, 0.05f, rows[i][0], 0.65f, rows[i][1], right[i], right_on[i]);
  w.add_rect(0.1f, -0.92f, 0.6f, -0.8f, kind_wide_picture_button)->set_text("Cancel");
  w.add_rect(-0.5f, -0.92f, 0, -0.8f, kind_wide_picture_button)->set_text("Accept");
  add_device_tabs(w);
  // Taken last, from the values the boxes were just built with, as the baseline for
  // accept_video().
  s.windowed = a.windowed;
  s.vertical_sync = a.use_vertical_sync;
  s.anti_aliasing = a.use_anti_aliasing;
}

// The boxes are applied first because the mode step below needs the new value of a.windowed to
// decide whether the window size follows the mode.
void accept_video(gui_window& w) {
  d3d_app& a = g_app;
  video_state& s = video();
  w.open = false;
  apply_video_boxes(w);
  const auto* modes = static_cast<const gui_window*>(w.slots[video_modes]);
  const int line = modes ? modes->selected_list_index() : -1;
  bool mode_changed = false;
  if (line >= 0 && static_cast<std::size_t>(line) < s.modes.size()) {
    // The display may have lost the mode since the list was made (a monitor unplugged).
    const std::vector<gfx::display_mode> now = a.d3d ? gfx::display_modes(*a.d3d) : std::vector<gfx::display_mode>{};
    // The check above keeps this index in range; no selection gives -1 and skips the whole step.
    const gfx::display_mode& chosen = s.modes[static_cast<std::size_t>(line)];
    if (std::any_of(now.begin(), now.end(), [&](const gfx::display_mode& m) { return same_mode(m, chosen); })) {
      a.display_mode = chosen;
      // Full screen keeps its mode in the window keys of the settings file.
      if (!a.windowed) {
        a.window_width = chosen.width;
        a.window_height = chosen.height;
      }
      mode_changed = line != s.mode_line;
    } else {
      a.log_message("The display no longer offers %d x %d x %d hz; the full-screen mode stays %d x %d",
                    chosen.width, chosen.height, chosen.refresh_rate, a.display_mode.width, a.display_mode.height);
    }
  }
  // Called before the early return below, since the external window switches are not part of that
  // comparison.
  if (g_dialog_links.create_external_windows) g_dialog_links.create_external_windows();
  // The request is made only when vertical sync, anti aliasing, full screen or the mode differs
  // from what the window opened with.
  if (a.use_vertical_sync == s.vertical_sync && a.use_anti_aliasing == s.anti_aliasing && a.windowed == s.windowed &&
      !mode_changed)
    return;
  g_draw_2d.g_gui_request = 3;
}

}  // namespace

void video_graphics_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_video(*w); break;
    case gui_event::released: {
      if (released_tab(*w, device_tabs, std::size(device_tabs))) return;
      const gui_rect* r = w->current();
      if (!r) return;
      if (w->current_text_is("Cancel")) {
        w->open = false;
      } else if (w->current_text_is("Accept")) {
        accept_video(*w);
      } else if (r->kind == kind_check_box) {
        apply_video_boxes(*w);
      }
      break;
    }
    case gui_event::child_released: {
      const gui_window* c = w->current_child_window();
      // Only the scheme list acts on a click. A line picked in the mode list waits until
      // accept_video() reads it.
      if (!c || c != w->slots[video_schemes]) return;
      const int line = c->selected_list_index();
      // Picking the scheme already in use makes no sound and no new request.
      if (line < 0 || line == g_app.color_scheme) return;
      g_scene_proxie.play_scene_sound(4, 0);
      g_app.color_scheme = line;
      g_draw_2d.g_gui_request = 11;
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- Sound properties

namespace {

// The five sliders come first and without gaps: their values index the labels in build_sound(),
// the table in volume_of() and the loop over dragged sliders.
enum sound_slot : std::size_t { slider_wind, slider_water, slider_engine, slider_sounds, slider_music, voice_list };

constexpr const char* speech_test_text =
    "Humpty Dumpty sat on a wall,\t\t\t\tHumpty Dumpty had a great fall.\t\t\t\tAll the King's horses,\t\t\t\tAnd all "
    "the King's men,\t\t\t\tCouldn't  put Humpty together again.";

// The order must match sound_slot. From voice_list on the result is null, and the callers
// dereference it unchecked, so they may pass slider slots only.
std::int32_t* volume_of(std::size_t slot) {
  sound_manager& m = g_sound_manager;
  std::int32_t* v[] = {&m.volume_wind, &m.volume_wave, &m.volume_engine, &m.volume_sounds, &m.volume_music};
  return slot < std::size(v) ? v[slot] : nullptr;
}

// Slider positions: the first four groups -2550 .. 0 (hundredths of a decibel), music 0 .. 1020.
float volume_position(std::size_t slot, std::int32_t v) {
  // Both ranges land on 0 .. 255: -2550 gives 0, -1000 gives 155 and 0 gives 255, while music at
  // 1020 also gives 255.
  return slot == slider_music ? 0.25f * static_cast<float>(v) : 255 + 0.1f * static_cast<float>(v);
}
// The inverse of volume_position(): 155 gives -1000 again, and music at 100 gives 400. The cast
// drops the fraction toward zero, so -544.5 becomes -544.
std::int32_t volume_from(std::size_t slot, float p) {
  return slot == slider_music ? static_cast<std::int32_t>(4 * p) : static_cast<std::int32_t>(10 * (p - 255));
}

void build_sound(gui_window& w) {
  const sound_manager& m = g_sound_manager;
  const speech& sp = g_speech;
  w.clear();
  w.open = true;
  w.set_frame(-0.8f, -1, 0.8f, 1.08f, style_dialog);
  w.set_title("Sound properties");
  const char* labels[] = {"Wind Volume", "Water Volume", "Engine Volume", "Sounds Volume", "Music Volume"};
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    const float y0 = 0.75f - 0.15f * static_cast<float>(i);
    // i is at once the slot, the label and the volume; the rows step down by 0.15, from 0.75 to
    // 0.15.
    w.slots[i] = add_slider(w, -0.09f, y0, 0.5f, y0 + 0.1f, volume_position(i, *volume_of(i)));
    w.add_rect(-0.5f, y0, -0.12f, y0 + 0.1f, kind_label)->set_text(labels[i]);
  }
  add_check(w, -0.1f, -0.55f, 0.5f, -0.45f, "Play Speech", sp.voice && sp.speech_on);
  // This button and the music one carry the same text and are told apart by the order they are
  // added in: speech must stay first, music second.
  w.add_rect(-0.4f, -0.55f, -0.1f, -0.45f, kind_wide_picture_button)->set_text("Play >>");
  add_check(w, -0.1f, -0.7f, 0.5f, -0.6f, "Play Music", m.ready && m.music_on);
  w.add_rect(-0.4f, -0.7f, -0.1f, -0.6f, kind_wide_picture_button)->set_text("Play >>");
  add_check(w, -0.1f, -0.85f, 0.5f, -0.75f, "Play Sound", m.ready && m.sound_on);
  w.add_rect(-0.4f, -0.85f, -0.1f, -0.75f, kind_wide_picture_button)->set_text("Stop All");
  w.add_rect(-0.4f, 0, 0.5f, 0.08f, kind_heading)->set_text("Available Voices");
  w.add_child();
  gui_window* voices = w.last_child();
  voices->set_frame(-0.4f, -0.3f, 0.5f, 0, style_list);
  for (int i = 0; i < sp.voice_count; ++i) {
    char text[129] = {};
    sp.get_voice_description(i, text, sizeof text);
    voices->add_list_line(text);
  }
  // With no voices the upper limit would be -1, below the lower one, which std::clamp does not
  // allow; hence the test.
  if (sp.voice_count > 0) voices->select_list_line(std::clamp(sp.current_voice, 0, sp.voice_count - 1));
  w.slots[voice_list] = voices;
  add_device_tabs(w);
}

// Switches music on if the sound system is ready and starts the tune afresh; otherwise the box
// goes back to off and nothing is opened.
void play_music_button(gui_window& w) {
  sound_manager& m = g_sound_manager;
  m.music_on = m.ready;
  set_checked(w, "Play Music", m.music_on);
  m.stop_music();
  m.close_music();
  if (!m.music_on) return;
  m.open_music("music\\intro.mp3");
  // Set after opening and before playing, so the tune starts at the slider's volume.
  m.set_music_volume(m.volume_music);
  m.play_music();
}

void stop_all(gui_window& w) {
  sound_manager& m = g_sound_manager;
  m.stop_music();
  m.close_music();
  g_speech.stop();
  g_scene.stop_all_sounds();
  // The switches go off along with the sounds, and the boxes are then cleared to match them.
  m.music_on = m.sound_on = g_speech.speech_on = false;
  for (const char* box : {"Play Speech", "Play Music", "Play Sound"}) set_checked(w, box, false);
}

// A switch goes on only if its box is ticked and its system is there. Ticking a box starts nothing
// here; unticking one stops what is playing.
void apply_sound_boxes(gui_window& w) {
  sound_manager& m = g_sound_manager;
  speech& sp = g_speech;
  m.music_on = checked(w, "Play Music") && m.ready;
  sp.speech_on = checked(w, "Play Speech") && sp.voice;
  m.sound_on = checked(w, "Play Sound") && m.ready;
  // A box whose system is missing does not stay on.
  set_checked(w, "Play Music", m.music_on);
  set_checked(w, "Play Speech", sp.speech_on);
  set_checked(w, "Play Sound", m.sound_on);
  if (m.ready && !m.music_on) m.stop_music();
  if (sp.voice && !sp.speech_on) sp.stop();
  if (m.ready && !m.sound_on) g_scene.stop_all_sounds();
}

// The n-th "Play >>" button (from 0) is the current rect.
int play_button(const gui_window& w) {
  // Rects are numbered from 1. With the music button current, the speech button is passed first,
  // so n is 1 on return; a current rect with another text gives -1.
  int n = 0;
  for (int i = 1; i <= w.rect_count; ++i) {
    const gui_rect* r = w.rect_at(i);
    if (!r || !r->text || std::string_view(r->text) != "Play >>") continue;
    if (i == w.current_rect) return n;
    ++n;
  }
  return -1;
}

}  // namespace

void sound_properties_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_sound(*w); break;
    case gui_event::released: {
      if (released_tab(*w, device_tabs, std::size(device_tabs))) return;
      const gui_rect* r = w->current();
      if (!r) return;
      if (const int play = play_button(*w); play == 0) {
        g_speech.speech_on = g_speech.voice;
        set_checked(*w, "Play Speech", g_speech.speech_on);
        g_speech.speak(speech_test_text);
      } else if (play == 1) {
        play_music_button(*w);
      } else if (w->current_text_is("Stop All")) {
        stop_all(*w);
      } else if (r->kind == kind_check_box) {
        apply_sound_boxes(*w);
      }
      break;
    }
    case gui_event::child_released: {
      const gui_window* c = w->current_child_window();
      if (!c || c != w->slots[voice_list] || !g_speech.voice) return;
      const int line = c->selected_list_index();
      if (line < 0) return;
      g_speech.current_voice = line;
      g_speech.speech_on = true;
      set_checked(*w, "Play Speech", true);
      // The voice's own description serves as the sample text, spoken after current_voice has been
      // set.
      g_speech.speak(c->selected_list_text());
      break;
    }
    case gui_event::child_dragged: {
      const gui_window* c = w->current_child_window();
      // The slider is recognised by its pointer, and its volume is written while the drag is still
      // going on.
      for (std::size_t i = slider_wind; i <= slider_music; ++i)
        if (c && c == w->slots[i]) *volume_of(i) = volume_from(i, slider_position(*c));
      g_scene.apply_sound_volumes();
      break;
    }
    default: break;
  }
}
