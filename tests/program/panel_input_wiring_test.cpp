// The program's links to the panels: the main window's mouse picks, turns and lets go of an
// instrument on the scene's shown panel and on the current vehicle's panel, the view labels name
// the pick beside the pointer, and the world's radio forwarders tune both panels through the
// panel module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene/view_labels.h"
#include "scene_graph/frame.h"
#include "support/always_hit.h"
#include "support/app_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

// A panel of one instrument of the type, standing in `parent`, that every ray meets.
panel* make_panel(int type, frame* parent, const char* name = nullptr) {
  auto* p = new panel;
  create_frame(parent, p->panel_frame, "panel");
  auto* in = new instrument;
  in->set_name(name ? name : type == 23 ? "adf" : "vor");
  in->type = type;
  in->panel = p;
  create_frame(p->panel_frame, in->instrument_frame, "instrument");
  in->instrument_frame->radius = 1e9f;
  auto* plate = new always_hit;
  plate->owned = true;
  in->instrument_frame->attach(plate);
  p->instruments[p->instrument_count++] = in;
  p->rebuild_instrument_windows();
  return p;
}

void mouse(std::uint32_t message, std::uintptr_t buttons, int x, int y) {
  main_wnd_proc(nullptr, message, buttons, static_cast<std::intptr_t>((y << 16) | x));
}

class PanelInputWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    saved_show_ = g_app.show_panel;
    saved_seconds_ = g_scene_proxie.frame_seconds;
    saved_now_ = g_scene_proxie.now_ms;
    saved_count_ = g_scene_proxie.navaid_count;
    saved_navaid_ = g_scene_proxie.navaids[0];
    saved_panel_ = g_scene.cockpit_panel;
    g_scene_proxie.frame_seconds = 1;
    g_scene_proxie.now_ms += 5000;  // no double click
  }
  void TearDown() override {
    drop_panels();
    g_app.show_panel = saved_show_;
    g_scene_proxie.frame_seconds = saved_seconds_;
    g_scene_proxie.now_ms = saved_now_;
    g_scene_proxie.navaid_count = saved_count_;
    g_scene_proxie.navaids[0] = saved_navaid_;
    null_window_test::TearDown();
  }
  // The scene's own panel, shown, with an instrument of the type.
  panel& scene_panel(int type, const char* name = nullptr) {
    scene_panel_ = make_panel(type, nullptr, name);
    g_scene.cockpit_panel = scene_panel_;
    g_app.show_panel = true;
    return *scene_panel_;
  }
  void drop_panels() {
    g_scene.cockpit_panel = saved_panel_;
    g_scene.current_vehicle = nullptr;
    boat.panel = nullptr;
    // Each panel takes its frames out of their parent as it goes; the body goes last.
    delete scene_panel_;
    delete vehicle_panel_;
    delete_frame(body_);
    scene_panel_ = vehicle_panel_ = nullptr;
    body_ = nullptr;
  }
  // The current vehicle's panel in its body, with an instrument of the type.
  panel& vehicle_panel(int type, const char* name = nullptr) {
    create_frame(nullptr, body_, "body");
    vehicle_panel_ = make_panel(type, body_, name);
    boat.panel = vehicle_panel_;
    g_scene.current_vehicle = &boat;
    return *vehicle_panel_;
  }
  // The ADF knob's label after a drag of `pan` from the press.
  static std::string adf_label(float pan) {
    const float knob = wrap_angle(-3.14159265f * pan * g_scene_proxie.frame_seconds);
    int degrees = static_cast<int>(knob * 57.29578f);
    if (degrees < 0) degrees += 360;
    char text[40];
    std::snprintf(text, sizeof text, "Heading %03d~", degrees);
    return text;
  }

  vehicle boat;
  panel* scene_panel_ = nullptr;
  panel* vehicle_panel_ = nullptr;
  frame* body_ = nullptr;

 private:
  bool saved_show_ = false;
  float saved_seconds_ = 0;
  std::int32_t saved_now_ = 0;
  int saved_count_ = 0;
  navaid saved_navaid_;
  panel* saved_panel_ = nullptr;
};

TEST_F(PanelInputWiring, TheMousePicksTurnsAndLetsGoOfTheShownScenePanelsKnob) {
  panel& p = scene_panel(23);
  mouse(msg::left_down, mouse_flag_left, 100, 120);
  EXPECT_TRUE(g_scene_proxie.panel_has_pick);
  EXPECT_EQ(p.picked_instrument, 1);
  mouse(msg::mouse_move, mouse_flag_left, 100, 150);  // 30 pixels down
  const float pan = g_scene.mouse.pan_y;
  ASSERT_NE(pan, 0);
  EXPECT_STREQ(p.label, adf_label(pan).c_str());
  EXPECT_NE(p.instruments[0]->knob, 0);
  mouse(msg::left_up, 0, 100, 150);
  EXPECT_EQ(p.picked_instrument, 0);
  EXPECT_STREQ(p.label, "");

  // Hidden, the scene's panel takes nothing.
  g_app.show_panel = false;
  g_scene_proxie.now_ms += 5000;
  mouse(msg::left_down, mouse_flag_left, 100, 120);
  EXPECT_FALSE(g_scene_proxie.panel_has_pick);
  EXPECT_EQ(p.picked_instrument, 0);
  mouse(msg::left_up, 0, 100, 120);
}

TEST_F(PanelInputWiring, TheVehiclesCockpitPickingTurnsAndReleasesItsPanelsKnob) {
  panel& p = vehicle_panel(23);
  g_app.show_panel = false;
  mouse(msg::left_down, mouse_flag_left, 100, 120);
  EXPECT_EQ(p.picked_instrument, 1);
  EXPECT_TRUE(g_scene_proxie.control_picked);
  mouse(msg::mouse_move, mouse_flag_left, 100, 150);
  EXPECT_STREQ(p.label, adf_label(g_scene.mouse.pan_y).c_str());
  mouse(msg::left_up, 0, 100, 150);
  EXPECT_EQ(p.picked_instrument, 0);
  EXPECT_EQ(p.picked_type, 0);
}

// The tip beside the pointer: a control the pick selected names itself, else the picked panel
// gives its text (the instrument's name in capitals, the knob's reading while it turns).
TEST_F(PanelInputWiring, TheViewLabelsNameThePickOfEitherPanel) {
  enum class on { scene_alone, scene_aboard, vehicle };
  const struct {
    const char* what;
    on where;
    int type;
    const char* name;
    std::string pressed;  // the tip at the press
    bool knob;            // the drag turns a knob: the tip is its label
  } cases[] = {
      {"the scene's ADF in free camera", on::scene_alone, 23, "adf", "ADF", true},
      {"the cockpit's ADF", on::vehicle, 23, "adf", "ADF", true},
      {"the cockpit's VOR on NAV1", on::vehicle, 25, "vor", "VOR - N1", true},
      {"the cockpit's throttle: its control", on::vehicle, 40, "throt", "Throttle", false},
      {"the scene's throttle aboard: the vehicle's control", on::scene_aboard, 40, "throt", "Throttle", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene_proxie.now_ms += 5000;
    g_app.show_panel = c.where != on::vehicle;
    panel& p = c.where == on::vehicle ? vehicle_panel(c.type, c.name) : scene_panel(c.type, c.name);
    if (c.where == on::scene_aboard) g_scene.current_vehicle = &boat;
    EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), "") << "nothing picked yet";
    mouse(msg::left_down, mouse_flag_left, 100, 120);
    ASSERT_EQ(p.picked_instrument, 1);
    EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), c.pressed);
    mouse(msg::mouse_move, mouse_flag_left, 100, 150);
    if (c.knob) {
      ASSERT_STRNE(p.label, "");
      EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), p.label);
      if (c.type == 23) {
        EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), adf_label(g_scene.mouse.pan_y));
      }
    } else {
      EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), c.pressed);
    }
    mouse(msg::left_up, 0, 100, 150);
    EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), "") << "let go";
    drop_panels();
  }
}

TEST_F(PanelInputWiring, TheWorldsRadiosTuneTheVehiclesPanelAndTheShownScenePanel) {
  navaid vor{};
  vor.kind = 2;
  g_scene_proxie.navaids[0] = vor;
  g_scene_proxie.navaid_count = 1;
  panel& mine = vehicle_panel(25);
  panel& scenes = scene_panel(25);
  instrument& vehicle_vor = *mine.instruments[0];
  instrument& scene_vor = *scenes.instruments[0];

  g_app.show_panel = false;
  EXPECT_TRUE(g_scene_proxie.tune_radio(0, 2));
  EXPECT_EQ(vehicle_vor.tuned_navaid, 0);
  EXPECT_EQ(scene_vor.tuned_navaid, -1) << "the hidden panel is not tuned";
  g_app.show_panel = true;
  EXPECT_TRUE(g_scene_proxie.tune_radio(0, 2));
  EXPECT_EQ(scene_vor.tuned_navaid, 0);
  EXPECT_FALSE(g_scene_proxie.tune_radio(1, 2)) << "past the table";

  // The queries ask the vehicle's panel first.
  vehicle_vor.navaid_distance = 100;
  scene_vor.navaid_distance = 200;
  float metres = 0;
  ASSERT_TRUE(g_scene_proxie.get_navaid_distance(metres, 2));
  EXPECT_EQ(metres, 100);
  g_scene.current_vehicle = nullptr;
  ASSERT_TRUE(g_scene_proxie.get_navaid_distance(metres, 2));
  EXPECT_EQ(metres, 200);
  int index = -1;
  ASSERT_TRUE(g_scene_proxie.get_tuned_navaid(index, 2));
  EXPECT_EQ(index, 0);
  g_scene.current_vehicle = &boat;

  vehicle_vor.knob = scene_vor.knob = 1;
  g_scene_proxie.reset_radios();
  EXPECT_EQ(vehicle_vor.tuned_navaid, -1);
  EXPECT_EQ(scene_vor.tuned_navaid, -1);
  EXPECT_EQ(vehicle_vor.knob, 0);
  EXPECT_EQ(scene_vor.knob, 0);
}

}  // namespace
