// The settings windows worked with the toolkit's mouse and key messages: Video and Graphics (boxes
// at once, Accept and its device reset, the mode list, the colour scheme), Sound properties
// (volume sliders, switches gated by their systems, voices), Graphic, Land and Water Settings
// (their switches and sliders, tooltips, tabs) and the hold Water Settings keeps on the sea's
// wave worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/dialogs_fixture.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/gfx/display_modes.h"
#include "platform/speech.h"
#include "platform/window.h"
#include "support/window_clicks.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace settings_windows_test {

// Drives the settings windows through simulated clicks, drags and keys, then compares the
// program's globals, the controls' captions and the pending request number with what the action
// should have left. The windows write straight into process-wide state, so the base fixture takes
// a snapshot before each test and puts it back afterwards; the derived fixtures write their
// starting values after that snapshot. Controls are found by their text or their place, never by
// fixed coordinates. A window asks for follow-up work, such as a device reset or another window,
// by leaving a number in g_draw_2d.g_gui_request, and nothing further opens until the test calls
// root.dispatch_request().
constexpr int wm_keydown = 256, vk_escape = 27;

// Every value the five windows write, put back after each test.
struct saved_values {
  // These references must stay above the pointer lists: default member initialisers run in order
  // of declaration, and the lists take addresses through a, w and t.
  d3d_app& a = g_app;
  scene_proxie& w = g_scene_proxie;
  terrain& t = g_scene.terrain;
  std::vector<bool> flags;
  // A flag is covered by one entry here, since the constructor and restore() both walk the list.
  // flags[i] holds the value read through flag_refs[i], so the two must keep the same order and
  // length. The number, int and volume pairs below work the same way.
  std::vector<bool*> flag_refs = {
      &a.windowed, &a.use_vertical_sync, &a.use_anti_aliasing, &a.hide_mouse, &a.use_external_camera,
      &a.use_external_map, &a.use_external_radar, &a.use_external_horiz, &a.use_shadow, &a.use_arrays,
      &a.use_plants, &a.use_dense, &a.see_controls, &a.see_tips, &a.see_labels, &a.see_waypoints, &a.use_console,
      &a.use_simple_mesh, &a.hide_water, &a.check_limits, &a.check_collision, &a.pass_under_bridge, &a.full_color,
      &a.see_panel_outside, &a.controls_autozero, &a.camera_upright, &a.loop_waypoints, &a.use_double_sided,
      &a.resume_realtime, &a.auto_save, &a.collision_horn, &a.use_3d_arrays, &a.use_scenery_scan,
      &a.always_in_view, &a.use_tile_objects, &a.wave_reduction, &a.use_tide, &t.use_waves, &t.use_refrac,
      &t.use_refmap, &t.use_objects_in_ref, &t.array_is_dry, &t.grid_mode, &t.wake_displacement,
      &t.worker_enabled, &g_scene.main_camera.upright, &g_sound_manager.music_on, &g_sound_manager.sound_on,
      &g_sound_manager.ready, &g_speech.speech_on};
  std::vector<float> numbers;
  std::vector<float*> number_refs = {&w.dampening, &w.shadow_alt, &w.dense_alt, &w.max_objects_alt,
                                     &w.max_objects_dist, &w.array_complexity, &w.camera_altitude, &w.fog_sea,
                                     &w.tide_alt, &w.tide_amp, &w.water_level, &t.lod_factor, &t.brightness,
                                     &t.mesh_distance, &t.swelling, &t.bump, &t.wave_height,
                                     // what the wave resets derive
                                     &t.cell_size, &t.tile_size, &t.nominal_cell_size, &t.spectrum_amplitude,
                                     &t.actual_wave_height, &t.mesh_lead, &w.wave_cell_size,
                                     &g_scene.size_anchor};
  std::vector<int> ints;
  std::vector<int*> int_refs = {&a.sleep_time, &a.replay_time, &a.window_mode, &a.window_width, &a.window_height, &a.color_scheme, &g_scene.num_anchors, &g_speech.current_voice, &t.row_stride, &t.ring_count,
                                &w.sea_color[0], &w.sea_color[1], &w.sea_color[2]};
  std::vector<std::int32_t> volumes;
  std::vector<std::int32_t*> volume_refs = {&g_sound_manager.volume_wind, &g_sound_manager.volume_wave,
                                            &g_sound_manager.volume_engine, &g_sound_manager.volume_sounds,
                                            &g_sound_manager.volume_music};
  // Wind speed and direction are kept apart from the number list because restore() puts them back
  // together through set_wind instead of assigning the fields.
  float wind_speed = g_scene_proxie.wind_speed, wind_beta = g_scene_proxie.wind_beta;
  gfx::display_mode mode = g_app.display_mode;

  // The value vectors start empty and are filled by one pass over the pointer lists, so the
  // snapshot shows the globals as they stand at construction. Anything changed earlier counts as
  // the state to return to.
  saved_values() {
    for (bool* b : flag_refs) flags.push_back(*b);
    for (float* f : number_refs) numbers.push_back(*f);
    for (int* i : int_refs) ints.push_back(*i);
    for (std::int32_t* v : volume_refs) volumes.push_back(*v);
  }
  // Can be const because it changes what the stored pointers point to, not the snapshot itself.
  // The wind goes last, after the plain values are back.
  void restore() const {
    for (std::size_t i = 0; i < flag_refs.size(); ++i) *flag_refs[i] = flags[i];
    for (std::size_t i = 0; i < number_refs.size(); ++i) *number_refs[i] = numbers[i];
    for (std::size_t i = 0; i < int_refs.size(); ++i) *int_refs[i] = ints[i];
    for (std::size_t i = 0; i < volume_refs.size(); ++i) *volume_refs[i] = volumes[i];
    g_scene_proxie.set_wind(wind_speed, wind_beta);
    g_app.display_mode = mode;
  }
};

// Shared base for the settings tests: it registers the real window procedures, keeps the snapshot
// and offers helpers that find a control by its text and work it with the mouse. The helpers that
// take a window need it open and laid out, as they aim at its current rectangles.
class SettingsWindows : public dialogs_test {
 protected:
  // The snapshot is taken after the base fixture's set-up and before any of the writes below or in
  // a derived SetUp, so those writes are undone too. The procedure table is filled before the menu
  // bar starts, and the menu entries and dispatched requests in the tests then lead to these
  // windows.
  void SetUp() override {
    dialogs_test::SetUp();
    saved_ = std::make_unique<saved_values>();
    // Reports each key as up, so a key really held on the keyboard cannot change what a click or
    // drag does.
    root.key_is_down = [](int) { return false; };
    gui_window_procs& p = g_gui.procs;
    p.menu_bar = menu_bar_window_proc;
    p.video_graphics = video_graphics_window_proc;
    p.sound_properties = sound_properties_window_proc;
    p.graphic_settings = graphic_settings_window_proc;
    p.land_settings = land_settings_window_proc;
    p.water_settings = water_settings_window_proc;
    start_menu_bar();
    // The sea's spectrum plan, as the created sea has it, for the wave resets.
    ASSERT_TRUE(g_scene.terrain.waves.make_plan());
    // Gives the wave worker a known start: the hold tests expect false while Water Settings is
    // open and true again after it closes, which would prove nothing if the flag began as false.
    g_scene.terrain.worker_enabled = true;
  }
  // The order matters. Shutting the root down closes the windows while the globals they use still
  // hold test values, and closing Water Settings sets worker_enabled. The camera step clears
  // use_external_camera. Both change saved settings, so restore() has to come after them, and the
  // base fixture goes last.
  void TearDown() override {
    root.shut_down();
    g_scene.terrain.waves.release_plan();
    // An Accept that ticked External Camera leaves a real camera window behind. With its flag
    // cleared first, create_external_windows runs again so that the window does not carry over
    // into the next test.
    if (g_app.camera_window) {
      g_app.use_external_camera = false;
      g_app.create_external_windows();
    }
    saved_->restore();
    dialogs_test::TearDown();
  }

  // Opens the window directly under the root, without the menu, and then looks it up by its
  // procedure, since the tests need the window itself to reach its rectangles and children.
  gui_window* open(gui_window_proc proc) {
    root.open_child(proc, 0);
    return child(proc);
  }
  // Matches the whole text and takes the first hit, counting rectangles from 1, then clicks the
  // middle of it. Captions that carry a value, such as "CPU Sleep 50", need a prefix search
  // instead. A text that is not found is a fatal failure, which ends this helper but not the test
  // that called it.
  void click_text(const gui_window* w, const char* text) {
    const gui_rect* r = nullptr;
    for (int i = 1; i <= w->rect_count && !r; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, text) == 0) r = q;
    ASSERT_NE(r, nullptr) << text;
    click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
  }
  // Reads the state the window shows, which can differ from the setting behind it. An ASSERT
  // cannot be used in a function that returns a value, so a missing box is recorded with
  // ADD_FAILURE and reported as unchecked.
  bool box(const gui_window* w, const char* text) const {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, text) == 0) return q->checked;
    ADD_FAILURE() << text;
    return false;
  }
  // The text of the caption that starts with `start`.
  static std::string caption(const gui_window* w, const char* start) {
    // Compares the start alone because the rest of the text changes with the value: "CPU Sleep"
    // finds "CPU Sleep 50". The whole text is returned for the test to compare, or an empty string
    // if no rectangle matches.
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strncmp(q->text, start, std::strlen(start)) == 0)
        return q->text;
    return "";
  }
  // The slider under the caption that starts with `start` (sliders follow their captions in
  // the order they were made).
  static gui_window* slider_under(const gui_window* w, const char* start) {
    // Captions carry no link to their sliders, so the pair is matched by position. The caption is
    // found first by its prefix; without it there is no slider to look for and the result is null.
    const gui_rect* c = nullptr;
    for (int i = 1; i <= w->rect_count && !c; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strncmp(q->text, start, std::strlen(start)) == 0) c = q;
    if (!c) return nullptr;
    // Under the caption (centred on it), or beside its label on the same row.
    for (int i = 1; i <= w->child_count; ++i) {
      gui_window* s = w->child_at(i);
      if (s->style != style_slider_h) continue;
      // The corners are left, bottom, right and top, with y growing upwards. The first test wants
      // the slider's top on the caption's bottom and equal sums of left and right, which means
      // equal centres. The second wants the same bottom and top, which means the same row. The
      // small tolerances absorb float rounding in the layout.
      const float* f = s->frame_corners;
      if ((std::abs(f[3] - c->y1) < 0.001f && std::abs((f[0] + f[2]) - (c->x1 + c->x2)) < 0.002f) ||
          (std::abs(f[1] - c->y1) < 0.001f && std::abs(f[3] - c->y2) < 0.001f))
        return s;
    }
    return nullptr;
  }
  // The thumb taken with the mouse, moved to a position (0 .. 255) and let go.
  void drag_slider(gui_window* s, float to, bool let_go = true) {
    ASSERT_NE(s, nullptr);
    // The thumb is drawn at its rectangle plus offset_x, so the grab point adds the offset and
    // goes 0.03 in from the left edge to land on the thumb wherever it stands now.
    const gui_rect* t = s->find_rect(kind_h_thumb);
    const float x = t->x1 + t->offset_x + 0.03f, y = (t->y1 + t->y2) / 2;
    // value_scale is slider positions per unit of screen width, so the distance still to go is
    // divided by it. A drag from 105 to 255 moves the pointer by 150 / value_scale. Working with
    // the difference makes the exact grab point unimportant.
    const float dx = (to - s->slider_value()) / t->value_scale;
    hover(x, y);
    root.press(x, y);
    root.drag_to(x + dx, y);
    // With let_go false the button stays down, so a test can read the caption in the middle of a
    // drag. The caller must then release the button itself.
    if (let_go) root.release();
  }
  // A line of a list window clicked where the list's scrolling shows it.
  void click_line(const gui_window* list, const char* text) {
    ASSERT_NE(list, nullptr);
    const gui_rect* r = nullptr;
    for (int i = 1; i <= list->rect_count && !r; ++i)
      if (const gui_rect* q = list->rect_at(i); q->kind == kind_list_line && std::strcmp(q->text, text) == 0) r = q;
    ASSERT_NE(r, nullptr) << text;
    // A line's rectangle does not include the list's scrolling. pointer_offset gives the shift
    // between the rectangle and the place where the line appears, and without it the click on a
    // scrolled list would hit another line.
    float dx = 0, dy = 0;
    r->pointer_offset(dx, dy);
    click((r->x1 + r->x2) / 2 + dx, (r->y1 + r->y2) / 2 + dy);
  }
  // Sends the key straight to the root with the Win32 values for a key press and the Escape key,
  // so no operating system message is needed.
  void escape() { root.handle_key_message(nullptr, wm_keydown, vk_escape); }

  // Held by pointer because saved_values reads the globals when it is built, and that has to
  // happen in SetUp after the base fixture's own set-up, not when the test object is constructed.
  std::unique_ptr<saved_values> saved_;
};

// ---------------------------------------------------------------- Video and Graphics

class VideoWindow : public SettingsWindows {
 protected:
  // Puts a recording display adapter and a null window system in place of the real ones. The
  // current mode, 1280 x 1024, is the middle one of the three offered, and g_app.display_mode is
  // set equal to it, so Accept sees a new mode only if a test picks one. The flags below are the
  // starting state that the Accept cases toggle.
  void SetUp() override {
    SettingsWindows::SetUp();
    gfx::record_config().mode = {1280, 1024, 60, gfx::format::x8r8g8b8};
    gfx::record_display_modes() = {{1024, 768, 60, gfx::format::x8r8g8b8},
                                   {1280, 1024, 60, gfx::format::x8r8g8b8},
                                   {1920, 1080, 75, gfx::format::x8r8g8b8}};
    g_app.d3d = gfx::create_adapter(gfx::backend::record);
    platform::shutdown_windows();
    ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
    g_app.windowed = true;
    g_app.use_vertical_sync = false;
    g_app.use_anti_aliasing = true;
    g_app.hide_mouse = false;
    g_app.use_external_camera = g_app.use_external_map = g_app.use_external_radar = g_app.use_external_horiz =
        false;
    g_app.display_mode = gfx::record_config().mode;
  }
  // The base teardown may still have to deal with the external camera window, so the window system
  // is shut down after it.
  void TearDown() override {
    gfx::record_display_modes().clear();
    SettingsWindows::TearDown();
    platform::shutdown_windows();
  }
  gui_window* window() const { return child(video_graphics_window_proc); }
  // The mode list and the scheme list are told apart by their order among the window's children, 1
  // and 2. A change to the order in which the window makes them has to be followed here. Both
  // helpers need the window to be open.
  gui_window* mode_list() const { return window()->child_at(1); }
  gui_window* scheme_list() const { return window()->child_at(2); }
};

// Lines come back in the adapter's order, written as width, height and refresh rate. Selection
// counts from 0, so the current mode on the second line gives index 1, and the scheme list's index
// equals g_app.color_scheme directly.
TEST_F(VideoWindow, ListsTheDisplayModesWithTheCurrentOneSelected) {
  choose(5, 1);  // Options -> Video
  ASSERT_TRUE(is_open(video_graphics_window_proc));
  std::vector<std::string> lines;
  for (int i = 1; i <= mode_list()->rect_count; ++i)
    if (const gui_rect* r = mode_list()->rect_at(i); r->kind == kind_list_line) lines.push_back(r->text);
  EXPECT_EQ(lines, (std::vector<std::string>{"1024 x 768 x 60 hz", "1280 x 1024 x 60 hz", "1920 x 1080 x 75 hz"}));
  EXPECT_EQ(mode_list()->selected_list_index(), 1);
  EXPECT_EQ(scheme_list()->selected_list_index(), g_app.color_scheme);
}

// Boxes write their setting on the click, so Cancel has nothing to take back: it closes the window
// and leaves no request, even though Vertical Sync has changed. Show Mouse stands for the opposite
// of hide_mouse, so clearing the box turns hide_mouse from false to true.
TEST_F(VideoWindow, ABoxAppliesAtOnceAndCancelKeepsIt) {
  gui_window* w = open(video_graphics_window_proc);
  click_text(w, "Vertical Sync");
  click_text(w, "Show Mouse");
  EXPECT_TRUE(g_app.use_vertical_sync);
  EXPECT_TRUE(g_app.hide_mouse);
  EXPECT_TRUE(w->open);
  click_text(w, "Cancel");
  EXPECT_FALSE(w->open);
  EXPECT_TRUE(g_app.use_vertical_sync);
  EXPECT_TRUE(g_app.hide_mouse);
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
}

// One run of Accept: the changes made first and what must be left afterwards. Request 3 is the one
// for a device reset and 0 means none.
struct accept_case {
  const char* name;
  std::vector<const char*> boxes;  // toggled before Accept
  const char* mode_line;           // chosen before Accept, or null
  int request;                     // the request left after Accept
  // Whether the external camera window must exist once Accept is done.
  bool camera_window;
};
// GoogleTest finds this by the argument's type and prints the case's name in a failure message
// instead of its raw bytes.
void PrintTo(const accept_case& c, std::ostream* os) { *os << c.name; }

class VideoAccept : public VideoWindow, public ::testing::WithParamInterface<accept_case> {};

// Accept compares the final state with the one at opening, not the number of clicks: Vertical Sync
// ticked and cleared again goes false, true, false and leaves request 0. The external camera
// window appears without a reset, while sync, anti-aliasing, full screen and another mode each
// leave request 3.
TEST_P(VideoAccept, ResetsTheDeviceOnlyForAChangeThatNeedsIt) {
  const accept_case& c = GetParam();
  gui_window* w = open(video_graphics_window_proc);
  for (const char* b : c.boxes) click_text(w, b);
  if (c.mode_line) click_line(mode_list(), c.mode_line);
  click_text(w, "Accept");
  EXPECT_FALSE(w->open);
  EXPECT_EQ(g_draw_2d.g_gui_request, c.request);
  EXPECT_EQ(g_app.camera_window != nullptr, c.camera_window);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoAccept,
    ::testing::Values(accept_case{"Unchanged", {}, nullptr, 0, false},
                      accept_case{"ExternalCameraAlone", {"External Camera"}, nullptr, 0, true},
                      accept_case{"ShowMouseAlone", {"Show Mouse"}, nullptr, 0, false},
                      accept_case{"VerticalSync", {"Vertical Sync"}, nullptr, 3, false},
                      accept_case{"AntiAliasing", {"Anti Aliasing"}, nullptr, 3, false},
                      accept_case{"FullScreen", {"Full Screen"}, nullptr, 3, false},
                      accept_case{"AnotherMode", {}, "1920 x 1080 x 75 hz", 3, false},
                      accept_case{"SyncOnAndOffAgain", {"Vertical Sync", "Vertical Sync"}, nullptr, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoWindow, AcceptTakesTheChosenModeAndLeavesOneTheDisplayLost) {
  gui_window* w = open(video_graphics_window_proc);
  click_line(mode_list(), "1920 x 1080 x 75 hz");
  click_text(w, "Accept");
  EXPECT_EQ(g_app.display_mode.width, 1920);
  EXPECT_EQ(g_app.display_mode.refresh_rate, 75);

  // Undoes the first half: its Accept changed the mode and left a reset request, and either would
  // hide what the second Accept does.
  g_app.display_mode = gfx::record_config().mode;
  g_draw_2d.g_gui_request = 0;
  w = open(video_graphics_window_proc);
  click_line(mode_list(), "1024 x 768 x 60 hz");
  // The monitor lost that mode while the window was open.
  gfx::record_display_modes().erase(gfx::record_display_modes().begin());
  click_text(w, "Accept");
  // The chosen mode is gone, so Accept keeps the one in use, writes a log line naming the lost
  // mode and asks for no reset.
  EXPECT_EQ(g_app.display_mode.width, 1280);
  EXPECT_EQ(g_app.display_mode.height, 1024);
  EXPECT_TRUE(logged("no longer offers 1024 x 768 x 60 hz"));
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
}

TEST_F(VideoWindow, AnotherSchemeRebuildsTheMenusAndReopensTheWindow) {
  g_app.color_scheme = 2;
  open(video_graphics_window_proc);
  click_line(scheme_list(), "Army Green");
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  click_line(scheme_list(), "Dark Grey");
  EXPECT_EQ(g_app.color_scheme, 6);
  ASSERT_EQ(g_draw_2d.g_gui_request, 11);
  root.dispatch_request();
  EXPECT_EQ(root.callback, menu_bar_window_proc);
  ASSERT_TRUE(is_open(video_graphics_window_proc));
  EXPECT_EQ(scheme_list()->selected_list_index(), 6);
}

// ---------------------------------------------------------------- Sound properties

class SoundWindow : public SettingsWindows {
 protected:
  // The null backend has to be chosen before a test calls g_speech.init(), so that the voices come
  // from set_null_voices and what is spoken goes to a log the test can read.
  void SetUp() override {
    SettingsWindows::SetUp();
    saved_backend_ = g_speech.backend;
    g_speech.backend = platform::speech_backend::null;
  }
  // The speech system is released while the null backend is still selected. The voices and the log
  // are cleared next, since both outlive a test, and the old backend is then put back.
  void TearDown() override {
    g_speech.release();
    platform::set_null_voices({});
    platform::clear_null_speech_log();
    g_speech.backend = saved_backend_;
    SettingsWindows::TearDown();
  }
  gui_window* window() const { return child(sound_properties_window_proc); }
  // The backend is not among the values saved_values keeps, so this fixture holds it itself.
  platform::speech_backend saved_backend_{};
};

// One volume slider with a stored volume and a drag. The wind and engine cases follow volume =
// (position - 255) * 10, so -1500 shows at 105 and position 155 sets -1000. Music follows volume =
// position * 4, so 500 shows at 125 and position 255 sets 1020.
struct volume_case {
  const char* label;
  // A pointer to the member, so that one test body can read and write whichever volume the case
  // names.
  std::int32_t sound_manager::*volume;
  std::int32_t start;
  float shown;     // the slider's position for `start`
  float moved_to;  // a drag to this position
  std::int32_t set;
};
void PrintTo(const volume_case& c, std::ostream* os) { *os << c.label << " to " << c.moved_to; }

class SoundVolumes : public SoundWindow, public ::testing::WithParamInterface<volume_case> {};

// The starting volume is stored before the window opens, because the slider takes its position
// from it then. That position is checked first, as the drag is worked out from it.
TEST_P(SoundVolumes, SliderShowsAndSetsTheVolume) {
  const volume_case& c = GetParam();
  g_sound_manager.*c.volume = c.start;
  gui_window* w = open(sound_properties_window_proc);
  gui_window* s = slider_under(w, c.label);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->slider_value(), c.shown, 0.01f);
  drag_slider(s, c.moved_to);
  EXPECT_EQ(g_sound_manager.*c.volume, c.set);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundVolumes,
    ::testing::Values(volume_case{"Wind Volume", &sound_manager::volume_wind, -1500, 105, 255, 0},
                      volume_case{"Wind Volume", &sound_manager::volume_wind, -1500, 105, 0, -2550},
                      volume_case{"Engine Volume", &sound_manager::volume_engine, -500, 205, 155, -1000},
                      volume_case{"Music Volume", &sound_manager::volume_music, 500, 125, 255, 1020}),
    [](const auto& info) {
      // Gives names such as WindVolumeTo255. GoogleTest names may not contain spaces, and the
      // target position keeps the two Wind Volume cases apart, since names within a suite must
      // differ.
      std::string name = std::string(info.param.label) + "To" + std::to_string(static_cast<int>(info.param.moved_to));
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      return name;
    });

// Both switches start as true although no sound system is ready. The window shows Play Music as
// off from the start, and a click on either box must neither leave it ticked nor leave its switch
// on.
TEST_F(SoundWindow, WithoutASoundSystemItsBoxesCannotStayOn) {
  g_sound_manager.ready = false;
  g_sound_manager.music_on = g_sound_manager.sound_on = true;
  gui_window* w = open(sound_properties_window_proc);
  EXPECT_FALSE(box(w, "Play Music"));
  click_text(w, "Play Music");
  click_text(w, "Play Sound");
  EXPECT_FALSE(box(w, "Play Music"));
  EXPECT_FALSE(box(w, "Play Sound"));
  EXPECT_FALSE(g_sound_manager.music_on);
  EXPECT_FALSE(g_sound_manager.sound_on);
}

// Stop All turns off the three switches but does not take the systems down: the sound manager
// stays ready and the voice still exists. The ASSERT before the click shows that the boxes really
// were on.
TEST_F(SoundWindow, StopAllClearsAllThreeWhileTheSystemsStayAvailable) {
  start_sound();
  platform::set_null_voices({{"en", "English"}});
  ASSERT_TRUE(g_speech.init());
  g_sound_manager.music_on = g_sound_manager.sound_on = g_speech.speech_on = true;
  gui_window* w = open(sound_properties_window_proc);
  ASSERT_TRUE(box(w, "Play Speech") && box(w, "Play Music") && box(w, "Play Sound"));
  click_text(w, "Stop All");
  EXPECT_FALSE(box(w, "Play Speech") || box(w, "Play Music") || box(w, "Play Sound"));
  EXPECT_FALSE(g_sound_manager.music_on || g_sound_manager.sound_on || g_speech.speech_on);
  EXPECT_TRUE(g_sound_manager.ready);
  EXPECT_TRUE(g_speech.voice);
}

TEST_F(SoundWindow, TheVoiceListChoosesAndSpeaksTheVoice) {
  platform::set_null_voices({{"en", "English"}, {"de", "German"}});
  ASSERT_TRUE(g_speech.init());
  g_speech.speech_on = false;
  gui_window* w = open(sound_properties_window_proc);
  // The voice list is the window's sixth child; the line count that follows confirms that the two
  // voices are in it.
  gui_window* voices = w->child_at(6);
  ASSERT_EQ(voices->count_list_lines(), 2);
  // Cleared after opening, so that a "speak German" entry can come only from the click on the
  // line. Speech was off as well, which shows that choosing a voice switches it on. Voice numbers
  // count from 0, so German is 1.
  platform::clear_null_speech_log();
  click_line(voices, "German");
  EXPECT_EQ(g_speech.current_voice, 1);
  EXPECT_TRUE(g_speech.speech_on);
  EXPECT_TRUE(box(w, "Play Speech"));
  const auto& log = platform::null_speech_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "speak German"), log.end());
}

TEST_F(SoundWindow, PlaySpeechSpeaksTheTestText) {
  platform::set_null_voices({{"en", "English"}});
  ASSERT_TRUE(g_speech.init());
  gui_window* w = open(sound_properties_window_proc);
  platform::clear_null_speech_log();
  // The first "Play >>" is the speech button.
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* r = w->rect_at(i); r->text && std::strcmp(r->text, "Play >>") == 0) {
      // More than one button carries this text, so the loop stops after the first hit to avoid
      // pressing the others too.
      click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
      break;
    }
  const auto& log = platform::null_speech_log();
  ASSERT_FALSE(log.empty());
  // The last log entry must hold both the first and the last line of the rhyme, which shows that
  // the whole text is spoken in one go. The double space belongs to the text being compared.
  EXPECT_NE(log.back().find("Humpty Dumpty sat on a wall,"), std::string::npos);
  EXPECT_NE(log.back().find("Couldn't  put Humpty together again."), std::string::npos);
}

// ---------------------------------------------------------------- Graphic Settings

class GraphicWindow : public SettingsWindows {
 protected:
  gui_window* window() const { return child(graphic_settings_window_proc); }
};

// All three flags start as true, so the two that depend on the waves can become false only through
// the click on Show Waves.
TEST_F(GraphicWindow, ClearingShowWavesClearsRefractionAndReflection) {
  g_scene.terrain.use_waves = g_scene.terrain.use_refrac = g_scene.terrain.use_refmap = true;
  choose(5, 5);  // Options -> Graphics
  ASSERT_TRUE(is_open(graphic_settings_window_proc));
  click_text(window(), "Show Waves");
  EXPECT_FALSE(g_scene.terrain.use_waves);
  EXPECT_FALSE(g_scene.terrain.use_refrac);
  EXPECT_FALSE(g_scene.terrain.use_refmap);
}

TEST_F(GraphicWindow, ABulkBoxWritesItsWholeGroupAndTheSelfHandledOnesOnlyThemselves) {
  // The four flags are on when the window opens, so their boxes are ticked. They are then cleared
  // directly, so box and setting disagree: a flag that is true after the next click was written
  // from its box, and one that is still false was left alone. Shadows start off so that the click
  // turns them on.
  d3d_app& a = g_app;
  a.hide_water = true;
  a.collision_horn = true;
  a.use_arrays = true;
  a.see_waypoints = true;
  a.use_shadow = false;
  gui_window* w = open(graphic_settings_window_proc);
  // Changed behind the window's back: the bulk write takes the boxes' states back, the
  // self-handled settings keep theirs.
  a.hide_water = false;
  a.collision_horn = false;
  a.use_arrays = false;
  a.see_waypoints = false;
  click_text(w, "Show Shadows");
  EXPECT_TRUE(a.use_shadow);
  EXPECT_TRUE(a.hide_water);
  EXPECT_TRUE(a.collision_horn);
  EXPECT_FALSE(a.use_arrays);
  EXPECT_FALSE(a.see_waypoints);
  // A self-handled box writes itself alone.
  a.hide_water = false;
  click_text(w, "Show Arrays");
  EXPECT_FALSE(a.use_arrays);  // the box was on: toggled off
  EXPECT_FALSE(a.hide_water);
}

// The upright setting exists twice, in the application and in the main camera. Both start as true,
// so a click that reached just one of them would fail here.
TEST_F(GraphicWindow, CameraUprightSetsTheApplicationAndTheCamera) {
  g_app.camera_upright = g_scene.main_camera.upright = true;
  click_text(open(graphic_settings_window_proc), "Camera Upright");
  EXPECT_FALSE(g_app.camera_upright);
  EXPECT_FALSE(g_scene.main_camera.upright);
}

// The box stands for a length, not a flag. It shows ticked above 250, so 251 is on and 250 is off.
// A click does not bring back the old length: it stores 200 when the box was on and 1000 when it
// was off.
struct replay_case {
  int replay_time;
  bool shown;
  int after_toggle;
};
void PrintTo(const replay_case& c, std::ostream* os) { *os << c.replay_time; }

class LongReplays : public GraphicWindow, public ::testing::WithParamInterface<replay_case> {};

TEST_P(LongReplays, ShowsAndSetsTheReplayLength) {
  g_app.replay_time = GetParam().replay_time;
  gui_window* w = open(graphic_settings_window_proc);
  EXPECT_EQ(box(w, "Long Replays"), GetParam().shown);
  click_text(w, "Long Replays");
  EXPECT_EQ(g_app.replay_time, GetParam().after_toggle);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongReplays,
                         ::testing::Values(replay_case{251, true, 200}, replay_case{250, false, 1000},
                                           replay_case{1000, true, 200}, replay_case{200, false, 1000}),
                         [](const auto& info) { return "ReplayTime" + std::to_string(info.param.replay_time); });

// The sleep slider takes 5.1 positions per step, so 255 gives 50 and 5.1 gives 1. Dampening is
// position / 255, so 127.5 gives 0.5, which the caption writes with two decimals.
TEST_F(GraphicWindow, TheSlidersSetSleepAndDampening) {
  g_app.sleep_time = 0;
  gui_window* w = open(graphic_settings_window_proc);
  drag_slider(slider_under(w, "CPU Sleep"), 255);
  EXPECT_EQ(g_app.sleep_time, 50);
  EXPECT_EQ(caption(w, "CPU Sleep"), "CPU Sleep 50");
  drag_slider(slider_under(w, "CPU Sleep"), 5.1f);
  EXPECT_EQ(g_app.sleep_time, 1);
  drag_slider(slider_under(w, "Motion Dampening"), 127.5f);
  EXPECT_NEAR(g_scene_proxie.dampening, 0.5f, 1e-4f);
  EXPECT_EQ(caption(w, "Motion Dampening"), "Motion Dampening 0.50");
}

struct tooltip_case {
  gui_window_proc proc;
  const char* control;
  const char* text;
};
void PrintTo(const tooltip_case& c, std::ostream* os) { *os << c.control; }

class Tooltips : public SettingsWindows, public ::testing::WithParamInterface<tooltip_case> {};

// The tooltip belongs to the control under the mouse, so the hover must come first. Its box ends
// 0.1 left of the control's right edge and is 0.02 wide per character: the 37 characters of the
// Check Limits text make it 0.74 wide, starting at x2 - 0.84. It reaches from 0.07 below the
// control's bottom edge to 0.01 above it. The control is matched by prefix because the sleep
// caption ends in a number.
TEST_P(Tooltips, TheHoveredControlGivesItsTextLeftOfItsRightEdge) {
  const tooltip_case& c = GetParam();
  gui_window* w = open(c.proc);
  const gui_rect* r = nullptr;
  for (int i = 1; i <= w->rect_count && !r; ++i)
    if (const gui_rect* q = w->rect_at(i); q->text && std::strncmp(q->text, c.control, std::strlen(c.control)) == 0)
      r = q;
  ASSERT_NE(r, nullptr);
  hover((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
  float box[4];
  const char* text = nullptr;
  ASSERT_TRUE(hovered_settings_tooltip(w, box, &text));
  EXPECT_STREQ(text, c.text);
  const float n = static_cast<float>(std::strlen(c.text));
  EXPECT_NEAR(box[0], r->x2 - 0.1f - 0.02f * n, 1e-5f);
  EXPECT_NEAR(box[1], r->y1 - 0.07f, 1e-5f);
  EXPECT_NEAR(box[2], r->x2 - 0.1f, 1e-5f);
  EXPECT_NEAR(box[3], r->y1 + 0.01f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tooltips,
    ::testing::Values(
        tooltip_case{graphic_settings_window_proc, "Loop Waypoints",
                     "Navigate to first waypoint when last waypoint was reached"},
        tooltip_case{graphic_settings_window_proc, "Check Limits", "Check vehicles for crashes and limits"},
        tooltip_case{graphic_settings_window_proc, "CPU Sleep",
                     "Allow the CPU to spleep between frames and reduce CPU load"},
        tooltip_case{land_settings_window_proc, "Arrays Are Dry", "Trees and vegetation can be seen only on land"},
        tooltip_case{water_settings_window_proc, "Maximal Waves",
                     "Show maximal area of sea waves without local displacment"}),
    [](const auto& info) {
      std::string name = info.param.control;
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      return name;
    });

TEST_F(GraphicWindow, ControlsWithoutATooltipGiveNone) {
  gui_window* w = open(graphic_settings_window_proc);
  // A mix of boxes and tabs, matched by their whole text. Each is really hovered, so the false
  // answer comes from the control having no text and not from the mouse being elsewhere.
  for (const char* text : {"Long Replays", "Collision Horn", "Performance", "Land"}) {
    const gui_rect* r = nullptr;
    for (int i = 1; i <= w->rect_count && !r; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, text) == 0) r = q;
    ASSERT_NE(r, nullptr) << text;
    hover((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
    float box[4];
    const char* tip = nullptr;
    EXPECT_FALSE(hovered_settings_tooltip(w, box, &tip)) << text;
  }
}

// ---------------------------------------------------------------- Land Settings

struct loading_case {
  // The slider position, then the grid it must give. The final caption is half the grid's width,
  // anchors * cell / 2: 10 * 2000 / 2 = 10000 and 16 * 3000 / 2 = 24000.
  float position;
  int anchors;
  float cell;
  const char* caption;
};
void PrintTo(const loading_case& c, std::ostream* os) { *os << c.position; }

class LoadingDistance : public SettingsWindows, public ::testing::WithParamInterface<loading_case> {};

TEST_P(LoadingDistance, TheReleaseSetsTheAnchorGrid) {
  const loading_case& c = GetParam();
  // Above the objects' altitude: the grid is stored, nothing is rebuilt.
  g_scene_proxie.max_objects_alt = 3000;
  // The camera at 5000 is above the objects' limit of 3000, which sets up the case where the grid
  // is just stored.
  g_scene_proxie.camera_altitude = 5000;
  gui_window* w = open(land_settings_window_proc);
  gui_window* s = slider_under(w, "Loading Distance");
  // The button is kept down to see both captions. While dragging, the caption is simply 100 times
  // the position, so 255 reads 25500; the release picks a grid and the caption changes to the
  // distance it really gives, 24000. At position 0 it goes from 0 to 800.
  drag_slider(s, c.position, false);
  EXPECT_EQ(caption(w, "Loading Distance"), "Loading Distance " + std::to_string(static_cast<int>(100 * c.position)));
  root.release();
  EXPECT_EQ(g_scene.num_anchors, c.anchors);
  EXPECT_FLOAT_EQ(g_scene.size_anchor, c.cell);
  EXPECT_EQ(caption(w, "Loading Distance"), c.caption);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingDistance,
                         ::testing::Values(loading_case{0, 4, 400, "Loading Distance 800"},
                                           loading_case{255, 16, 3000, "Loading Distance 24000"},
                                           loading_case{100, 10, 2000, "Loading Distance 10000"}),
                         [](const auto& info) { return "Position" + std::to_string(static_cast<int>(info.param.position)); });

// The full slider gives 5100, which is 20 per position, but the low end is held at 500: position 0
// stores 500 instead of 0.
TEST_F(SettingsWindows, MaxObjectAltitudeNeverFallsBelow500) {
  gui_window* w = open(land_settings_window_proc);
  drag_slider(slider_under(w, "Max Object Altitude"), 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.max_objects_alt, 500);
  drag_slider(slider_under(w, "Max Object Altitude"), 255);
  EXPECT_FLOAT_EQ(g_scene_proxie.max_objects_alt, 5100);
  EXPECT_EQ(caption(w, "Max Object Altitude"), "Max Object Altitude 5100");
}

// The two settings start with opposite values, so one click has to set its flag and the other has
// to clear it.
TEST_F(SettingsWindows, LandBoxesSetTheirSettings) {
  g_app.always_in_view = false;
  g_scene.terrain.array_is_dry = true;
  gui_window* w = open(land_settings_window_proc);
  click_text(w, "Always In View");
  click_text(w, "Arrays Are Dry");
  EXPECT_TRUE(g_app.always_in_view);
  EXPECT_FALSE(g_scene.terrain.array_is_dry);
}

// ---------------------------------------------------------------- Water Settings

class WaterWindow : public SettingsWindows {
 protected:
  // Fixes the values that the captions and sliders are worked out from. They are set after the
  // snapshot in the base SetUp, so teardown puts the former ones back.
  void SetUp() override {
    SettingsWindows::SetUp();
    g_scene_proxie.set_wind(5, 0);
    g_scene_proxie.tide_alt = 0;
    g_scene.terrain.wave_height = 1;
    g_scene.terrain.bump = 1;
  }
  gui_window* window() const { return child(water_settings_window_proc); }
};

// Position 0 stores 0.1 instead of 0. In knots that is about 0.19, and the caption drops the
// fraction and reads 0.
TEST_F(WaterWindow, WindSpeedNeverFallsToNothing) {
  gui_window* w = open(water_settings_window_proc);
  drag_slider(slider_under(w, "Wind Speed"), 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.wind_speed, 0.1f);
  EXPECT_EQ(caption(w, "Wind Speed"), "Wind Speed 0 kt");
}

// Wind speed is position / 10, so 100 gives 10. With Wind Driven on, that also sets the wave
// height and the bump, and their sliders must follow: bump 0.5 stands at 0.5 * 255 = 127.5 and
// height 1.25 at 1.25 * 25 = 31.25.
TEST_F(WaterWindow, WindDrivenWavesFollowTheWindSpeed) {
  gui_window* w = open(water_settings_window_proc);
  ASSERT_TRUE(box(w, "Wind Driven"));
  drag_slider(slider_under(w, "Wind Speed"), 100);
  EXPECT_NEAR(g_scene_proxie.wind_speed, 10, 1e-4f);
  EXPECT_NEAR(g_scene.terrain.wave_height, 1.25f, 1e-4f);
  EXPECT_NEAR(g_scene.terrain.bump, 0.5f, 1e-4f);
  EXPECT_NEAR(slider_under(w, "Water Bump")->slider_value(), 127.5f, 0.01f);
  EXPECT_EQ(caption(w, "Water Bump"), "Water Bump 50%");
  EXPECT_NEAR(slider_under(w, "Wave Height")->slider_value(), 31.25f, 0.01f);

  // Not wind driven: the wind alone changes.
  click_text(w, "Wind Driven");
  drag_slider(slider_under(w, "Wind Speed"), 200);
  EXPECT_NEAR(g_scene_proxie.wind_speed, 20, 1e-4f);
  EXPECT_NEAR(g_scene.terrain.wave_height, 1.25f, 1e-4f);
  // saved_values has no entry for this switch, so restore() does not bring it back.
  click_text(w, "Wind Driven");  // back on for the next tests
}

// The slider sets a change, not a level. Ten positions from the centre, 127.5 to 137.5, add one
// metre to tide_alt, and the release returns the thumb to the centre. The same drag again
// therefore gives 2, not 1.
TEST_F(WaterWindow, TheLevelSliderMovesAMetreInTenStepsAndRecentresOnRelease) {
  gui_window* w = open(water_settings_window_proc);
  gui_window* level = slider_under(w, "Mean Water Level");
  ASSERT_NEAR(level->slider_value(), 127.5f, 0.01f);
  drag_slider(level, 137.5f);
  EXPECT_NEAR(g_scene_proxie.tide_alt, 1, 1e-4f);
  EXPECT_NEAR(level->slider_value(), 127.5f, 0.01f);
  drag_slider(level, 137.5f);
  EXPECT_NEAR(g_scene_proxie.tide_alt, 2, 1e-4f);
}

TEST_F(WaterWindow, CaptionsShowTheWaterValues) {
  g_scene_proxie.fog_sea = 42;
  gui_window* w = open(water_settings_window_proc);
  // The captions convert the stored values: direction 0 is shown as the side the wind comes from,
  // 180; speed 5 is 9.7 knots, cut to 9; height 1 is 3.28 feet. Water Red carries no number until
  // its slider is moved.
  EXPECT_EQ(caption(w, "Wind From"), "Wind From 180");
  EXPECT_EQ(caption(w, "Wind Speed"), "Wind Speed 9 kt");
  EXPECT_EQ(caption(w, "Underwater Visibility"), "Underwater Visibility  42");
  EXPECT_EQ(caption(w, "Wave Height"), "Wave Height 3.28 ft");
  EXPECT_EQ(caption(w, "Water Red"), "Water Red");
}

// Maximal Waves drives grid_mode and Displacement drives wake_displacement. Ticking one clears the
// other in both the box and the setting, so they are never both on here. Both may be off, though,
// as the last click shows.
TEST_F(WaterWindow, MaximalWavesAndDisplacementExcludeEachOther) {
  g_scene.terrain.grid_mode = true;
  g_scene.terrain.wake_displacement = false;
  gui_window* w = open(water_settings_window_proc);
  click_text(w, "Displacement");
  EXPECT_TRUE(box(w, "Displacement"));
  EXPECT_FALSE(box(w, "Maximal Waves"));
  EXPECT_TRUE(g_scene.terrain.wake_displacement);
  EXPECT_FALSE(g_scene.terrain.grid_mode);
  click_text(w, "Maximal Waves");
  EXPECT_FALSE(box(w, "Displacement"));
  EXPECT_TRUE(g_scene.terrain.grid_mode);
  EXPECT_FALSE(g_scene.terrain.wake_displacement);
  // Clearing one leaves the other as it was.
  click_text(w, "Maximal Waves");
  EXPECT_FALSE(box(w, "Displacement"));
  EXPECT_FALSE(g_scene.terrain.grid_mode);
}

TEST_F(WaterWindow, TheSurfaceDropDownSetsReflectionAndRefraction) {
  g_scene.terrain.use_refrac = g_scene.terrain.use_refmap = true;
  gui_window* w = open(water_settings_window_proc);
  gui_window* drop = nullptr;
  for (int i = 1; i <= w->child_count && !drop; ++i)
    if (w->child_at(i)->style == style_drop_down) drop = w->child_at(i);
  ASSERT_NE(drop, nullptr);
  // The closed drop-down shows the current choice in its first rectangle. Its list is the last
  // child, which has to be opened with the arrow before a line can be clicked. Picking Reflect
  // keeps use_refmap and clears use_refrac.
  EXPECT_STREQ(drop->first_rect()->text, "Ref+Ref");
  const gui_rect* arrow = drop->find_rect(kind_down_arrow);
  click((arrow->x1 + arrow->x2) / 2, (arrow->y1 + arrow->y2) / 2);
  ASSERT_TRUE(drop->last_child()->open);
  click_line(drop->last_child(), "Reflect");
  EXPECT_TRUE(g_scene.terrain.use_refmap);
  EXPECT_FALSE(g_scene.terrain.use_refrac);
}

TEST_F(WaterWindow, TheColourSlidersRefillTheSwatch) {
  gui_window* w = open(water_settings_window_proc);
  drag_slider(slider_under(w, "Water Red"), 200);
  EXPECT_EQ(g_scene_proxie.sea_color[0], 200);
  EXPECT_EQ(caption(w, "Water Red"), "Water Red 200");
  const gui_rect* swatch = nullptr;
  for (int i = 1; i <= w->rect_count && !swatch; ++i)
    if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, "Water Color") == 0) swatch = q;
  ASSERT_NE(swatch, nullptr);
  // The fill holds red, green, blue and opacity. The drag changes red alone, so green must still
  // match the stored sea colour, and the swatch stays fully opaque.
  EXPECT_EQ(swatch->fill[0], 200);
  EXPECT_EQ(swatch->fill[1], g_scene_proxie.sea_color[1]);
  EXPECT_EQ(swatch->fill[3], 255);
}

// The ways the window stops being open; each lets the wave worker run again.
enum class closing { land_tab, close_box, escape, menu_entry, scheme_rebuild, root_rebuilt, shut_down };
// Looked up by the enum's numeric value, so the names must keep the order of closing and grow with
// it.
constexpr const char* closing_names[] = {"LandTab", "CloseBox", "Escape", "MenuEntry", "SchemeRebuild", "RootRebuilt",
                                         "ShutDown"};
void PrintTo(closing c, std::ostream* os) { *os << closing_names[static_cast<int>(c)]; }

class WaterHold : public WaterWindow, public ::testing::WithParamInterface<closing> {};

// Opening Water Settings stops the wave worker by clearing worker_enabled. Each case then makes
// the window go away by another route, and each route has to set the flag again, or the sea's
// worker would stay stopped with no window left to release it.
TEST_P(WaterHold, TheWorkerRunsAgainWhenTheWindowCloses) {
  choose(1, 6);  // Change -> Water
  ASSERT_TRUE(is_open(water_settings_window_proc));
  EXPECT_FALSE(g_scene.terrain.worker_enabled);
  switch (GetParam()) {
    case closing::land_tab: click_text(window(), "Land"); break;
    case closing::close_box: {
      const gui_rect* r = window()->find_rect(kind_close_box);
      click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
      break;
    }
    case closing::escape: escape(); break;
    case closing::menu_entry:
      // Moved down out of the menu's way, as a user drags it by its title.
      window()->set_position(0, -0.6f);
      // Lays the window out again after the move, so that its rectangles match the new place
      // before the menu is used.
      lay_out_window(window());
      choose(5, 1);  // Options -> Video
      break;
    case closing::scheme_rebuild:
      // The same request that a new colour scheme leaves. Dispatching it rebuilds the menus, and
      // Water Settings must not be open afterwards.
      g_draw_2d.g_gui_request = 11;
      root.dispatch_request();
      break;
    // Sends the root its own open event a second time, which builds it anew and drops the window
    // under it.
    case closing::root_rebuilt: root.send(gui_event::open); break;
    // TearDown shuts the root down as well, so in this case it happens twice.
    case closing::shut_down: root.shut_down(); break;
  }
  EXPECT_FALSE(is_open(water_settings_window_proc));
  EXPECT_TRUE(g_scene.terrain.worker_enabled);
}

INSTANTIATE_TEST_SUITE_P(Ways, WaterHold,
                         ::testing::Values(closing::land_tab, closing::close_box, closing::escape,
                                           closing::menu_entry, closing::scheme_rebuild, closing::root_rebuilt,
                                           closing::shut_down),
                         [](const auto& info) { return std::string(closing_names[static_cast<int>(info.param)]); });

// A tab click closes its window at once and leaves a request; the next window opens at the
// dispatch. That is why the worker is already running after the click on Land, before request 22
// is handled. It stays on through Land and Graphics, stops when Water opens again and runs once
// more after Water is left.
TEST_F(WaterWindow, TheTabsRoundTripAndTheHoldFollowsTheWaterWindow) {
  gui_window* w = open(water_settings_window_proc);
  EXPECT_FALSE(g_scene.terrain.worker_enabled);
  click_text(w, "Land");
  EXPECT_TRUE(g_scene.terrain.worker_enabled);
  ASSERT_EQ(g_draw_2d.g_gui_request, 22);
  root.dispatch_request();
  ASSERT_TRUE(is_open(land_settings_window_proc));
  click_text(child(land_settings_window_proc), "Graphics");
  root.dispatch_request();
  ASSERT_TRUE(is_open(graphic_settings_window_proc));
  EXPECT_FALSE(is_open(land_settings_window_proc));
  click_text(child(graphic_settings_window_proc), "Water");
  root.dispatch_request();
  ASSERT_TRUE(is_open(water_settings_window_proc));
  EXPECT_FALSE(g_scene.terrain.worker_enabled);
  click_text(window(), "Graphics");
  root.dispatch_request();
  EXPECT_TRUE(g_scene.terrain.worker_enabled);
  EXPECT_TRUE(is_open(graphic_settings_window_proc));
}

// Sound and Video lead to each other through the same two steps: the click closes the window and
// leaves a request, and the dispatch opens the other one.
TEST_F(VideoWindow, TheDeviceTabsRoundTrip) {
  gui_window* w = open(video_graphics_window_proc);
  click_text(w, "Sound");
  EXPECT_FALSE(w->open);
  root.dispatch_request();
  ASSERT_TRUE(is_open(sound_properties_window_proc));
  click_text(child(sound_properties_window_proc), "Video");
  root.dispatch_request();
  EXPECT_TRUE(is_open(video_graphics_window_proc));
  EXPECT_FALSE(is_open(sound_properties_window_proc));
  // Joystick, Buttons and Keyboard ask for their windows.
  for (const auto& [tab, request] : {std::pair{"Joystick", 7}, std::pair{"Buttons", 8}, std::pair{"Keyboard", 9}}) {
    gui_window* v = open(video_graphics_window_proc);
    click_text(v, tab);
    EXPECT_EQ(g_draw_2d.g_gui_request, request) << tab;
    // The request is cleared without being dispatched, because the number is what is checked here.
    // A request left standing could make the next tab seem to have asked for something.
    g_draw_2d.g_gui_request = 0;
  }
}

}  // namespace settings_windows_test
