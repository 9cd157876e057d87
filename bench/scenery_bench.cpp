// The scenery objects: a 600-instance depth sort; the bundled island's two plant fields (300
// palms, 600 shrubs) stepped and drawn on the record back end; the 24 animals a situation may
// hold (birds of a morph pair, fish of a key-framed model, deer of a skinned one) stepped by the
// built-in law; and a night of scenery objects — the fields, three light strings, a strobe and a
// slope indicator, ten glowing decals, four sector lights, two sound emitters and the animals —
// stepped and drawn once, the share of a frame they take.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/sound_manager.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/random.h"
#include "scenery/animal.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "scenery/sound_emitter.h"
#include "world/scene_proxie.h"

namespace {

// 60 frames a second, a camera 2 m above flat ground looking north, plants on every texture.
struct bench_world {
  // g_scene_proxie keeps the addresses of these four members, so the object must stay where it is
  // and outlive every step and draw; declare it before the objects that use it.
  mat4 camera = mat4::translation(0, 2, 0);
  mat4 heading = mat4::identity();
  mat4 view = mat4::look_at_lh({0, 2, 0}, {0, 2, 1}, {0, 1, 0});
  float fov = 1;
  bench_world() {
    scene_proxie& w = g_scene_proxie;
    w.frame_seconds = 1.0f / 60;
    w.sim_seconds = 1.0f / 60;
    w.camera_world = &camera;
    w.camera_heading_matrix = &heading;
    w.camera_view = &view;
    w.camera_fov = &fov;
    w.water_level = -10;
    // Has to agree with the other settings: the camera's y of 2 less the ground height of 0 that
    // both height queries give.
    w.camera_height_above_surface = 2;
    w.terrain_query = [](float, float) { return 0.0f; };
    w.textures_height_query = [](float, float, std::uint32_t, float* h, float) { *h = 0; };
    w.texture_near_camera_query = [](std::uint32_t, float) { return true; };
    g_app.always_in_view = true;
    // A fixed seed starts the same random sequence for every benchmark, whatever ran before it.
    seed_rand15(1);
  }
  ~bench_world() {
    scene_proxie& w = g_scene_proxie;
    // The pointers would dangle once the members are gone. The night flag is not touched here, so
    // a benchmark that sets it clears it itself.
    w.camera_world = w.camera_heading_matrix = w.camera_view = nullptr;
    w.camera_fov = nullptr;
    w.terrain_query = nullptr;
    w.textures_height_query = nullptr;
    w.texture_near_camera_query = nullptr;
  }
  // Moves the clock alone, by 16 ms; the step lengths stay at the 1/60 s set in the constructor.
  static void tick() { g_scene_proxie.now_ms += 16; }
};

std::unique_ptr<array> field(int count, float width, float height, float radius) {
  auto a = std::make_unique<array>();
  a->count = count;
  a->width = width;
  a->height = height;
  a->field_radius = radius;
  a->on_terrain_texture = true;
  a->terrain_texture = 2;
  a->load("palm.dds");
  return a;
}

// A row of lights along x at depth `z`, the first at x = 0: 40 lights at a spacing of 5 end at x =
// 195.
std::unique_ptr<array> light_string(int count, float spacing, float z) {
  auto a = std::make_unique<array>();
  a->count = count;
  a->width = a->height = 2;
  a->light_array = true;
  a->sway = false;
  a->full_count = true;
  a->load("graphics\\light.dds");
  // The positions are written after load, straight into the array, which must hold `count` entries
  // by then; the bounds are therefore worked out again afterwards.
  for (int i = 0; i < count; ++i) a->positions[static_cast<std::size_t>(i)] = {spacing * static_cast<float>(i), 0, z};
  a->update_bounds();
  return a;
}

// A folder of three animal types, which becomes the working folder: "gull" a morph pair of
// 200-vertex wings, "cod" a key-framed body with a tail, "deer" a skinned strip with its walk,
// pause and loiter sets.
class animal_folder {
 public:
  animal_folder() {
    namespace fs = std::filesystem;
    // Taken before the working folder changes, as the destructor has to return to it.
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() / "quelmar_scenery_bench";
    fs::create_directories(root_);
    fs::current_path(root_);
    // In these texts each value stands before its bracketed tag: 20 is min_alt, 40 is max_alt.
    write("gull", "animal.cfg", "20 [min_alt] 40 [max_alt] 8 [min_vel] 12 [max_vel] 2 [fps] 150 [rmax]");
    write("gull", "animal1.x", wing(0.5f));
    write("gull", "animal2.x", wing(-0.5f));
    write("cod", "animal.cfg", "-8 [min_alt] -2 [max_alt] 1 [min_vel] 2 [max_vel] 4800 [fps] 60 [rmax]");
    // The tail's rotation keys are quaternions, w first: at 2400 it is turned by 2 acos(0.96),
    // about 32.5 degrees, about y, and at 4800 it is back at rest, so the cycle closes without a
    // jump.
    write("cod", "animal_a.x", R"(xof 0303txt 0032
Frame Body {
  Mesh BodyMesh { 3; 0;0;0;, 0.2;0;0;, 0;0.2;1;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 0.5;0.5;0.6;1;; 0; 0;0;0;; 0;0;0;; } } }
  Frame Tail { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-0.5,1;; }
    Mesh TailMesh { 3; 0;0;0;, 0;0.2;0;, 0;0;-0.3;; 1; 3;0,1,2;; } }
}
AnimationSet Swim { Animation { { Tail }
  AnimationKey { 0; 3; 0;4;1,0,0,0;;, 2400;4;0.96,0,0.28,0;;, 4800;4;1,0,0,0;;; } } }
)");
    write("deer", "animal.cfg", "0 [min_alt] 0 [max_alt] 1 [min_vel] 3 [max_vel] 1 [fps] 0.3 [loiter_prob] 80 [rmax]");
    // The weights of each vertex add up to 1: vertices 0 and 1 follow Root, 4 and 5 follow Tip,
    // and 2 and 3 take half of each. Tip's offset matrix moves by -1 in x, which undoes the
    // frame's own +1, so at rest vertex 4 stays at x = 2.
    std::string deer = R"(xof 0303txt 0032
Frame Root {
  Mesh Strip { 6; 0;0;0;, 0;1;0;, 1;0;0;, 1;1;0;, 2;0;0;, 2;1;0;; 2; 4;0,1,3,2;, 4;2,3,5,4;;
    XSkinMeshHeader { 2; 4; 2; }
    SkinWeights { "Root"; 4; 0,1,2,3; 1,1,0.5,0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    SkinWeights { "Tip"; 4; 2,3,4,5; 0.5,0.5,1,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; } }
  Frame Tip { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; } }
}
)";
    // The three sets differ in name alone. Each has two matrix keys that raise Tip from y = 0 to y
    // = 1 at 4800; the half-weighted vertices rise by 0.5.
    for (const char* set : {"walk", "pause", "loiter"})
      deer += std::string("AnimationSet ") + set + " { Animation { { Tip } AnimationKey { 4; 2; 0;16;1,0,0,0, "
              "0,1,0,0, 0,0,1,0, 1,0,0,1;;, 4800;16;1,0,0,0, 0,1,0,0, 0,0,1,0, 1,1,0,1;;; } } }\n";
    write("deer", "animal_s.x", deer);
    // Comes after the last write, so that a folder listing taken earlier cannot hide the new
    // files.
    platform::forget_listings();
  }
  ~animal_folder() {
    // The working folder is left before it is removed, and failures go into `ec`, as a destructor
    // must not throw.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(root_, ec);
    platform::forget_listings();
  }
  // A copy's destructor would remove the folder while the first object still uses it.
  animal_folder(const animal_folder&) = delete;
  animal_folder& operator=(const animal_folder&) = delete;

  // Eight of each type under `root`.
  static void make_animals(frame& root) {
    for (const char* type : {"gull", "cod", "deer"})
      for (int i = 0; i < 8; ++i) {
        animal* a = nullptr;
        // A failed creation is passed over, which leaves fewer than 24 animals under the root.
        if (create_animal(&root, a)) a->load(type);
      }
  }

 private:
  void write(const std::string& type, const char* file, const std::string& text) const {
    std::filesystem::create_directories(root_ / "animals" / type);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything loads it.
    std::ofstream(root_ / "animals" / type / file, std::ios::binary) << text;
  }
  // A strip of 100 quads, its tip raised by `lift`.
  static std::string wing(float lift) {
    constexpr int quads = 100;
    std::string s = "xof 0303txt 0032\nMesh Wing {\n " + std::to_string(2 * (quads + 1)) + ";\n";
    for (int i = 0; i <= quads; ++i) {
      // x runs from 0 to 2, so a lift of 0.5 puts the tip at y = 2 and -0.5 at y = -2. Both wings
      // have the same vertices in the same order, as a morph pair needs.
      const float x = 0.02f * static_cast<float>(i), y = lift * x * x;
      s += " " + std::to_string(x) + ";" + std::to_string(y) + ";0;, " + std::to_string(x) + ";" + std::to_string(y) +
           ";0.3;" + (i == quads ? ";\n" : ",\n");
    }
    s += " " + std::to_string(quads) + ";\n";
    // Vertices 2i and 2i + 1 are the two edges of the strip at step i. Quad i goes round its
    // outline, 0, 1, 3, 2 for the first, and shares a pair with the next, hence 101 pairs for 100
    // quads.
    for (int i = 0; i < quads; ++i)
      s += " 4;" + std::to_string(2 * i) + "," + std::to_string(2 * i + 1) + "," + std::to_string(2 * i + 3) + "," +
           std::to_string(2 * i + 2) + ";" + (i == quads - 1 ? ";\n" : ",\n");
    s += " MeshMaterialList { 1; 1; 0;; Material { 0.9;0.9;0.9;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";
    return s;
  }
  std::filesystem::path previous_, root_;
};

void animal_steps_24(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    // Declared before the root, so the folder is removed after the root is destroyed; the inner
    // block ends both before the device is reset.
    animal_folder folder;
    frame root;
    animal_folder::make_animals(root);
    for (auto _ : state) {
      bench_world::tick();
      root.frame_move();
    }
    root.release_children();
  }
  g_app.device.reset();
}
BENCHMARK(animal_steps_24);

void array_sort_600(benchmark::State& state) {
  bench_world world;
  auto a = light_string(600, 0.5f, 50);
  for (auto _ : state) {
    // The clock does not tick in this loop, so waiting for a later due time would never end.
    a->sorted_until = 0;  // due at once
    a->depth_sort();
    benchmark::DoNotOptimize(a->sort_order.data());
  }
}
BENCHMARK(array_sort_600);

void plant_fields_step_and_draw(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    std::vector<std::unique_ptr<array>> fields;
    fields.push_back(field(300, 5, 10, 300));
    fields.push_back(field(600, 3, 2, 200));
    for (auto _ : state) {
      bench_world::tick();
      for (auto& f : fields) {
        f->frame_move();
        f->render();
      }
      // Emptied every frame, or the log would grow with the number of iterations.
      bench::clear_record_log(state);
    }
  }
  g_app.device.reset();
}
BENCHMARK(plant_fields_step_and_draw);

void scenery_night_frame(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  sound_manager& sm = g_sound_manager;
  // The null back end needs no sound card; it is chosen before init, and init comes before the
  // emitters are created.
  sm.audio_backend = platform::audio_backend::null;
  sm.init();
  g_scene_proxie.night = true;
  {
    animal_folder folder;
    frame root;
    animal_folder::make_animals(root);
    std::vector<std::unique_ptr<array>> arrays;
    arrays.push_back(field(300, 5, 10, 300));
    arrays.push_back(field(600, 3, 2, 200));
    for (int k = 0; k < 3; ++k) arrays.push_back(light_string(40, 5, 30 + 10.0f * static_cast<float>(k)));
    arrays.push_back(light_string(20, 5, 80));
    arrays.back()->strobe = true;
    arrays.push_back(light_string(4, 3, 90));
    arrays.back()->vasi = true;
    for (int k = 0; k < 10; ++k) {
      decal* d = nullptr;
      if (!create_decal(&root, d)) break;
      d->light_decal = true;
      d->sway = false;
      d->width = d->height = 2;
      // The even ones blink, five of the ten.
      d->blinking = k % 2 == 0;
      d->load("graphics\\light.dds");
      d->set_position(static_cast<float>(k) * 4, 3, 40);
    }
    for (int k = 0; k < 2; ++k) {
      sound* s = nullptr;
      if (!create_sound(&root, s)) break;
      s->load("sounds\\surf.wav");
      s->set_position(static_cast<float>(k) * 50, 0, 60);
    }
    // Four sector lights stand for the blinkers: a light decal and its colour lookup each.
    for (int k = 0; k < 4; ++k) {
      decal* d = nullptr;
      if (!create_decal(&root, d)) break;
      d->light_decal = true;
      d->sway = false;
      d->load("graphics\\light.dds");
      d->set_position(20.0f * static_cast<float>(k), 1, 100);
    }
    for (auto _ : state) {
      bench_world::tick();
      // The arrays are not children of the root, so they are stepped and drawn on their own; the
      // decals, emitters and animals go through the root.
      for (auto& a : arrays) {
        a->frame_move();
        a->render();
      }
      root.frame_move();
      root.render();
      bench::clear_record_log(state);
    }
  }
  g_scene_proxie.night = false;
  // Follows the inner block, so the arrays and the root are destroyed before the sound manager and
  // the device are released.
  sm.release();
  g_app.device.reset();
}
BENCHMARK(scenery_night_frame);

}  // namespace
