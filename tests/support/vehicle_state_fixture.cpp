/*
 * Isolates a vehicle from the scene around it and writes down what it asks for. SetUp copies the
 * globals into saved_world, puts in services that append a line of text to `calls`, opens the null
 * audio output and makes the vehicle. A test then adds a root element, a rotor or sounds as it
 * needs them, runs an operation and compares take_calls() or starts() with what it expects.
 * TearDown destroys the vehicle before it puts the globals back.
 */
#include "support/vehicle_state_fixture.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/audio.h"
#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "vehicle/physics/element.h"

namespace {

// Stream formatting drops trailing zeros, so (0, 2, 1.5) reads "0,2,1.5"; expected texts must be
// written that way.
std::string at_text(const vec3& p) {
  std::ostringstream s;
  s << p.x << "," << p.y << "," << p.z;
  return s.str();
}

}  // namespace

// The decltype members follow the services' own types, so a changed signature needs no edit here.
// SetUp fills the struct by position: a new field must take the same place in both lists, and
// TearDown must restore it.
struct vehicle_state_test::saved_world {
  decltype(scene_proxie::spawn_explosion_burst) explosion;
  decltype(scene_proxie::spawn_splash_burst) splash;
  decltype(scene_proxie::spawn_smoke) smoke;
  decltype(scene_proxie::clear_vehicle_overlap) overlap;
  decltype(scene_proxie::keep_nearest_bow_point) bow;
  decltype(scene_proxie::on_collision_course) collision;
  decltype(scene_proxie::detach_camera_if_current) detach;
  decltype(scene_proxie::release_cable) cable;
  decltype(scene_proxie::scene_nav_window) nav;
  sound_buffer** scene_sounds;
  std::int32_t now;
  bool origin_unchanged;
  float wind_x, wind_z;
  std::string status;
  vehicle_effect_factories effects;
  std::function<bool()> shift_held;
  bool check_limits, controls_autozero, collision_horn, sound_on;
  std::string log;
};

// Defined here, where saved_world is complete, because the unique_ptr member has to be able to
// delete it.
vehicle_state_test::vehicle_state_test() = default;
vehicle_state_test::~vehicle_state_test() = default;

void vehicle_state_test::SetUp() {
  scene_proxie& w = g_scene_proxie;
  // Taken before the first change below. The clock, origin_unchanged and the status text are saved
  // too, though SetUp leaves them as they are, so a test may change them freely.
  saved_ = std::make_unique<saved_world>(saved_world{
      w.spawn_explosion_burst, w.spawn_splash_burst, w.spawn_smoke, w.clear_vehicle_overlap, w.keep_nearest_bow_point,
      w.on_collision_course, w.detach_camera_if_current, w.release_cable, w.scene_nav_window, w.scene_sounds, w.now_ms,
      w.origin_unchanged, w.wind_x, w.wind_z, w.status_text, g_vehicle_effects, vehicle::shift_held,
      g_app.check_limits, g_app.controls_autozero, g_app.collision_horn, g_sound_manager.sound_on, g_app.log_text});
  g_app.log_text.clear();
  g_app.check_limits = g_app.controls_autozero = g_app.collision_horn = true;
  g_sound_manager.sound_on = true;
  w.scene_sounds = nullptr;
  w.wind_x = w.wind_z = 0;
  // The size is cut to a whole number: 7.9 at (0, 2, 0) with a parent gives "explosion 7 at 0,2,0
  // under a node".
  w.spawn_explosion_burst = [this](const vec3& at, frame* parent, float size) {
    calls.push_back("explosion " + std::to_string(static_cast<int>(size)) + " at " + at_text(at) +
                    (parent ? " under a node" : ""));
  };
  w.spawn_splash_burst = [this](const vec3& at, frame* parent, float size) {
    calls.push_back("splash " + std::to_string(static_cast<int>(size)) + " at " + at_text(at) +
                    (parent ? " under a node" : ""));
  };
  w.spawn_smoke = [this](frame& parent, float strength) {
    calls.push_back("smoke " + std::to_string(static_cast<int>(strength)) + " under " + parent.name);
  };
  w.clear_vehicle_overlap = [this](int index) { calls.push_back("clear overlap " + std::to_string(index)); };
  // Keeps only the last point but counts them all; the vectors and distances it ignores do not
  // appear in the call's text.
  w.keep_nearest_bow_point = [this](const vec3& point, const vec3&, float, float, int index) {
    bow_point = point;
    ++bow_points;
    calls.push_back("bow point " + std::to_string(index));
  };
  // Reads the member at the time of the call, so a test can change the answer between steps. The
  // Shift query below works the same way.
  w.on_collision_course = [this](int index) {
    calls.push_back("collision course " + std::to_string(index));
    return collision_course;
  };
  // The length is bounded by the array, since a name that fills it would have no terminator.
  w.detach_camera_if_current = [this](vehicle& of) {
    calls.push_back("detach camera " + std::string(of.name, strnlen(of.name, sizeof of.name)));
  };
  w.release_cable = [this](vehicle&, bool hook) {
    calls.push_back(hook ? "release cable and hook" : "release cable");
    return true;
  };
  w.scene_nav_window = [this](int kind, bool open) {
    calls.push_back("window " + std::to_string(kind) + (open ? " open" : " closed"));
  };
  g_vehicle_effects.relight_smoke = [this](frame& smoke) { calls.push_back("relight " + smoke.name); };
  g_vehicle_effects.bow_spray_reach = [](const frame&) { return 3.0f; };
  vehicle::shift_held = [this] { return shift; };
  // Must be open before make_sound creates a buffer; the null output needs no sound device.
  platform::open_audio(platform::audio_backend::null);

  v = std::make_unique<vehicle>();
  std::snprintf(v->name, sizeof v->name, "%s", "tug");
  give_frames(*v);
}

void vehicle_state_test::TearDown() {
  // The vehicle goes while the recorders and the audio output still stand, so its unload can use
  // both.
  v.reset();
  platform::close_audio();
  scene_proxie& w = g_scene_proxie;
  const saved_world& s = *saved_;
  w.spawn_explosion_burst = s.explosion;
  w.spawn_splash_burst = s.splash;
  w.spawn_smoke = s.smoke;
  w.clear_vehicle_overlap = s.overlap;
  w.keep_nearest_bow_point = s.bow;
  w.on_collision_course = s.collision;
  w.detach_camera_if_current = s.detach;
  w.release_cable = s.cable;
  w.scene_nav_window = s.nav;
  w.scene_sounds = s.scene_sounds;
  w.now_ms = s.now;
  w.origin_unchanged = s.origin_unchanged;
  w.wind_x = s.wind_x;
  w.wind_z = s.wind_z;
  w.status_text = s.status;
  g_vehicle_effects = s.effects;
  // A static member of the class: left alone, it would keep a pointer to this fixture after the
  // test.
  vehicle::shift_held = s.shift_held;
  g_app.check_limits = s.check_limits;
  g_app.controls_autozero = s.controls_autozero;
  g_app.collision_horn = s.collision_horn;
  g_sound_manager.sound_on = s.sound_on;
  g_app.log_text = s.log;
}

sound_buffer* vehicle_state_test::make_sound() {
  auto* b = new sound_buffer;
  b->buffer = platform::audio_source::create(platform::wave_format{}, 64);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. After
  // a failure the test goes on, and play_count takes the null buffer as no starts.
  EXPECT_NE(b->buffer, nullptr);
  return b;
}

void vehicle_state_test::give_sound(int slot) {
  v->sounds[slot] = make_sound();
  // The new buffer has a log of its own, so counting begins again at its first entry.
  seen_[slot] = 0;
}

// Counts the "play once" entries from `seen` to the end of the log, then moves `seen` there. With
// "play once", another command and "play once" logged and `seen` at 0, it returns 2 and sets
// `seen` to 3; a second call returns 0. Other commands are passed over, and a missing sound leaves
// `seen` alone.
int vehicle_state_test::play_count(const sound_buffer* b, std::size_t& seen) {
  if (!b || !b->buffer) return 0;
  const auto* log = b->buffer->command_log();
  int n = 0;
  for (std::size_t i = seen; i < log->size(); ++i) n += (*log)[i] == "play once";
  seen = log->size();
  return n;
}

int vehicle_state_test::starts(int slot) { return play_count(v->sounds[slot], seen_[slot]); }

element& vehicle_state_test::give_root(float mass) {
  auto* root = new element;
  root->kind = element_kind::body;
  std::snprintf(root->name, sizeof root->name, "%s", "body");
  root->mass = mass;
  v->root_element = root;
  return *root;
}

// Needs give_root first, as the rotor is added to the root element. The speed given goes to the
// vehicle's field; the element's own stays 0.
element& vehicle_state_test::give_main_rotor(float radius, float vehicle_rotor_speed) {
  v->main_rotor = v->root_element->add_point(0, 2, 0, element_kind::mrotor, "rotor");
  v->main_rotor->rotor_speed = 0;
  v->rotor_radius = radius;
  v->rotor_speed = vehicle_rotor_speed;
  return *v->main_rotor;
}

// Leaves `calls` empty, so each check sees only what came after the one before.
std::vector<std::string> vehicle_state_test::take_calls() { return std::exchange(calls, {}); }
