// The situation editor worked as a user works it: its map tools on the record's vehicles and
// routes, the heading slider, the map's selection taken on the next frame, the vehicle list and
// Remove, and the situation files (Save, Rename, Delete, New) with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/situations/situation_fixture.h"
#include "dialogs/maps/scenery_map_view.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/situations/situation_windows.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "platform/files.h"
#include "support/window_clicks.h"
#include "world/situation.h"

namespace situation_editor_test {

// Two boats with routes; the second one's description after the "@" line.
std::string two_boats(bool protect) {
  // Each line is a value, a tab and its key in brackets, ended by CR LF. A vehicle_name line
  // begins a vehicle, and the lines after it belong to that one, so the own mark falls on the
  // launch and gives own index 0.
  std::string t = "\r\n// Quelmar Situation File\r\n\r\n10.500000\t[camera_east]\r\n20.500000\t[camera_north]\r\n";
  if (protect) t += "1\t[protected]\r\n";
  t += "launch\t[vehicle_name]\r\n10.500000\t[vehicle_east]\r\n20.500000\t[vehicle_north]\r\n1\t[vehicle_own]\r\n";
  t += "sloop\t[vehicle_name]\r\n10.510000\t[vehicle_east]\r\n20.510000\t[vehicle_north]\r\n";
  return t + "@\r\nTwo boats in the bay";
}

class SituationEditor : public situation_test {
 protected:
  // The editor on a record that no file of the folder holds: the test's record stays as it is.
  gui_window* open_on_record() {
    // The root opens the window and the lookup by callback hands it back; null means that it did
    // not open, which some tests check first.
    root.open_child(situation_editor_window_proc, 0);
    return child(situation_editor_window_proc);
  }
  // The editor on the file, chosen as Select Situation's "Edit" leaves it.
  gui_window* open_on_file(const std::string& name, const std::string& text) {
    // The text and the picture make up one situation, so both are put down for the tests that
    // rename or delete the pair. The picture's content is only a marker.
    tree.file("situations/" + name + ".txt", text);
    tree.file("situations/" + name + ".jpg", "jpg");
    // The files were put on the disk directly, so listings are forgotten before the editor looks
    // at the folder. The tests do the same after changing files themselves.
    platform::forget_listings();
    g_situation.read(situation_files::text_path(name).c_str());
    return open_on_record();
  }
  // A tick stands for one frame. What the editor carries over from the record, such as the map's
  // selection or the list's lines, changes only on these, so tests count them exactly.
  void frames(gui_window* w, int n) {
    for (int i = 0; i < n; ++i) w->send(gui_event::tick);
  }
  // Clicks the map tool that has this tooltip. Rectangles count from 1, and those without a
  // tooltip are passed over before the compare, which needs a string. A missing tool fails the
  // test, but FAIL leaves only this helper: the caller runs on.
  void tool(const gui_window* w, const char* tip) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->tooltip && std::strcmp(r->tooltip, tip) == 0)
        return click_in_root(root, r);
    FAIL() << tip;
  }
  // Puts boats in a row 0.01 degrees apart eastward from 10, 20, with the camera over the first.
  // Routes, selection and own index are not touched, so a case that needs them sets them after
  // this call.
  static void boats(int count) {
    situation& s = g_situation;
    s.vehicle_count = count;
    for (int i = 0; i < count; ++i) {
      std::snprintf(s.vehicle_name[i], situation::name_size, "boat%d", i);
      s.vehicle_east[i] = 10 + 0.01f * static_cast<float>(i);
      s.vehicle_north[i] = 20;
    }
    s.camera_east = 10;
    s.camera_north = 20;
  }
};

// ---------------------------------------------------------------- the record's tools

TEST_F(SituationEditor, MapToolsChangeTheSelectedVehicleOrEveryOne) {
  situation& s = g_situation;
  // Each case sets up the record, clicks its tools in order and checks the result. The functions
  // hold s by reference, which refers to the global record and so outlives them.
  const struct {
    const char* name;
    std::function<void()> given;
    std::vector<const char*> tools;
    std::function<void()> then;
  } cases[] = {
      {"add a waypoint to every vehicle under 64",
       [&] {
         // Routes of 0, 63 and 64 points with no vehicle selected: the first two take the point,
         // the full one must not. Its last point is set to 7, 8, 9 to show that it is not
         // overwritten either.
         boats(3);
         s.waypoint_count[1] = 63;
         s.waypoint_count[2] = 64;
         s.vehicle_waypoint[2][63] = {7, 8, 9};
         s.map_point = {10.2f, 20.2f, 5};
       },
       {"Add Waypoint"},
       [&] {
         EXPECT_EQ(s.waypoint_count[0], 1);
         // The next waypoint counts from 1, so the first point added to an empty route becomes the
         // one to steer for.
         EXPECT_EQ(s.vehicle_next_waypoint[0], 1);
         EXPECT_FLOAT_EQ(s.vehicle_waypoint[0][0].x, 10.2f);
         EXPECT_FLOAT_EQ(s.vehicle_waypoint[0][0].y, 20.2f);
         EXPECT_EQ(s.waypoint_count[1], 64);
         EXPECT_FLOAT_EQ(s.vehicle_waypoint[1][63].x, 10.2f);
         EXPECT_EQ(s.waypoint_count[2], 64);
         EXPECT_FLOAT_EQ(s.vehicle_waypoint[2][63].x, 7);
       }},
      {"delete a waypoint: next 5 of 4 becomes 3",
       [&] {
         // The second boat is own index 1 but selected vehicle 2: the index counts from 0, the
         // selection from 1 with 0 for none. The next waypoint, 5, stands one past the route's 4
         // points; after the deletion it must be pulled back to the new last one, 3.
         boats(2);
         s.waypoint_count[1] = 4;
         s.vehicle_next_waypoint[1] = 5;
         s.own_index = 1;
         s.selected_vehicle = 2;
       },
       {"Delete Waypoint"},
       [&] {
         EXPECT_EQ(s.waypoint_count[1], 3);
         EXPECT_EQ(s.vehicle_next_waypoint[1], 3);
         EXPECT_EQ(s.waypoint_count[0], 0);
       }},
      {"zoom in twice", [&] { s.map_scale = 6000; }, {"Zoom In", "Zoom In"},
       [&] {
         // Each step multiplies by 1.25: 6000, 7500, 9375.
         EXPECT_FLOAT_EQ(s.map_scale, 9375);
         EXPECT_TRUE(s.map_redraw);
       }},
      {"zoom out stops at 1", [&] { s.map_scale = 1.2f; }, {"Zoom Out", "Zoom Out"},
       [&] { EXPECT_FLOAT_EQ(s.map_scale, 1); }},
      {"zoom in stops at 1,000,000", [&] { s.map_scale = 900000; }, {"Zoom In"},
       [&] { EXPECT_FLOAT_EQ(s.map_scale, 1000000); }},
      {"move to point carries the route",
       [&] {
         // The second boat goes from 10.01, 20 to 11.01, 21, so its whole route shifts by 1 both
         // ways: 10.1, 20.1 becomes 11.1, 21.1. The heights stay, the camera goes along and the
         // first boat does not move.
         boats(2);
         s.own_index = 1;
         s.selected_vehicle = 2;
         s.waypoint_count[1] = 2;
         s.vehicle_waypoint[1][0] = {10.1f, 20.1f, 3};
         s.vehicle_waypoint[1][1] = {10.2f, 20.3f, 4};
         s.map_point = {11.01f, 21, 0};
       },
       {"Move To Point"},
       [&] {
         EXPECT_FLOAT_EQ(s.vehicle_east[1], 11.01f);
         EXPECT_FLOAT_EQ(s.vehicle_north[1], 21);
         EXPECT_NEAR(s.vehicle_waypoint[1][0].x, 11.1f, 1e-4f);
         EXPECT_NEAR(s.vehicle_waypoint[1][0].y, 21.1f, 1e-4f);
         EXPECT_NEAR(s.vehicle_waypoint[1][1].x, 11.2f, 1e-4f);
         EXPECT_NEAR(s.vehicle_waypoint[1][1].y, 21.3f, 1e-4f);
         EXPECT_FLOAT_EQ(s.vehicle_waypoint[1][1].z, 4);
         EXPECT_FLOAT_EQ(s.camera_east, 11.01f);
         EXPECT_FLOAT_EQ(s.vehicle_east[0], 10);
       }},
      {"set next waypoint", [&] {
         // The selected waypoint and the next one both count from 1, so 4 is taken over as it is.
         boats(1);
         s.own_index = 0;
         s.selected_vehicle = 1;
         s.waypoint_count[0] = 5;
         s.selected_waypoint = 4;
       },
       {"Set Next Waypoint"}, [&] { EXPECT_EQ(s.vehicle_next_waypoint[0], 4); }},
      {"move selected toggles", [&] { s.move_selected = false; }, {"Move Selected"},
       [&] { EXPECT_TRUE(s.move_selected); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is emptied and the editor opened before the case's own values go in, so neither
    // step can undo them. Closing the window at the end gives every case a fresh editor.
    reset_situation();
    gui_window* w = open_on_record();
    ASSERT_NE(w, nullptr);
    c.given();
    for (const char* t : c.tools) tool(w, t);
    c.then();
    root.close_child(situation_editor_window_proc);
  }
}

TEST_F(SituationEditor, TheHeadingSliderAt128TurnsTheSelectedVehicleOrTheCamera) {
  situation& s = g_situation;
  // With vehicle 1 selected the slider turns that vehicle; with 0, own index -1 and no selection,
  // it turns the camera.
  for (int selected : {1, 0}) {
    SCOPED_TRACE(selected);
    reset_situation();
    gui_window* w = open_on_record();
    boats(1);
    s.own_index = selected - 1;
    s.selected_vehicle = selected;
    gui_window* slider = nullptr;
    for (int i = 1; i <= w->child_count; ++i)
      if (w->child_at(i)->style == style_slider_h) slider = w->child_at(i);
    ASSERT_NE(slider, nullptr);
    const gui_rect* thumb = slider->find_rect(kind_h_thumb);
    // The middle of the thumb where it now stands, its offset included; the pointer must be on the
    // thumb for the drag to take hold.
    const float x = 0.5f * (thumb->x1 + thumb->x2) + thumb->offset_x, y = 0.5f * (thumb->y1 + thumb->y2);
    root.hover(x, y);
    root.press(x, y);
    // 128 of 255 steps of the travel, from a heading of 0: 128 / 255 of a full turn of 2 pi is
    // 3.154 radians. A single step is about 0.025, so the tolerance of 0.002 catches a slip of
    // one.
    root.drag_to(x + 128.0f / 255.0f * thumb->travel, y);
    root.release();
    const float heading = selected ? s.vehicle_beta[0] : s.camera_beta;
    EXPECT_NEAR(heading, 3.154f, 0.002f);
    root.close_child(situation_editor_window_proc);
  }
}

// The map's click selects; the next frame makes it the own vehicle, the one after shows it so.
TEST_F(SituationEditor, AVehicleClickedOnTheMapBecomesTheOwnVehicleOnTheNextFrame) {
  situation& s = g_situation;
  gui_window* w = open_on_file("Bay", two_boats(false));
  ASSERT_NE(w, nullptr);
  frames(w, 2);
  // The editor has two lists: the first is that of the situations, the last that of the vehicles.
  gui_window* vehicles = w->find_last_child(style_list);
  EXPECT_EQ(list_lines(vehicles), (std::vector<std::string>{"1) launch - My Boat", "2) sloop"}));
  gui_window* map = w->find_child_by_callback(scenery_select_map_window_proc);
  ASSERT_NE(map, nullptr);
  gui_rect* pad = map->find_rect(kind_position_pad);
  // A view built like the map's own, from the same pad, aspect and scale and centred on the file's
  // camera, turns the sloop's position into the point to click.
  scenery_map_view v;
  v.place(*pad, (s.map_rect[2] - s.map_rect[0]) / (s.map_rect[3] - s.map_rect[1]), s.map_scale);
  v.centre = {10.5f, 20.5f};
  const window_point p = v.geo_to_window(10.51f, 20.51f);
  root.hover(p.x, p.y);
  root.press(p.x, p.y);
  root.release();
  // The click alone changes only the selection, 2 counted from 1; the own index still names the
  // launch, 0, until the next tick makes it 1.
  EXPECT_EQ(s.selected_vehicle, 2);
  EXPECT_EQ(s.own_index, 0);
  frames(w, 1);
  EXPECT_EQ(s.own_index, 1);
  // The list is one frame behind the own index, hence a second tick before its lines are read.
  frames(w, 1);
  EXPECT_EQ(list_lines(vehicles), (std::vector<std::string>{"1) launch", "2) sloop - My Boat"}));
  const gui_rect* picture = w->find_last_rect(kind_picture);
  EXPECT_STREQ(picture->text, "sloop");
}

TEST_F(SituationEditor, RemovingTheFirstVehicleWhenItIsTheOwnLeavesNoOwnVehicleAndAnEmptyCaption) {
  situation& s = g_situation;
  gui_window* w = open_on_file("Bay", two_boats(false));
  frames(w, 2);
  gui_window* vehicles = w->find_last_child(style_list);
  // List lines count from 0 here, so this picks the launch, which is both selected and own.
  click_list_line(root, vehicles, 0);
  press(w, "Remove");
  EXPECT_STREQ(g_draw_2d.msgbox_text, "OK to remove 1) launch - My Boat");
  answer(w, "Yes");
  EXPECT_EQ(s.vehicle_count, 1);
  // The sloop moves down into slot 0, yet must not become the own vehicle by taking over the
  // launch's index: -1 says there is none.
  EXPECT_EQ(s.own_index, -1);
  EXPECT_STREQ(s.vehicle_name[0], "sloop");
  frames(w, 1);
  EXPECT_EQ(list_lines(vehicles), (std::vector<std::string>{"1) sloop"}));
  const gui_rect* picture = w->find_last_rect(kind_picture);
  ASSERT_NE(picture->text, nullptr);
  EXPECT_STREQ(picture->text, "");
}

TEST_F(SituationEditor, AddOpensTheChoiceOfAVehicleForTheSituation) {
  gui_window* w = open_on_record();
  press(w, "Add");
  // The two callbacks differ by one letter: select_vehicle is the choice for the situation,
  // select_vehicles the running scene's manager.
  EXPECT_NE(w->find_child_by_callback(select_vehicle_window_proc), nullptr);
  EXPECT_EQ(w->find_child_by_callback(select_vehicles_window_proc), nullptr) << "not the running scene's manager";
}

// ---------------------------------------------------------------- the files

TEST_F(SituationEditor, SaveWritesTheEditedRecordThatReadsBackTheSame) {
  situation& s = g_situation;
  gui_window* w = open_on_file("Bay", two_boats(false));
  frames(w, 2);
  // The launch, the own vehicle, is the selected one: it alone takes the waypoint.
  ASSERT_EQ(s.selected_vehicle, 1);
  // Away from both boats, so that the point read back can only come from this click.
  s.map_point = {10.52f, 20.53f, 0};
  tool(w, "Add Waypoint");
  press(w, "Save");
  EXPECT_STREQ(g_draw_2d.msgbox_text, "OK to save - Bay");
  answer(w, "Yes");
  // Reads into a second record, leaving the edited one to compare with; reading into g_situation
  // would compare it with itself.
  auto back = std::make_unique<situation>();
  ASSERT_TRUE(back->read("situations\\Bay.txt"));
  EXPECT_EQ(back->vehicle_count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(back->vehicle_name[i], s.vehicle_name[i]);
    EXPECT_FLOAT_EQ(back->vehicle_east[i], s.vehicle_east[i]);
    EXPECT_EQ(back->waypoint_count[i], s.waypoint_count[i]);
  }
  ASSERT_EQ(back->waypoint_count[0], 1);
  // The numbers pass through text, so they are compared with a small tolerance.
  EXPECT_NEAR(back->vehicle_waypoint[0][0].x, 10.52f, 1e-5f);
  EXPECT_NEAR(back->vehicle_waypoint[0][0].y, 20.53f, 1e-5f);
  EXPECT_EQ(back->own_index, s.own_index);
  // The description is not edited here, but a save writes the whole file anew and must carry over
  // what follows the "@".
  EXPECT_NE(tree.read("situations/Bay.txt").find("@\r\nTwo boats in the bay"), std::string::npos);
}

TEST_F(SituationEditor, AProtectedSituationRefusesSaveRenameAndDeleteAndItsFilesStay) {
  gui_window* w = open_on_file("Guarded", two_boats(true));
  ASSERT_TRUE(g_situation.is_protected);
  const std::string before = tree.read("situations/Guarded.txt");
  const struct {
    const char* button;
    const char* title;
  } cases[] = {{"Save", "Cannot Save Situation"}, {"Rename", "Cannot Rename Situation"},
               {"Delete", "Cannot Delete Situation"}};
  // Each refusal has its own title but the same text, and its box is answered before the next
  // button is pressed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    press(w, c.button);
    EXPECT_NE(std::string(g_draw_2d.msgbox_title).find(c.title), std::string::npos);
    EXPECT_STREQ(g_draw_2d.msgbox_text, "Situation is protected - Guarded");
    answer(w, "OK");
  }
  platform::forget_listings();
  // The text must be the same to the last byte, not merely still there.
  EXPECT_EQ(tree.read("situations/Guarded.txt"), before);
  EXPECT_TRUE(tree.exists("situations/Guarded.jpg"));
}

TEST_F(SituationEditor, RenameMovesBothFilesButNeverOntoATakenOrUnusableName) {
  // The dot in the name matters: code that took ".2" for an extension would replace it and lose
  // part of the name.
  gui_window* w = open_on_file("Harbour v1.2", two_boats(false));
  tree.file("situations/Taken.txt", "mine");
  tree.file("situations/Picture only.jpg", "mine");
  platform::forget_listings();
  // Forty characters are too long for a situation's name. The other refused names are one taken in
  // other letter case, one taken by a picture alone, one leading out of the folder and two with
  // characters not allowed.
  const std::string forty(40, 'r');
  for (const std::string& to : {std::string("Taken"), std::string("taken"), std::string("Picture only"),
                                std::string("../Out"), std::string("a:b"), std::string("a@b"), forty}) {
    SCOPED_TRACE(to);
    press(w, "Rename");
    answer_text(w, to);
    // A box still open after the answer is the refusal; a rename that went through would have
    // moved the files checked below.
    EXPECT_NE(box_of(w), nullptr);
    answer(w, "OK");
    platform::forget_listings();
    EXPECT_TRUE(tree.exists("situations/Harbour v1.2.txt"));
    EXPECT_TRUE(tree.exists("situations/Harbour v1.2.jpg"));
  }
  EXPECT_EQ(tree.read("situations/Taken.txt"), "mine");
  press(w, "Rename");
  answer_text(w, "Harbour v2");
  platform::forget_listings();
  EXPECT_FALSE(tree.exists("situations/Harbour v1.2.txt"));
  EXPECT_FALSE(tree.exists("situations/Harbour v1.2.jpg"));
  EXPECT_TRUE(tree.exists("situations/Harbour v2.txt"));
  EXPECT_TRUE(tree.exists("situations/Harbour v2.jpg"));
  const gui_window* list = w->find_child(style_list);
  // The list's selection follows the file to its new name.
  EXPECT_STREQ(list->selected_list_text(), "Harbour v2");
}

TEST_F(SituationEditor, NewWritesAnEmptySituationUnderANewNameOnlyAndSelectsIt) {
  gui_window* w = open_on_file("Bay", two_boats(false));
  const std::string before = tree.read("situations/Bay.txt");
  press(w, "New");
  // The reply comes filled in with a proposed name, which the answer replaces.
  EXPECT_STREQ(g_draw_2d.msgbox_reply, "New Situation");
  answer_text(w, "Bay");
  EXPECT_NE(box_of(w), nullptr);
  answer(w, "OK");
  EXPECT_EQ(tree.read("situations/Bay.txt"), before);
  // A refused name must leave the record alone too: the two boats are still loaded.
  EXPECT_EQ(g_situation.vehicle_count, 2);

  press(w, "New");
  answer_text(w, "Empty bay");
  platform::forget_listings();
  ASSERT_TRUE(tree.exists("situations/Empty bay.txt"));
  // Once the new file is made, the record in memory is the empty one, so a later save cannot write
  // the old boats into it.
  EXPECT_EQ(g_situation.vehicle_count, 0);
  const gui_window* list = w->find_child(style_list);
  EXPECT_STREQ(list->selected_list_text(), "Empty bay");
  EXPECT_EQ(list_lines(list), (std::vector<std::string>{"Bay", "Empty bay"}));
}

TEST_F(SituationEditor, DeleteRemovesBothFilesOnYes) {
  gui_window* w = open_on_file("Bay", two_boats(false));
  press(w, "Delete");
  EXPECT_STREQ(g_draw_2d.msgbox_text, "OK to delete Bay");
  // No must leave the files there; the button is then pressed again, since each answer ends its
  // box.
  answer(w, "No");
  EXPECT_TRUE(tree.exists("situations/Bay.txt"));
  press(w, "Delete");
  answer(w, "Yes");
  platform::forget_listings();
  EXPECT_FALSE(tree.exists("situations/Bay.txt"));
  EXPECT_FALSE(tree.exists("situations/Bay.jpg"));
  // Bay was the folder's only situation, so the list ends up empty.
  EXPECT_TRUE(list_lines(w->find_child(style_list)).empty());
}

TEST_F(SituationEditor, AFailedSaveSaysSo) {
  gui_window* w = open_on_file("Bay", two_boats(false));
  // The file goes and a folder takes its place: no write can land there.
  std::filesystem::remove(tree.root() + "/situations/Bay.txt");
  // A folder under the file's own name makes the write fail on any platform, without relying on
  // access rights.
  tree.folder("situations/Bay.txt");
  platform::forget_listings();
  press(w, "Save");
  // The failure shows only after the usual question is answered with Yes, so the box found next is
  // a second one, told from the first by its title.
  answer(w, "Yes");
  ASSERT_NE(box_of(w), nullptr);
  EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Cannot Save Situation"), std::string::npos);
}

}  // namespace situation_editor_test
