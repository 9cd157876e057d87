/*
 * Takes a scenario from a private temporary folder to a list of verdicts. A session copies the
 * vehicle folders it needs, builds the world on them and replaces the global build services; the
 * run then adds the vehicle and, on each frame, calls the script, steps the vehicle and advances
 * the world, in that order. The samples gathered on the way feed the scenario's expectations, and
 * the checks common to all runs follow. Because the build services are global and saved per
 * session, nested sessions must end in reverse order of their start.
 */
#include "track/track_runner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "track/track_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/build/vehicle_build.h"

namespace fs = std::filesystem;

namespace track {

namespace {

// The start is sampled too, so 95 frames would give ten samples: frame 0, then 10 to 90. Frames
// after the last multiple of ten leave no sample.
constexpr int frames_per_sample = 10;

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const sample& s) {
  return std::isfinite(s.time) && finite(s.position) && finite(s.velocity) && std::isfinite(s.heading) &&
         std::isfinite(s.pitch) && std::isfinite(s.roll) && std::isfinite(s.speed) && std::isfinite(s.height);
}

sample sample_of(const vehicle& v, float time) {
  sample s;
  s.time = time;
  if (v.mass_frame) s.position = v.mass_frame->get_position();
  s.velocity = v.velocity;
  s.heading = v.heading;
  s.pitch = v.pitch;
  s.roll = -v.bank;  // the environment sampling keeps the attitude as bank, the negated roll
  s.speed = v.speed;
  s.height = v.height_above_surface;
  s.on_ground = v.on_ground != 0;
  s.in_water = v.in_water != 0;
  s.crashed = v.crashed != 0;
  return s;
}

// The models come with the scene's vehicle loading; until then the track's vehicles are their
// box: an empty model whose box box.cfg gives, and the size it spans.
void load_box_model(vehicle& v) {
  if (!v.body_frame || !create_frame(v.body_frame, v.model, "model")) return;
  v.read_box_cfg();
  const vec3 extent = v.model->box_max - v.model->box_min;
  v.size = std::max({v.wing_span, extent.x, extent.z});
  // The radius is half the size but at least 5: a size of 8 would give 4 and is raised to 5.
  v.mass_frame->radius = std::max(0.5f * v.size, 5.0f);
}

// The vehicle as the loader makes it: its vehicle.cfg, then its type's builder with the models.
bool load(vehicle& v, const std::string& folder) {
  std::snprintf(v.name, sizeof v.name, "%s", folder.c_str());
  if (!v.read_vehicle_cfg()) return false;
  v.build_frames();
  // The model loader returns nothing, so a failed build shows only here, by a missing frame or
  // root element or a size above 1000.
  return v.mass_frame && v.root_element && v.size <= 1000;
}

// Standing or floating at rest on the surface, or in the air above it at a safe speed.
void place(vehicle& v, const placement& p, physics_world& w) {
  // The height counts from the ground or the sea, whichever is higher. Zero means resting on it,
  // and anything above zero starts the vehicle in the air.
  const float surface = std::max(track_world::ground_at(p.x), track_world::sea_level);
  v.mass_frame->set_position(p.x, surface + p.height, p.z);
  v.set_position(p.heading, 0, 0, p.height > 0, w);
}

// The process id separates concurrent processes, the atomic counter the sessions within one.
std::string new_session_folder() {
  static std::atomic<int> count{0};
  return platform::temporary_folder() + "/quelmar_track_" + std::to_string(::getpid()) + "_" +
         std::to_string(count.fetch_add(1));
}

// Counts line ends from an offset, so a last line without its newline is not counted.
int lines_in(const std::string& text, std::size_t from) {
  int n = 0;
  for (std::size_t i = from; i < text.size(); ++i) n += text[i] == '\n';
  return n;
}

}  // namespace

// A measured value that is not a number fails here and in at_most, since its comparisons are
// false.
void judge::at_least(const std::string& what, double measured, double bound) {
  verdicts_.push_back({what, measured >= bound, measured, bound});
}

void judge::at_most(const std::string& what, double measured, double bound) {
  verdicts_.push_back({what, measured <= bound, measured, bound});
}

void judge::holds(const std::string& what, bool condition) {
  verdicts_.push_back({what, condition, condition ? 1.0 : 0.0, 1});
}

std::string run_result::csv() const {
  std::string out = "time,x,y,z,vx,vy,vz,heading,pitch,roll,speed,height,on_ground,in_water,crashed\n";
  char line[320];
  for (const sample& s : track) {
    std::snprintf(line, sizeof line, "%.2f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,%.4f,%.3f,%.3f,%d,%d,%d\n",
                  s.time, s.position.x, s.position.y, s.position.z, s.velocity.x, s.velocity.y, s.velocity.z,
                  s.heading, s.pitch, s.roll, s.speed, s.height, s.on_ground, s.in_water, s.crashed);
    out += line;
  }
  return out;
}

// A run without verdicts counts as failed, so a scenario cannot pass by checking nothing.
bool run_result::passed() const {
  if (!loaded || verdicts.empty()) return false;
  for (const verdict& v : verdicts)
    if (!v.passed) return false;
  return true;
}

track_session::track_session(const std::string& fixtures, const std::vector<std::string>& folders)
    : path_(new_session_folder()), saved_services_(g_vehicle_build_services) {
  std::error_code ec;
  fs::create_directories(fs::path(path_) / "vehicles", ec);
  // A folder named twice (the bench's repeated set) is copied once.
  const auto copying = fs::copy_options::recursive | fs::copy_options::skip_existing;
  for (const std::string& f : folders) {
    const fs::path from = fs::path(fixtures) / "vehicles" / f;
    // An empty name would resolve to the whole "vehicles" folder and copy every vehicle. The error
    // code keeps a failed copy from throwing.
    if (!f.empty() && fs::is_directory(from, ec)) fs::copy(from, fs::path(path_) / "vehicles" / f, copying, ec);
  }
  world_ = std::make_unique<track_world>(path_);
  // The same session gives the same track: the random draws and the element reader's carried
  // values start where they always do.
  seed_rand15(1);
  g_element_flame_settings = {};
  g_vehicle_build_services = {};
  g_vehicle_build_services.load_models = load_box_model;
}

track_session::~track_session() {
  // The vehicles go while the world they were placed in still exists, and the folder goes after
  // the world built on it.
  vehicles_.clear();
  g_vehicle_build_services = saved_services_;
  world_.reset();
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// The session owns the vehicle. The returned pointer survives later additions, because the vector
// moves only the owning pointers, and ends with the session. A failed load adds nothing, so the
// next vehicle gets the same index.
vehicle* track_session::add_vehicle(const std::string& folder, const placement& start) {
  if (!world_->entered()) return nullptr;
  auto v = std::make_unique<vehicle>();
  v->vehicle_index = static_cast<std::int32_t>(vehicles_.size());
  if (!load(*v, folder)) return nullptr;
  place(*v, start, *world_);
  vehicles_.push_back(std::move(v));
  return vehicles_.back().get();
}

run_result run_scenario(const scenario& s, const std::string& fixtures) {
  run_result result;
  result.scenario = s.name;
  const std::size_t log_before = g_app.log_text.size();
  int refreshes = 0;
  {
    track_session session(fixtures, {s.folder});
    track_world& world = session.world();
    world.set_wind(s.wind);
    if (s.ridge_height > 0) world.set_ridge(s.ridge_z, s.ridge_height);
    world.set_real_effects(s.real_effects);
    vehicle* v = session.add_vehicle(s.folder, s.start);
    result.loaded = v != nullptr;
    if (v) {
      // Rounding keeps a quotient that falls just under a whole number from losing its last frame.
      const int frames = static_cast<int>(std::lround(s.seconds / track_world::frame_seconds));
      result.track.push_back(sample_of(*v, 0));
      for (int i = 1; i <= frames; ++i) {
        // The script sees the time before the step, while a sample carries the time after the
        // advance.
        frame_state state{*v, world, world.seconds()};
        if (s.drive) s.drive(state);
        v->step();
        world.advance();
        if (i % frames_per_sample == 0) result.track.push_back(sample_of(*v, world.seconds()));
      }
      judge j;
      if (s.expect) s.expect(*v, result.track, j);
      result.verdicts = j.verdicts();
    }
    // Copied out because the world ends with this block. The log is counted after it, so lines
    // written during teardown count too.
    refreshes = world.refreshes();
  }

  // What every run meets.
  judge every;
  // With no vehicle the track is empty and both flags keep their passing values; the loading
  // verdict is what fails the run.
  bool numbers = true, crashed = false;
  for (const sample& p : result.track) {
    numbers = numbers && finite(p);
    crashed = crashed || p.crashed;
  }
  every.holds("loads and builds", result.loaded);
  every.holds("no value that is not a number", numbers);
  every.at_most("refreshes of the body", refreshes, 0);
  every.holds("no crash", !crashed);
  every.at_most("log lines", lines_in(g_app.log_text, log_before), 0);
  for (const verdict& v : every.verdicts()) result.verdicts.push_back(v);
  return result;
}

}  // namespace track
