// The Scenery Object Design window worked with the toolkit's mouse messages on the main screen:
// the tool word after each click, Add Object and Clone switching to the move tool, releasing
// Move, the "Others" list (chosen through the drop-down's list), a sound's preview, the tabs that
// keep design mode and the close box that ends it.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/sound_manager.h"
#include "design/design_objects.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene_graph/shierarchy.h"
#include "scenery/sound_emitter.h"
#include "support/box_model.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "support/wave_file.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace object_design_window_test {

class ObjectDesignWindow : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    screen_.enter();
    scene_proxie& w = g_scene_proxie;
    saved_tool_ = w.design_tool;
    saved_world_ = w.camera_world;
    saved_terrain_ = w.terrain_query;
    saved_request_ = g_draw_2d.g_gui_request;
    camera_ = mat4::rotation_x(0.8f) * mat4::translation(0, 100, 0);
    w.camera_world = &camera_;
    w.terrain_query = [](float, float) { return 0.0f; };
    w.clear_design_lists();
    tree.file("common/house.x", box_x({}));
    tree.file("common/tree.x", box_x({}));
    if (!g_scene.objects) {
      g_scene.reset_frame_lists(true);
      made_groups_ = true;
    }
    window = open_laid_out(object_design_window_proc);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    screen_.leave();
    w.clear_design_lists();
    if (made_groups_)
      for (frame** g : {&g_scene.objects, &g_scene.effects, &g_scene.anchors, &g_scene.transps, &g_scene.roads,
                        &g_scene.runways, &g_scene.managed})
        delete_frame(*g);
    w.design_tool = saved_tool_;
    w.camera_world = saved_world_;
    w.terrain_query = saved_terrain_;
    g_draw_2d.g_gui_request = saved_request_;
    w.status_text.clear();
    record_app_test::TearDown();
  }
  static gui_window* list_child(gui_window* w, int style) { return w ? w->find_child(style) : nullptr; }
  gui_window* files() const { return list_child(window, style_list); }
  gui_window* types() const { return list_child(window, style_drop_down); }
  std::vector<std::string> lines(const gui_window* list) const {
    std::vector<std::string> out;
    for (int i = 1; list && i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r && r->kind == kind_list_line && r->text) out.emplace_back(r->text);
    return out;
  }
  // The list line of that text clicked (the list laid out first).
  static void click_line(gui_window* list, const char* text) {
    ASSERT_NE(list, nullptr);
    lay_out_window(list);
    click_text(list, text);
  }
  // The drop-down's choice as the toolkit hands it over: the line shown in the field, the
  // drop-down the current child, event 11 to the window.
  void choose_type(const char* type) {
    gui_window* drop = types();
    ASSERT_NE(drop, nullptr);
    drop->select_child_list_text(type);
    window->set_current_child(drop);
    window->send(gui_event::child_released);
  }
  bool pressed(const char* text) const {
    const gui_rect* r = rect_with_text(window, text);
    return r && r->checked;
  }

  temp_tree tree;
  gui_window* window = nullptr;
  mat4 camera_ = mat4::identity();

 private:
  main_screen_windows screen_;
  std::int32_t saved_tool_ = 0;
  mat4* saved_world_ = nullptr;
  std::function<float(float, float)> saved_terrain_;
  int saved_request_ = 0;
  bool made_groups_ = false;
};

TEST_F(ObjectDesignWindow, TheToolWordFollowsTheButtons) {
  scene_proxie& w = g_scene_proxie;
  EXPECT_EQ(w.status_text, "Design mode enabled");
  EXPECT_EQ(w.design_tool, 256);
  EXPECT_TRUE(pressed("Pick objects"));
  click_text(window, "Move X ");
  EXPECT_EQ(w.design_tool, 257);
  click_text(window, "Pick objects");
  EXPECT_EQ(w.design_tool, 1);
  click_text(window, "Move X ");
  EXPECT_EQ(w.design_tool, 512);  // on, with nothing pressed
  click_text(window, "Rotate");
  EXPECT_EQ(w.design_tool, 10);
  EXPECT_NE(rect_with_text(window, "Rotate Y"), nullptr);
  click_text(window, "Scale");
  EXPECT_EQ(w.design_tool, 16 + 7);
  EXPECT_NE(rect_with_text(window, "Scale X"), nullptr);
}

TEST_F(ObjectDesignWindow, AddObjectPlacesTheChosenFileAndSwitchesToMove) {
  scene_proxie& w = g_scene_proxie;
  EXPECT_EQ(lines(files()), (std::vector<std::string>{"house.x", "tree.x"}));
  click_line(files(), "house.x");
  EXPECT_NE(rect_with_text(window, "house.x"), nullptr);  // the "Object Name" heading
  click_text(window, "Add Object");
  ASSERT_EQ(w.selected_count(), 1);
  frame* made = w.selected_objects[0];
  EXPECT_EQ(made->parent, g_scene.objects);
  EXPECT_NE(made->name.find("house.x"), std::string::npos);
  EXPECT_EQ(w.design_tool, 7);
  EXPECT_TRUE(pressed("Move"));
  EXPECT_FALSE(pressed("Pick objects"));
  EXPECT_NE(rect_with_text(window, "Move X"), nullptr);  // the mode-1 labels, no trailing blank
  // Clone also ends on the move tool, the copy selected.
  click_text(window, "Clone");
  ASSERT_EQ(w.selected_count(), 1);
  EXPECT_NE(w.selected_objects[0], made);
  EXPECT_EQ(w.design_tool, 7);
  // Releasing Move clears the selection and the axis buttons.
  click_text(window, "Move");
  EXPECT_EQ(w.selected_count(), 0);
  EXPECT_EQ(w.design_tool, 512);
  // Delete Object with nothing selected does nothing; with a selection deletes it.
  w.add_to_selection(made);
  click_text(window, "Delete Object");
  EXPECT_EQ(w.selected_count(), 0);
  int left = 0;
  for (int i = 0; i < g_scene.objects->child_count; ++i) left += g_scene.objects->children[static_cast<std::size_t>(i)] != nullptr;
  EXPECT_EQ(left, 1);
  g_scene.objects->release_children();
}

TEST_F(ObjectDesignWindow, OthersListsTheSectionNamesSortedWithTheFirstChosen) {
  choose_type("Others");
  std::vector<std::string> got = lines(files());
  ASSERT_EQ(got.size(), 16u);
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }));
  EXPECT_NE(std::find(got.begin(), got.end(), "[LightArray]"), got.end());
  ASSERT_NE(files()->selected_list_text(), nullptr);
  EXPECT_EQ(files()->selected_list_text(), got.front());
}

TEST_F(ObjectDesignWindow, AChosenSoundPlaysAndTheNextLineStopsIt) {
  g_sound_manager.audio_backend = platform::audio_backend::null;
  ASSERT_TRUE(g_sound_manager.init());
  std::array<sound_buffer*, scene_proxie::scene_sound_slots> slots{};
  sound_buffer** const saved = g_scene_proxie.scene_sounds;
  g_scene_proxie.scene_sounds = slots.data();
  const sound_buffer* const& preview = slots.back();
  auto plays = [&preview] {
    const auto* log = preview && preview->buffer ? preview->buffer->command_log() : nullptr;
    return log ? std::count(log->begin(), log->end(), "play once") : 0;
  };
  tree.file("common/bell.wav", wave_file(64));
  tree.file("common/horn.wav", wave_file(64));

  choose_type("Sounds");
  EXPECT_EQ(lines(files()), (std::vector<std::string>{"bell.wav", "horn.wav"}));
  click_line(files(), "bell.wav");
  EXPECT_EQ(plays(), 1);
  click_line(files(), "horn.wav");  // the bell goes, the horn plays once
  EXPECT_EQ(plays(), 1);
  // A line that is no sound leaves nothing playing.
  choose_type("Models");
  click_line(files(), "house.x");
  EXPECT_EQ(preview, nullptr);

  for (sound_buffer*& b : slots)
    if (b) b->release();
  g_scene_proxie.scene_sounds = saved;
  g_sound_manager.release();
  g_sound_manager.audio_backend = platform::audio_backend::openal;
}

TEST_F(ObjectDesignWindow, TabsKeepDesignModeTheCloseBoxEndsIt) {
  scene_proxie& w = g_scene_proxie;
  frame picked, hidden, ignored;
  w.add_to_selection(&picked);
  hidden.enabled = false;
  w.hidden_objects.append(&hidden);
  ignored.hit_testable = false;
  w.ignored_objects.append(&ignored);

  click_text(window, "Manage");
  EXPECT_EQ(g_draw_2d.g_gui_request, 30);
  EXPECT_FALSE(window->open);
  EXPECT_EQ(w.design_tool, 256);
  EXPECT_TRUE(w.is_selected(&picked));
  EXPECT_EQ(w.hidden_count(), 1);

  // Shown again (request 29): the same buttons, design mode on.
  g_gui.open_child(object_design_window_proc, 0);
  lay_out_window(window);
  EXPECT_TRUE(window->open);
  EXPECT_EQ(w.status_text, "Design mode enabled");
  const gui_rect* close_box = window->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_at(window, 0.5f * (close_box->x1 + close_box->x2), 0.5f * (close_box->y1 + close_box->y2));
  EXPECT_EQ(w.design_tool, 0);
  EXPECT_EQ(w.selected_count(), 0);
  EXPECT_FALSE(picked.show_box);
  EXPECT_TRUE(hidden.enabled);
  EXPECT_TRUE(ignored.hit_testable);
  EXPECT_EQ(w.hidden_count() + w.ignored_count(), 0);
}

TEST_F(ObjectDesignWindow, WhileOpenNightNodesShowAndANewPathKeepsItsStart) {
  scene_proxie& w = g_scene_proxie;
  const bool saved_night = w.night;
  w.night = false;
  frame lamp;
  lamp.mode_visibility = true;
  EXPECT_TRUE(lamp.refresh_visibility());
  frame* path = create_design_object(g_scene, w, "[PathRed]");
  ASSERT_NE(path, nullptr);
  const vec3 centre = view_centre_point(g_scene, w, false);
  EXPECT_NEAR(path->get_x(), centre.x, 1e-3);
  EXPECT_NEAR(path->get_z(), centre.z, 1e-3);
  // Closed: design mode ends and the night-only node goes by day.
  window->close();
  EXPECT_FALSE(lamp.refresh_visibility());
  w.night = saved_night;
  g_scene.objects->release_children();
}

// The tool word the buttons set is the one the scene's nodes read: a looped animation holds while
// an edit tool is pressed, and a sound emitter draws its cross while the window is open.
TEST_F(ObjectDesignWindow, WhileOpenAToolHoldsAnimationsAndEmittersShowTheirCross) {
  scene_proxie& w = g_scene_proxie;
  const float saved_seconds = w.frame_seconds;
  w.frame_seconds = 0.5f;
  SHierarchy crane;
  crane.animated = true;
  crane.anim_length = 4800;
  crane.anim_speed = 30;  // 15 a frame
  crane.in_view = true;
  sound emitter;
  emitter.always_visible = true;
  const std::string lighting_off = "render_state 137 0";
  auto crosses = [&emitter, &lighting_off] {
    clear_device_log();
    emitter.render();
    const std::vector<std::string> log = device_log();
    return std::count(log.begin(), log.end(), lighting_off);
  };

  crane.frame_move();  // picking alone: it plays
  EXPECT_NEAR(crane.anim_time, 15, 1e-3);
  EXPECT_EQ(crosses(), 1);
  click_text(window, "Move X ");
  crane.frame_move();  // an edit tool: it holds
  EXPECT_NEAR(crane.anim_time, 15, 1e-3);
  const gui_rect* close_box = window->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_at(window, 0.5f * (close_box->x1 + close_box->x2), 0.5f * (close_box->y1 + close_box->y2));
  crane.frame_move();  // design mode over: it plays on
  EXPECT_NEAR(crane.anim_time, 30, 1e-3);
  EXPECT_EQ(crosses(), 0);
  w.frame_seconds = saved_seconds;
}

TEST_F(ObjectDesignWindow, ASelectionChangeShowsTheNameAndCount) {
  scene_proxie& w = g_scene_proxie;
  frame* house = create_design_object(g_scene, w, "common\\house.x");
  ASSERT_NE(house, nullptr);
  send_selection_changed();
  EXPECT_EQ(w.status_text, "1 objects selected - house.x");
  EXPECT_NE(rect_with_text(window, "house.x"), nullptr);
  g_scene.objects->release_children();
}

}  // namespace object_design_window_test
