// The program's start-up on the GL device stops on the start screen; the user goes on from there
// with the mouse and the keys through the main window procedure: Resume waits for a last position,
// Situations -> Start goes aboard the launch in the bay, the Situation menu's Exit and Yes come
// back to the start screen, whose Resume returns to the same place, Esc asks whether to quit,
// Help / About opens About, and Exit / Yes on the start screen ends the program's loop without
// writing a position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "support/program_run.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class StartScreenProgram : public program_start {
 protected:
  StartScreenProgram() {
    stop_on_start_screen_ = true;
    windowed_mouse_ = true;
    // About the smallest window the dialogs are laid out for.
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // The start screen's Situations, Resume and Exit buttons (the first, fourth and fifth), the
  // quit window's Yes.
  void click_situations() { click_at(-0.775f * g_draw_2d.screen_scale_x, 0.61f * g_draw_2d.screen_scale_y); }
  void click_resume() { click_at(-0.775f * g_draw_2d.screen_scale_x, -0.11f * g_draw_2d.screen_scale_y); }
  void click_exit() { click_at(-0.775f * g_draw_2d.screen_scale_x, -0.35f * g_draw_2d.screen_scale_y); }
  void click_yes() { click_at(-0.28f, -0.14f); }
  static bool dialog_open(gui_window_proc proc) {
    const gui_window* w = g_gui.find_child_by_callback(proc);
    return w && w->open;
  }
  static bool aboard_the_launch() {
    const vehicle* v = g_scene.current_vehicle;
    return v && std::string(v->name) == "launch" && g_scene.main_camera.parent == v->view_frame;
  }
  // Into the bay from the start screen (Situations, then Start on its first situation), settled;
  // each screen drawn once, as the user sees it before a click.
  void resume() {
    draw();
    click_situations();
    const gui_window* select = g_gui.find_child_by_callback(select_situation_window_proc);
    ASSERT_TRUE(select && select->open);
    draw();
    click_button(select, "Start");
    step(1);
    ASSERT_EQ(g_gui.callback, menu_bar_window_proc);
    ASSERT_TRUE(aboard_the_launch()) << g_app.log_text;
    step(20);
    draw();
  }
};

TEST_F(StartScreenProgram, StopsOnTheStartScreenWhoseResumeWaitsForALastPositionAndTheBayGoesAboard) {
  EXPECT_EQ(g_gui.callback, main_menu_window_proc);
  EXPECT_TRUE(g_app.in_menu);
  EXPECT_EQ(g_scene.current_vehicle, nullptr);
  // The start screen's picture, not the black of an empty frame.
  const std::vector<std::uint32_t> frame = draw();
  int lit = 0;
  for (std::uint32_t c : frame) lit += (c & 0xFFFFFF) != 0;
  EXPECT_GT(lit, W * H * 9 / 10);
  // The frames run on the start screen, and the world is not stepped meanwhile.
  step(10);
  EXPECT_TRUE(g_app.in_menu);
  // No last position yet: Resume does nothing.
  click_resume();
  step(1);
  EXPECT_EQ(g_gui.callback, main_menu_window_proc);
  EXPECT_EQ(g_scene.current_vehicle, nullptr);
  ASSERT_NO_FATAL_FAILURE(resume());
  EXPECT_FALSE(g_app.in_menu);
  EXPECT_EQ(g_app.log_text.find("Failed to load"), std::string::npos) << g_app.log_text;
}

TEST_F(StartScreenProgram, SituationExitYesReturnsToTheStartScreenWhoseResumeComesBackToTheSamePlace) {
  ASSERT_NO_FATAL_FAILURE(resume());
  const vec3 camera = g_scene.main_camera.world.position() +
                      vec3{g_scene_proxie.origin_x, g_scene_proxie.origin_y, g_scene_proxie.origin_z};
  choose(0, 3);
  ASSERT_TRUE(dialog_open(quit_window_proc));
  EXPECT_TRUE(g_app.paused);
  click_yes();
  EXPECT_FALSE(g_app.paused);
  step(1);
  EXPECT_EQ(g_gui.callback, main_menu_window_proc);
  EXPECT_TRUE(g_app.in_menu);
  EXPECT_EQ(g_scene.current_vehicle, nullptr);
  EXPECT_TRUE(platform::path_exists(scene::last_position_file));
  // Resume takes the position just left.
  click_resume();
  step(1);
  ASSERT_TRUE(aboard_the_launch()) << g_app.log_text;
  const vec3 back = g_scene.main_camera.world.position() +
                    vec3{g_scene_proxie.origin_x, g_scene_proxie.origin_y, g_scene_proxie.origin_z};
  EXPECT_LT(length(back - camera), 1.0f) << back.x << " " << back.y << " " << back.z << " was " << camera.x << " "
                                         << camera.y << " " << camera.z;
}

TEST_F(StartScreenProgram, EscapeAsksWhetherToQuitAndAgainTakesTheQuestionAway) {
  ASSERT_NO_FATAL_FAILURE(resume());
  key(vk::escape);
  ASSERT_TRUE(dialog_open(quit_window_proc));
  EXPECT_TRUE(g_app.paused);
  key(vk::escape);
  EXPECT_FALSE(dialog_open(quit_window_proc));
  EXPECT_FALSE(g_app.paused);
  EXPECT_TRUE(aboard_the_launch());
}

TEST_F(StartScreenProgram, HelpAboutOpensTheAboutWindow) {
  ASSERT_NO_FATAL_FAILURE(resume());
  choose(6, 3);
  EXPECT_TRUE(dialog_open(about_window_proc));
}

TEST_F(StartScreenProgram, ExitAndYesOnTheStartScreenEndTheLoopWritingNoPosition) {
  draw();
  click_exit();
  ASSERT_TRUE(dialog_open(quit_window_proc));
  click_yes();
  int frames = 0;
  loop_hooks hooks;
  hooks.frame_move = [&] { ++frames; };
  hooks.render = [] {};
  hooks.apply_pending_device_reset = [] { return true; };
  hooks.sleep = [](int) {};
  EXPECT_EQ(run_message_loop(hooks), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_FALSE(platform::path_exists(scene::last_position_file));
}

// The README's "Using it" says where Settings leads: the start screen's Settings opens the window
// whose tabs are the ones it names, in their order; the land's and the water's settings it sends
// to Options / Graphics, whose window has them as tabs.
TEST_F(StartScreenProgram, SettingsLeadsWhereTheReadmeSays) {
  const std::string readme = read_text(std::filesystem::path(quelmar_test_paths::fixtures()) / ".." / ".." / "README.md");
  const auto at = readme.find("- **Settings**");
  ASSERT_NE(at, std::string::npos);
  const std::string said = readme.substr(at, readme.find("\n\n", at) - at);  // to the paragraph's end
  auto tabs_of = [](const gui_window* w) {
    std::vector<std::string> out;
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->kind == kind_tab && r->text) out.emplace_back(r->text);
    return out;
  };
  draw();
  click_at(-0.775f * g_draw_2d.screen_scale_x, 0.37f * g_draw_2d.screen_scale_y);  // the second button
  const gui_window* settings = g_gui.find_child_by_callback(video_graphics_window_proc);
  ASSERT_TRUE(settings && settings->open);
  std::size_t from = 0;
  for (const std::string& tab : tabs_of(settings)) {
    const auto named = said.find(tab, from);
    EXPECT_NE(named, std::string::npos) << tab << " in order in: " << said;
    if (named != std::string::npos) from = named + tab.size();
  }
  ASSERT_NE(said.find("Options / Graphics"), std::string::npos) << said;
  g_gui.open_child(graphic_settings_window_proc, 0);
  const gui_window* graphics = g_gui.find_child_by_callback(graphic_settings_window_proc);
  ASSERT_NE(graphics, nullptr);
  const std::vector<std::string> graphic_tabs = tabs_of(graphics);
  for (const char* tab : {"Land", "Water"}) {
    EXPECT_NE(std::find(graphic_tabs.begin(), graphic_tabs.end(), tab), graphic_tabs.end()) << tab;
    EXPECT_NE(said.find(tab), std::string::npos) << tab << " in: " << said;
  }
}

// A program folder whose settings file and last position cannot be written: the start screen
// says so in a box of its own as the program starts, each with the system's reason and what is
// lost, where it was once said only on the terminal at the end.
class UnwritableFolderProgram : public StartScreenProgram {
 protected:
  void prepare_folder(const std::filesystem::path& root) override {
    // A folder where each file would go takes no write, whoever runs the program.
    std::filesystem::remove(root / "qmr.ini");
    std::filesystem::create_directories(root / "qmr.ini");
    std::filesystem::create_directories(root / "situations" / "# Last Position.txt");
  }
};

TEST_F(UnwritableFolderProgram, TheStartScreenSaysWhatWillNotBeKept) {
  step(1);
  const gui_window* box = g_gui.find_child_by_callback(message_box_window_proc);
  ASSERT_TRUE(box && box->open) << "no box on the start screen";
  const std::string text = g_draw_2d.msgbox_text;
  EXPECT_NE(text.find("qmr.ini cannot be written (Is a directory): the settings of this run will be lost"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("situations/# Last Position.txt cannot be written (Is a directory)"), std::string::npos)
      << "named as the user finds it: " << text;
  draw();
  click_button(box, "OK");
  step(1);
  EXPECT_FALSE(box->open);
  EXPECT_EQ(g_gui.callback, main_menu_window_proc);
}

}  // namespace
