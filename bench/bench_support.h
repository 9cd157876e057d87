// What several benchmarks set up alike: a GL device on a small window, and a large text .x grid.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "platform/gfx/device.h"
#include "platform/window.h"
#ifdef QUELMAR_RUNTIME_DIR
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"
#endif

namespace bench {

// The device's pictures of the fonts let go before the device: the fonts themselves stay, since
// a released overlay has none until the program starts again, and a benchmark runs more than
// once in a process (its later runs then timed windows drawing no text).
inline void release_overlay_pictures() {
  for (d3d_font* f : g_draw_2d.font_set_1)
    if (f) f->release_texture();
  for (d3d_font* f : g_draw_2d.font_set_2)
    if (f) f->release_texture();
  g_draw_2d.loading_picture.reset();
}

// A GL device on a window of size x size; reports a skip on the state when there is no display.
struct gl_device {
  std::unique_ptr<gfx::device> dev;

  gl_device(benchmark::State& state, int size, gfx::format depth = gfx::present_params{}.depth_format) {
    platform::shutdown_windows();
    if (!platform::init_windows(platform::window_backend::sdl)) {
      state.SkipWithError("no X display");
      return;
    }
    platform::register_window_class("bench", platform::default_window_proc, 0);
    platform::wnd w = platform::create_window("bench", "bench", platform::style_overlapped_window, 0, 0, size, size);
    auto adapter = gfx::create_adapter(gfx::backend::gl);
    gfx::present_params p;
    p.back_buffer_width = p.back_buffer_height = size;
    p.depth_format = depth;
    p.device_window = w;
    if (!w || !adapter || adapter->create_device(p, 0, dev) != gfx::ok) {
      dev.reset();
      state.SkipWithError("no GL device");
    }
  }
  ~gl_device() {
    dev.reset();
    platform::shutdown_windows();
  }
  explicit operator bool() const { return dev != nullptr; }
};

// A text .x box of 4 m square and 12 m high, standing on its origin.
inline constexpr const char* box_x_text =
    "xof 0303txt 0032\nMesh {\n 8;\n -2;0;-2;, 2;0;-2;, -2;12;-2;, 2;12;-2;, -2;0;2;, 2;0;2;, -2;12;2;, "
    "2;12;2;;\n 12;\n 3;2,6,7;, 3;2,7,3;, 3;0,1,5;, 3;0,5,4;, 3;0,4,6;, 3;0,6,2;, 3;1,3,7;, 3;1,7,5;, "
    "3;0,2,3;, 3;0,3,1;, 3;4,5,7;, 3;4,7,6;;\n"
    " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";

// Processor time of the whole process, seconds: a software renderer's rasterising threads
// included. On a shared machine a steadier measure of GL work than the time on the wall, which
// also holds the waits for those threads to be scheduled.
inline double process_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Empties the record device's log between iterations, untimed, so that it does not grow.
inline void clear_record_log(benchmark::State& state) {
  state.PauseTiming();
  if (auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get())) log->clear_log();
  state.ResumeTiming();
}

// The program's device on the record back end (640 x 480), in g_app.device; false, with the error
// reported on the state, when it cannot be made.
inline bool record_device(benchmark::State& state) {
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  if (adapter && adapter->create_device(p, 0, g_app.device) == gfx::ok) return true;
  state.SkipWithError("no record device");
  return false;
}

// A text .x grid of 2 x 250 x 200 = 100 000 triangles with texture coordinates and two materials
// (the first naming `texture` when given); normals only when asked, so a loader can make its own.
inline std::string grid_x_file(bool normals, const char* texture = nullptr) {
  constexpr int cols = 250, rows = 200;
  std::string s = "xof 0303txt 0032\n// generated grid\nMesh Grid {\n";
  char line[160];
  auto add = [&](const char* fmt, auto... v) {
    std::snprintf(line, sizeof line, fmt, v...);
    s += line;
  };
  const int verts = (cols + 1) * (rows + 1), faces = 2 * cols * rows;
  auto add_faces = [&](const char* indent) {
    add("%s%d;\n", indent, faces);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
        bool last = r == rows - 1 && c == cols - 1;
        add("%s3;%d,%d,%d;,\n%s3;%d,%d,%d;%s\n", indent, a, d, e, indent, a, e, b, last ? ";" : ",");
      }
  };
  add(" %d;\n", verts);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      add(" %f;%f;%f;%s\n", c * 0.5, 0.01 * ((c * 7 + r * 13) % 17), r * 0.5, r == rows && c == cols ? ";" : ",");
  add_faces(" ");
  if (normals) {
    s += " MeshNormals {\n";
    add("  %d;\n", verts);
    for (int v = 0; v < verts; ++v) add("  0.000000;1.000000;0.000000;%s\n", v == verts - 1 ? ";" : ",");
    add_faces("  ");
    s += " }\n";
  }
  s += " MeshTextureCoords {\n";
  add("  %d;\n", verts);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      add("  %f;%f;%s\n", c / double(cols), r / double(rows), r == rows && c == cols ? ";" : ",");
  s += " }\n MeshMaterialList {\n  2;\n";
  add("  %d;\n", faces);
  for (int f = 0; f < faces; ++f) add("  %d%s\n", (f / 1000) % 2, f == faces - 1 ? ";" : ",");
  s += "  Material { 0.5;0.5;0.5;1.0;; 10.0; 1;1;1;; 0;0;0;; ";
  if (texture) add("TextureFilename { \"%s\"; } ", texture);
  s += "}\n  Material { 1.0;0.0;0.0;1.0;; 10.0; 1;1;1;; 0;0;0;; }\n }\n}\n";
  return s;
}

#ifdef QUELMAR_RUNTIME_DIR
// The laid-out program folder as the working folder, with the record device and the managed
// group the vehicles hang their frames in; everything put back at the end.
struct runtime_world {
  std::filesystem::path saved_folder = std::filesystem::current_path();
  std::error_code ec;
  frame* managed = nullptr;
  frame** saved_managed = g_scene_proxie.managed_group;
  bool ok = false;

  explicit runtime_world(benchmark::State& state) {
    if (!record_device(state)) return;
    std::filesystem::current_path(QUELMAR_RUNTIME_DIR, ec);
    platform::forget_listings();
    create_frame(nullptr, managed, "managed");
    g_scene_proxie.managed_group = &managed;
    ok = !ec;
    if (!ok) state.SkipWithError(("no program folder at " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
  }
  ~runtime_world() {
    g_scene_proxie.managed_group = saved_managed;
    delete_frame(managed);
    g_app.log_text.clear();
    std::filesystem::current_path(saved_folder, ec);
    platform::forget_listings();
    g_app.clear_texture_cache();
    g_app.device.reset();
  }
};
#endif

}  // namespace bench
