// The performance chart worked through the main window's mouse on a vehicle of the program's
// scene: the file a fresh chart saves, points dragged on the pad (and presses that hold none),
// a short file loaded, Delete asked first, and a saved curve read by the vehicle's own root at
// once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/performance_chart.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "vehicle/physics/element.h"

namespace performance_chart_test {

namespace pc = performance_chart;

std::string rows_text(float (*efficiency)(int)) {
  std::string text = "Throttle, Efficiency\n";
  for (int i = 0; i < 21; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%4.2f, %4.2f\n", -1 + 0.1 * i, static_cast<double>(efficiency(i)));
    text += line;
  }
  return text;
}

class PerformanceChart : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    pc::chart().points.reset();
    v = &add_vehicle("tug", {});
    root.kind = element_kind::body;
    v->root_element = &root;
  }
  void TearDown() override {
    v->root_element = nullptr;
    vehicle_editor_test::TearDown();
  }
  gui_window* open_chart() {
    g_gui.procs.performance_chart = performance_chart_window_proc;
    gui_window* w = open(performance_chart_window_proc);
    EXPECT_NE(w, nullptr);
    // The chart is taller than the test's 640 x 480 screen: shown smaller, as on a larger one.
    w->set_scale(0.7f, 0.7f);
    lay_out_window(w);
    return w;
  }
  // A press on the chart at (x, y) of its own units, dragged to `to_y`, released.
  static void drag(gui_window* w, float x, float y, float to_y) {
    lay_out_window(w);
    int px = 0, py = 0, qx = 0, qy = 0;
    window_pixel(w, x, y, px, py);
    window_pixel(w, x, to_y, qx, qy);
    g_gui.handle_mouse_move(px, py, 0);
    g_gui.handle_mouse_button(px, py, 1);
    g_gui.handle_mouse_move(qx, qy, 1);
    g_gui.handle_mouse_up();
  }
  std::string profile() const { return tree.read("vehicles/tug/profile.csv"); }
  static const thrust_profile& points() { return pc::chart().points; }

  vehicle* v = nullptr;
  element root;
};

TEST_F(PerformanceChart, AFreshChartSavesTheHeaderAndAFlatCurve) {
  gui_window* w = open_chart();
  press(w, "Save Profile");
  EXPECT_EQ(profile(), rows_text([](int) { return 1.0f; }));
  // The vehicle read it at once.
  EXPECT_TRUE(root.has_profile);
}

TEST_F(PerformanceChart, APointDraggedChangesOnlyItsEfficiencyAndTheSavedThrust) {
  gui_window* w = open_chart();
  drag(w, 0.4f, 1.0f, 0.5f);  // the fifteenth point
  EXPECT_EQ(pc::chart().held, 15);
  EXPECT_NEAR(points().efficiency[14], 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(points().throttle[14], 0.4f);
  EXPECT_FLOAT_EQ(points().efficiency[13], 1);
  EXPECT_FLOAT_EQ(points().efficiency[15], 1);
  // A press farther than 0.06 from every point holds none, and its drag changes nothing.
  drag(w, 0.05f, 0.6f, -0.5f);
  EXPECT_EQ(pc::chart().held, 0);
  for (int i = 0; i < 21; ++i) EXPECT_FLOAT_EQ(points().efficiency[i], i == 14 ? points().efficiency[14] : 1) << i;

  press(w, "Save Profile");
  ASSERT_TRUE(root.has_profile);
  EXPECT_NEAR(root.profile_thrust[14], 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(root.profile_thrust[13], 1);
}

TEST_F(PerformanceChart, TheBarStandsAtTheThrottleOnTheCurve) {
  thrust_profile p;
  p.reset();
  for (int i = 0; i < 21; ++i) p.efficiency[i] = 0.1f * static_cast<float>(i);
  const struct {
    float control, x, efficiency;
  } cases[] = {{0.5f, 0, 1.0f}, {1.0f, 1, 2.0f}, {0, -1, 0}, {0.525f, 0.05f, 1.05f}, {NAN, -1, 0}};
  for (const auto& c : cases) {
    const pc::operating_point o = pc::operating(p, c.control);
    EXPECT_NEAR(o.x, c.x, 1e-5f) << c.control;
    EXPECT_NEAR(o.efficiency, c.efficiency, 1e-5f) << c.control;
  }
}

TEST_F(PerformanceChart, AShortFileChangesOnlyTheRowsItGives) {
  gui_window* w = open_chart();
  tree.file("vehicles/tug/profile.csv", "Throttle, Efficiency\n-1.00, 0.20\n-0.90, 0.30\n");
  press(w, "Load Profile");
  EXPECT_FLOAT_EQ(points().efficiency[0], 0.2f);
  EXPECT_FLOAT_EQ(points().efficiency[1], 0.3f);
  for (int i = 2; i < 21; ++i) EXPECT_FLOAT_EQ(points().efficiency[i], 1) << i;
  // Reset puts every efficiency back, the throttles stay.
  press(w, "Reset Profile");
  for (int i = 0; i < 21; ++i) EXPECT_FLOAT_EQ(points().efficiency[i], 1) << i;
}

TEST_F(PerformanceChart, BadRowsAreRefusedAndThePointsKeepTheirValues) {
  gui_window* w = open_chart();
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not a number", "Throttle, Efficiency\n-1.00, nan\n"},
      {"too large", "Throttle, Efficiency\n-1.00, 1e30\n"},
      {"binary", std::string("\x01\x02\xff\xfe\0\x7f", 6) + "\n\x80\x81, \x90\n"},
      {"2 MiB", "Throttle, Efficiency\n" + std::string(2 << 20, '7') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pc::chart().points.efficiency[0] = 0.4f;
    g_app.log_text.clear();
    tree.file("vehicles/tug/profile.csv", c.text);
    press(w, "Load Profile");
    EXPECT_FLOAT_EQ(points().efficiency[0], 0.4f);
    EXPECT_NE(g_app.log_text.find("profile.csv"), std::string::npos);
  }
  g_app.log_text.clear();
}

TEST_F(PerformanceChart, DeleteAsksFirstThenTheVehicleRunsWithoutAProfile) {
  tree.file("vehicles/tug/profile.csv", rows_text([](int i) { return 0.5f + 0.01f * static_cast<float>(i); }));
  v->load_profile();
  ASSERT_TRUE(root.has_profile);
  gui_window* w = open_chart();
  EXPECT_FLOAT_EQ(points().efficiency[3], 0.53f);  // opening reads the vehicle's file
  press(w, "Delete Profile");
  ASSERT_TRUE(box_open());
  answer("No");
  EXPECT_TRUE(tree.exists("vehicles/tug/profile.csv"));
  EXPECT_FLOAT_EQ(points().efficiency[3], 0.53f);
  press(w, "Delete Profile");
  answer("Yes");
  EXPECT_FALSE(tree.exists("vehicles/tug/profile.csv"));
  EXPECT_FALSE(root.has_profile);
  press(w, "Load Profile");
  for (int i = 0; i < 21; ++i) EXPECT_FLOAT_EQ(points().efficiency[i], 1) << i;
}

}  // namespace performance_chart_test
