// The named slots read the value their vehicle field holds, through the reader of their type.
#include <gtest/gtest.h>

#include "panels/panel_slots.h"

namespace {

TEST(PanelSlots, ANamedSlotReadsThroughTheReaderOfItsType) {
  panel_bindings b;
  EXPECT_FALSE(read(b, panel_slot::stall));
  EXPECT_EQ(read(b, panel_slot::horn_until_ms), 0);
  EXPECT_STREQ(read(b, panel_slot::scenery_name), "");
  EXPECT_EQ(read(b, panel_slot::display_buttons), 0.0f);

  const std::uint8_t stalled = 1;
  const std::int32_t horn = 4200;
  const char scenery[] = "Kestrel Bay";
  const float buttons = 6.7f;
  ASSERT_TRUE(b.bind(panel_slot::stall.index, &stalled));
  ASSERT_TRUE(b.bind(panel_slot::horn_until_ms.index, &horn));
  ASSERT_TRUE(b.bind(panel_slot::scenery_name.index, scenery));
  ASSERT_TRUE(b.bind(panel_slot::display_buttons.index, &buttons));
  EXPECT_TRUE(read(b, panel_slot::stall));
  EXPECT_EQ(read(b, panel_slot::horn_until_ms), 4200);
  EXPECT_STREQ(read(b, panel_slot::scenery_name), "Kestrel Bay");
  EXPECT_EQ(read(b, panel_slot::display_buttons), 6.7f);
  // The free-camera set is ten float and text slots the vehicle binding also fills.
  for (int s : panel_slot::free_camera) {
    EXPECT_LT(s, panel_bindings::vehicle_slots);
    EXPECT_NE(panel_bindings::type_of(s), panel_bindings::value_type::flag) << s;
  }
}

}  // namespace
