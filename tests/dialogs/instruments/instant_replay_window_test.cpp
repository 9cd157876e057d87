// Instant Replay worked through the main window's mouse messages on vehicles of the program's
// scene with records of their own: the common window aligned at the ends, Stop and the slider,
// Play and Pause, trimming, the readout, what opening and closing do to live and replay-file
// vehicles, fading, and the saved replay's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "support/gps_fixture.h"

namespace instant_replay_window_test {

// Drives the Instant Replay window over vehicles whose records are built so that position tells
// the index: record i stands at x = i. Tests press buttons or drag the slider, then compare each
// vehicle's replay_index, its frame's x and the readout. The window acts on all vehicles with
// records at once, lining them up at their last records. The path switch is global, so the fixture
// saves it before a window can change it and puts it back afterwards.
class InstantReplay : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    saved_path_ = g_vehicle_draw_steps.show_path;
  }
  void TearDown() override {
    g_vehicle_draw_steps.show_path = saved_path_;
    g_app.log_text.clear();  // the refused names' lines are this test's own
    vehicle_editor_test::TearDown();
  }
  // A vehicle with `records` records 200 ms apart, record i at x = i and moving at i / 10 m/s.
  vehicle& with_records(const std::string& name, int records) {
    tree.folder("vehicles/" + name);
    vehicle& v = add_vehicle(name, {});
    v.root_element = new element;
    for (int i = 0; i < records; ++i) {
      replay_record& r = v.replay[static_cast<std::size_t>(i)];
      // Times are in milliseconds, so record 99 stands at 19800, which the readout shows as 19.80
      // seconds.
      r.time = 200 * i;
      r.position = {static_cast<float>(i), 0, 5};
      r.velocity = {static_cast<float>(i) / 10, 0, 0};
    }
    v.replay_count = records;
    return v;
  }
  static gui_window* open_replay() { return open(instant_replay_window_proc); }
  static gui_window* slider(const gui_window* w) { return w->find_child(style_slider_h); }
  // Reads the translation of the mass frame; with these records it equals the index of the record
  // shown.
  static float x_of(const vehicle& v) { return v.mass_frame->world.m[3][0]; }
  static std::string status(gui_window* w) {
    // The tick comes first because the readout has to be brought up to date before it is read.
    tick(w);
    const gui_rect* r = w->find_rect(kind_heading);
    return r && r->text ? r->text : "";
  }

 private:
  bool saved_path_ = false;
};

TEST_F(InstantReplay, StopAndTheSliderAlignTheReplaysAtTheirEnds) {
  vehicle& a = with_records("sloop", 500);
  vehicle& b = with_records("launch", 300);
  vehicle& none = with_records("raft", 0);
  // An arbitrary index that no button or slider position should touch, as this vehicle has no
  // records.
  none.replay_index = 7;
  gui_window* w = open_replay();
  ASSERT_NE(w, nullptr);
  const struct {
    const char* action;
    float slider;
    int a_index, b_index;
  } cases[] = {{"Stop", 0, 200, 0}, {"slider", 255, 499, 299}, {"slider", 0, 200, 0}, {"slider", 127.5f, 350, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.slider));
    if (std::string(c.action) == "Stop") {
      press(w, "Stop");
    } else {
      hold_slider(slider(w), c.slider);
      let_go();
    }
    EXPECT_EQ(a.replay_index, c.a_index);
    EXPECT_EQ(b.replay_index, c.b_index);
    EXPECT_NEAR(x_of(a), static_cast<float>(c.a_index), 1e-3f) << "moved onto the record";
    EXPECT_NEAR(x_of(b), static_cast<float>(c.b_index), 1e-3f);
    EXPECT_EQ(a.replay_playing, 0);
    // One record is about 255 / 299 = 0.85 slider units here, so the tolerance is less than two
    // records.
    EXPECT_NEAR(slider(w)->slider_value(), c.slider, 1.5f);
  }
  EXPECT_EQ(none.replay_index, 7) << "a vehicle without records is left alone";
}

TEST_F(InstantReplay, TheReadoutCountsAFifthOfASecondARecord) {
  with_records("ship", 9600);
  gui_window* w = open_replay();
  press(w, "Stop");
  // 9600 records of 0.2 seconds make 1920 seconds.
  EXPECT_EQ(status(w), "Stopped 0.00 / 1920.00 sec");
  press(w, "Play");
  EXPECT_EQ(status(w), "Playing 0.00 / 1920.00 sec");
  press(w, "Pause");
  EXPECT_EQ(status(w), "Stopped 0.00 / 1920.00 sec");
}

TEST_F(InstantReplay, PlayAndPauseDriveEveryVehicle) {
  vehicle& a = with_records("sloop", 50);
  vehicle& b = with_records("launch", 40);
  gui_window* w = open_replay();
  for (const char* caption : {"Play", "Pause", "Stop"})
    EXPECT_TRUE(rect_with_text(w, caption)->icon) << caption << "'s icon";
  press(w, "Play");
  EXPECT_TRUE(a.replay_playing && b.replay_playing);
  press(w, "Pause");
  EXPECT_FALSE(a.replay_playing || b.replay_playing);
  // Pause is a toggle: pressed while everything stands still, it starts all replays again.
  press(w, "Pause");
  EXPECT_TRUE(a.replay_playing && b.replay_playing);
  press(w, "Stop");
  EXPECT_FALSE(a.replay_playing || b.replay_playing);
}

TEST_F(InstantReplay, TrimmingCutsAtTheShownRecord) {
  vehicle& a = with_records("sloop", 500);
  gui_window* w = open_replay();
  counted_scene_sounds sounds;
  // The window opens on the last record, so nothing lies after it and the count must stay 500.
  press(w, "Trim After");
  EXPECT_EQ(a.replay_count, 500) << "the last record shown keeps every record";
  hold_slider(slider(w), 127.5f);
  let_go();
  // Kept now because the checks after the trim need the index in the untrimmed records.
  const int shown = a.replay_index;
  ASSERT_NEAR(shown, 250, 2);
  press(w, "Trim Before");
  EXPECT_EQ(a.replay_count, 500 - shown);
  // The shown record becomes the first and keeps its old time: with 250 shown, record 0 then reads
  // 50000 ms, not 0.
  EXPECT_EQ(a.replay[0].time, shown * 200);
  // One play for each trim, the one that removed nothing included.
  EXPECT_EQ(sounds.plays(7), 2);
}

TEST_F(InstantReplay, OpeningFreezesTheLiveVehiclesAndClosingHandsThemBack) {
  vehicle& live = with_records("launch", 100);
  vehicle& film = with_records("ship", 100);
  // These flags mark the second vehicle as coming from a replay file; unlike the live one it must
  // go on playing through opening and closing.
  film.replay_loaded = film.replay_loop = 1;
  g_scene.current_vehicle = &live;
  // Off beforehand, so that the check below proves that opening the window turns the path on.
  g_vehicle_draw_steps.show_path = false;
  gui_window* w = open_replay();
  EXPECT_EQ(live.replay_mode, 1);
  EXPECT_EQ(live.replay_playing, 0);
  EXPECT_EQ(film.replay_mode, 1);
  EXPECT_EQ(film.replay_playing, 1);
  EXPECT_TRUE(g_vehicle_draw_steps.show_path);
  // The last of 100 records is number 99, at 99 * 0.2 = 19.80, while the total counts all 100 as
  // 20.00.
  EXPECT_EQ(status(w), "Stopped 19.80 / 20.00 sec") << "the window opens at the end";
  // A frozen vehicle holds its pose through the frame step.
  press(w, "Stop");
  const float held = x_of(live);
  live.step();
  EXPECT_FLOAT_EQ(x_of(live), held);
  hold_slider(slider(w), 127.5f);
  let_go();
  const float shown_x = x_of(live);
  press(w, "Show Path");
  EXPECT_FALSE(g_vehicle_draw_steps.show_path);
  // Leaves the replay running on purpose, so that closing has to stop it as well as leave replay
  // mode.
  press(w, "Play");
  g_gui.close_child(instant_replay_window_proc);
  EXPECT_EQ(live.replay_mode, 0);
  EXPECT_EQ(live.replay_playing, 0) << "playing on would keep it on its records";
  EXPECT_FLOAT_EQ(x_of(live), shown_x);
  ASSERT_NE(live.root_element, nullptr);
  // Records move at i / 10 m/s, so a vehicle left at x = 50 has to go on live at 5 m/s.
  EXPECT_NEAR(live.root_element->velocity.x, shown_x / 10, 1e-3f) << "the shown record's speed";
  EXPECT_FLOAT_EQ(live.root_element->local.m[3][0], shown_x);
  EXPECT_EQ(film.replay_mode, 1);
  EXPECT_EQ(film.replay_playing, 1);
  EXPECT_FALSE(g_vehicle_draw_steps.show_path);
}

TEST_F(InstantReplay, HideLetsTheWindowFadeWithoutFlicker) {
  with_records("sloop", 10);
  gui_window* w = open_replay();
  press(w, "Hide");
  EXPECT_TRUE(w->fade_when_idle);
  const gui_rect* play = rect_with_text(w, "Play");
  EXPECT_TRUE(play->hover_tracked);
  // With the hover colour equal to the normal one, the pointer passing over the button changes
  // nothing visible, though hovering is still tracked for the fade.
  EXPECT_EQ(play->hover_fill[0], play->fill[0]);
  press(w, "Hide");
  EXPECT_FALSE(w->fade_when_idle);
}

// Hidden, the window stays whole for an idle second, fades out over the next and is not drawn
// after two; the pointer on any of its rects brings it back at once. Not hidden, it never fades.
TEST_F(InstantReplay, HiddenItFadesBetweenOneAndTwoIdleSecondsAndThePointerBringsItBack) {
  with_records("sloop", 10);
  gui_window* w = open_replay();
  const float saved_frame = g_scene_proxie.frame_seconds;
  // Every draw now counts as a quarter second of idle time, a step that floats hold exactly.
  g_scene_proxie.frame_seconds = 0.25f;
  auto pointer_on = [w](const char* text) {
    const gui_rect* r = rect_with_text(w, text);
    int x = 0, y = 0;
    // Takes the middle of the rect and turns it from window units into the pixels mouse messages
    // use.
    window_pixel(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), x, y);
    g_gui.handle_mouse_move(x, y, 0);
  };
  press(w, "Hide");
  ASSERT_TRUE(w->fade_when_idle);
  g_gui.handle_mouse_move(4, 4, 0);  // off the window, at the screen's corner
  const struct {
    float idle, alpha;
  } fade[] = {{0.25f, 255}, {1.0f, 255}, {1.25f, 191.25f}, {1.5f, 127.5f}, {1.75f, 63.75f}, {2.0f, 0}};
  float idle = 0;
  for (const auto& f : fade) {
    // The small margin keeps rounding in the sum from adding one draw too many.
    while (idle < f.idle - 1e-4f) {
      w->draw();
      idle += 0.25f;
    }
    EXPECT_NEAR(w->alpha, f.alpha, 0.5f) << f.idle << " s idle";
  }
  for (const char* text : {"Play", "Show Path"}) {
    w->draw();
    pointer_on(text);
    w->draw();
    EXPECT_FLOAT_EQ(w->alpha, 255) << "the pointer on " << text;
    g_gui.handle_mouse_move(4, 4, 0);
    // Twelve draws are three seconds, well past the two after which nothing is left.
    for (int i = 0; i < 12; ++i) w->draw();
    EXPECT_FLOAT_EQ(w->alpha, 0) << "faded again after " << text;
  }
  pointer_on("Hide");
  press(w, "Hide");
  ASSERT_FALSE(w->fade_when_idle);
  g_gui.handle_mouse_move(4, 4, 0);
  for (int i = 0; i < 12; ++i) w->draw();
  EXPECT_FLOAT_EQ(w->alpha, 255) << "shown for good";
  g_scene_proxie.frame_seconds = saved_frame;
}

TEST_F(InstantReplay, SaveReplayTakesOneFileName) {
  with_records("sloop", 20);
  tree.folder("replays");
  gui_window* w = open_replay();
  const struct {
    const char* typed;
    const char* file;  // under replays, null: refused
  } cases[] = {
      {"run1", "run1.rep"}, {"run1.rep.old", "run1.rep.old"}, {"..\\x", nullptr}, {"a/b", nullptr},
      {"..", "...rep"},  // a plain name once ".rep" is added
  };
  namespace fs = std::filesystem;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    press(w, "Save Replay");
    ASSERT_TRUE(box_open());
    gui_window* box = window(message_box_window_proc);
    // The suggestion is the vehicle's name with a fixed ending, and it comes back the same after
    // each save.
    EXPECT_EQ(std::string(box->find_rect(kind_edit_field)->text), "sloop_replay_000");
    type_into(box, box->find_rect(kind_edit_field), c.typed);
    answer("Accept");
    if (c.file) {
      EXPECT_TRUE(fs::is_regular_file(fs::path(tree.root()) / "replays" / c.file));
    } else {
      ASSERT_TRUE(box_open()) << "a refused name is told";
      EXPECT_STREQ(g_draw_2d.msgbox_text, "The replay name must be one file name");
      answer("OK");
    }
  }
  int files = 0;
  if (fs::is_directory(fs::path(tree.root()) / "replays"))
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(tree.root()) / "replays")) ++files;
  EXPECT_EQ(files, 3) << "nothing written for a refused name";
  EXPECT_TRUE(logged("Save Replay"));
  // Without a vehicle: the selection error instead.
  g_scene.current_vehicle = nullptr;
  press(w, "Save Replay");
  ASSERT_TRUE(box_open());
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Select your vehicle first");
  EXPECT_EQ(g_draw_2d.msgbox_kind, 1);
}

}  // namespace instant_replay_window_test
