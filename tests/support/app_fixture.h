// Helpers for tests that touch the program's global objects: each test leaves them as it found them.
#pragma once
#include <gtest/gtest.h>

#include "platform/window.h"
#include "app/d3d_app.h"

// Runs the window system's null back end and restores the global application fields the
// frame code reads.
class null_window_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The left Shift key pressed or let go, as the window system reports it.
void shift_key(bool down);
