// A vehicle's 33 sounds on the null output: which file each slot takes, its minimum distance and
// volume, the frame's laws of a simulated and of a played-back vehicle, the events that sound
// once, and where the sounds are placed around the listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "support/temp_tree.h"
#include "support/vehicle_frames.h"
#include "support/wave_file.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/sound/vehicle_sounds.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

// Counts the volume calls it is handed.
struct counted_station : weapon_station {
  // Overrides the station's volume hook, so a test can tell from the count that apply_volume
  // reached this station, and how often.
  void apply_sound_volume() override { ++volumes; }
  int volumes = 0;
};

namespace slot {
// Indices into the vehicle's sounds and sound_3d arrays. The numbers are positions in the slot
// table, so they have gaps; the tests below write unnamed slots such as 13, 21 and 27 as plain
// numbers.
constexpr int wind = 0, wave = 1, walk = 2, engine = 3, stall = 4, breaking = 5, beep = 6, turf = 9, explode = 10,
              skid = 11, bounce = 12, rotor = 13, flow = 14, stress = 16, bwave = 17, buzzer = 18, bang = 19, horn = 20,
              start = 25, stop = 26, inside = 30, outside = 31;
}  // namespace slot

// Runs each test on the null audio output with a new vehicle and puts the shared globals back
// afterwards. Sounds are not given by default: a test either loads them from files in the
// temporary tree or fills every slot through give_all_sounds, then reads what an update did from
// the buffers' command logs.
class VehicleSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    sound_manager& m = g_sound_manager;
    // The manager's settings are read before init and before a test changes them, because the
    // manager is a global that outlives the test.
    saved_backend_ = m.audio_backend;
    saved_sound_on_ = m.sound_on;
    // The order sounds, wind, wave, engine matters: TearDown restores these by index.
    saved_volumes_ = {m.volume_sounds, m.volume_wind, m.volume_wave, m.volume_engine};
    m.audio_backend = platform::audio_backend::null;
    ASSERT_TRUE(m.init());
    scene_proxie& w = g_scene_proxie;
    saved_log_ = g_app.log_text;
    saved_high_ = g_app.below_high_alt;
    saved_camera_world_ = w.camera_world;
    saved_main_camera_ = w.main_camera;
    saved_above_water_ = w.camera_above_water;
    saved_now_ = w.now_ms;
    // The Mach cone test of the update applies only while this is set, so it is on by default and
    // the boom test switches it off on purpose.
    g_app.below_high_alt = true;
    w.camera_world = &camera;
    w.main_camera = nullptr;
    w.camera_above_water = true;
    // A fixed clock that moves only when a test changes it, so the horn's end can be checked to
    // the millisecond.
    w.now_ms = 100000;

    fresh_vehicle();
  }
  // A vehicle of the folder "kite", 4 m and 400 kg, with its frames and no sounds.
  void fresh_vehicle() {
    // Replaces any earlier vehicle, and with it the events, counters and sounds a previous case
    // left behind. The law table relies on this to start each case from rest.
    v = std::make_unique<vehicle>();
    give_frames(*v);
    // The name is also the folder under vehicles/ that load_sounds searches before the shared
    // sounds folder.
    std::snprintf(v->name, sizeof v->name, "%s", "kite");
    // Size and mass are picked to keep the distance laws apart: the size gives 4, twice the size
    // 8, and twice the root of the mass 2 * 20 = 40.
    v->size = 4;
    v->mass = 400;
  }
  void TearDown() override {
    // The vehicle is missing if SetUp stopped at its assertion before making one.
    if (v) {
      // These point at elements on the test's stack, which are already gone when TearDown runs.
      // They must be cleared before the vehicle is destroyed, or its destructor could reach dead
      // objects.
      v->engine1 = v->engine2 = v->main_rotor = nullptr;
      for (weapon_station*& s : v->stations) s = nullptr;  // the test's own
    }
    // The vehicle goes first, while the sound manager is still running and the globals still hold
    // the test's values.
    v.reset();
    sound_manager& m = g_sound_manager;
    m.release();
    // Put back after release, so that the manager shuts down under the same backend it was started
    // with.
    m.audio_backend = saved_backend_;
    m.sound_on = saved_sound_on_;
    m.volume_sounds = saved_volumes_[0];
    m.volume_wind = saved_volumes_[1];
    m.volume_wave = saved_volumes_[2];
    m.volume_engine = saved_volumes_[3];
    scene_proxie& w = g_scene_proxie;
    g_app.log_text = saved_log_;
    g_app.below_high_alt = saved_high_;
    w.camera_world = saved_camera_world_;
    w.main_camera = saved_main_camera_;
    w.camera_above_water = saved_above_water_;
    w.now_ms = saved_now_;
  }

  // A silent sound at 22050 Hz in every slot, with its 3D controls.
  void give_all_sounds() {
    for (int i = 0; i < vehicle::sound_slots; ++i) {
      // Made by hand rather than loaded, so the law tests need no files and every slot has a
      // buffer whose log can be read.
      auto* b = new sound_buffer;
      b->buffer = platform::audio_source::create(platform::wave_format{}, 64);
      ASSERT_TRUE(b->buffer);
      v->sounds[i] = b;
      ASSERT_EQ(b->query_interface(sound_interface::buffer_3d, &v->sound_3d[i]), 0);
      // The mark is set after the buffer and its 3D controls exist, so whatever creating them
      // logged is not taken for the work of an update.
      seen_[i] = b->buffer->command_log()->size();
    }
  }
  // What the slot's sound was told since the last look.
  std::vector<std::string> commands(int s) {
    // Reading consumes: the mark moves to the end of the log, so a second call without an update
    // in between returns nothing. Tests use this both to check a step and to discard its commands.
    const auto* log = v->sounds[s]->buffer->command_log();
    // Bounds the mark by the log's present length, so the start of the returned range cannot lie
    // past its end.
    const std::size_t from = std::min(seen_[s], log->size());
    seen_[s] = log->size();
    return {log->begin() + static_cast<long>(from), log->end()};
  }
  // Moves all the marks to the end of their logs, so that only what follows is seen.
  void forget_commands() {
    for (int i = 0; i < vehicle::sound_slots; ++i) commands(i);
  }
  // The two entry points obey different laws: the remote one serves a played-back vehicle and
  // takes the engine from engine_level instead of rpm, for example.
  void update(bool remote) { remote ? vehicle_sounds::update_remote_sounds(*v) : vehicle_sounds::update_sounds(*v); }

  // Placement as the listener commits it.
  static vec3 position_of(const sound_buffer* b) {
    // Call it after the listener's commit_deferred_settings; the placement an update makes is
    // deferred until then.
    vec3 p;
    b->buffer->position(p.x, p.y, p.z);
    return p;
  }

  temp_tree tree;
  // The scene's camera_world points here, so a test moves the listener by assigning this matrix.
  // It starts at the origin.
  mat4 camera = mat4::identity();
  std::unique_ptr<vehicle> v;

 private:
  // For each slot, how many log entries have been looked at already.
  std::size_t seen_[vehicle::sound_slots] = {};
  platform::audio_backend saved_backend_{};
  bool saved_sound_on_ = true, saved_high_ = true, saved_above_water_ = false;
  std::vector<std::int32_t> saved_volumes_;
  std::string saved_log_;
  mat4* saved_camera_world_ = nullptr;
  frame* saved_main_camera_ = nullptr;
  std::int32_t saved_now_ = 0;
};

// ---------------------------------------------------------------------------------------- loading

// The folder's own engine file wins; otherwise the shared one of the engine type. Each candidate
// file has its own length, so the buffer's size tells which was loaded.
TEST_F(VehicleSounds, TheEngineFilesComeFromTheFolderElseByEngineType) {
  // The lengths are a code: the hundreds tell engine, start or stop, the tens the engine type. A
  // buffer of 230 bytes is therefore jet_start.wav and nothing else. The folder's own file gets
  // 100, which no shared file has.
  const std::vector<std::pair<std::string, unsigned>> shared = {
      {"engine", 110}, {"prop_engine", 120}, {"jet_engine", 130}, {"rocket_engine", 140}, {"car_engine", 150},
      {"start", 210},  {"prop_start", 220},  {"jet_start", 230},  {"rocket_start", 240},  {"car_start", 250},
      {"stop", 310},   {"prop_stop", 320},   {"jet_stop", 330},   {"rocket_stop", 340},   {"car_stop", 350}};
  for (const auto& [name, bytes] : shared) tree.file("sounds/" + name + ".wav", wave_file(bytes));

  struct row {
    const char* what;
    int motor;       // engine1's motor type, -1 none
    bool rotor;      // a main rotor without motors
    bool own;        // the folder has engine.wav
    unsigned engine, start, stop;
  } rows[] = {
      {"own engine.wav whatever the type", motor_kind::jet, false, true, 100, 230, 330},
      {"propeller", motor_kind::prop, false, false, 120, 220, 320},
      {"variable pitch", motor_kind::propvp, false, false, 120, 220, 320},
      {"jet", motor_kind::jet, false, false, 130, 230, 330},
      {"afterburner jet", motor_kind::jetab, false, false, 130, 230, 330},
      {"rocket", motor_kind::rocket, false, false, 140, 240, 340},
      {"car", motor_kind::car, false, false, 150, 250, 350},
      {"amphibian", motor_kind::amphib, false, false, 150, 250, 350},
      {"boat", motor_kind::boat, false, false, 110, 210, 310},
      {"water jet", motor_kind::waterjet, false, false, 110, 210, 310},
      {"helicopter without motors", -1, true, false, 130, 230, 330},
      {"no motor at all", -1, false, false, 110, 210, 310},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Only engine.wav is put into the folder, so start and stop must still come from the jet's
    // shared files, 230 and 330. Each of the three slots falls back on its own.
    if (r.own) tree.file("vehicles/kite/engine.wav", wave_file(100));
    element motor, rotor;
    motor.motor_type = r.motor;
    // With -1 the element stays unattached, so its motor type is not seen and the rotor alone, or
    // nothing, decides the type.
    v->engine1 = r.motor >= 0 ? &motor : nullptr;
    v->main_rotor = r.rotor ? &rotor : nullptr;
    // Every row loads into the same vehicle, so the lengths below also show that a new load
    // replaces what the slots held.
    vehicle_sounds::load_sounds(*v);
    const unsigned expected[] = {r.engine, r.start, r.stop};
    const int slots[] = {slot::engine, slot::start, slot::stop};
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(v->sounds[slots[i]], nullptr) << slots[i];
      EXPECT_EQ(v->sounds[slots[i]]->buffer->size(), expected[i]) << slots[i];
    }
    // The motor and rotor end with this pass of the loop; the vehicle must not keep pointing at
    // them.
    v->engine1 = v->main_rotor = nullptr;
    // Removed again, otherwise the folder's file would win in all the following rows too.
    if (r.own) std::remove((tree.root() + "/vehicles/kite/engine.wav").c_str());
  }
  // engine2 stands in for a missing engine1.
  element second;
  // The loop left engine1 null, so the type can only come from here. The car type differs from the
  // default that a vehicle without motors gets.
  second.motor_type = motor_kind::car;
  v->engine2 = &second;
  EXPECT_EQ(vehicle_sounds::engine_type(*v), motor_kind::car);
}

TEST_F(VehicleSounds, OtherSlotsComeFromTheFolderElseFromSoundsAndAMissingOneStaysEmpty) {
  // Both folders hold a wind.wav, of 40 and 42 bytes, so the length shows that the vehicle's own
  // came first. The horn exists only in the shared folder.
  tree.file("vehicles/kite/wind.wav", wave_file(40));
  tree.file("sounds/wind.wav", wave_file(42));
  tree.file("sounds/horn.wav", wave_file(44));
  vehicle_sounds::load_sounds(*v);
  ASSERT_NE(v->sounds[slot::wind], nullptr);
  EXPECT_EQ(v->sounds[slot::wind]->buffer->size(), 40u);
  ASSERT_NE(v->sounds[slot::horn], nullptr);
  EXPECT_EQ(v->sounds[slot::horn]->buffer->size(), 44u);
  EXPECT_NE(v->sound_3d[slot::horn], nullptr);
  EXPECT_EQ(v->sounds[slot::walk], nullptr);
  EXPECT_EQ(v->sound_3d[slot::walk], nullptr);
  // The log names the shared path, with backslashes, although the tree's files are written with
  // forward slashes.
  EXPECT_NE(g_app.log_text.find("Failed to load sounds\\walk.wav"), std::string::npos) << g_app.log_text;

  // A file that is there but no WAV: logged, the slot empty, loading goes on.
  tree.file("vehicles/kite/bang.wav", "not a wave");
  tree.file("sounds/click.wav", wave_file(46));
  vehicle_sounds::load_sounds(*v);
  EXPECT_EQ(v->sounds[slot::bang], nullptr);
  EXPECT_NE(g_app.log_text.find("Failed to load vehicles\\kite\\bang.wav"), std::string::npos);
  // Slot 27 takes click.wav and comes after slot 19, the one that failed, which shows that a bad
  // file does not end the loading.
  EXPECT_NE(v->sounds[27], nullptr);
}

TEST_F(VehicleSounds, WithoutASoundDeviceNothingLoads) {
  tree.file("sounds/wind.wav", wave_file(40));
  // Only the flag is cleared; it is what load_sounds and update_sounds go by here.
  g_sound_manager.ready = false;
  vehicle_sounds::load_sounds(*v);
  for (sound_buffer* b : v->sounds) EXPECT_EQ(b, nullptr);
  // Nor does anything play.
  g_sound_manager.ready = true;
  // The buffers are made with the flag on and the update runs with it off, so the silence cannot
  // come from empty slots.
  give_all_sounds();
  g_sound_manager.ready = false;
  // A stall would sound at once with the device ready, as the law table shows, so an empty log is
  // down to the flag alone.
  v->stalled = 1;
  vehicle_sounds::update_sounds(*v);
  EXPECT_TRUE(commands(slot::stall).empty());
}

// S is the size, E twice the size on the surface and twice the root of the mass in the air.
TEST_F(VehicleSounds, MinimumDistancesFollowTheSlotTable) {
  for (const char* name : {"wind", "engine", "break", "explode", "rotor", "thrust", "start", "horn", "inside"})
    tree.file(std::string("sounds/") + name + ".wav", wave_file(8));
  // With size 4 and mass 400, a helicopter's start gets 2 * 20 = 40, while the engine of a boat
  // gets 2 * 4 = 8. Land vehicles and submarines count as surface here as well. Breaking, explode
  // and horn have fixed distances of 50, 100 and 100, and wind and inside take the size itself.
  struct row {
    int type, slot;
    float metres;
  } rows[] = {
      {vehicle_type::airplane, slot::wind, 4},     {vehicle_type::airplane, slot::engine, 40},
      {vehicle_type::boat, slot::engine, 8},       {vehicle_type::land, 13, 8},
      {vehicle_type::sub, 21, 8},                  {vehicle_type::helicopter, slot::start, 40},
      {vehicle_type::airplane, slot::breaking, 50}, {vehicle_type::airplane, slot::explode, 100},
      {vehicle_type::airplane, slot::horn, 100},   {vehicle_type::boat, slot::inside, 4},
  };
  for (const row& r : rows) {
    v->type = r.type;
    // Loaded anew for each row, because the distances are set during loading from the type the
    // vehicle has at that moment.
    vehicle_sounds::load_sounds(*v);
    // The 3D settings are deferred; without the commit the buffer would not show the new distance
    // yet.
    ASSERT_TRUE(g_sound_manager.listener->commit_deferred_settings());
    ASSERT_NE(v->sounds[r.slot], nullptr) << r.slot;
    EXPECT_FLOAT_EQ(v->sounds[r.slot]->buffer->min_distance(), r.metres) << r.type << " slot " << r.slot;
  }
}

TEST_F(VehicleSounds, VolumesPerSlotAndTheStationsOwn) {
  sound_manager& m = g_sound_manager;
  // Four different levels, so a slot that took the wrong group's volume shows up at once.
  m.volume_sounds = -100;
  m.volume_wind = -200;
  m.volume_wave = -300;
  m.volume_engine = -400;
  give_all_sounds();
  counted_station a, b;
  // Two stations that are not neighbours, so the loop over stations must go on past the first one
  // it finds.
  v->stations[0] = &a;
  v->stations[3] = &b;
  vehicle_sounds::apply_volume(*v);
  for (int i = 0; i < vehicle::sound_slots; ++i) {
    // Wind and wave have a volume of their own, and start and stop go with the engine. Every other
    // slot, the horn and the cockpit sounds included, follows volume_sounds.
    const int expected = i == slot::wind ? -200
                         : i == slot::wave ? -300
                         : (i == slot::engine || i == slot::start || i == slot::stop) ? -400
                                                                                         : -100;
    EXPECT_FLOAT_EQ(v->sounds[i]->buffer->gain(), platform::gain_from_volume(expected)) << i;
  }
  EXPECT_EQ(a.volumes, 1);
  EXPECT_EQ(b.volumes, 1);
}

TEST_F(VehicleSounds, StopSoundsStopsWhatPlays) {
  give_all_sounds();
  g_sound_manager.play_looping(v->sounds[slot::engine]);
  // Drops the play command, leaving only what stop_sounds sends.
  forget_commands();
  vehicle_sounds::stop_sounds(*v);
  EXPECT_EQ(commands(slot::engine), std::vector<std::string>{"stop"});
  // A slot that was not playing is not told to stop.
  EXPECT_TRUE(commands(slot::wind).empty());
}

// ---------------------------------------------------------------------------------------- the laws

struct law_case {
  const char* what;
  bool remote;
  // Applied after the type is set to airplane and every slot has a sound, so a case states only
  // what differs from that, and may change the type.
  std::function<void(vehicle&)> set;
  // Only this slot is compared; the same state may well make other slots sound.
  int slot;
  std::vector<std::string> heard;  // the slot's commands of one update from rest
};

using C = std::vector<std::string>;
// The frequency is set before the play command, and the comparison includes that order. The steady
// sounds, such as roll, wind, water, engine and rotor, are expected in this form.
C loop(const char* hz) { return {std::string("frequency ") + hz, "play loop"}; }
// Used for the variometer tones, which fit 15000 Hz plus 1000 for each m/s of climb or sink: 1 m/s
// gives 16000, 3 m/s gives 18000, and from 5 m/s on the tone stays at 20000.
C once(const char* hz) { return {std::string("frequency ") + hz, "play once"}; }
// Silence means no command at all, not even a frequency. Roll at 0.19 m/s would come to 950 Hz and
// water at 0.9 m/s to 900 Hz, both under the 1000 Hz floor.
const C silent{};

// Restarted from the start: rewound, then played once.
bool booms(const C& c) { return c.size() >= 2 && c[c.size() - 2] == "position 0" && c.back() == "play once"; }

element& root_of(vehicle& v) {
  // Made on first use, because only the cases that raise an event need a root element. A case can
  // call this more than once and get the same element.
  if (!v.root_element) {
    v.root_element = new element;
    v.root_element->kind = element_kind::body;
  }
  return *v.root_element;
}

// The expected numbers follow simple laws. Roll is 5000 Hz per m/s either way, held at 20000. Wind
// with density 1 and speed equal to ref_speed gives 5000 and grows with the square of the speed,
// so 4 against 10 gives 800 and is silent. The engine is 25000 * rpm / rpm_max without an upper
// limit: 1300 of 6500 gives 5000, 200 gives 769 and is silent. With rpm_max 0 the ratio is
// infinite or not a number; the first plays with no frequency set, the second stays silent. The
// rotor is 350 Hz per unit of speed.
const law_case law_cases[] = {
    // ground roll and steps
    {"roll below 1000 Hz", false, [](vehicle& v) { v.on_ground = 1, v.water_speed = 0.19f; }, slot::turf, silent},
    {"roll", false, [](vehicle& v) { v.on_ground = 1, v.water_speed = -0.5f; }, slot::turf, loop("2500")},
    {"roll held at 20000", false, [](vehicle& v) { v.on_ground = 1, v.water_speed = 9; }, slot::turf, loop("20000")},
    {"no roll in the air", false, [](vehicle& v) { v.water_speed = 3; }, slot::turf, silent},
    {"hang glider walks", false, [](vehicle& v) { v.type = 0, v.on_ground = 1, v.water_speed = 0.3f; }, slot::walk,
     loop("1500")},
    {"hang glider walks silently below 0.2 m/s", false,
     [](vehicle& v) { v.type = 0, v.on_ground = 1, v.water_speed = 0.19f; }, slot::walk, silent},
    {"para glider does not roll", false, [](vehicle& v) { v.type = 1, v.on_ground = 1, v.water_speed = 3; },
     slot::turf, silent},
    // wind
    {"boat wind by airspeed", false, [](vehicle& v) { v.type = 11, v.airspeed = 3, v.speed = 30; }, slot::wind,
     loop("3000")},
    {"wind by dynamic pressure", false, [](vehicle& v) { v.air_density = 1, v.speed = 10, v.ref_speed = 10; },
     slot::wind, loop("5000")},
    {"wind held at 20000", false, [](vehicle& v) { v.air_density = 1.225f, v.speed = 30, v.ref_speed = 10; },
     slot::wind, loop("20000")},
    {"wind below 1000 Hz", false, [](vehicle& v) { v.air_density = 1, v.speed = 4, v.ref_speed = 10; }, slot::wind,
     silent},
    {"no wind under water", false,
     [](vehicle& v) { g_scene_proxie.camera_above_water = false, v.air_density = 1, v.speed = 10, v.ref_speed = 10; },
     slot::wind, silent},
    // water
    {"water rush", false, [](vehicle& v) { v.in_water = 1, v.water_speed = -3; }, slot::wave, loop("3000")},
    {"drifting boat", false, [](vehicle& v) { v.type = 11, v.in_water = 1, v.water_speed = 0.9f; }, slot::wave, silent},
    {"no water out of it", false, [](vehicle& v) { v.water_speed = 3; }, slot::wave, silent},
    // engine
    {"engine at idle", false, [](vehicle& v) { v.rpm = 1300, v.rpm_max = 6500; }, slot::engine, loop("5000")},
    {"engine at full", false, [](vehicle& v) { v.rpm = 6500, v.rpm_max = 6500; }, slot::engine, loop("25000")},
    {"engine past full", false, [](vehicle& v) { v.rpm = 13000, v.rpm_max = 6500; }, slot::engine, loop("50000")},
    {"engine stopped", false, [](vehicle& v) { v.rpm = 200, v.rpm_max = 6500; }, slot::engine, silent},
    {"engine without rpm_max plays on its pitch", false, [](vehicle& v) { v.rpm = 100, v.rpm_max = 0; },
     slot::engine, C{"play loop"}},
    {"engine of nothing over nothing", false, [](vehicle& v) { v.rpm = 0, v.rpm_max = 0; }, slot::engine, silent},
    // flow, variometer, rotor
    {"afterburner flow", false, [](vehicle& v) { v.afterburner_on = 1; }, slot::flow, C{"play loop"}},
    {"climb tone at 1 m/s", false, [](vehicle& v) { v.vario_climb = 0.5f, v.velocity.y = 1; }, slot::beep,
     once("16000")},
    {"climb tone held from 5 m/s", false, [](vehicle& v) { v.vario_climb = 0.5f, v.velocity.y = 6; }, slot::beep,
     once("20000")},
    {"no climb tone at the threshold", false, [](vehicle& v) { v.vario_climb = 1, v.velocity.y = 1; }, slot::beep,
     silent},
    {"no sink tone while climbing", false, [](vehicle& v) { v.vario_climb = 0.5f, v.vario_sink = 2, v.velocity.y = 1; },
     slot::buzzer, silent},
    {"sink tone at -3 m/s", false, [](vehicle& v) { v.vario_sink = -1, v.velocity.y = -3; }, slot::buzzer,
     once("18000")},
    {"sink tone held from -5 m/s", false, [](vehicle& v) { v.vario_sink = -1, v.velocity.y = -7; }, slot::buzzer,
     once("20000")},
    {"rotor above pi", false, [](vehicle& v) { v.type = 8, v.rotor_speed = 4; }, slot::rotor, loop("1400")},
    {"autogyro rotor", false, [](vehicle& v) { v.type = 7, v.rotor_speed = 10; }, slot::rotor, loop("3500")},
    {"rotor at pi", false, [](vehicle& v) { v.type = 8, v.rotor_speed = 3.14f; }, slot::rotor, silent},
    {"no rotor on an airplane", false, [](vehicle& v) { v.type = 4, v.rotor_speed = 10; }, slot::rotor, silent},
    // events
    {"stall", false, [](vehicle& v) { v.stalled = 1; }, slot::stall, C{"play once"}},
    {"g exceeded", false, [](vehicle& v) { v.g_exceeded = 1; }, slot::stress, C{"play once"}},
    {"water entry", false, [](vehicle& v) { root_of(v).water_entry_event = true; }, slot::bwave, C{"play once"}},
    {"wheel touchdown", false, [](vehicle& v) { root_of(v).wheel_touch_event = true; }, slot::bounce, C{"play once"}},
    {"bump", false, [](vehicle& v) { root_of(v).bump_event = true; }, slot::bounce, C{"play once"}},
    {"ground touch", false, [](vehicle& v) { root_of(v).ground_touch_event = true; }, slot::bang, C{"play once"}},
    {"hit", false, [](vehicle& v) { root_of(v).hit_event = true; }, slot::bang, C{"play once"}},
    {"afterburner lit", false, [](vehicle& v) { root_of(v).afterburner_event = true; }, slot::explode,
     C{"position 0", "play once"}},
    {"skid", false, [](vehicle& v) { root_of(v).skid_event = true; }, slot::skid, C{"play once"}},
    // a played-back vehicle
    {"remote stall", true, [](vehicle& v) { v.stalled = 1; }, slot::stall, C{"play once"}},
    {"remote g exceeded", true, [](vehicle& v) { v.g_exceeded = 1; }, slot::stress, silent},
    {"remote touchdown", true, [](vehicle& v) { root_of(v).wheel_touch_event = true; }, slot::bounce, silent},
    {"remote afterburner lit", true, [](vehicle& v) { root_of(v).afterburner_event = true; }, slot::explode, silent},
    {"remote skid", true, [](vehicle& v) { root_of(v).skid_event = true; }, slot::skid, silent},
    {"remote boat wind by dynamic pressure", true,
     [](vehicle& v) { v.type = 11, v.airspeed = 3, v.air_density = 1, v.speed = 10, v.ref_speed = 10; }, slot::wind,
     loop("5000")},
    {"remote wind under water", true,
     [](vehicle& v) { g_scene_proxie.camera_above_water = false, v.air_density = 1, v.speed = 10, v.ref_speed = 10; },
     slot::wind, loop("5000")},
    {"remote engine by its level", true, [](vehicle& v) { v.engine_level = 0.5f, v.rpm = 0; }, slot::engine,
     loop("12500")},
    {"remote engine ignores rpm", true, [](vehicle& v) { v.engine_level = 0, v.rpm = 6500; }, slot::engine, silent},
    {"remote roll", true, [](vehicle& v) { v.on_ground = 1, v.water_speed = 1; }, slot::turf, loop("5000")},
    {"remote climb tone", true, [](vehicle& v) { v.vario_climb = 0.5f, v.velocity.y = 1; }, slot::beep,
     once("16000")},
};

TEST_F(VehicleSounds, EachLawFromRest) {
  for (const law_case& c : law_cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    // Some cases put the camera under water through the global, which a fresh vehicle does not
    // undo.
    g_scene_proxie.camera_above_water = true;
    give_all_sounds();
    // Set before the case's own function, which may then choose another type.
    v->type = vehicle_type::airplane;
    c.set(*v);
    update(c.remote);
    EXPECT_EQ(commands(c.slot), c.heard);
  }
}

TEST_F(VehicleSounds, TheEnginePitchIsItsFrequencyOverTheWaveRate) {
  give_all_sounds();
  v->rpm_max = 6500;
  for (float rpm : {1300.0f, 6500.0f}) {
    v->rpm = rpm;
    vehicle_sounds::update_sounds(*v);
    // At 1300 rpm this is 5000 / 22050, about 0.227, and at full rpm 25000 / 22050, about 1.134.
    EXPECT_FLOAT_EQ(v->sounds[slot::engine]->buffer->pitch(), rpm / 6500 * 25000 / 22050) << rpm;
    EXPECT_TRUE(v->sounds[slot::engine]->buffer->is_playing());
  }
}

TEST_F(VehicleSounds, SoundOffLeavesEverySlotAlone) {
  give_all_sounds();
  g_sound_manager.sound_on = false;
  // The stall, the running engine and the engine's start would each sound if the switch were on,
  // so the silence below is not for want of a cause.
  v->stalled = 1;
  v->rpm = 6500;
  v->engine_on = 1;
  vehicle_sounds::update_sounds(*v);
  vehicle_sounds::update_remote_sounds(*v);
  for (int i = 0; i < vehicle::sound_slots; ++i) EXPECT_TRUE(commands(i).empty()) << i;
}

// Above Mach 1 the aircraft is heard only from inside the cone behind it; entering it booms once.
TEST_F(VehicleSounds, TheBoomSoundsOnceAtEachEntryIntoTheMachCone) {
  give_all_sounds();
  v->type = vehicle_type::airplane;
  v->mach = 2;  // cone half-angle 60 degrees
  // Engine, afterburner flow and wind are all given reason to loop, so whether they play depends
  // on the cone alone.
  v->rpm = v->rpm_max = 6500;
  v->afterburner_on = 1;
  v->air_density = 1, v->speed = 10, v->ref_speed = 10;
  // Moves the listener around the vehicle, which stays at the origin facing +z; a negative z is
  // behind it.
  auto camera_at = [&](float x, float z) { camera = mat4::translation(x, 0, z); };
  // The order counts: in_mach_cone carries over from step to step, and the boom comes only when it
  // turns from 0 to 1. Measured from straight behind, (10, -100) has a cosine of 0.995 and (100,
  // 0) of 0.
  struct step {
    float x, z;
    bool boom, heard;
  } steps[] = {
      {0, 100, false, false},   // ahead
      {100, 10, false, false},  // abeam, outside the cone
      {0, -100, true, true},    // behind: inside
      {10, -100, false, true},  // still inside
      {100, 0, false, false},   // out again
      {50, -100, true, true},   // in again (cos 0.89 > 0.87)
  };
  for (const step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << ", " << s.z);
    camera_at(s.x, s.z);
    vehicle_sounds::update_sounds(*v);
    EXPECT_EQ(booms(commands(slot::explode)), s.boom);
    // Outside the cone these three loops are stopped, not merely left unstarted, as the fifth step
    // shows after two steps in which they played.
    for (int loud : {slot::engine, slot::flow, slot::wind}) {
      EXPECT_EQ(v->sounds[loud]->buffer->is_playing(), s.heard) << loud;
      commands(loud);
    }
    EXPECT_EQ(v->in_mach_cone, s.heard ? 1 : 0);
  }
  // Where the test does not apply, everything is heard and nothing booms on the way back.
  for (auto off : std::vector<std::function<void()>>{[&] { v->cockpit_view = 1; },
                                                    [&] { g_app.below_high_alt = false; },
                                                    [&] { v->mach = 0.9f; }}) {
    // Starts each round ahead of the aircraft with the test in force, so the flag is known to be 0
    // before the condition is switched off.
    camera_at(0, 100);
    v->cockpit_view = 0, g_app.below_high_alt = true, v->mach = 2;
    vehicle_sounds::update_sounds(*v);
    EXPECT_EQ(v->in_mach_cone, 0);
    off();
    vehicle_sounds::update_sounds(*v);
    // Where the test is skipped the flag is set to 1, although the camera is still ahead. That is
    // what prevents a boom later.
    EXPECT_EQ(v->in_mach_cone, 1);
    EXPECT_TRUE(v->sounds[slot::engine]->buffer->is_playing());
    // Discards what the explode slot was told so far, so that the check below sees the last update
    // alone.
    commands(slot::explode);
    v->cockpit_view = 0, g_app.below_high_alt = true, v->mach = 2;
    // Behind the aircraft, inside the cone: from a flag of 0 this very move would boom.
    camera_at(0, -100);
    vehicle_sounds::update_sounds(*v);
    EXPECT_FALSE(booms(commands(slot::explode))) << "the test did not apply, so the cone counted as entered";
  }
}

TEST_F(VehicleSounds, StartAndStopSoundOncePerChange) {
  give_all_sounds();
  // One vehicle runs through the steps in order, since the sounds depend on the change from the
  // update before. The first step, off from the beginning, must not sound the stop.
  struct step {
    int engine_on;
    C start, stop;
  } steps[] = {
      {0, silent, silent},  {1, C{"play once"}, silent}, {1, silent, silent},
      {0, silent, C{"play once"}}, {0, silent, silent},  {1, C{"play once"}, silent},
  };
  for (const step& s : steps) {
    v->engine_on = static_cast<std::uint8_t>(s.engine_on);
    vehicle_sounds::update_sounds(*v);
    EXPECT_EQ(commands(slot::start), s.start);
    EXPECT_EQ(commands(slot::stop), s.stop);
  }
}

TEST_F(VehicleSounds, TheHornStopsAndRewindsAtItsTime) {
  give_all_sounds();
  scene_proxie& w = g_scene_proxie;
  // The horn is governed by an end time and not by a switch; each update compares it with the
  // clock.
  v->horn_until = w.now_ms + 1000;
  vehicle_sounds::update_sounds(*v);
  EXPECT_EQ(commands(slot::horn), C{"play loop"});
  // One millisecond is left, so the horn still sounds. The play command is repeated at each
  // update, which is why the log shows it again.
  w.now_ms += 999;
  vehicle_sounds::update_sounds(*v);
  EXPECT_EQ(commands(slot::horn), C{"play loop"});
  // Now the clock equals horn_until, and that already counts as over.
  w.now_ms += 1;
  vehicle_sounds::update_sounds(*v);
  EXPECT_EQ(commands(slot::horn), (C{"position 0", "stop"}));
  EXPECT_EQ(v->sounds[slot::horn]->buffer->play_position(), 0u);
  vehicle_sounds::update_sounds(*v);
  // The rewind and stop are sent once; later updates find the horn silent and leave it alone.
  EXPECT_TRUE(commands(slot::horn).empty());
  // A time stamp across the clock's wrap still counts as ahead.
  w.now_ms = 0x7FFFFF00;
  // On a clock that goes from 0x7FFFFFFF on to 0, this is 0x100 + 0x80 = 384 ms ahead, though as a
  // plain number it is far smaller than the present time.
  v->horn_until = 0x80;
  vehicle_sounds::update_sounds(*v);
  EXPECT_EQ(commands(slot::horn), C{"play loop"});
}

// In the cockpit every sound is just ahead with "inside"; outside, where the vehicle is.
TEST_F(VehicleSounds, TheCockpitPlacesEverySoundAheadAndPlaysInside) {
  give_all_sounds();
  frame* eye = nullptr;
  // The cockpit part needs a main camera; the fixture leaves it null. The frame belongs to this
  // test and is deleted at its end.
  create_frame(nullptr, eye, "camera");
  g_scene_proxie.main_camera = eye;
  // Away from the origin and from the point (0, 0, 1), so the two kinds of placement cannot be
  // mistaken for each other.
  v->mass_frame->set_position(3, 4, 10);
  // Brings the world matrix up to date, as setting the position alone would leave the update with
  // the old place.
  v->mass_frame->update_world();

  v->cockpit_view = 1;
  vehicle_sounds::update_sounds(*v);
  ASSERT_TRUE(g_sound_manager.listener->commit_deferred_settings());
  EXPECT_EQ(commands(slot::inside), C{"play loop"});
  // The outside sound was not playing yet, so there is nothing to stop and its log stays empty.
  EXPECT_TRUE(commands(slot::outside).empty());
  for (int i = 0; i < vehicle::sound_slots; ++i) {
    const vec3 p = position_of(v->sounds[i]);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 1) << i;
  }

  v->cockpit_view = 0;
  vehicle_sounds::update_sounds(*v);
  ASSERT_TRUE(g_sound_manager.listener->commit_deferred_settings());
  // Leaving the cockpit swaps the pair: inside, looping since the first update, is stopped and
  // outside begins.
  EXPECT_EQ(commands(slot::inside), C{"stop"});
  EXPECT_EQ(commands(slot::outside), C{"play loop"});
  for (int i = 0; i < vehicle::sound_slots; ++i) {
    const vec3 p = position_of(v->sounds[i]);
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.y, 4, 1e-5f);
    EXPECT_NEAR(p.z, 10, 1e-5f) << i;
  }

  // A played-back vehicle leaves inside and outside alone but is placed the same way.
  v->cockpit_view = 1;
  // The cockpit view is on again, so a simulated vehicle would swap the two loops here. The remote
  // update sends neither slot a command, while the placement does move back to (0, 0, 1).
  vehicle_sounds::update_remote_sounds(*v);
  ASSERT_TRUE(g_sound_manager.listener->commit_deferred_settings());
  EXPECT_TRUE(commands(slot::inside).empty());
  EXPECT_TRUE(commands(slot::outside).empty());
  EXPECT_EQ(position_of(v->sounds[slot::engine]).z, 1);
  // The global is cleared before the frame is deleted, so the scene does not keep a pointer to a
  // dead camera.
  g_scene_proxie.main_camera = nullptr;
  delete_frame(eye);
}

}  // namespace
