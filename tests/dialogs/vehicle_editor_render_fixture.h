// The vehicle windows on a GL device of 640 x 480 with the overlay's states and fonts, over the
// world of their window tests (the editor's, or the selection windows'): the windows drawn and
// read back. Skipped without an X display.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "platform/gfx/image.h"
#include "support/gl_overlay_fixture.h"

template <class World>
class vehicle_window_render_test : public gl_overlay_test<World, 640, 480> {
 protected:
  static constexpr int W = 640, H = 480;

  // A jpg of 32 x 32 pixels of one colour (ARGB): a vehicle's or a component's picture.
  static std::string one_colour_jpg(std::uint32_t argb) {
    const std::vector<std::uint32_t> px(32 * 32, argb);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(gfx::encode_image(gfx::image_file::jpg, px.data(), 32, 32, bytes));
    return std::string(bytes.begin(), bytes.end());
  }
};

using vehicle_editor_render_test = vehicle_window_render_test<vehicle_editor_test>;
