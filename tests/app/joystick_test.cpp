#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/joystick.h"
#include "platform/math.h"
#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "support/fake_joystick.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// An input object with fake joysticks in its first slots, and the world clock it reads.
class Joysticks : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_now = g_scene_proxie.now_ms;
    saved_frame = g_scene_proxie.frame_seconds;
    im = std::make_unique<input_manager>();
    stick = attach("Fake Stick");
    im->usable_axes[0] = 0xFF;
    im->acquire_joysticks(true);
  }
  void TearDown() override {
    g_scene_proxie.now_ms = saved_now;
    g_scene_proxie.frame_seconds = saved_frame;
    g_app.in_menu = false;
  }

  fake_joystick* attach(const std::string& name) {
    auto d = std::make_unique<fake_joystick>(name);
    fake_joystick* p = d.get();
    im->devices[im->joystick_count++] = std::move(d);
    return p;
  }

  void poll(int times = 1) {
    for (int i = 0; i < times; ++i) im->poll_joysticks(&pitch, &heading, false);
  }

  std::unique_ptr<input_manager> im;
  fake_joystick* stick = nullptr;
  float pitch = 0, heading = 0;
  int saved_now = 0;
  float saved_frame = 0;
};

TEST_F(Joysticks, FullDeflectionIsSmoothedTowardsOne) {
  stick->state.axes[0] = 1000;
  poll();
  EXPECT_FLOAT_EQ(im->smoothed[0][0], 0.25f);
  poll();
  EXPECT_FLOAT_EQ(im->smoothed[0][0], 0.4375f);
  poll(60);
  EXPECT_NEAR(im->smoothed[0][0], 1.0f, 1e-4f);
  EXPECT_TRUE(im->joystick_live);
}

TEST_F(Joysticks, EachAxisLandsInItsSlotWithItsSense) {
  // Assignment-code axis order, and where the smoothed table keeps it: Y, Z and the sliders
  // read the other way round.
  struct row {
    int axis, slot;
    float first_poll;
  } rows[] = {{0, 0, 0.25f},  {1, 1, -0.25f}, {2, 2, -0.25f}, {3, 5, 0.25f},
              {4, 6, 0.25f},  {5, 7, 0.25f},  {6, 3, -0.25f}, {7, 4, -0.25f}};
  for (const row& r : rows) {
    SetUp();
    stick->state.axes[r.axis] = 1000;
    poll();
    for (int s = 0; s < 8; ++s) EXPECT_FLOAT_EQ(im->smoothed[0][s], s == r.slot ? r.first_poll : 0.0f) << r.axis;
  }
}

TEST_F(Joysticks, GainScalesInvertsAndSaturates) {
  im->gain[0][0] = -1;
  im->gain[0][1] = 2;
  stick->state.axes[0] = 1000;
  stick->state.axes[1] = -500;  // read negated: +500
  poll();
  EXPECT_FLOAT_EQ(im->smoothed[0][0], -0.25f);
  EXPECT_FLOAT_EQ(im->smoothed[0][1], 0.25f);
  poll(60);
  EXPECT_NEAR(im->smoothed[0][0], -1.0f, 1e-4f);
  EXPECT_NEAR(im->smoothed[0][1], 1.0f, 1e-4f);  // gain 2 at half deflection is already full

  im->gain[0][1] = 4;
  poll(5);
  EXPECT_EQ(im->smoothed[0][1], 1.0f);  // held at the clamp
}

TEST_F(Joysticks, UnusableAxesAreNotRead) {
  im->usable_axes[0] = 0x01;
  stick->state.axes[0] = 1000;
  stick->state.axes[1] = 1000;
  poll();
  EXPECT_FLOAT_EQ(im->smoothed[0][0], 0.25f);
  EXPECT_EQ(im->smoothed[0][1], 0.0f);
}

TEST_F(Joysticks, AFailedPollAcquiresAgainAndSkipsTheFrame) {
  stick->state.axes[0] = 1000;
  stick->unplugged = true;
  int before = stick->acquires;
  poll();
  EXPECT_EQ(stick->acquires, before + 1);
  EXPECT_EQ(im->smoothed[0][0], 0.0f);

  im->acquire_joysticks(false);
  stick->unplugged = false;
  poll();
  EXPECT_EQ(im->smoothed[0][0], 0.0f);  // a released device is not read at all
}

TEST_F(Joysticks, AxisFunctionsHonourTheDeadZone) {
  im->joystick_live = true;
  im->axis_assign[0] = 1;  // X of joystick 0
  struct row {
    float dead_zone, value, expected;
  } rows[] = {{0.1f, 0.05f, 0.0f},  {0.1f, 0.55f, 0.5f}, {0.1f, -0.55f, -0.5f}, {0.1f, 1.0f, 1.0f},
              {0.01f, 0.05f, 0.05f}, {0.0f, -0.3f, -0.3f}, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f},
              {1.5f, 0.5f, 0.0f}};
  for (const row& r : rows) {
    im->dead_zone = r.dead_zone;
    im->smoothed[0][0] = r.value;
    im->gather_axis_controls();
    EXPECT_TRUE(im->axis_active[0]);
    EXPECT_NEAR(im->axis_value[0], r.expected, 1e-6f) << r.dead_zone << " " << r.value;
  }
}

TEST_F(Joysticks, AxisFunctionsNeedAUsableAxisAndAValidCode) {
  im->joystick_live = true;
  for (float& v : im->smoothed[0]) v = 0.5f;
  im->usable_axes[0] = 0x80;  // slider 2 only
  im->axis_assign[0] = 8;     // slider 2 of joystick 0
  im->axis_assign[1] = 1;     // X: not usable
  im->axis_assign[2] = 9 * 256 + 1;  // joystick 9 does not exist
  im->axis_assign[3] = 9;     // axis 8 does not exist
  im->axis_assign[4] = 256;   // axis -1
  im->smoothed[0][4] = -0.75f;
  im->gather_axis_controls();
  EXPECT_TRUE(im->axis_active[0]);
  EXPECT_FLOAT_EQ(im->axis_value[0], -0.75f);
  for (int f = 1; f < 5; ++f) {
    EXPECT_FALSE(im->axis_active[f]) << f;
    EXPECT_EQ(im->axis_value[f], 0.0f) << f;
  }

  im->joystick_live = false;
  im->gather_axis_controls();
  EXPECT_FALSE(im->axis_active[0]);
}

TEST_F(Joysticks, ButtonActionsShareOneRepeatTimeStamp) {
  std::vector<std::pair<int, int>> fired;  // (time, action)
  im->targets.vehicle_joystick_action = [&](int a) { fired.emplace_back(g_scene_proxie.now_ms, a); };
  stick->state.buttons[2] = true;  // code 3: "SHOW HUD", 300 ms

  // Buttons wait until some axis has moved.
  g_scene_proxie.now_ms = 1000;
  poll();
  EXPECT_TRUE(fired.empty());

  stick->state.axes[0] = 1000;
  for (int t : {1000, 1200, 1300, 1301, 1500}) {
    g_scene_proxie.now_ms = t;
    poll();
  }
  stick->state.buttons[4] = true;  // code 5: "SHOW CAMERA", 300 ms, pressed within the shared wait
  g_scene_proxie.now_ms = 1550;
  poll();
  std::vector<std::pair<int, int>> expected = {{1000, 2}, {1301, 2}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(im->last_button_time, 1301);

  // Both held: the first button to match fires, and only one per wait.
  g_scene_proxie.now_ms = 1700;
  poll();
  expected.emplace_back(1700, 2);
  EXPECT_EQ(fired, expected);
}

TEST_F(Joysticks, HatTurnsTheViewWhenEnabled) {
  g_scene_proxie.frame_seconds = 0.1f;
  stick->state.axes[0] = 1000;  // makes the joystick live
  struct row {
    std::uint16_t usable;
    std::uint32_t hat;
    float pitch0, heading0;
    float pitch, heading;
  } rows[] = {
      {0x1FF, 0, 0, 0, 0.1f, 0},                  // forward: view up
      {0x1FF, 9000, 0, 0, 0, -0.1f},              // right: view right
      {0x1FF, 27000, 0, 0, 0, 0.1f},              // left
      {0x1FF, 18000, 0, 0, -0.1f, 0},             // back: view down
      {0x0FF, 0, 0, 0, 0, 0},                     // hat not enabled for the view
      {0x1FF, platform::hat_centred, 0, 0, 0, 0},  // centred
      {0x1FF, 36001, 0, 0, 0, 0},                 // outside the range
      {0x1FF, 27000, 0, 3.1f, 0, 3.2f - 2 * pi},  // wraps past half a turn
  };
  for (const row& r : rows) {
    im->usable_axes[0] = r.usable;
    stick->state.hats[0] = r.hat;
    pitch = r.pitch0;
    heading = r.heading0;
    poll();
    EXPECT_NEAR(pitch, r.pitch, 1e-5f) << r.hat;
    EXPECT_NEAR(heading, r.heading, 1e-5f) << r.hat;
  }
}

// ------------------------------------------------------------------ scheme files

// Scheme files in a working folder of their own.
class Schemes : public Joysticks {
 protected:
  std::string file(const std::string& name) { return name; }
  std::string write(const std::string& name, const std::string& text) {
    tree.file(name, text);
    return name;
  }

  temp_tree tree;
};

TEST_F(Schemes, WrittenSchemeReadsBackExactly) {
  im->axis_assign[0] = 1;
  im->axis_assign[5] = 263;
  im->button_assign[9] = 12;
  im->usable_axes[0] = 0x13F;
  im->gain[0][0] = -1.5f;
  im->gain[0][3] = 0.25f;  // slider 1
  im->gain[0][7] = 2;      // Z rotation
  im->bind_key(80, 120);
  im->bind_key(93, 595 + 1);
  ASSERT_TRUE(im->write_scheme(file("mine.cfg")));

  std::string text = tree.read("mine.cfg");
  EXPECT_EQ(text.rfind("1\t[joysticks_num]\r\nFake Stick\r\n\r\n64\t[joystick_actions]\r\n1\t1\r\n", 0), 0u);
  // Gains are listed X, Y, Z, the rotations, then the sliders.
  EXPECT_NE(text.find("8\t[joystick_axes]\r\n319\t-1.5\t1\t1\t1\t1\t2\t0.25\t1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n119\t[kbd_actions]\r\n0\t101\r\n"), std::string::npos);

  auto other = std::make_unique<input_manager>();
  other->devices[0] = std::make_unique<fake_joystick>("Fake Stick");
  other->joystick_count = 1;
  other->read_scheme("MINE.CFG");  // program paths ignore case
  EXPECT_EQ(0, std::memcmp(other->axis_assign, im->axis_assign, sizeof im->axis_assign));
  EXPECT_EQ(0, std::memcmp(other->button_assign, im->button_assign, sizeof im->button_assign));
  EXPECT_EQ(0, std::memcmp(other->usable_axes, im->usable_axes, sizeof im->usable_axes));
  EXPECT_EQ(0, std::memcmp(other->gain, im->gain, sizeof im->gain));
  EXPECT_EQ(0, std::memcmp(other->key_to_action, im->key_to_action, sizeof im->key_to_action));
  EXPECT_EQ(0, std::memcmp(other->action_to_key, im->action_to_key, sizeof im->action_to_key));
  EXPECT_EQ(other->key_to_action[0], 0);  // unbound actions bind no key
}

TEST_F(Schemes, JoystickBlocksNeedTheSameJoysticks) {
  attach("Second Stick");
  im->axis_assign[0] = 2;
  im->bind_key(80, 120);
  ASSERT_TRUE(im->write_scheme(file("two.cfg")));

  struct row {
    std::vector<std::string> attached;
    bool joystick_blocks;
  } rows[] = {
      {{"Fake Stick", "Second Stick"}, true},
      {{"Fake Stick"}, false},
      {{"Fake Stick", "Second Stisk"}, false},
      {{"Second Stick", "Fake Stick"}, false},
  };
  for (const row& r : rows) {
    auto other = std::make_unique<input_manager>();
    for (const auto& n : r.attached) other->devices[other->joystick_count++] = std::make_unique<fake_joystick>(n);
    other->read_scheme(file("two.cfg"));
    EXPECT_EQ(other->axis_assign[0], r.joystick_blocks ? 2 : 0) << r.attached.size();
    EXPECT_EQ(other->key_to_action[120], 80);  // the keyboard block always applies
    EXPECT_EQ(other->key_to_action[114], 0);
  }
}

TEST_F(Schemes, JoystickBlocksBeforeAnyJoystickLineAreIgnored) {
  std::string path = write("early.cfg", "64\t[joystick_actions]\n5\t6\n");
  im->read_scheme(path);
  EXPECT_EQ(im->axis_assign[0], 0);
  EXPECT_EQ(im->button_assign[0], 1);
}

TEST_F(Schemes, KeyboardRowsReplaceEveryBinding) {
  std::string path = write("keys.cfg", "3\t[kbd_actions]\r\n0\t65\r\n1 322\r\n5\t600\r\n");
  im->read_scheme(path);
  EXPECT_EQ(im->key_to_action[65], 1);
  EXPECT_EQ(im->key_to_action[322], 2);
  EXPECT_EQ(im->key_to_action[600], 6);
  EXPECT_EQ(im->action_to_key[5], 600);
  int bound = 0;
  for (int k : im->key_to_action) bound += k != 0;
  EXPECT_EQ(bound, 3);
  EXPECT_EQ(im->action_to_key[13], 0);  // B no longer brakes
}

TEST_F(Schemes, RowsOutsideTheTablesAreSkipped) {
  std::string text = "1\t[joysticks_num]\nFake Stick\n";
  text += "70\t[joystick_actions]\n";
  for (int k = 0; k < 70; ++k) text += std::to_string(k + 1) + "\t" + (k == 1 ? "-4" : "70000") + "\n";
  text += "9\t[joystick_axes]\n";
  for (int j = 0; j < 9; ++j) text += "511\t2\t2\t2\t2\t2\t2\t2\t1e300\n";
  text += "1e12\t[kbd_actions]\n300\t65\n5\t5000\n-1\t3\n2\t66\n7\tnan\n8\t67\n";
  im->read_scheme(write("bad.cfg", text));
  EXPECT_EQ(im->axis_assign[63], 64);
  EXPECT_EQ(im->button_assign[1], 0);  // negative and too large codes become none
  EXPECT_EQ(im->button_assign[0], 0);
  EXPECT_EQ(im->usable_axes[7], 511);
  EXPECT_EQ(im->gain[7][0], 2.0f);
  EXPECT_EQ(im->gain[7][4], 1e6f);  // slider 2, far past any float
  EXPECT_EQ(im->key_to_action[66], 3);
  EXPECT_EQ(im->key_to_action[65], 0);
  EXPECT_EQ(im->key_to_action[67], 0);  // reading stops at a row that is not a number
}

TEST_F(Schemes, MissingFileChangesNothing) {
  im->read_scheme(file("none.cfg"));
  EXPECT_EQ(im->key_to_action[66], 14);
  EXPECT_FALSE(im->write_scheme("..\\outside.cfg"));  // never outside the program folder
  EXPECT_FALSE(tree.exists("../outside.cfg"));
}

// ------------------------------------------------------------------ a real SDL device

TEST(VirtualJoystick, DrivesAnAxisFunctionAndAButtonAction) {
  int saved_now = g_scene_proxie.now_ms;
  bool saved_use = g_app.use_joystick;
  auto im = std::make_unique<input_manager>();
  im->joystick_backend = platform::joystick_backend::sdl;
  ASSERT_TRUE(platform::init_joysticks(platform::joystick_backend::sdl));
  std::vector<int> fired;
  im->targets.vehicle_joystick_action = [&](int a) { fired.push_back(a); };
  {
    platform::virtual_joystick stick("Quelmar Test Stick", 6, 8, 1);
    ASSERT_TRUE(stick.attached());
    g_app.use_joystick = true;
    ASSERT_EQ(im->init_directinput(false), 0);
    int mine = -1;
    for (int i = 0; i < im->joystick_count; ++i) {
      std::string n;
      if (im->get_joystick_name(i, n) && n == "Quelmar Test Stick") mine = i;
    }
    ASSERT_EQ(mine, 0) << "another controller is attached to this machine";
    EXPECT_EQ(im->found_axes[0], 0x3F | 0x80);
    EXPECT_EQ(im->usable_axes[0], 0x3F | 0x100) << "the hat turns the view; there is no second slider";
    EXPECT_EQ(im->axis_assign[0], 1);  // Ailerons on X
    EXPECT_EQ(im->axis_assign[1], 2);  // Elevator on Y
    EXPECT_EQ(im->axis_assign[2], 3);  // Engine on Z
    EXPECT_EQ(im->axis_assign[3], 6);  // Rudder on Z rotation

    stick.set_axis(0, 32767);
    stick.set_axis(1, -32768);
    g_scene_proxie.now_ms = 5000;
    float pitch = 0, heading = 0;
    im->poll_joysticks(&pitch, &heading, false);
    im->poll_joysticks(&pitch, &heading, false);
    EXPECT_TRUE(im->axis_active[0]);
    EXPECT_NEAR(im->axis_value[0], 0.4375f, 1e-5f);
    EXPECT_NEAR(im->axis_value[1], 0.4375f, 1e-5f);  // forward stick reads positive

    stick.set_button(3, true);  // code 4: "TRIM PLANE"
    im->poll_joysticks(&pitch, &heading, false);
    EXPECT_EQ(fired, std::vector<int>{3});

    float held = im->axis_value[0];
    im->acquire_joysticks(false);
    stick.set_axis(0, 0);
    im->poll_joysticks(&pitch, &heading, false);
    EXPECT_EQ(im->axis_value[0], held);  // not read while the window is inactive
    im->release_devices();
  }
  EXPECT_EQ(im->joystick_count, 0);
  EXPECT_FALSE(platform::joysticks_started());

  // No joystick attached: joystick use is switched off.
  im->joystick_backend = platform::joystick_backend::null;
  EXPECT_NE(im->init_directinput(false), 0);
  EXPECT_FALSE(g_app.use_joystick);
  im->release_devices();
  g_app.use_joystick = saved_use;
  g_scene_proxie.now_ms = saved_now;
}

// A stick with X, Y, a twist grip (Z rotation) and a throttle, as its event device reports them.
std::vector<int> twist_and_throttle(const std::string&) { return {ABS_X, ABS_Y, ABS_RZ, ABS_THROTTLE}; }
std::vector<int> nothing_known(const std::string&) { return {}; }

struct kinds_case {
  const char* name;
  platform::abs_code_reader reader;
  std::uint16_t found;      // found_axes of the device (with its hat)
  std::uint16_t engine;     // default assignment of "Engine"
  std::uint16_t rudder;     // and of "Rudder"
  int twist_slot, throttle_slot;  // where SDL's axes 2 and 3 land
};
void PrintTo(const kinds_case& c, std::ostream* os) { *os << c.name; }

class VirtualStickKinds : public ::testing::TestWithParam<kinds_case> {};

TEST_P(VirtualStickKinds, AxesLandInTheSlotsOfTheirKinds) {
  const kinds_case& c = GetParam();
  int saved_now = g_scene_proxie.now_ms;
  bool saved_use = g_app.use_joystick;
  platform::set_abs_code_reader(c.reader);
  auto im = std::make_unique<input_manager>();
  im->joystick_backend = platform::joystick_backend::sdl;
  ASSERT_TRUE(platform::init_joysticks(platform::joystick_backend::sdl));
  {
    platform::virtual_joystick stick("Quelmar Twist Stick", 4, 4, 1);
    ASSERT_TRUE(stick.attached());
    ASSERT_EQ(im->init_directinput(false), 0);
    std::string n;
    ASSERT_TRUE(im->get_joystick_name(0, n));
    ASSERT_EQ(n, "Quelmar Twist Stick") << "another controller is attached to this machine";
    EXPECT_EQ(im->found_axes[0], c.found);
    EXPECT_EQ(im->axis_assign[0], 1);  // Ailerons on X
    EXPECT_EQ(im->axis_assign[1], 2);  // Elevator on Y
    EXPECT_EQ(im->axis_assign[2], c.engine);
    EXPECT_EQ(im->axis_assign[3], c.rudder);

    stick.set_axis(2, 32767);   // twist full right
    stick.set_axis(3, -32768);  // throttle at one end
    float pitch = 0, heading = 0;
    im->usable_axes[0] = 0xFF;
    im->poll_joysticks(&pitch, &heading, false);
    // One poll: 0.25 of full deflection, with the sense of its slot (Z rotation kept, the
    // sliders and Z negated).
    for (int slot = 0; slot < 8; ++slot) {
      float expected = 0;
      if (slot == c.twist_slot) expected = (slot == 2 || slot >= 6) ? -0.25f : 0.25f;
      if (slot == c.throttle_slot) expected = (slot == 2 || slot >= 6) ? 0.25f : -0.25f;
      EXPECT_NEAR(im->smoothed[0][input_manager::table_slot_of_axis[slot]], expected, 1e-5f) << "slot " << slot;
    }
    im->release_devices();
  }
  platform::set_abs_code_reader(nullptr);
  g_app.use_joystick = saved_use;
  g_scene_proxie.now_ms = saved_now;
}

const kinds_case kinds_cases[] = {
    // Engine on the throttle (slider 1, code 7), Rudder on the twist (Z rotation, code 6).
    {"kinds_from_the_event_device", twist_and_throttle, 0x01 | 0x02 | 0x20 | 0x40 | 0x80, 7, 6, 5, 6},
    // Unknown kinds: SDL's numbers stand for the slots.
    {"kinds_unknown", nothing_known, 0x0F | 0x80, 3, 4, 2, 3},
};
INSTANTIATE_TEST_SUITE_P(Devices, VirtualStickKinds, ::testing::ValuesIn(kinds_cases),
                         [](const ::testing::TestParamInfo<kinds_case>& i) { return std::string(i.param.name); });

TEST(JoystickAxisKinds, EventDeviceCodesGiveSlots) {
  struct row {
    const char* what;
    std::vector<int> codes;
    std::vector<int> slots;
  } rows[] = {
      {"six axes", {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {0, 1, 2, 3, 4, 5}},
      {"twist and throttle", {ABS_X, ABS_Y, ABS_RZ, ABS_THROTTLE}, {0, 1, 5, 6}},
      {"rudder without twist", {ABS_X, ABS_Y, ABS_THROTTLE, ABS_RUDDER}, {0, 1, 6, 5}},
      {"rudder beside a twist", {ABS_X, ABS_Y, ABS_RZ, ABS_THROTTLE, ABS_RUDDER}, {0, 1, 5, 6, 7}},
      {"more than two sliders", {ABS_X, ABS_GAS, ABS_BRAKE, ABS_WHEEL}, {0, 6, 7, -1}},
      {"pedals alone", {ABS_Z, ABS_RX}, {2, 3}},
  };
  for (const row& r : rows) EXPECT_EQ(platform::axis_slots_from_abs_codes(r.codes), r.slots) << r.what;
}

TEST(JoystickConversions, SdlValuesBecomeProgramUnits) {
  EXPECT_EQ(platform::scale_joystick_axis(32767), 1000);
  EXPECT_EQ(platform::scale_joystick_axis(-32768), -1000);
  EXPECT_EQ(platform::scale_joystick_axis(0), 0);
  EXPECT_EQ(platform::scale_joystick_axis(16384), 500);
  struct row {
    int bits;
    std::uint32_t hundredths;
  } rows[] = {{0x01, 0}, {0x03, 4500}, {0x02, 9000}, {0x06, 13500}, {0x04, 18000},
              {0x0C, 22500}, {0x08, 27000}, {0x09, 31500}, {0x00, platform::hat_centred}};
  for (const row& r : rows) EXPECT_EQ(platform::hat_hundredths_of_degree(r.bits), r.hundredths) << r.bits;
}

}  // namespace
