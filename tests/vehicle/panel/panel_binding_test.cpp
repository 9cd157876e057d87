// The panel's value-binding table and the vehicle's panel: the typed dummies of an unbound table,
// each of the 74 vehicle slots reading its own field (whatever the type of vehicle), the table
// back on its dummies after unbinding, and the panel made through the panel module's factory at
// its place, in its marine variant for the surface types, replaced and deleted with the vehicle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/panel_factory_recorder.h"
#include "support/temp_tree.h"
#include "support/vehicle_frames.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/panel_bindings.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

namespace {

using value_type = panel_bindings::value_type;

// The vehicle's fields by slot, as the cockpit reads them.
struct flag_slot {
  int slot;
  std::uint8_t vehicle::*field;
};
struct integer_slot {
  int slot;
  std::int32_t vehicle::*field;
};
struct real_slot {
  int slot;
  float vehicle::*field;
};
constexpr flag_slot flag_slots[] = {
    {0, &vehicle::auto_pilot}, {1, &vehicle::cockpit_light},   {2, &vehicle::engine_on}, {3, &vehicle::stalled},
    {4, &vehicle::parking_brake}, {5, &vehicle::gear_down},   {6, &vehicle::hook_down}, {46, &vehicle::engine_reverse},
    {53, &vehicle::auto_sail},  {62, &vehicle::docked},
};
constexpr integer_slot integer_slots[] = {
    {7, &vehicle::flaps}, {8, &vehicle::spoilers}, {24, &vehicle::wpt_index}, {63, &vehicle::horn_until}};
constexpr real_slot real_slots[] = {
    {9, &vehicle::rpm},
    {10, &vehicle::rpm1},
    {11, &vehicle::rpm2},
    {12, &vehicle::fuel_fraction},
    {13, &vehicle::angle_of_attack},
    {14, &vehicle::heading},
    {15, &vehicle::pitch},
    {16, &vehicle::sideslip},
    {17, &vehicle::bank},
    {18, &vehicle::speed},
    {19, &vehicle::altitude},
    {20, &vehicle::vertical_speed},
    {21, &vehicle::turn_rate},
    {22, &vehicle::g_load},
    {23, &vehicle::height_above_ground},
    {25, &vehicle::wpt_course},
    {26, &vehicle::wpt_distance},
    {31, &vehicle::flaps_pos},
    {32, &vehicle::brake},
    {33, &vehicle::spoilers_pos},
    {34, &vehicle::trim},
    {35, &vehicle::gear_pos},
    {36, &vehicle::rotor_speed},
    {37, &vehicle::rotor_torque},
    {38, &vehicle::stick_x},
    {39, &vehicle::stick_y},
    {40, &vehicle::rudder},
    {41, &vehicle::throttle},
    {42, &vehicle::throttle1},
    {43, &vehicle::throttle2},
    {44, &vehicle::prop_pitch},
    {45, &vehicle::mixture},
    {47, &vehicle::ballast},
    {48, &vehicle::flow},
    {49, &vehicle::body_temp},
    {50, &vehicle::volume},
    {51, &vehicle::bow_thruster},
    {52, &vehicle::stern_thruster},
    {54, &vehicle::wind_angle},
    {55, &vehicle::airspeed},
    {56, &vehicle::jib_angle},
    {57, &vehicle::main_sail_angle},
    {58, &vehicle::main_sail_drive},
    {59, &vehicle::jib_drive},
    {60, &vehicle::main_sail},
    {61, &vehicle::jib_sail},
    {67, &vehicle::azipod1},
    {68, &vehicle::azipod2},
    {69, &vehicle::ap_altitude},
    {70, &vehicle::ap_heading},
    {71, &vehicle::ap_speed},
    {73, &vehicle::display_flags},
};

class PanelBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_surface_ = w.surface_panel;
    saved_east_ = w.camera_east;
    saved_north_ = w.camera_north;
    std::memcpy(saved_scenery_, w.scenery_name_text, sizeof saved_scenery_);
    v.reset(new vehicle);
    std::snprintf(v->name, sizeof v->name, "%s", "tug");
    give_frames(*v);
  }
  void TearDown() override {
    // A panel still held here is a recorder's stand-in, gone with the recorder: the panel
    // module's own factory is back and must not delete it.
    v->panel = nullptr;
    v.reset();
    scene_proxie& w = g_scene_proxie;
    w.surface_panel = saved_surface_;
    w.camera_east = saved_east_;
    w.camera_north = saved_north_;
    std::memcpy(w.scenery_name_text, saved_scenery_, sizeof saved_scenery_);
  }

  void name_panel(const char* name) { std::snprintf(v->panel_name, sizeof v->panel_name, "%s", name); }
  recorded_panel& current() { return panel_factory_recorder::of(v->panel); }

  std::unique_ptr<vehicle> v;

 private:
  bool saved_surface_ = false;
  float saved_east_ = 0, saved_north_ = 0;
  char saved_scenery_[sizeof g_scene_proxie.scenery_name_text] = {};
};

void expect_unbound(const panel_bindings& t) {
  for (int s = 0; s < panel_bindings::slot_count; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_TRUE(t.is_unbound(s));
    EXPECT_FALSE(t.flag(s));
    EXPECT_EQ(t.integer(s), 0);
    EXPECT_STREQ(t.text(s), "");
    EXPECT_EQ(t.real(s), 0.0f);
  }
}

TEST_F(PanelBinding, AnUnboundTableReadsTheDummyOfEachSlotsType) {
  panel_bindings t;
  expect_unbound(t);
  // The slot types of the plug-in contract.
  for (int s : {0, 1, 2, 3, 4, 5, 6, 46, 53, 62, 64, 65, 66}) EXPECT_EQ(panel_bindings::type_of(s), value_type::flag);
  for (int s : {7, 8, 24, 63}) EXPECT_EQ(panel_bindings::type_of(s), value_type::integer);
  for (int s : {29, 30}) EXPECT_EQ(panel_bindings::type_of(s), value_type::text);
  for (int s : {9, 23, 25, 28, 31, 45, 47, 52, 54, 61, 67, 73, 74, 322})
    EXPECT_EQ(panel_bindings::type_of(s), value_type::real);
  // Every slot of a type shares one dummy.
  EXPECT_EQ(t.slots[0], t.slots[66]);
  EXPECT_EQ(t.slots[7], t.slots[63]);
  EXPECT_EQ(t.slots[29], t.slots[30]);
  EXPECT_EQ(t.slots[9], t.slots[322]);
  EXPECT_NE(t.slots[0], t.slots[9]);
}

TEST_F(PanelBinding, ABinderTakesOnlyAValueOfTheSlotsTypeInsideTheTable) {
  panel_bindings t;
  const float f = 2;
  const std::uint8_t b = 1;
  const std::int32_t i = 3;
  EXPECT_FALSE(t.bind(0, &f));   // a flag slot
  EXPECT_FALSE(t.bind(9, &b));   // a float slot
  EXPECT_FALSE(t.bind(9, &i));
  EXPECT_FALSE(t.bind(7, "x"));  // an integer slot
  EXPECT_FALSE(t.bind(-1, &f));
  EXPECT_FALSE(t.bind(panel_bindings::slot_count, &f));
  EXPECT_FALSE(t.bind(9, static_cast<const float*>(nullptr)));
  expect_unbound(t);
  // Read as another type, or outside the table, a slot reads zero.
  ASSERT_TRUE(t.bind(9, &f));
  EXPECT_EQ(t.integer(9), 0);
  EXPECT_FALSE(t.flag(9));
  EXPECT_EQ(t.real(400), 0.0f);
  EXPECT_EQ(t.real(9), 2.0f);
}

TEST_F(PanelBinding, EveryVehicleSlotReadsItsOwnFieldWhateverTheVehicleType) {
  scene_proxie& w = g_scene_proxie;
  w.camera_east = 27.5f;
  w.camera_north = 28.5f;
  std::snprintf(w.scenery_name_text, sizeof w.scenery_name_text, "%s", "Kestrel Bay");
  for (int type : {vehicle_type::hang_glider, vehicle_type::airplane, vehicle_type::helicopter, vehicle_type::balloon,
                   vehicle_type::land, vehicle_type::boat, vehicle_type::sub}) {
    SCOPED_TRACE("type " + std::to_string(type));
    vehicle r;
    r.type = type;
    std::snprintf(r.name, sizeof r.name, "%s", "launch");
    // Each field holds its slot's number, so a swapped or missing slot shows.
    for (const auto& s : flag_slots) r.*s.field = static_cast<std::uint8_t>(s.slot + 1);
    for (const auto& s : integer_slots) r.*s.field = s.slot;
    for (const auto& s : real_slots) r.*s.field = s.slot + 0.5f;
    r.light_on[130] = 64;
    r.light_on[129] = 65;
    r.light_on[128] = 66;
    r.anim_values[0] = 72.5f;

    panel_bindings t;
    r.bind_panel_values(t);
    for (const auto& s : flag_slots) {
      EXPECT_EQ(t.slots[s.slot], &(r.*s.field)) << "slot " << s.slot;
      EXPECT_TRUE(t.flag(s.slot)) << "slot " << s.slot;
      EXPECT_EQ(*static_cast<const std::uint8_t*>(t.slots[s.slot]), s.slot + 1);
    }
    for (const auto& s : integer_slots) {
      EXPECT_EQ(t.slots[s.slot], &(r.*s.field)) << "slot " << s.slot;
      EXPECT_EQ(t.integer(s.slot), s.slot);
    }
    for (const auto& s : real_slots) {
      EXPECT_EQ(t.slots[s.slot], &(r.*s.field)) << "slot " << s.slot;
      EXPECT_EQ(t.real(s.slot), s.slot + 0.5f) << "slot " << s.slot;
    }
    EXPECT_EQ(t.slots[64], &r.light_on[130]);  // cabin
    EXPECT_EQ(t.slots[65], &r.light_on[129]);  // navigation
    EXPECT_EQ(t.slots[66], &r.light_on[128]);  // anchor
    EXPECT_EQ(t.slots[72], &r.anim_values[0]);
    EXPECT_EQ(t.real(72), 72.5f);
    // The world's camera position and scenery; the vehicle's folder name.
    EXPECT_EQ(t.slots[27], &w.camera_east);
    EXPECT_EQ(t.real(28), 28.5f);
    EXPECT_STREQ(t.text(29), "Kestrel Bay");
    EXPECT_EQ(t.slots[30], r.name);
    EXPECT_STREQ(t.text(30), "launch");
    // A live binding: the instrument sees the value of this frame.
    r.throttle = 0.25f;
    EXPECT_EQ(t.real(41), 0.25f);
    for (int s = 0; s < panel_bindings::vehicle_slots; ++s) EXPECT_FALSE(t.is_unbound(s)) << "slot " << s;
    for (int s = panel_bindings::vehicle_slots; s < panel_bindings::slot_count; ++s)
      EXPECT_TRUE(t.is_unbound(s)) << "slot " << s;

    // Unbound again, nothing points into the vehicle.
    t.unbind_values();
    expect_unbound(t);
  }
}

TEST_F(PanelBinding, ANullPanelOrAbsentPanelModuleBindsNothing) {
  panel_factory saved = g_panel_factory;
  g_panel_factory = {};
  recorded_panel stand_in;
  v->bind_panel_values(reinterpret_cast<panel*>(&stand_in));
  expect_unbound(stand_in.bindings);
  g_panel_factory = saved;

  panel_factory_recorder panels;
  v->bind_panel_values(static_cast<panel*>(nullptr));
  v->bind_panel_values(reinterpret_cast<panel*>(&stand_in));
  EXPECT_EQ(stand_in.bindings.slots[41], &v->throttle);
}

TEST_F(PanelBinding, ThePanelIsMadeAtItsPlaceInTheBodyFrameBoundAndItsNameConsumed) {
  panel_factory_recorder panels;
  v->create_panel(0, 0, 0);
  EXPECT_TRUE(panels.made.empty());  // no [panel_name]: no panel
  EXPECT_EQ(v->panel, nullptr);

  name_panel("bridge");
  v->panel_x = 0.5f;
  v->panel_y = 1;
  v->panel_z = 2;
  v->panel_alfa = 0.1f;
  v->panel_beta = 0.2f;
  v->panel_gama = 0.3f;
  v->panel_scale = 0.8f;
  v->create_panel(1, -2, 3);
  ASSERT_EQ(panels.made.size(), 1u);
  ASSERT_NE(v->panel, nullptr);
  const recorded_panel& p = current();
  EXPECT_EQ(p.name, "bridge");
  EXPECT_FLOAT_EQ(p.at.position.x, 1.5f);
  EXPECT_FLOAT_EQ(p.at.position.y, -1);
  EXPECT_FLOAT_EQ(p.at.position.z, 5);
  EXPECT_FLOAT_EQ(p.at.alfa, 0.1f);
  EXPECT_FLOAT_EQ(p.at.beta, 0.2f);
  EXPECT_FLOAT_EQ(p.at.gama, 0.3f);
  EXPECT_FLOAT_EQ(p.at.scale, 0.8f);
  EXPECT_TRUE(p.loaded);
  EXPECT_EQ(p.parent, v->body_frame);
  EXPECT_EQ(p.bindings.slots[41], &v->throttle);
  EXPECT_EQ(p.bindings.slots[30], v->name);
  EXPECT_EQ(v->panel_component, 0);
  EXPECT_EQ(std::string(v->panel_name, sizeof v->panel_name), std::string(sizeof v->panel_name, '\0'));

  // The name was consumed: a second call makes nothing and keeps the panel.
  panel* first = v->panel;
  v->create_panel(0, 0, 0);
  EXPECT_EQ(panels.made.size(), 1u);
  EXPECT_EQ(v->panel, first);
}

TEST_F(PanelBinding, SurfaceVehiclesLoadTheMarineVariant) {
  panel_factory_recorder panels;
  for (int type = vehicle_type::hang_glider; type <= vehicle_type::sub; ++type) {
    v->type = type;
    g_scene_proxie.surface_panel = !(type >= 10);  // the opposite of what the load must see
    name_panel("bridge");
    v->create_panel(0, 0, 0);
    ASSERT_NE(v->panel, nullptr);
    EXPECT_EQ(current().marine, type >= vehicle_type::land) << "type " << type;
  }
}

TEST_F(PanelBinding, ANewPanelReplacesTheOldAndTheVehicleDeletesItsPanel) {
  panel_factory_recorder panels;
  name_panel("bridge");
  v->create_panel(0, 0, 0);
  name_panel("wheelhouse");
  v->create_panel(0, 0, 0);
  ASSERT_EQ(panels.made.size(), 2u);
  EXPECT_TRUE(panels.made[0]->destroyed);
  expect_unbound(panels.made[0]->bindings);
  EXPECT_EQ(current().name, "wheelhouse");

  v->unload();
  EXPECT_EQ(v->panel, nullptr);
  EXPECT_EQ(panels.destroyed(), 2);
  v->unload();  // again: nothing more
  EXPECT_EQ(panels.destroyed(), 2);
}

TEST_F(PanelBinding, WithoutThePanelModuleNoPanelIsMadeAndNothingBreaks) {
  panel_factory saved = g_panel_factory;
  g_panel_factory = {};
  name_panel("bridge");
  v->create_panel(0, 0, 0);
  EXPECT_EQ(v->panel, nullptr);
  v->unload();
  g_panel_factory = saved;
}

}  // namespace

// The panel module's own factory: the vehicle's panel is a real panel, loaded from its folder in
// the body frame, in the marine variant for a boat, and bound to the vehicle.
TEST_F(PanelBinding, TheVehicleLoadsARealPanelInItsBodyFrameAndBindsIt) {
  temp_tree tree;
  tree.file("panels/bridge/panel.cfg", "1 [scale] 2 [instruments] speed [name] 0.1 [xpos] comp [name] -0.1 [xpos]");
  tree.file("instruments/speed/instrument.cfg", "1 n 0 x 0 y 0 z 1 s 0 a 100 b 0 c -4.7 d");
  tree.file("instruments/comp/instrument.cfg", "1 n 0 x 0 y 0 z 1 s 0 a 6.2832 b 0 c 6.2832 d");
  v->type = vehicle_type::boat;
  v->panel_x = 0.5f;
  name_panel("bridge");
  v->create_panel(0, 0, 0);
  ASSERT_NE(v->panel, nullptr);
  const ::panel& p = *v->panel;
  ASSERT_NE(p.panel_frame, nullptr);
  EXPECT_EQ(p.panel_frame->parent, v->body_frame);
  EXPECT_FLOAT_EQ(p.panel_frame->local.m[3][0], 0.5f);
  ASSERT_EQ(p.instrument_count, 2);
  EXPECT_EQ(p.instruments[0]->needle_count, 1);
  EXPECT_EQ(p.instruments[1]->type, 12);  // a compass on a boat reads as the heading compass
  EXPECT_EQ(p.bindings.slots[18], &v->speed);
  v->speed = 12.5f;
  EXPECT_EQ(p.bindings.real(18), 12.5f);
  // The vehicle's unload deletes the panel with its frames before the body frame goes.
  v->unload();
  EXPECT_EQ(v->panel, nullptr);
}

// The step's panel entries reach the real panel: its frame is the one the step gates on, and its
// paced update moves the needles from the vehicle's values.
TEST_F(PanelBinding, TheStepsPanelEntriesMoveTheRealPanelsNeedles) {
  temp_tree tree;
  tree.file("panels/bridge/panel.cfg", "1 [scale] 1 [instruments] speed [name] 0.1 [xpos]");
  tree.file("instruments/speed/instrument.cfg", "1 n 0 x 0 y 0 z 1 s 0 a 100 b 0 c -4.7 d");
  name_panel("bridge");
  v->create_panel(0, 0, 0);
  ASSERT_NE(v->panel, nullptr);
  ::panel& p = *v->panel;
  const vehicle_step_operations ops = default_step_operations();
  EXPECT_EQ(ops.panel_frame(p), p.panel_frame);
  const std::int32_t saved_now = g_scene_proxie.now_ms;
  g_scene_proxie.now_ms = p.last_update_ms + 100;
  v->speed = 50;
  ops.panel_frame_move(p);
  EXPECT_FLOAT_EQ(p.instruments[0]->needles[0]->value, 50);
  EXPECT_NEAR(p.instruments[0]->needles[0]->angle, -2.35f, 1e-5f);
  g_scene_proxie.now_ms = saved_now;
  v->unload();
}
