// The bundled vehicles seen far off from the start, end to end: the program starts on the GL
// device with the bundled content; the jet and the trainer flying kilometres from the launch and
// the submarine moored across the bay are drawn with their simple models in their full models'
// place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class FarVehiclesRender : public program_start {
 protected:
  std::int32_t frame_interval(int i) const override { return i % 3 == 0 ? 16 : 17; }
  std::int32_t draw_interval() const override { return 17; }

  static vehicle* named(const char* folder) {
    for (int i = 0; i < g_scene.vehicle_count; ++i)
      if (vehicle* v = g_scene.vehicles[static_cast<std::size_t>(i)]; v && std::strcmp(v->name, folder) == 0) return v;
    return nullptr;
  }
};

TEST_F(FarVehiclesRender, TheFarJetTrainerAndSubmarineAreDrawnWithTheirSimpleModels) {
  for (const char* folder : {"jet", "trainer", "submarine"}) {
    SCOPED_TRACE(folder);
    vehicle* v = named(folder);
    ASSERT_NE(v, nullptr) << g_app.log_text;
    ASSERT_NE(v->simple_model, nullptr) << "simple.x";
    // Turned towards the vehicle, so that it is in view and its visual state steps.
    look_at(v->mass_frame->get_position());
    step(2);
    draw();
    draw();
    ASSERT_TRUE(v->visible);
    ASSERT_NE(g_scene_proxie.camera_fov, nullptr);
    EXPECT_LT(v->size, 0.2f * v->mass_frame->camera_distance * *g_scene_proxie.camera_fov) << "far off";
    EXPECT_TRUE(v->simple_model->enabled);
    EXPECT_TRUE(v->simple_model->in_view) << "drawn";
    EXPECT_FALSE(v->model->enabled);
    EXPECT_FALSE(v->model->in_view) << "not drawn";
  }
}

}  // namespace
