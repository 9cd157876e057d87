// The main view's notes: the status words and their boxes, the pause and rate notes, the replay
// note, the labels' screen places and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/view_labels.h"

namespace {

using view_labels::status_tips;
using view_labels::status_view;
using view_labels::tip;
using view_labels::vehicle_status;

std::vector<std::string> texts(const status_view& in) {
  tip out[view_labels::tip_capacity];
  const int n = status_tips(in, out);
  std::vector<std::string> t;
  for (int i = 0; i < n; ++i) t.push_back(out[i].text);
  return t;
}

vehicle_status everything_on(float height) {
  vehicle_status v;
  v.height_above_surface = height;
  v.retractable_gear = true;
  v.gear_down = false;
  v.parking_brake = true;
  v.has_engine = true;
  v.engine_running = false;
  v.reverse = v.cable = v.hook = v.docked = v.autopilot = v.broken = v.stall = true;
  v.folder = "launch";
  return v;
}

TEST(ViewLabelStatus, WordsComeInTheirOrderAndGearAndBrakesOnlyBelow1000Feet) {
  const struct {
    float height;
    std::vector<std::string> words;
  } cases[] = {
      {304.7f,
       {"Gear Up", "Brakes", "Engine OFF", "Reverse", "Cable", "Hook", "Docked", "Auto Pilot", "Broken", "Stall",
        "Night Vis", "launch"}},
      {304.8f,
       {"Engine OFF", "Reverse", "Cable", "Hook", "Docked", "Auto Pilot", "Broken", "Stall", "Night Vis", "launch"}},
  };
  for (const auto& c : cases) {
    const vehicle_status v = everything_on(c.height);
    status_view in;
    in.vehicle = &v;
    in.night_vision = true;
    EXPECT_EQ(texts(in), c.words) << c.height;
  }
}

TEST(ViewLabelStatus, EachWordMovesLeftAndTheNameAndNotesWiden) {
  vehicle_status v;
  v.has_engine = true;
  v.engine_running = true;
  v.folder = "sloop";
  v.reverse = true;
  v.replay_playing = true;
  v.replay_position = 300;
  v.replay_length = 600;
  v.remote = true;
  v.controller = "kim";
  status_view in;
  in.half_width = 1.6f;
  in.half_height = 1.2f;
  in.vehicle = &v;
  in.rate = 2;
  tip t[view_labels::tip_capacity];
  ASSERT_EQ(status_tips(in, t), 5);
  const struct {
    const char* text;
    float x0, x1;
  } want[] = {{"Reverse", 1.32f, 1.57f},
              {"sloop", 1.04f - 0.05f, 1.29f},
              {"Replay [ 60 / 120 ]", 0.76f - 0.1f, 1.01f},
              {"Controlled [ kim ]", 0.38f - 0.1f, 0.63f},
              {"Rate x 2.00", 0.0f - 0.1f, 0.25f}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t[i].text, want[i].text);
    EXPECT_NEAR(t[i].x0, want[i].x0, 1e-5f) << want[i].text;
    EXPECT_NEAR(t[i].x1, want[i].x1, 1e-5f) << want[i].text;
    EXPECT_NEAR(t[i].y0, 1.1f, 1e-5f);
    EXPECT_NEAR(t[i].y1, 1.17f, 1e-5f);
  }
}

// Measured texts: one wider than its box widens the box to the left with a margin each side,
// and the tips after it keep the gap they had to it; one that fits keeps the box as set.
TEST(ViewLabelStatus, ABoxTooNarrowForItsTextWidensAndTheTipsAfterItMoveOn) {
  vehicle_status v;
  v.folder = "sloop";
  v.remote = true;
  v.controller = "Bartholomew Oppenheimer";
  status_view in;
  in.half_width = 1.6f;
  in.half_height = 1.2f;
  in.vehicle = &v;
  in.rate = 2;
  in.text_width = [](const std::string& text) { return 0.02f * static_cast<float>(text.size()); };
  tip t[view_labels::tip_capacity];
  ASSERT_EQ(status_tips(in, t), 3);
  const struct {
    const char* text;
    float x0, x1;
  } want[] = {{"sloop", 1.57f - 0.25f - 0.05f, 1.57f},
              // 38 characters and the margins: 0.8 wide.
              {"Controlled [ Bartholomew Oppenheimer ]", 1.29f - 0.8f, 1.29f},
              {"Rate x 2.00", 0.46f - 0.35f, 0.46f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].text, want[i].text);
    EXPECT_NEAR(t[i].x0, want[i].x0, 1e-5f) << want[i].text;
    EXPECT_NEAR(t[i].x1, want[i].x1, 1e-5f) << want[i].text;
  }
}

// Paused aboard "sloop" with its engine off, on a screen 4 by 3 units: three words at the top edge.
struct paused_sloop {
  vehicle_status v;
  status_view in;
  paused_sloop() {
    v.has_engine = true;
    v.folder = "sloop";
    in.half_width = 2;
    in.half_height = 1.5f;
    in.vehicle = &v;
    in.paused = true;
  }
  paused_sloop(const paused_sloop&) = delete;
  paused_sloop& operator=(const paused_sloop&) = delete;
};

// An open window at the top edge (its close box under the row's first place) pushes the words
// past its left side; one lower down leaves them where they were.
TEST(ViewLabelStatus, TheWordsGoOnLeftOfTheWindowsAtTheTopEdge) {
  paused_sloop p;
  status_view& in = p.in;
  const view_labels::clear_box windows[] = {
      {0.6f, 0.2f, 2.0f, 1.49f},    // the upper right window
      {-0.3f, 1.0f, 0.1f, 1.45f},   // a narrow one beside it
      {-2.0f, -1.5f, 2.0f, 1.0f},   // below the row: no bearing on it
  };
  in.keep_clear = windows;
  tip t[view_labels::tip_capacity];
  ASSERT_EQ(status_tips(in, t), 3);
  EXPECT_EQ(t[0].text, "Engine OFF");
  EXPECT_NEAR(t[0].x1, 0.59f, 1e-5f) << "just left of the window";
  EXPECT_NEAR(t[0].x0, 0.34f, 1e-5f);
  EXPECT_NEAR(t[1].x1, -0.31f, 1e-5f) << "past the narrow one, which the next place fell on";
  EXPECT_NEAR(t[2].x1, -0.59f, 1e-5f) << "and on from there";
  for (int i = 0; i < 3; ++i)
    for (const auto& b : windows)
      EXPECT_FALSE(t[i].x0 < b.x1 && t[i].x1 > b.x0 && t[i].y0 < b.y1 && t[i].y1 > b.y0) << t[i].text;
}

// With the compass ribbon in the top's middle and the left limit at its left edge (the status
// line's side), words that find no room left of the window in a row go on in the rows below.
TEST(ViewLabelStatus, PastTheLeftLimitTheWordsGoOnInTheRowsBelow) {
  paused_sloop p;
  status_view& in = p.in;
  const view_labels::clear_box boxes[] = {
      {0.6f, 0.0f, 2.0f, 1.49f},    // the upper right window
      {-0.5f, 1.3f, 0.5f, 1.45f},   // the compass ribbon
  };
  in.keep_clear = boxes;
  in.left_limit = -0.5f;
  tip t[view_labels::tip_capacity];
  ASSERT_EQ(status_tips(in, t), 3);
  const struct {
    const char* text;
    float x0, x1;
  } want[] = {{"Engine OFF", 0.34f, 0.59f}, {"sloop", 0.01f, 0.31f}, {"Paused", -0.22f, 0.03f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].text, want[i].text);
    EXPECT_NEAR(t[i].x0, want[i].x0, 1e-5f) << want[i].text;
    EXPECT_NEAR(t[i].x1, want[i].x1, 1e-5f) << want[i].text;
    EXPECT_NEAR(t[i].y0, 1.2f, 1e-5f) << "two rows down, under the ribbon";
    EXPECT_NEAR(t[i].y1, 1.27f, 1e-5f);
  }
}

TEST(ViewLabelStatus, PauseAndRateNotes) {
  const struct {
    bool paused;
    float rate;
    std::vector<std::string> words;
  } cases[] = {
      {false, 1.0f, {}},
      {true, 4.0f, {"Paused"}},
      {true, 1.0f, {"Paused"}},
      {false, 0.5f, {"Rate x 0.50"}},
  };
  for (const auto& c : cases) {
    status_view in;  // free camera: no vehicle, no words of its own
    in.paused = c.paused;
    in.rate = c.rate;
    EXPECT_EQ(texts(in), c.words) << c.paused << " " << c.rate;
  }
}

TEST(ViewLabelPlaces, OnlyPointsBeyondTheDepthPlaneGetAPlace) {
  mat4 m = mat4::identity();
  const struct {
    vec3 p;
    bool placed;
    float x, y;
  } cases[] = {{{0.5f, 0.25f, 1.0f}, false, 0, 0},
               {{0.5f, 0.25f, -4.0f}, false, 0, 0},
               {{1.0f, 0.5f, 2.0f}, true, 0.8f, 0.3f},
               {{0, 0, std::nanf("")}, false, 0, 0}};
  for (const auto& c : cases) {
    float x = 0, y = 0;
    EXPECT_EQ(view_labels::screen_place(c.p, m, 1.6f, 1.2f, x, y), c.placed) << c.p.z;
    if (c.placed) {
      EXPECT_NEAR(x, c.x, 1e-6f);
      EXPECT_NEAR(y, c.y, 1e-6f);
    }
  }
}

TEST(ViewLabelPlaces, LabelTexts) {
  EXPECT_EQ(view_labels::vehicle_label("launch", 1, 1852), "launch - 1\n1.00 nm");
  EXPECT_EQ(view_labels::vehicle_label("sloop", 12, 926), "sloop - 12\n0.50 nm");
  EXPECT_EQ(view_labels::waypoint_label(0, 3704), "A\n2.00 nm");
  EXPECT_EQ(view_labels::waypoint_label(2, 0), "C\n0.00 nm");
}

}  // namespace
