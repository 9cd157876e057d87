// The aircraft's cockpit views in the running program on the GL device: Tab takes the user into
// the bundled jet (flying its circuit 600 m up), the trainer and the helicopter (on the island),
// and each view shows the aircraft's own panel or console in its lower part, as the launch's
// shows its foredeck. Up in the air the cockpit was cut away by the main projection's near plane,
// and the helicopter's pilot saw nothing of it from inside its shell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

using AircraftCockpits = plain_program;

TEST_F(AircraftCockpits, EachAircraftsCockpitViewShowsItsPanel) {
  for (const char* name : {"helicopter", "jet", "trainer"}) {
    SCOPED_TRACE(name);
    vehicle* v = tab_to_vehicle(name);
    ASSERT_NE(v, nullptr);
    ASSERT_STREQ(v->name, name);
    ASSERT_EQ(g_scene.main_camera.parent, v->view_frame) << "in its cockpit";
    step(20);
    std::vector<mesh*> model;
    meshes_of(v->model, model);
    ASSERT_FALSE(model.empty());
    const std::vector<std::uint32_t> px = draw();
    // The lower third of the view: how much of it shows one of the aircraft's opaque materials.
    int own = 0, all = 0;
    for (int y = 2 * H / 3; y < H; ++y)
      for (int x = 0; x < W; ++x, ++all) {
        const std::uint32_t c = px[static_cast<std::size_t>(y * W + x)];
        for (const mesh* m : model) {
          bool found = false;
          for (const gfx::mesh_material& mat : m->material_buffer)
            if (mat.mat.diffuse.a > 0.9f && is_material(c, mat.mat.diffuse)) found = true;
          if (found) {
            ++own;
            break;
          }
        }
      }
    EXPECT_GT(own * 5, all) << own << " of " << all << " pixels of the aircraft, height above the surface "
                            << g_scene_proxie.camera_height_above_surface;
  }
}

}  // namespace
