// The situation windows in the running program, stopped on its start screen and worked with the
// mouse through the main window: Situations -> "Kestrel Bay" -> Start goes aboard the launch;
// Situation -> Save writes the situation and its picture, Situation -> Load lists and loads it;
// the editor, reached by Situations -> Edit, adds a waypoint at a point clicked on its map, is
// refused the save of the bundled (protected) bay, and its Start runs the record as edited.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "support/window_clicks.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace situation_windows_program {

using namespace platform;

class SituationWindowsProgram : public program_start {
 protected:
  SituationWindowsProgram() {
    stop_on_start_screen_ = true;
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  static bool aboard_the_launch() {
    const vehicle* v = g_scene.current_vehicle;
    return v && std::string(v->name) == "launch";
  }
  // The start screen's first button, then the window it opens, drawn as the user sees it.
  gui_window* situations() {
    draw();
    click_at(-0.775f * g_draw_2d.screen_scale_x, 0.61f * g_draw_2d.screen_scale_y);
    step(1);
    draw();
    return open_window(select_situation_window_proc);
  }
};

TEST_F(SituationWindowsProgram, KestrelBayStartsAboardThenSaveAndLoadGoThroughTheSituationMenu) {
  gui_window* select = situations();
  ASSERT_NE(select, nullptr);
  const gui_window* list = select->find_child(style_list);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->selected_list_text(), "Kestrel Bay");
  // Before the bay was ever started, its map shows the island with the airstrip and the lights.
  const scenery_map_lists& map = scenery_select_map_lists();
  EXPECT_TRUE(map.map_image);
  EXPECT_EQ(map.runway_count, 1);
  EXPECT_EQ(map.beacon_count, 9);
  click_button(select, "Start");
  step(1);
  ASSERT_EQ(g_gui.callback, menu_bar_window_proc);
  EXPECT_FALSE(g_app.in_menu);
  ASSERT_TRUE(aboard_the_launch()) << g_app.log_text;
  step(10);
  draw();

  choose(0, 2);  // Situation -> Save
  step(1);
  gui_window* save = open_window(save_situation_window_proc);
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(g_app.paused);
  draw();
  click_button(save, "Save");
  step(1);
  EXPECT_FALSE(g_app.paused);
  platform::forget_listings();
  EXPECT_TRUE(platform::path_exists("situations\\Situation 000.txt"));
  std::string picture;
  ASSERT_TRUE(platform::read_whole_file("situations\\Situation 000.jpg", picture));
  EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8");

  choose(0, 1);  // Situation -> Load
  step(1);
  gui_window* load = open_window(load_situation_window_proc);
  ASSERT_NE(load, nullptr);
  draw();
  const gui_window* names = load->find_child(style_list);
  EXPECT_EQ(list_lines(names), (std::vector<std::string>{"Kestrel Bay", "Situation 000"}));
  const gui_rect* second = list_line_with(names, "Situation 000");
  ASSERT_NE(second, nullptr);
  click_point(names, 0.5f * (second->x1 + second->x2), 0.5f * (second->y1 + second->y2) + second->offset_y);
  click_button(load, "Load");
  step(1);
  EXPECT_FALSE(load->open);
  EXPECT_EQ(g_scene_proxie.situation_name, "situations\\Situation 000.txt");
  EXPECT_TRUE(aboard_the_launch()) << g_app.log_text;
}

TEST_F(SituationWindowsProgram, TheEditorAddsAWaypointAtAMapPointKeepsTheBundledBayAndStartsTheEditedRecord) {
  gui_window* select = situations();
  ASSERT_NE(select, nullptr);
  click_button(select, "Edit");
  step(2);
  gui_window* editor = open_window(situation_editor_window_proc);
  ASSERT_NE(editor, nullptr);
  step(3);  // the refresh steps, one a frame
  draw();
  situation& s = g_situation;
  ASSERT_EQ(s.own_index, 0);
  ASSERT_STREQ(s.vehicle_name[0], "launch");
  const float east = s.vehicle_east[0], north = s.vehicle_north[0];
  // A point up and right of the map's centre (the camera on the launch), clear of the boats
  // moored beside it.
  const gui_window* map = editor->find_child_by_callback(scenery_select_map_window_proc);
  ASSERT_NE(map, nullptr);
  const gui_rect* pad = map->find_rect(kind_position_pad);
  ASSERT_NE(pad, nullptr);
  click_point(map, 0.5f * (pad->x1 + pad->x2) + 0.25f, 0.5f * (pad->y1 + pad->y2) + 0.2f);
  step(1);
  ASSERT_EQ(s.selected_vehicle, 1);
  const vec3 point = s.map_point;
  EXPECT_GT(point.x, east);
  EXPECT_GT(point.y, north);
  // The tools have tooltips, no captions: the one of "Add Waypoint".
  const gui_rect* add = nullptr;
  for (int i = 1; i <= editor->rect_count; ++i)
    if (const gui_rect* r = editor->rect_at(i); r->tooltip && std::string(r->tooltip) == "Add Waypoint") add = r;
  ASSERT_NE(add, nullptr);
  click_point(editor, 0.5f * (add->x1 + add->x2), 0.5f * (add->y1 + add->y2));
  ASSERT_EQ(s.waypoint_count[0], 1);
  click_button(editor, "Save");
  step(1);
  gui_window* box = editor->find_child_by_callback(message_box_window_proc);
  ASSERT_NE(box, nullptr);
  draw();
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Situation is protected - Kestrel Bay");
  click_button(box, "OK");
  step(1);
  auto back = std::make_unique<situation>();
  ASSERT_TRUE(back->read("situations\\Kestrel Bay.txt"));
  EXPECT_EQ(back->waypoint_count[0], 0);

  click_button(editor, "Start");
  step(1);
  ASSERT_EQ(g_gui.callback, menu_bar_window_proc);
  ASSERT_TRUE(aboard_the_launch()) << g_app.log_text;
  // The launch runs with the route the editor gave it.
  const vehicle* launch = g_scene.current_vehicle;
  ASSERT_EQ(launch->wpt_count, 1);
  EXPECT_NEAR(launch->wpt_east[0], point.x, 1e-5f);
  EXPECT_NEAR(launch->wpt_north[0], point.y, 1e-5f);
}

}  // namespace situation_windows_program
