// The vehicle record's life cycle: unload releases everything the vehicle owns and may run again,
// a record that never loaded unloads to nothing, and the root element follows mass_frame.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "scene_graph/camera.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "support/vehicle_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

// Checks that unloading a vehicle frees what it owns exactly once and clears the pointers to it,
// and that the root element takes its pose and velocity from the vehicle. Configuration text
// supplies the elements and effects, while the tests attach stations, models, a lamp and a camera
// by hand. Unload is then called repeatedly, and a second pass must find nothing left to free.
class VehicleRecord : public vehicle_files_test {};

// A weapon station that counts its deletions.
struct counted_station : weapon_station {
  // The station keeps a reference to the test's counter, so the counter must still exist when the
  // station is deleted; the unload inside the test body sees to that.
  explicit counted_station(int& deleted) : deleted_(deleted) {}
  ~counted_station() override { ++deleted_; }
  int& deleted_;
};

TEST_F(VehicleRecord, UnloadReleasesEverythingAndMayRunAgain) {
  file("elements.cfg", "hull_body [element]\nm_motor [element]\n1 [flame_active]\n");
  file("smokes.cfg", "1 [smoke_s]\n");
  file("trails.cfg", "1 [n] 0 [x] 0 [y] 0 [z] 1 [d]\n");
  file("lights.cfg", "1 [lights_num]\nSource [light_name]\n");
  ASSERT_TRUE(v->read_elements_cfg());
  ASSERT_TRUE(v->read_smokes_cfg());
  ASSERT_TRUE(v->read_trails_cfg());
  ASSERT_TRUE(v->read_lights_cfg());
  int deleted = 0;
  // Ownership passes to the vehicle here: the test never deletes the station and expects unload to
  // do it.
  v->stations[0] = new counted_station(deleted);
  v->station_count = 1;
  // This model, the animated one and the lamp hang under a parent frame and are also held by a
  // vehicle member. Two routes lead to each, yet each may be released only once.
  ASSERT_EQ(create_SHierarchy(v->body_frame, v->gear_model), gfx::ok);
  ASSERT_EQ(create_SHierarchy(v->body_frame, v->anim_models[3]), gfx::ok);
  ASSERT_EQ(create_light(v->view_frame, v->cockpit_lamp), gfx::ok);
  v->pov_camera = new ::pov_camera;
  // This entry and the dock cable below are second pointers to objects held elsewhere in the
  // vehicle. Unload has to clear them without deleting through them, or the same object would be
  // freed twice.
  v->part_frames[7] = v->model;
  v->dock_cables[2] = v->elements[1];

  v->unload();
  EXPECT_EQ(deleted, 1);
  // The casts give the list a single element type, which the braced loop range needs.
  for (const void* p : {static_cast<const void*>(v->mass_frame), static_cast<const void*>(v->body_frame),
                        static_cast<const void*>(v->model), static_cast<const void*>(v->smoke_frame),
                        static_cast<const void*>(v->view_frame), static_cast<const void*>(v->root_element),
                        static_cast<const void*>(v->engine1), static_cast<const void*>(v->tow_element),
                        static_cast<const void*>(v->flames[0]), static_cast<const void*>(v->smokes[0]),
                        static_cast<const void*>(v->trails[0]), static_cast<const void*>(v->stations[0]),
                        static_cast<const void*>(v->light_objects[0]), static_cast<const void*>(v->gear_model),
                        static_cast<const void*>(v->anim_models[3]), static_cast<const void*>(v->cockpit_lamp),
                        static_cast<const void*>(v->pov_camera), static_cast<const void*>(v->part_frames[7]),
                        static_cast<const void*>(v->dock_cables[2]), static_cast<const void*>(v->elements[0])})
    EXPECT_EQ(p, nullptr);
  // The counts must fall together with the pointers, since a count left over would announce
  // entries that are gone.
  EXPECT_EQ(v->element_count + v->flame_count + v->smoke_count + v->trail_count + v->station_count, 0);
  // Again, and the destructor's third time: nothing is released twice (the sanitizers watch).
  v->unload();
  EXPECT_EQ(deleted, 1);
}

TEST_F(VehicleRecord, ARecordThatNeverLoadedUnloadsToNothing) {
  vehicle never;
  never.unload();
  never.unload();
  EXPECT_EQ(never.mass_frame, nullptr);
  EXPECT_EQ(never.light_on[135], 1);  // the start values stay
}

TEST_F(VehicleRecord, TheRootElementFollowsMassFrameAndTheVehiclesVelocity) {
  ASSERT_TRUE(v->parse_elements_cfg("hull_body [element]\np_point [element]\n1 [x]\n", "elements.cfg"));
  element* point = v->elements[1];
  // A value unlike the vehicle's own velocity, so that an overwrite by the sync would show below.
  point->velocity = {7, 7, 7};
  v->mass_frame->set_orientation(1.2f, 0, 0);
  v->mass_frame->set_position(100, 5, -20);
  v->velocity = {3, 0, 4};
  v->sync_root_element();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(v->root_element->local.m[r][c], v->mass_frame->local.m[r][c]);
  EXPECT_FLOAT_EQ(v->root_element->velocity.z, 4);
  EXPECT_FLOAT_EQ(point->velocity.x, 7);  // velocities below the root stay
  vec3 expected{0, 0, 0};
  // The element was configured at x = 1, so its position must be the world place of local (1, 0,
  // 0), one unit from mass_frame's position in the direction given by the heading.
  v->mass_frame->local_to_world(expected, {1, 0, 0});
  EXPECT_NEAR(point->position.x, expected.x, 1e-3f);
  EXPECT_NEAR(point->position.z, expected.z, 1e-3f);

  vehicle bare;
  bare.sync_root_element();  // nothing to do
}

}  // namespace
