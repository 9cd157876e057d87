// Helpers for tests that touch the program's global objects: each test leaves them as it found them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/window.h"
#include "app/d3d_app.h"

class gui_window;

// Runs the window system's null back end and restores the global application fields the
// frame code reads, and what a device made through g_app changes: the log, the menu state,
// the GUI root's window and the overlay's scale.
class null_window_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string saved_log_;
  bool saved_in_menu_ = false;
  std::int32_t saved_style_ = 0;
  void (*saved_callback_)(gui_window*, int) = nullptr;
  float saved_scale_[2] = {};
};

// A scene's shut-down deletes the overlay's fonts, and a later start finds none to make
// textures for: the fonts made again as g_draw_2d had them at program start, when gone.
void restore_overlay_fonts();

// The left Shift key pressed or let go, as the window system reports it.
void shift_key(bool down);
