// Drawing tests of the scene on the GL back end: a GL device and a scene of their own for the
// suite (the tables are large: one on the heap). Each test gets the device in g_app from its
// power-on states; it goes back to the suite after, and the world's links go back to the
// program's scene once the suite's scene is deleted.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "scene/scene.h"

class gl_scene_test : public ::testing::Test {
 protected:
  // A 64 x 64 back buffer; a suite wanting another size opens its own in a SetUpTestSuite that
  // calls open_suite.
  static void SetUpTestSuite() { open_suite(64, 64); }
  static void TearDownTestSuite();
  static void open_suite(int width, int height);

  // Skips the test without an X display.
  void SetUp() override;
  // Ends a scene left begun; a test putting values back does so before it calls this.
  void TearDown() override;

  static scene& s() { return *scene_; }
  // The back buffer after the scene's cockpit panel alone is drawn on black from the program's
  // default states (top row first; the size is checked against the suite's).
  static std::vector<std::uint32_t> draw_cockpit_panel(int width, int height);

 private:
  static std::unique_ptr<gfx::device> device_;
  static scene* scene_;
};
