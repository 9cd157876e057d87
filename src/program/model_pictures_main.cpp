// quelmar-model-pictures: the pictures of bundled models, drawn at build time by the program's own
// picture routine (the one "Save Vehicle" uses) so that a picture shown for a component or a
// sample vehicle looks as the user's own saved ones do.
//   quelmar-model-pictures <program folder> <model.x> <picture.jpg> [<model.x> <picture.jpg>...]
// Paths are the program's, relative to its folder. Without a display it draws on SDL's
// off-screen video driver. A model or picture that fails is logged and skipped: the windows then
// show their default picture. The exit code is 0 unless nothing could be drawn at all.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "program/offscreen_device.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "world/scene_proxie_pictures.h"

namespace {

constexpr int picture_size = 256;

// One model's picture; false (logged) when the model does not load or nothing was written.
bool draw_picture(const std::string& model_file, const std::string& picture_file) {
  mesh* model = nullptr;
  if (create_mesh(nullptr, model) != gfx::ok || !model) return false;
  bool drawn = false;
  if (!model->load(model_file))
    std::fprintf(stderr, "quelmar-model-pictures: cannot load %s\n", model_file.c_str());
  else if (!(drawn = model_pictures::render_model_picture(*model, picture_file, picture_size, picture_size)))
    std::fprintf(stderr, "quelmar-model-pictures: cannot draw %s\n", picture_file.c_str());
  delete_frame(model);
  return drawn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: quelmar-model-pictures <program folder> <model.x> <picture.jpg>...\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "quelmar-model-pictures: no program folder %s\n", argv[1]);
    return 1;
  }
  if (!open_offscreen_device("model_pictures", picture_size)) {
    std::fprintf(stderr, "quelmar-model-pictures: no GL device; the default pictures show\n");
    return 1;
  }
  int drawn = 0;
  for (int i = 2; i + 1 < argc; i += 2) drawn += draw_picture(argv[i], argv[i + 1]) ? 1 : 0;
  if (!g_app.log_text.empty()) std::fprintf(stderr, "%s", g_app.log_text.c_str());
  close_offscreen_device();
  std::printf("quelmar-model-pictures: %d of %d pictures drawn\n", drawn, (argc - 2) / 2);
  return drawn > 0 ? 0 : 1;
}
