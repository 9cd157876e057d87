/*
 * Gives the GPS tests surroundings they can control and observe: sound slots whose plays are
 * counted, a recorder of overlay drawing, and a fixture for the route, vehicle, camera and clock.
 * A test usually calls fix_at, which updates the unit, and then asks the helpers what was played
 * or drawn. The sound and overlay helpers swap a global table or hook in their constructors and
 * put the saved one back in their destructors, so nested helpers of one kind have to end in
 * reverse order.
 */
#include "support/gps_fixture.h"

#include <algorithm>

#include "app/sound_manager.h"
#include "scene_graph/camera.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "support/wave_file.h"
#include "vehicle/record/vehicle.h"

// ---------------------------------------------------------------- scene sounds

counted_scene_sounds::counted_scene_sounds() {
  g_sound_manager.audio_backend = platform::audio_backend::null;
  EXPECT_TRUE(g_sound_manager.init());
  tree_.file("sound.wav", wave_file(64));
  for (int slot : {4, 5, 7, 8}) EXPECT_TRUE(g_sound_manager.load_wave("sound.wav", slots_[static_cast<std::size_t>(slot)]));
  saved_ = g_scene_proxie.scene_sounds;
  g_scene_proxie.scene_sounds = slots_.data();
}

counted_scene_sounds::~counted_scene_sounds() {
  // The scene gets its former table back before the buffers are released, so it is not left
  // pointing at released ones.
  g_scene_proxie.scene_sounds = saved_;
  for (sound_buffer*& b : slots_)
    if (b) b->release();
  g_sound_manager.release();
  g_sound_manager.audio_backend = platform::audio_backend::openal;
}

int counted_scene_sounds::plays(int slot) {
  const sound_buffer* b = slots_[static_cast<std::size_t>(slot)];
  const auto* log = b && b->buffer ? b->buffer->command_log() : nullptr;
  if (!log) return 0;
  std::size_t& seen = seen_[static_cast<std::size_t>(slot)];
  int n = 0;
  // Only entries added since the last call are looked at: with 3 seen and 5 in the log, entries 3
  // and 4 are checked. Other commands are passed over but still count as seen.
  for (std::size_t i = seen; i < log->size(); ++i) n += (*log)[i] == "play once";
  seen = log->size();
  return n;
}

// ---------------------------------------------------------------- overlay record

overlay_record::overlay_record() : saved_(g_draw_2d.watch) {
  // Both hooks capture this, so the recorder has to stay at its address while they are installed.
  // A null text is recorded as an empty one.
  g_draw_2d.watch.text = [this](const char* t, float x1, float y1, float x2, float y2, std::uint32_t c, int kind) {
    texts.push_back({t ? t : "", x1, y1, x2, y2, c, kind});
  };
  g_draw_2d.watch.shape = [this](gfx::primitive type, std::span<const color_vertex> v) {
    shapes.push_back({type, {v.begin(), v.end()}});
  };
}

overlay_record::~overlay_record() { g_draw_2d.watch = saved_; }

const drawn_text* overlay_record::find(const std::string& t) const {
  for (const drawn_text& d : texts)
    if (d.text == t) return &d;
  return nullptr;
}

std::vector<std::array<float, 4>> overlay_record::lines(std::uint32_t colour) const {
  std::vector<std::array<float, 4>> out;
  for (const drawn_shape& s : shapes) {
    if (s.type != gfx::primitive::line_list) continue;
    // Vertices pair up as 0-1, 2-3 and so on; a last one without a partner is dropped, so 5
    // vertices give at most 2 segments.
    for (std::size_t i = 0; i + 1 < s.vertices.size(); i += 2)
      if (s.vertices[i].color == colour && s.vertices[i + 1].color == colour)
        out.push_back({s.vertices[i].x, s.vertices[i].y, s.vertices[i + 1].x, s.vertices[i + 1].y});
  }
  return out;
}

std::vector<std::array<float, 4>> overlay_record::fills(std::uint32_t colour) const {
  std::vector<std::array<float, 4>> out;
  for (const drawn_shape& s : shapes) {
    if (s.type != gfx::primitive::triangle_list && s.type != gfx::primitive::triangle_strip) continue;
    // The first vertex alone decides the colour. The box starts there and grows over the rest: (2,
    // 5), (8, 1), (4, 9) give {2, 1, 8, 9}.
    if (s.vertices.empty() || s.vertices[0].color != colour) continue;
    std::array<float, 4> b{s.vertices[0].x, s.vertices[0].y, s.vertices[0].x, s.vertices[0].y};
    for (const color_vertex& v : s.vertices) {
      b[0] = std::min(b[0], v.x);
      b[1] = std::min(b[1], v.y);
      b[2] = std::max(b[2], v.x);
      b[3] = std::max(b[3], v.y);
    }
    out.push_back(b);
  }
  return out;
}

// ---------------------------------------------------------------- the fixture

void gps_test::SetUp() {
  nav_world_test::SetUp();
  scene_proxie& w = g_scene_proxie;
  // vehicle_ is read at each call, so making or dropping the vehicle takes effect without setting
  // this hook again.
  g_nav_scene.current_vehicle = [this] { return vehicle_.get(); };
  w.sim_rate = 1;
  w.navaid_count = 0;
  w.send_game_message = nullptr;
  w.add_waypoint = nullptr;
  w.remove_last_waypoint = w.update_waypoint_marks = nullptr;
  w.load_route_from_vehicle = w.reverse_route = w.clear_all_tracks = nullptr;
}

void gps_test::TearDown() {
  vehicle_.reset();
  nav_world_test::TearDown();
}

vehicle& gps_test::make_current_vehicle() {
  vehicle_ = std::make_unique<vehicle>();
  give_frames(*vehicle_);
  return *vehicle_;
}

void gps_test::drop_current_vehicle() { vehicle_.reset(); }

void gps_test::set_route(std::initializer_list<std::array<float, 2>> points) {
  scene_proxie& w = g_scene_proxie;
  w.route_count = 0;
  for (const auto& p : points) {
    w.route_east[w.route_count] = p[0];
    w.route_north[w.route_count] = p[1];
    ++w.route_count;
  }
}

void gps_test::fix_at(gps_unit& u, const vec3& p, std::int32_t ms) {
  cam().set_position(p.x, p.y, p.z);
  // The clock is advanced, not set: two calls with 1000 move it on by 2000. Position and time both
  // change before update(), so the unit meets them together.
  g_scene_proxie.now_ms += ms;
  u.update();
}
