// Part animation: every slot's law from an identity rest matrix against a matrix the test builds
// from its rows, the 30 ms tick on the world clock, the lags and their limits, the parts that need
// a parent, the switch between slow and fast propellers and rotors, the wheels, the twin flames,
// the doors, the gear contact heights and the parachute turning into the flow.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/random.h"
#include "scene_graph/shierarchy.h"
#include "support/part_model.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// ---- Matrices from the rows the animation's laws are written with (row vectors, A B applies A
// first).
mat4 rows(vec3 x, vec3 y, vec3 z, vec3 p = {0, 0, 0}) {
  // The translation sits in the fourth row, as row vectors need, which is why the tests below read
  // a part's height from m[3][1] and its x from m[3][0].
  return {{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {p.x, p.y, p.z, 1}}};
}
// A positive angle tips the z axis towards -y: its row becomes (0, -sin t, cos t). Together with
// ry and rz this fixes the sign of every expected angle in the law table.
mat4 rx(float t) { return rows({1, 0, 0}, {0, std::cos(t), std::sin(t)}, {0, -std::sin(t), std::cos(t)}); }
// A positive angle swings the z axis towards +x.
mat4 ry(float t) { return rows({std::cos(t), 0, -std::sin(t)}, {0, 1, 0}, {std::sin(t), 0, std::cos(t)}); }
mat4 rz(float t) { return rows({std::cos(t), std::sin(t), 0}, {-std::sin(t), std::cos(t), 0}, {0, 0, 1}); }
// With row vectors the leftmost factor acts first, so roll is applied, then pitch, then yaw, the
// reverse of the argument order.
mat4 ypr(float y, float p, float r) { return rz(r) * rx(p) * ry(y); }
mat4 tr(float x, float y, float z) { return rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {x, y, z}); }
// Three zeros give a matrix with an empty 3x3 part, the form expected of a flame that is out.
mat4 sc(float x, float y, float z) { return rows({x, 0, 0}, {0, y, 0}, {0, 0, z}); }

::testing::AssertionResult near(const mat4& got, const mat4& want) {
  // The test is written as not-less-than instead of greater-than so that a NaN element, for which
  // every comparison is false, also fails.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(got.m[r][c] - want.m[r][c]) < 2e-5f))
        return ::testing::AssertionFailure() << "element " << r << "," << c << " is " << got.m[r][c] << ", not "
                                             << want.m[r][c];
  return ::testing::AssertionSuccess();
}

// The n-th draw of the program's generator after `seed`, as a jitter and as a flame factor.
int draw(std::uint32_t seed, int n) {
  // A generator of its own leaves the program's shared one untouched. Each call starts again from
  // the seed, so n counts from zero and draw(seed, 2) steps past draws 0 and 1 first.
  random15 g(seed);
  int v = 0;
  for (int i = 0; i <= n; ++i) v = g.next();
  return v;
}
// Runs from +0.03 at n = 0 down to -0.03 at n = 32767, so a larger draw gives a smaller jitter.
float jitter_of(int n) { return 0.03f - 0.06f * static_cast<float>(n) / 32767.0f; }
// Runs from 0.75 at n = 0 to 1 at n = 32767: a flame shrinks by at most a quarter and never
// exceeds its throttle.
float flicker_of(int n) { return 0.75f + 0.25f * static_cast<float>(n) / 32767.0f; }

// The same value goes to seed_rand15 and to draw, which lets the tests predict the random numbers
// the animation takes.
constexpr std::uint32_t seed = 4711;

// A vehicle whose model holds a node in every slot at the origin (identity rest matrices), on a
// world clock the test sets: ticks of 100 ms at a 20 ms frame, one simulated second per second.
class PartAnimation : public ::testing::Test {
 protected:
  // The world clock is a global shared with other tests, so its three values are saved here and
  // put back in TearDown. The expected numbers rest on the ones set: rpm 100 over the 0.05 s step
  // gives 5, and rotor speed 2 gives 0.1 rad.
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_now_ = w.now_ms;
    saved_frame_ = w.frame_seconds;
    saved_sim_ = w.sim_seconds;
    w.now_ms = 1000;
    w.frame_seconds = 0.02f;
    w.sim_seconds = 0.05f;
    seed_rand15(seed);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.now_ms = saved_now_;
    w.frame_seconds = saved_frame_;
    w.sim_seconds = saved_sim_;
  }
  // Every slot filled, or only those listed.
  std::unique_ptr<vehicle> filled(int type = vehicle_type::airplane, std::vector<int> only = {}) {
    // An empty list means all slots, so a vehicle without parts can't be asked for this way. The
    // list is taken by value because it is filled in place.
    auto v = vehicle_with_model(type);
    if (only.empty())
      for (int i = 0; i < vehicle::part_slots; ++i) only.push_back(i);
    // The nodes go straight into their slots without a search by name, so the names made here need
    // not match the slot table.
    for (int i : only) v->part_frames[i] = add_part(v->model, ("part" + std::to_string(i)).c_str());
    // Has to come after the slots are filled: a node put in later has no rest matrix until the
    // test sets part_rest itself.
    v->init_part_frames();
    v->twin_engines = v->has_fast_props = 0;  // the parts would set them: the cases choose
    return v;
  }
  // One tick 1000 ms after the last (counted as 100 ms).
  void tick(vehicle& v) {
    // The clock moves before the call, so the 30 ms limit is passed every time and each tick
    // counts the same 0.1 s, however many follow each other.
    g_scene_proxie.now_ms += 1000;
    v.animate_parts();
  }

 private:
  std::int32_t saved_now_ = 0;
  float saved_frame_ = 0, saved_sim_ = 0;
};

// k = 5 max(frame time, 0.1 s) = 0.5 for every lag below; the door travel is 0.02 per tick.
struct law_case {
  const char* name;
  int slot;
  // Runs on the finished vehicle just before its single tick.
  std::function<void(vehicle&)> set;
  // Evaluated after the tick, once for the local and once for the world matrix, so it must give
  // the same answer twice; the flame row does because draw starts from the seed each time.
  std::function<mat4(const vehicle&)> want;
  // Last and with a default, so that only the boat rows have to name a type.
  int type = vehicle_type::airplane;
};

// Each row gets a fresh vehicle with all slots filled, one tick, and a comparison of its own slot.
// As the other parts are animated in the same tick, their random draws count too and shift the
// ones a later slot receives.
TEST_F(PartAnimation, EverySlotFollowsItsLaw) {
  // Three different sizes and one negative sign, so that a law reading the wrong control or
  // dropping a sign can't pass. The left elevon, for example, gets -(-0.3 + 0.1) = 0.2 and the
  // right one -(-0.3 - 0.1) = 0.4.
  const float da = 0.2f, de = -0.3f, dr = 0.25f;
  auto controls = [=](vehicle& v) {
    v.aileron_anim = da;
    v.elevator_anim = de;
    v.rudder_anim = dr;
  };
  // The first two draws after the seed belong to the yaw string: the first is added to its yaw,
  // the second subtracted from its pitch.
  const float j1 = jitter_of(draw(seed, 0)), j2 = jitter_of(draw(seed, 1));
  // Positions set directly, such as flaps_pos and spoilers_pos, keep their value through the tick
  // because replay_playing is off. Lagged values start at zero and cover half the way: the cable
  // handle gets 0.5 of 1 with the hook out. The rotor tilt is half the control angle, so an
  // elevator at 1 asks for 0.5 rad and is cut to 0.1745.
  const law_case cases[] = {
      {"elevator", 0, controls, [=](const vehicle&) { return rx(de); }},
      {"third elevator", 2, controls, [=](const vehicle&) { return rx(de); }},
      {"rudder", 4, controls, [=](const vehicle&) { return ry(dr); }},
      {"azipod rudder 4 takes the left pod", 4,
       [](vehicle& v) { v.has_azipods = 1, v.azipod2 = 0.4f, v.azipod1 = -0.1f; },
       [](const vehicle&) { return ry(0.4f); }},
      {"azipod rudder 5 the right", 5, [](vehicle& v) { v.has_azipods = 1, v.azipod2 = 0.4f, v.azipod1 = -0.1f; },
       [](const vehicle&) { return ry(-0.1f); }},
      {"azipod rudder 6 the helm", 6, [](vehicle& v) { v.has_azipods = 1, v.stick_x = 0.5f, v.thrust_angle = 0.6f; },
       [](const vehicle&) { return ry(-0.3f); }},
      {"rudder carrying a propeller", 7, [](vehicle& v) { v.attach_props = 1, v.stick_x = -0.5f, v.thrust_angle = 0.6f; },
       [](const vehicle&) { return ry(0.3f); }},
      {"left aileron", 8, controls, [=](const vehicle&) { return rx(-da); }},
      {"right aileron", 9, controls, [=](const vehicle&) { return rx(da); }},
      {"second left aileron", 10, controls, [=](const vehicle&) { return rx(-da); }},
      {"second right aileron", 11, controls, [=](const vehicle&) { return rx(da); }},
      {"left elevon", 12, controls, [=](const vehicle&) { return rx(-(de + 0.5f * da)); }},
      {"right elevon", 13, controls, [=](const vehicle&) { return rx(-(de - 0.5f * da)); }},
      {"stick", 15, controls, [=](const vehicle&) { return ypr(0, 0.5f * de, -0.5f * da); }},
      {"hand wheel", 16, controls, [=](const vehicle&) { return tr(0, 0, 0.25f * de) * rz(-da); }},
      {"yoke", 19, controls, [=](const vehicle&) { return rz(-da); }},
      {"yoke column", 20, controls, [=](const vehicle&) { return rx(0.5f * de); }},
      {"helm", 22, controls, [=](const vehicle&) { return rz(-2 * pi * da); }},
      {"slow left propeller, single engine ahead", 24, [](vehicle& v) { v.rpm = 100; },
       [](const vehicle&) { return rz(0.5f); }},
      {"slow right propeller in reverse", 25, [](vehicle& v) { v.rpm = 100, v.engine_reverse = 1; },
       [](const vehicle&) { return rz(-0.5f); }},
      {"counter-rotating right propeller", 27, [](vehicle& v) { v.rpm = 100, v.ccw_right = 1; },
       [](const vehicle&) { return rz(-0.5f); }},
      {"twin boat's left propeller astern below half throttle", 24,
       [](vehicle& v) { v.twin_engines = 1, v.rpm2 = 100, v.throttle2 = 0.3f; },
       [](const vehicle&) { return rz(-0.5f); }, vehicle_type::boat},
      {"fast propeller at speed", 29, [](vehicle& v) { v.has_fast_props = 1, v.rpm = 1000; },
       [](const vehicle&) { return rz(2 * pi * std::sin(1.0f) * 0.05f); }},
      {"slow main rotor", 40, [=](vehicle& v) { controls(v), v.rotor_speed = 2; },
       [=](const vehicle&) { return ry(-0.1f) * ypr(0, 0.5f * de, -0.5f * da); }},
      {"slow left rotor, counter-rotating", 32, [=](vehicle& v) { controls(v), v.rotor_speed = 2, v.ccw_left = 1; },
       [=](const vehicle&) { return ry(0.1f) * ypr(0, 0.5f * de, -0.5f * da); }},
      {"rotor tilt held to 10 degrees", 36, [](vehicle& v) { v.elevator_anim = 1, v.rotor_speed = 2; },
       [](const vehicle&) { return ry(-0.1f) * ypr(0, 0.17453294f, 0); }},
      {"slow tail rotor", 42, [](vehicle& v) { v.rotor_speed = 2; }, [](const vehicle&) { return rx(0.2f); }},
      {"right pedal", 44, controls, [=](const vehicle&) { return rx(-dr); }},
      {"left pedal", 45, controls, [=](const vehicle&) { return rx(dr); }},
      {"throttle", 48, [](vehicle& v) { v.throttle = 0.7f; }, [](const vehicle&) { return rx(0.7f); }},
      {"engine 1 lever", 49, [](vehicle& v) { v.throttle1 = 0.6f; }, [](const vehicle&) { return rx(0.6f); }},
      {"engine 2 lever", 50, [](vehicle& v) { v.throttle2 = 0.4f; }, [](const vehicle&) { return rx(0.4f); }},
      {"push throttle", 51, [](vehicle& v) { v.throttle = 0.7f; }, [](const vehicle&) { return tr(0, 0, 0.07f); }},
      {"flex wing", 52, [](vehicle& v) { v.stick_y_lag = 0.4f, v.stick_x_lag = -0.2f; },
       [](const vehicle&) { return ypr(0, 0.2f, -0.1f); }},
      {"para wing", 53, [](vehicle& v) { v.canopy_pitch = 0.3f; }, [](const vehicle&) { return rx(0.3f); }},
      {"left handle", 54, controls, [=](const vehicle&) { return rx(-(de + 0.5f * da)); }},
      {"right handle", 55, controls, [=](const vehicle&) { return rx(-(de - 0.5f * da)); }},
      {"air brake", 57, [](vehicle& v) { v.spoilers_pos = 0.498f; }, [](const vehicle&) { return rx(-0.498f); }},
      {"air brake handle", 58, [](vehicle& v) { v.spoilers_pos = 0.498f; }, [](const vehicle&) { return rx(-0.7f * 0.498f); }},
      {"cable handle with the hook out", 59, [](vehicle& v) { v.hook_down = 1; }, [](const vehicle&) { return rx(-0.5f); }},
      {"cable handle towing", 59, [](vehicle& v) { v.towing = 1; }, [](const vehicle&) { return rx(-0.25f); }},
      {"flap", 61, [](vehicle& v) { v.flaps_pos = 0.5f; }, [](const vehicle&) { return rx(-0.7f * 0.5f); }},
      {"vectoring flap", 62, [](vehicle& v) { v.flaps_pos = 0.5f, v.has_vector = 1; },
       [](const vehicle&) { return rx(-pi / 2 * 0.5f); }},
      {"upper spoiler", 65, [](vehicle& v) { v.spoilers_pos = 0.498f; }, [](const vehicle&) { return tr(0, 0.15f * 0.498f, 0); }},
      {"lower spoiler", 66, [](vehicle& v) { v.spoilers_pos = 0.498f; }, [](const vehicle&) { return tr(0, -0.15f * 0.498f, 0); }},
      {"yaw string", 68, [](vehicle& v) { v.sideslip = 0.1f, v.angle_of_attack = 0.2f; },
       [=](const vehicle&) { return ypr(0.1f + j1, 0.2f - j2, 0); }},
      {"radar scanner while the engine runs", 69, [](vehicle& v) { v.engine_on = 1; },
       [](const vehicle&) { return ry(0.45f); }},
      {"radar scanner stopped", 70, [](vehicle&) {}, [](const vehicle&) { return mat4::identity(); }},
      {"left V-tail", 71, controls, [=](const vehicle&) { return rx(-(de + 0.5f * dr)); }},
      {"right V-tail", 72, controls, [=](const vehicle&) { return rx(-(de - 0.5f * dr)); }},
      {"collective", 73, [](vehicle& v) { v.throttle = 0.7f; }, [](const vehicle&) { return rx(-0.35f); }},
      {"engine flame", 76, [](vehicle& v) { v.throttle = 0.8f, v.engine_on = 1; },
       [=](const vehicle&) {
         // The factor lies between 0.6 and 0.8 here, as throttle 0.8 is multiplied by a flicker of
         // 0.75 to 1.
         const float f = 0.8f * flicker_of(draw(seed, 2));  // after the yaw string's two draws
         return sc(f, f, f);
       }},
      {"afterburner flame needs the afterburner", 74, [](vehicle& v) { v.throttle = 0.8f, v.engine_on = 1, v.engine_type = 3; },
       [](const vehicle&) { return sc(0, 0, 0); }},
      {"burner handle", 79, [](vehicle& v) { v.is_hot_air = 1, v.flow = -0.5f; },
       [](const vehicle&) { return tr(0, -0.025f, 0); }},
      {"canopy handle", 80, [](vehicle& v) { v.is_hot_air = 1, v.flow = 0.5f; },
       [](const vehicle&) { return tr(0, -0.025f, 0); }},
      {"flap handle", 81, [](vehicle& v) { v.flaps_pos = 0.5f; }, [](const vehicle&) { return rx(-0.5f); }},
      {"trim handle", 82, [](vehicle& v) { v.trim = 0.1f; }, [](const vehicle&) { return rx(-0.2f); }},
      {"push cable", 84, [](vehicle& v) { v.hook_down = 1; }, [](const vehicle&) { return tr(0, 0, -0.05f); }},
      {"push pitch", 85, [](vehicle& v) { v.prop_pitch = 0.5f; }, [](const vehicle&) { return tr(0, 0, 0.05f); }},
      {"pitch lever", 86, [](vehicle& v) { v.prop_pitch = 0.5f; }, [](const vehicle&) { return rx(0.5f); }},
      {"push mixture", 87, [](vehicle& v) { v.mixture = 0.3f; }, [](const vehicle&) { return tr(0, 0, 0.03f); }},
      {"mixture lever", 88, [](vehicle& v) { v.mixture = 0.3f; }, [](const vehicle&) { return rx(0.3f); }},
      {"boat steering by the helm", 90, [](vehicle& v) { v.stick_x_lag = -0.5f, v.steer_angle = 0.8f; },
       [](const vehicle&) { return ry(-0.2f); }, vehicle_type::boat},
      {"aircraft nose wheel by the pedals", 89,
       [](vehicle& v) { v.rudder_lag = 0.5f, v.steer_angle = 0.8f, v.nose_gear_z = -1; },
       [](const vehicle&) { return ry(-0.2f); }},
      {"road wheel rolling", 93, [](vehicle& v) { v.on_ground = 1, v.water_speed = 2; },
       [](const vehicle&) { return rx(0.5f); }},  // 0.05 s x 2 m/s over the smallest radius 0.2
      {"swing door", 126, [](vehicle& v) { v.doors_open = 1; }, [](const vehicle&) { return rx(-0.02f); }},
      {"slide door", 129, [](vehicle& v) { v.pdoors_open = 1; }, [](const vehicle&) { return tr(0, 0, -0.02f); }},
      {"left sweep", 130, [](vehicle& v) { v.sweeps_open = 1; }, [](const vehicle&) { return ry(-0.02f); }},
      {"right sweep", 131, [](vehicle& v) { v.sweeps_open = 1; }, [](const vehicle&) { return ry(0.02f); }},
      {"left fold", 132, [](vehicle& v) { v.folding_on = 1; }, [](const vehicle&) { return rz(-0.03f); }},
      {"right fold", 133, [](vehicle& v) { v.folding_on = 1; }, [](const vehicle&) { return rz(0.03f); }},
      {"left reverser", 134, [](vehicle& v) { v.engine_reverse = 1; }, [](const vehicle&) { return rx(0.02f); }},
      {"right reverser", 135, [](vehicle& v) { v.engine_reverse = 1; }, [](const vehicle&) { return rx(-0.02f); }},
      {"light part stays", 137, [](vehicle& v) { v.throttle = 1; }, [](const vehicle&) { return mat4::identity(); }},
  };
  for (const law_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = filled(c.type);
    v->folds_angle = 1.5f;  // 0.03 per tick at a 20 ms frame
    // Must follow filled, which clears twin_engines and has_fast_props; set earlier, those rows
    // would lose their choice.
    c.set(*v);
    seed_rand15(seed);  // new nodes draw from the generator too
    tick(*v);
    EXPECT_TRUE(near(v->part_frames[c.slot]->local, c.want(*v)));
    // The world matrix follows (the model sits at the origin).
    EXPECT_TRUE(near(v->part_frames[c.slot]->world, c.want(*v)));
  }
}

// Flaps serve as the probe: from 0 towards a target of 1, flaps_pos after one tick equals the lag
// factor k itself.
TEST_F(PartAnimation, TheTickComesEvery30msOfWorldTimeAndCountsAtMost100ms) {
  auto v = filled();
  v->replay_playing = 1;  // a played-back vehicle's flaps move with the tick
  // Notch 4 stands for a flap position of 1, the full travel.
  v->flaps = 4;
  v->anim_clock = 1000;
  // The interval is tested in both directions, since the world clock may also be set back.
  for (int offset : {29, -29}) {
    g_scene_proxie.now_ms = 1000 + offset;
    v->animate_parts();
    // The clock keeps its old value when no tick is due, so frames shorter than 30 ms add up
    // instead of being lost.
    EXPECT_EQ(v->anim_clock, 1000) << offset;
    EXPECT_EQ(v->flaps_pos, 0) << offset;
    EXPECT_TRUE(near(v->part_frames[60]->local, mat4::identity())) << offset;
  }
  // 30 ms is a tick; k = 5 x max(0.02, 0.03).
  g_scene_proxie.now_ms = 1030;
  v->animate_parts();
  EXPECT_EQ(v->anim_clock, 1030);
  // 5 x 0.03 = 0.15 of the way from 0 to 1; the 30 ms elapsed outweigh the 20 ms frame.
  EXPECT_FLOAT_EQ(v->flaps_pos, 0.15f);
  // A jump of 5 s counts as 0.1 s: half the way.
  v->flaps_pos = 0;
  g_scene_proxie.now_ms = 6030;
  v->animate_parts();
  // The limit gives k = 5 x 0.1 = 0.5; uncapped, 5 s would give k = 25 and throw the flaps far
  // past their target.
  EXPECT_FLOAT_EQ(v->flaps_pos, 0.5f);
  // Backwards by 5 s: the frame time alone.
  v->flaps_pos = 0;
  g_scene_proxie.now_ms = 1030;
  v->animate_parts();
  // The clock follows the world back as well. Had it stayed at 6030, the following frames would go
  // on measuring from a time still to come.
  EXPECT_EQ(v->anim_clock, 1030);
  // A negative interval loses against the frame time: k = 5 x max(0.02, -5) = 0.1.
  EXPECT_FLOAT_EQ(v->flaps_pos, 0.1f);
}

TEST_F(PartAnimation, LagsReachTheirNotchesAndDoorsStayInTheirRange) {
  auto v = filled();
  v->replay_playing = 1;  // the own simulation moves its flaps and spoilers in its step
  v->flaps = 4;
  // Notch 6 comes to 0.996, not to a full 1, so the expected end position below is deliberate.
  v->spoilers = 6;
  // The angle is the limit of the swing door's travel; at 0 the door has nowhere to go even though
  // doors_open is set.
  v->doors_angle = 0;
  v->doors_open = 1;
  // The slide door's limit, reached on the negative side, at -0.5.
  v->doors_move = 0.5f;
  v->pdoors_open = 1;
  // At 0.02 per tick, 60 ticks ask for 1.2 of travel, well past the slide door's 0.5, so the limit
  // must stop it. The lags halve their remaining distance each tick and have settled long before.
  for (int i = 0; i < 60; ++i) tick(*v);
  EXPECT_NEAR(v->flaps_pos, 1.0f, 1e-5f);
  EXPECT_NEAR(v->spoilers_pos, 0.996f, 1e-5f);
  EXPECT_EQ(v->doors_pos, 0) << "a door of angle 0 stays closed";
  EXPECT_TRUE(near(v->part_frames[126]->local, mat4::identity()));
  EXPECT_FLOAT_EQ(v->pdoors_pos, -0.5f);
  v->pdoors_open = 0;
  // Closing again asks for 1.2 back over a distance of 0.5, so this checks the stop at zero.
  for (int i = 0; i < 60; ++i) tick(*v);
  EXPECT_FLOAT_EQ(v->pdoors_pos, 0);
}

TEST_F(PartAnimation, PartsThatNeedAParentOrASpeed) {
  {
    // An elevator or yoke column at the model's root has no side: it never moves.
    auto v = filled(vehicle_type::airplane, {1});
    // Created without a parent, unlike the nodes add_part hangs under the model.
    mesh* loose = nullptr;
    ASSERT_EQ(create_mesh(nullptr, loose), gfx::ok);
    v->part_frames[0] = v->part_frames[20] = loose;
    // These slots were empty when filled ran init_part_frames, so their rest matrices are given by
    // hand.
    v->part_rest[0] = v->part_rest[20] = mat4::identity();
    v->elevator_anim = 0.4f;
    tick(*v);
    EXPECT_TRUE(near(loose->local, mat4::identity()));
    // The model stands at z = 0 here, and that counts as the side which turns the part the
    // positive way.
    EXPECT_TRUE(near(v->part_frames[1]->local, rx(0.4f))) << "the one with a parent moves";
    // A parent behind the origin turns it the other way.
    v->model->set_position(0, 0, -3);
    tick(*v);
    EXPECT_TRUE(near(v->part_frames[1]->local, rx(-0.4f)));
    // The test deletes this node itself, so both slots are emptied first; otherwise the vehicle
    // would be left holding a pointer to a deleted frame.
    v->part_frames[0] = v->part_frames[20] = nullptr;
    delete_frame(loose);
  }
  {
    // rpm x step exactly 5 and rotor speed x step exactly 0.5 show the fast parts.
    auto v = filled();
    v->has_fast_props = 1;
    v->rpm = 100;  // x 0.05 s = 5
    // 10 x 0.05 s = 0.5, the rotor's limit itself.
    v->rotor_speed = 10;
    tick(*v);
    for (int fast : {28, 29, 30, 31, 41, 33, 37}) EXPECT_TRUE(v->part_frames[fast]->enabled) << fast;
    for (int slow : {24, 25, 26, 27, 40, 32, 36}) EXPECT_FALSE(v->part_frames[slow]->enabled) << slow;
    // The angle comes from the sine of rpm / 1000, so 100 rpm gives sin(0.1), as 1000 rpm gave
    // sin(1) in the law table.
    EXPECT_TRUE(near(v->part_frames[29]->local, rz(2 * pi * std::sin(0.1f) * 0.05f)));
    // 99 x 0.05 = 4.95 and, for the rotor below, 9 x 0.05 = 0.45: both just under their limits, so
    // the slow parts must return.
    v->rpm = 99;
    v->rotor_speed = 9;
    tick(*v);
    EXPECT_TRUE(v->part_frames[24]->enabled);
    EXPECT_FALSE(v->part_frames[28]->enabled);
    EXPECT_TRUE(v->part_frames[40]->enabled);
    EXPECT_FALSE(v->part_frames[41]->enabled);
  }
  {
    // At 0.01 m/s the wheels keep their pose; in the air the speed decays by the frame time.
    auto v = filled();
    v->on_ground = 1;
    v->water_speed = 0.01f;
    // A pose other than the rest one tells a wheel that is left alone from one that is put back to
    // rest.
    v->part_frames[93]->local = rx(0.7f);
    tick(*v);
    EXPECT_TRUE(near(v->part_frames[93]->local, rx(0.7f)));
    v->on_ground = 0;
    v->wheel_speed = 2;
    tick(*v);
    // The decay uses the 0.02 s frame, not the 0.1 s of the tick: 2 x (1 - 0.02) = 1.96.
    EXPECT_FLOAT_EQ(v->wheel_speed, 2 - 0.02f * 2);
    // A wheel element lifts its part by its free travel, up to its radius.
    element wheel;
    wheel.radius = 0.3f;
    // The free travel is altitude minus radius, 0.4 - 0.3 = 0.1, which lies below the limit of
    // 0.3.
    wheel.altitude = 0.4f;
    // Entry 0 belongs to slot 93, the first wheel part.
    v->wheel_part_elements[0] = &wheel;
    v->part_frames[93]->local = mat4::identity();
    tick(*v);
    EXPECT_FLOAT_EQ(v->part_frames[93]->local.m[3][1], 0.1f);
    // The element is a local that goes before the vehicle does, so the pointer is cleared while
    // both still exist.
    v->wheel_part_elements[0] = nullptr;
  }
}

TEST_F(PartAnimation, TwinEnginesFeedTheFlamesOnTheirSide) {
  // Built without filled so that only flames are present: no yaw string takes draws first, and
  // each part can have its own x.
  auto v = vehicle_with_model(vehicle_type::airplane);
  // The x position picks the feed. 0.3 and -0.3 count as the two sides, while 0.2, 0 and -0.25
  // still count as the middle and take the common throttle.
  const float xs[5] = {0.2f, 0.3f, -0.3f, 0, -0.25f};  // slots 74..78
  for (int i = 0; i < 5; ++i) v->part_frames[74 + i] = add_part(v->model, "flame", xs[i], 0, -2);
  v->init_part_frames();
  v->twin_engines = 1;
  v->engine_on = 1;
  // Three different throttles, so the size of each flame shows which one fed it.
  v->throttle = 0.5f, v->throttle1 = 1.0f, v->throttle2 = 0.25f;
  // Comes after the nodes are made, because creating them draws from the same generator.
  seed_rand15(seed);
  tick(*v);
  // One draw per feed and not per flame: middle, engine 1, engine 2. The three middle flames
  // therefore flicker together.
  const float f0 = 0.5f * flicker_of(draw(seed, 0)), f1 = 1.0f * flicker_of(draw(seed, 1)),
              f2 = 0.25f * flicker_of(draw(seed, 2));
  const float want[5] = {f0, f1, f2, f0, f0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(v->part_frames[74 + i]->local.m[0][0], want[i], 1e-6f) << 74 + i;
  // The scale is applied before the rest matrix, so the translation row stays 0.3 instead of
  // shrinking with the flame.
  EXPECT_FLOAT_EQ(v->part_frames[75]->local.m[3][0], 0.3f) << "scaled about its own place";
}

TEST_F(PartAnimation, TheGearModelMovesTheGearContactElements) {
  auto v = filled(vehicle_type::airplane, {83});
  SHierarchy* gear = nullptr;
  ASSERT_EQ(create_SHierarchy(v->body_frame, gear), gfx::ok);
  gear->anim_length = 2;
  v->gear_model = gear;
  // Gear up is the far end of the animation: gear_pos grows from 0 towards anim_length while the
  // gear retracts.
  v->gear_down = 0;
  v->main_gear_y = -1.2f;
  v->nose_gear_y = -1.0f;
  element left, right, nose;
  v->gear_left = &left, v->gear_right = &right, v->gear_nose = &nose;
  tick(*v);
  // The gear travels a fixed 0.5 per tick; it doesn't slow down near its end as the lags do.
  EXPECT_FLOAT_EQ(v->gear_pos, 0.5f);
  EXPECT_FLOAT_EQ(gear->applied_time, 0.5f);
  EXPECT_TRUE(near(v->part_frames[83]->local, rx(-(1 - 0.05f))));
  // The contact height shrinks by 0.05 of itself per unit of gear_pos: 0.975 x -1.2 = -1.17 for
  // the main gear, and -0.975 for the nose.
  EXPECT_FLOAT_EQ(left.local.m[3][1], (1 - 0.025f) * -1.2f);
  EXPECT_FLOAT_EQ(nose.local.m[3][1], (1 - 0.025f) * -1.0f);
  for (int i = 0; i < 10; ++i) tick(*v);
  // Ten more ticks would reach 5.5; the position stops 0.001 short of the length 2.
  EXPECT_FLOAT_EQ(v->gear_pos, 1.999f) << "held inside the animation";
  // Without the three standard gears every wheel element follows its rest height.
  v->gear_nose = nullptr;
  element wheel;
  wheel.kind = element_kind::wheel;
  wheel.rest_y = -0.8f;
  v->elements[0] = &wheel;
  v->element_count = 1;
  v->gear_down = 1;
  tick(*v);
  // Lowering runs the same 0.5 back: 1.999 - 0.5.
  EXPECT_FLOAT_EQ(v->gear_pos, 1.499f);
  // 1 - 0.07495 = 0.92505 of the rest height, about -0.74.
  EXPECT_FLOAT_EQ(wheel.local.m[3][1], (1 - 0.05f * 1.499f) * -0.8f);
  // The elements are locals, destroyed before the vehicle, so the list, its count and the gear
  // pointers are emptied first.
  v->elements[0] = nullptr;
  v->element_count = 0;
  v->gear_left = v->gear_right = nullptr;
}

TEST_F(PartAnimation, TheParachuteTurnsItsCanopyIntoTheFlow) {
  auto v = filled(vehicle_type::para_glider, {0});
  SHierarchy* chute = nullptr;
  ASSERT_EQ(create_SHierarchy(v->body_frame, chute), gfx::ok);
  chute->anim_length = 3;
  v->parachute_model = chute;
  element drag;
  drag.relative_velocity = {1, 0, 1};  // from ahead and the right
  v->main_chute = &drag;
  tick(*v);
  // The canopy's animation advances by 0.5 a tick, like the gear's.
  EXPECT_FLOAT_EQ(v->parachute_pos, 0.5f);
  const vec3 f = chute->world.forward();
  // The flow (1, 0, 1) at unit length is 0.7071 in x and in z, so a single tick makes the whole 45
  // degree turn.
  EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-5f);
  // Facing the flow, it stays.
  tick(*v);
  // The turn is measured from the canopy's present heading. Adding 45 degrees again would bring x
  // to 1.
  EXPECT_NEAR(chute->world.forward().x, std::sqrt(0.5f), 1e-5f);
  v->main_chute = nullptr;
}

TEST_F(PartAnimation, RestoringPutsTheRestMatricesBack) {
  auto v = filled();
  v->aileron_anim = 0.3f;
  v->rpm = 100;
  // Two ticks, so that a restore which only undid the latest step would be caught.
  tick(*v);
  tick(*v);
  v->restore_part_matrices();
  // Identity is the right answer for each slot only because filled places its nodes at the origin,
  // unrotated.
  for (int i = 0; i < vehicle::part_slots; ++i) EXPECT_TRUE(near(v->part_frames[i]->local, mat4::identity())) << i;
}

}  // namespace
