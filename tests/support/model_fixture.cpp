/*
 * Builds text meshes from vertex and face lists, and gives each model test a fresh record device,
 * an empty log and a temporary folder. SetUp places these in the global g_app, where the code
 * under test finds them, and the helpers read results back from the device's call log and g_app's
 * text log. TearDown lets go of the world's effects and shaders before the device, then puts the
 * saved log back.
 */
#include "support/model_fixture.h"

#include <cstdio>

#include "platform/gfx/image.h"
#include "platform/gfx/record_device.h"
#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "world/scene_proxie.h"

namespace {

// Six significant digits hide the float's rounding: 0.1f is written as 0.1.
std::string number(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", static_cast<double>(f));
  return b;
}

}  // namespace

// Each entry ends in its own semicolon, followed by a comma, or by a second semicolon after the
// last: vertex (1, 0, 0) becomes "1;0;0;," or "1;0;0;;".
std::string x_mesh(const std::vector<vec3>& vertices, const std::vector<std::array<int, 3>>& faces,
                   const std::vector<x_subset>& subsets, const std::vector<int>& attributes, const char* name) {
  std::string s = std::string("Mesh ") + (name ? name : "") + " {\n " + std::to_string(vertices.size()) + ";\n";
  for (std::size_t i = 0; i < vertices.size(); ++i)
    s += " " + number(vertices[i].x) + ";" + number(vertices[i].y) + ";" + number(vertices[i].z) + ";" +
         (i + 1 < vertices.size() ? "," : ";") + "\n";
  s += " " + std::to_string(faces.size()) + ";\n";
  for (std::size_t i = 0; i < faces.size(); ++i)
    s += " 3;" + std::to_string(faces[i][0]) + "," + std::to_string(faces[i][1]) + "," + std::to_string(faces[i][2]) +
         ";" + (i + 1 < faces.size() ? "," : ";") + "\n";
  if (!subsets.empty()) {
    s += " MeshMaterialList {\n  " + std::to_string(subsets.size()) + ";\n  " + std::to_string(faces.size()) + ";\n";
    // One material index per face; faces past the end of `attributes` get 0, so {1} with three
    // faces gives 1, 0, 0. Indices are not checked against the number of subsets.
    for (std::size_t i = 0; i < faces.size(); ++i)
      s += "  " + std::to_string(i < attributes.size() ? attributes[i] : 0) + (i + 1 < faces.size() ? "," : ";;") + "\n";
    for (const auto& m : subsets) {
      s += "  Material { 0.5;0.6;0.7;" + number(m.alpha) + ";; 5; 0.1;0.1;0.1;; 0;0;0;;";
      if (m.texture) s += std::string(" TextureFilename { \"") + m.texture + "\"; }";
      s += " }\n";
    }
    s += " }\n";
  }
  return s + "}\n";
}


void model_test::SetUp() {
  scene_graph_test::SetUp();
  saved_log_ = g_app.log_text;
  g_app.log_text.clear();
  tree_ = std::make_unique<temp_tree>();
  g_app.device.reset();
  // Back to defaults before the adapter is made, so that settings from an earlier test do not
  // reach this device.
  gfx::record_config() = gfx::record_adapter_config{};
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  p.depth_format = gfx::format::d24s8;
  g_app.present_params = p;
  ASSERT_EQ(adapter->create_device(p, 0, g_app.device), gfx::ok);
}

void model_test::TearDown() {
  scene_proxie& w = g_scene_proxie;
  // Effects, shaders and cached textures are dropped while g_app still holds the device.
  w.mesh_effect.effect.reset();
  w.water_effect.effect.reset();
  w.terrain_effect.effect.reset();
  w.mesh_effect.get_handles();
  w.water_effect.get_handles();
  w.terrain_effect.get_handles();
  w.release_shaders();
  g_app.render_pass = 3;
  g_app.clear_texture_cache();
  g_app.device.reset();
  g_app.present_params = gfx::present_params{};
  g_app.log_text = saved_log_;
  tree_.reset();
  scene_graph_test::TearDown();
}

void model_test::write_picture(const std::string& path, std::uint32_t argb, int size) const {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size), argb);
  std::vector<std::uint8_t> bytes;
  // A failed assertion returns from this function only; the calling test goes on without the file.
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, pixels.data(), size, size, bytes));
  tree_->file(path, std::string(bytes.begin(), bytes.end()));
}

const std::vector<std::string>& model_test::device_log() const {
  // The cast to a reference throws std::bad_cast if g_app holds a device that keeps no record log.
  return dynamic_cast<gfx::record_log&>(*g_app.device).log();
}

void model_test::clear_device_log() { dynamic_cast<gfx::record_log&>(*g_app.device).clear_log(); }

int model_test::count_calls(const std::string& prefix) const {
  int n = 0;
  for (const auto& line : device_log())
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

void model_test::load_effects() {
  g_scene_proxie.load_effects();
  ASSERT_NE(g_scene_proxie.mesh_effect.effect, nullptr) << g_app.log_text;
}

bool model_test::load_model(mesh& m, const std::string& file, const std::string& text) const {
  tree_->file(file, text);
  return m.load(file);
}

// SetUp emptied the log, so a match comes from this test's own run.
bool model_test::logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }
