// Editing the selection by drag: the common quantities against the projection's own maths, each
// kind's rows with their clamps and texts, the ground-following move, the buttons' labels and the
// position readout; and the mooring buoys' picking and dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "design/design_drag.h"
#include "design/design_objects.h"
#include "design/design_view_fixture.h"
#include "effects/floater.h"
#include "effects/smoke.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "support/box_model.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace design_drag_test {

// A box every face of which a ray test meets, from either side.
const box_model two_sided{{-1, -1, -1}, {1, 1, 1}, box_winding::both};

// Pitch handed to look(), in radians and positive downwards: 0.05 gives a forward y of -0.05, so a
// quarter turn looks straight at the ground.
constexpr float half_pi = 1.5707963f;

// The camera 300 m over the origin looking straight down; the selection's nodes under the objects group.
class DesignDrag : public design_view_test {
 protected:
  DesignDrag() : design_view_test(300) {}
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function; the macro also stops this
    // one, so nothing below runs on a half-built scene.
    ASSERT_NO_FATAL_FAILURE(design_view_test::SetUp());
    look(half_pi);
    g_scene_proxie.back_buffer_pixels(width_, height_);
  }
  void TearDown() override {
    // The buoy test points this at a vehicle on its own stack, which is gone by the time TearDown
    // runs. Clear it before the base class takes the scene down.
    s().current_vehicle = nullptr;
    design_view_test::TearDown();
  }
  // A node of the objects group, selected, at (x, y, z) and `distance` from the camera.
  template <class T>
  T* add(T* node, float x, float y, float z, float distance = 300) {
    node->set_position(x, y, z);
    // The size of a drag scales with this distance, so it is set by hand. The default of 300
    // matches the camera's height over the origin.
    node->camera_distance = distance;
    g_scene_proxie.add_to_selection(node);
    return node;
  }
  mesh* a_mesh(const char* name = "house.x") {
    mesh* m = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(create_mesh(s().objects, m), gfx::ok);
    m->set_name(name);
    return m;
  }
  // Plays one mouse step from (400, 300) to (400 + dx, 300 + dy); the new position is passed
  // before the old one. Positive dy is down the screen, so "upwards" cases use a negative dy.
  // Fractions of a pixel are cut off.
  void drag(int tool, float dx, float dy) {
    g_scene_proxie.design_tool = tool;
    edit_selected_by_drag(s(), g_scene_proxie, 400 + static_cast<int>(dx), 300 + static_cast<int>(dy), 400, 300);
  }

  // Back buffer size in pixels, filled in by SetUp; the expected moves divide by it.
  int width_ = 1, height_ = 1;
};

// Distances of 300 and 500 give one shared distance of 400, so both meshes shift by the same
// amount and keep their spacing. Scaling each by its own distance would pull a selection apart.
TEST_F(DesignDrag, StraightDownTheMoveFollowsTheMouseAtTheSelectionsDistance) {
  mesh* a = add(a_mesh(), 0, 0, 0, 300);
  mesh* b = add(a_mesh(), 10, 0, 0, 500);
  const float W = static_cast<float>(width_), H = static_cast<float>(height_);
  const float p11 = projection_.m[0][0], p22 = projection_.m[1][1];
  drag(design_bits::move_x + design_bits::move_z, 20, 10);
  // Mean distance 400; straight down k = -1: the mouse's down is the ground's south.
  EXPECT_NEAR(a->get_x(), 2 * 400 * 20 / (W * p11), 1e-3);
  EXPECT_NEAR(a->get_z(), -2 * 400 * 10 / (H * p22), 1e-3);
  EXPECT_NEAR(b->get_x() - 10, a->get_x(), 1e-3);
  EXPECT_EQ(a->get_y(), 0);
  // Each object reports in turn: the last one's readout stays.
  EXPECT_EQ(g_scene_proxie.status_text, format_object_position(g_scene_proxie, *b));
  // Near objects move as if 100 m away.
  g_scene_proxie.clear_selection();
  // At its true distance of 5 the mesh would move a twentieth as far for the same drag; the
  // expected value below uses 100 instead.
  mesh* near_one = add(a_mesh(), 0, 0, 0, 5);
  drag(design_bits::move_x, 20, 0);
  EXPECT_NEAR(near_one->get_x(), 2 * 100 * 20 / (W * p11), 1e-3);
}

TEST_F(DesignDrag, AFlatViewStretchesTheVerticalDragUpToAHundredfold) {
  look(0.05f);  // fy = -0.05: k floors at -0.01
  g_scene_proxie.add_to_selection(a_mesh());
  g_scene_proxie.selected_objects[0]->camera_distance = 100;
  const drag_quantities q = design_drag_quantities(g_scene_proxie, 400, 301, 400, 300);
  const float H = static_cast<float>(height_);
  // One pixel of drag at distance 100. Dividing by -0.01 instead of the straight-down -1 gives the
  // hundredfold stretch; without the floor the factor would keep growing as the view nears the
  // horizon.
  const float sy = 2 * 100 * 1 / (H * projection_.m[1][1] * -0.01f);
  EXPECT_NEAR(q.wz, sy * camera_.up().z, 1e-4);
  // The vertical quantity takes neither the projection factor nor the tilt. The height move has
  // the same scale: 20 pixels at 300 m give 2 * 300 * 20 / height.
  EXPECT_NEAR(q.sv, 2 * 100 / H, 1e-6);
}

TEST_F(DesignDrag, TheGroundFollowingMoveLandsOnTheTerrainOrTheWater) {
  // A slope rising half a metre per metre eastwards, so the right height depends on where the drag
  // ends and not on where it began.
  ground = [](float x, float) { return 0.5f * x; };
  // Starts at 30, well off the ground, to show that the old height is dropped and not carried
  // along.
  mesh* m = add(a_mesh(), 0, 30, 0);
  floater* f = nullptr;
  ASSERT_TRUE(create_floater(s().objects, f));
  add(f, 0, 7, 0);
  drag(7, 40, 0);
  EXPECT_GT(m->get_x(), 1);
  EXPECT_NEAR(m->get_y(), 0.5f * m->get_x(), 1e-3);
  // The floater takes part in the same drag but keeps its own height, although the ground below it
  // has risen.
  EXPECT_EQ(f->get_y(), 7);
  // Over the sea with the flag: on the water.
  ground = [](float, float) { return -30.0f; };
  g_scene_proxie.water_level = 2;
  g_scene_proxie.objects_above_water = true;
  // One pixel is enough: the height is worked out anew on each drag, here 2 from the water level
  // instead of -30 from the sea bed.
  drag(7, 1, 0);
  EXPECT_NEAR(m->get_y(), 2, 1e-3);
  EXPECT_EQ(g_scene_proxie.status_text, format_object_position(g_scene_proxie, *f));
}

TEST_F(DesignDrag, MoveYRaisesTheObjectButATrackChangesItsHeightValue) {
  mesh* m = add(a_mesh(), 0, 0, 0);
  visual* track = nullptr;
  ASSERT_EQ(create_visual(s().objects, track), gfx::ok);
  track->is_track = true;
  // A known start for the track's height value: 20 pixels up take it from 1 to 1.1, while the node
  // itself stays at y 0.
  track->depth = 1;
  add(track, 5, 0, 5);
  drag(design_bits::move_y, 0, -20);
  EXPECT_NEAR(m->get_y(), 2 * 300 * 20 / static_cast<float>(height_), 1e-3);
  EXPECT_EQ(track->get_y(), 0);
  EXPECT_NEAR(track->depth, 1.1f, 1e-5);
  EXPECT_EQ(g_scene_proxie.status_text, "Height = 1.1");
}

// One case of the table: build a node, drag it with a tool, compare the status text and, where the
// text isn't enough, look at the node itself.
struct row {
  const char* name;
  std::function<frame*(frame* parent)> make;
  // In the rows below 17 and 18 give Sx and Sy on a plain mesh, 23 its whole scale and 10 its
  // angle; other kinds map the same tools to their own values.
  int tool;
  float dx, dy;
  // Compared exactly, so the number of decimals counts too. An empty text means that the drag must
  // write nothing.
  const char* status;
  // May be null, in which case the status text alone decides.
  std::function<void(frame&)> check;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of row.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const row& r, std::ostream* os) { *os << r.name; }

light* a_light(frame* p) {
  light* l = nullptr;
  create_light(p, l);
  // The colour rows count from here at 0.01 a pixel: 10 pixels left give 0.4, shown as 0.4 * 255 =
  // 102, and 80 pixels right would give 1.3, which is held at 1.
  l->set_color(0.5f, 0.5f, 0.5f);
  l->set_range(100);
  return l;
}
smoke* a_smoke(frame* p) {
  smoke* s = nullptr;
  create_smoke(p, s);
  // Close to the top of the range, so that a drag of 20 pixels already runs into 255.
  s->red = s->green = s->blue = 250;
  return s;
}
// The two flags choose which set of values the drag edits: colour for a light array, length and
// interval for a line, height and count for a plain one.
array* an_array(frame* p, bool light, bool line) {
  array* a = nullptr;
  create_array(p, a);
  a->light_array = light;
  a->along_line = line;
  // The count changes by one a pixel: 3 pixels turn 5 nodes into 8, and -50 would give -45, which
  // is held at 0.
  a->allocate_instances(5);
  a->set_color(100, 100, 100, 255);
  a->layout = {0, 10, 200};
  return a;
}
decal* a_decal(frame* p, bool light) {
  decal* d = nullptr;
  create_decal(p, d);
  d->light_decal = light;
  // Colour moves one step a pixel, so the light decal's red goes from 100 to 110 for a drag of 10.
  d->set_color(100, 100, 100, 255);
  return d;
}

class DragRows : public DesignDrag, public ::testing::WithParamInterface<row> {};

TEST_P(DragRows, EachKindChangesItsOwnValueWithinItsLimits) {
  const row& r = GetParam();
  frame* f = r.make(s().objects);
  ASSERT_NE(f, nullptr);
  add(f, 0, 0, 0);
  // Cleared after the node is selected, so that a row expecting an empty text proves the drag
  // wrote none.
  g_scene_proxie.status_text.clear();
  drag(r.tool, r.dx, r.dy);
  EXPECT_EQ(g_scene_proxie.status_text, r.status);
  if (r.check) r.check(*f);
}

// Angles are dragged in radians and shown in degrees: -10 pixels turn by 0.1, which reads 5.7.
// Scales start at 1 and change by 0.01 a pixel: 50 gives 1.5, and -150 would give -0.5, which is
// held at 0.01.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DragRows,
    ::testing::Values(
        row{"light red clamps at 1", a_light, 17, 80, 0, "Red = 255", nullptr},
        row{"light blue", a_light, 20, -10, 0, "Blue = 102", nullptr},
        row{"light range clamps at 10", a_light, 23, -50, 0, "Range = 10.0",
            [](frame& f) { EXPECT_EQ(static_cast<light&>(f).device_light.range, 10); }},
        row{"light range clamps at 10000", a_light, 23, 5000, 0, "Range = 10000.0", nullptr},
        row{"smoke red clamps at 255", a_smoke, 17, 20, 0, "Red = 255", nullptr},
        row{"smoke green follows dx", a_smoke, 18, -300, 40, "Green = 0", nullptr},
        row{"smoke size", a_smoke, 23, 100, 0, "Size = 4.0",
            [](frame& f) { EXPECT_NEAR(static_cast<smoke&>(f).start_size, 4, 1e-4); }},
        row{"line array length at least 1", [](frame* p) { return an_array(p, false, true); }, 17, -500, 0,
            "Length = 1.0", nullptr},
        row{"line array interval at least 0.1", [](frame* p) { return an_array(p, false, true); }, 20, -2000, 0,
            "Interval = 0.1", nullptr},
        row{"line array turns its heading", [](frame* p) { return an_array(p, true, true); }, 10, -10, 0,
            "Angle = 5.7", nullptr},
        row{"light array green", [](frame* p) { return an_array(p, true, false); }, 18, 500, 0, "Green = 255",
            nullptr},
        row{"array height grows when the mouse moves up", [](frame* p) { return an_array(p, false, false); }, 18, 0,
            -20, "Height = 12.0", nullptr},
        row{"array count never below 0", [](frame* p) { return an_array(p, false, false); }, 20, -50, 0,
            "Nodes = 0", [](frame& f) { EXPECT_EQ(static_cast<array&>(f).count, 0); }},
        row{"rotate on an array changes its count", [](frame* p) { return an_array(p, false, false); }, 10, 3, 0,
            "Nodes = 8", nullptr},
        row{"light decal red", [](frame* p) { return a_decal(p, true); }, 17, 10, 0, "Red = 110", nullptr},
        row{"decal width", [](frame* p) { return a_decal(p, false); }, 20, 10, 0, "Width = 11.0", nullptr},
        row{"decal size", [](frame* p) { return a_decal(p, false); }, 23, 10, 0, "Size = 11.000000", nullptr},
        row{"default scale x", [](frame* p) { mesh* m = nullptr; create_mesh(p, m); return m; }, 17, 50, 0,
            "Sx = 1.500000", nullptr},
        row{"default scale y grows upwards", [](frame* p) { mesh* m = nullptr; create_mesh(p, m); return m; }, 18, 0,
            -50, "Sy = 1.500000", nullptr},
        row{"a scale never reaches 0 or a mirror", [](frame* p) { mesh* m = nullptr; create_mesh(p, m); return m; }, 23,
            -150, 0, "Scale = 0.010000",
            [](frame& f) {
              EXPECT_GT(f.local.m[1][1], 0);
              // A scale of 0 would make the world matrix singular and its inverse infinite or NaN.
              EXPECT_TRUE(std::isfinite(f.get_inverse_world().m[0][0]));
            }},
        row{"default rotate turns by -0.01 dx", [](frame* p) { mesh* m = nullptr; create_mesh(p, m); return m; }, 10,
            -10, 0, "Angle = 5.7", [](frame& f) { EXPECT_NEAR(f.get_heading(), 0.1f, 1e-4); }},
        row{"scale y on a patch does nothing",
            [](frame* p) { visual* v = nullptr; create_visual(p, v); return v; }, 18, 0, -50, "",
            [](frame& f) { EXPECT_EQ(f.local.m[1][1], 1); }}),
    row_test_name{});

// The status has been cleared, so the text can only come from the drag, even though the mesh stays
// where it was.
TEST_F(DesignDrag, AZeroDragStillWritesTheStatus) {
  mesh* m = add(a_mesh(), 3, 0, 4);
  g_scene_proxie.status_text.clear();
  drag(design_bits::move_x, 0, 0);
  EXPECT_EQ(m->get_x(), 3);
  EXPECT_EQ(g_scene_proxie.status_text, format_object_position(g_scene_proxie, *m));
}

TEST_F(DesignDrag, TheReadoutGivesLongitudeLatitudeAndHeight) {
  frame f;
  f.set_position(0, 12.5f, 0);
  // The height shown is the node's y plus this origin: 12.5 + 100 reads as 112.50M.
  g_scene_proxie.origin_y = 100;
  float east = 0, north = 0;
  // The expected degrees come from the same conversion, so this test pins down the text and the
  // height, not the map projection.
  g_scene_proxie.world_to_geo(east, north, 0, 0);
  char expected[96];
  std::snprintf(expected, sizeof expected, "%8.6fE   %8.6fN   %4.2fM", static_cast<double>(east),
                static_cast<double>(north), 112.5);
  EXPECT_EQ(format_object_position(g_scene_proxie, f), expected);
  // Put back by hand, as the proxy is global. The check above is an EXPECT, so this line is
  // reached even when it fails.
  g_scene_proxie.origin_y = 0;
}

TEST_F(DesignDrag, TheAxisLabelsFollowTheModeAndTheLastSelectedKind) {
  struct label_row {
    const char* name;
    std::function<frame*(frame*)> make;
    // 1 is move, 2 rotate and 3 scale; 4 is outside these and must leave the labels alone.
    int mode;
    const char *x, *y, *z;
  } rows[] = {
      {"nothing, move", nullptr, 1, "Move X", "Move Y", "Move Z"},
      {"nothing, rotate", nullptr, 2, "NA", "Rotate Y", "NA"},
      {"nothing, scale", nullptr, 3, "Scale X", "Scale Y", "Scale Z"},
      {"array, rotate", [](frame* p) { return an_array(p, false, false); }, 2, "NA", "Nodes", "NA"},
      {"light, scale", a_light, 3, "Red", "Green", "Blue"},
      {"line array, scale", [](frame* p) { return an_array(p, true, true); }, 3, "Length", "Width", "Interval"},
      {"array, scale", [](frame* p) { return an_array(p, false, false); }, 3, "Width", "Height", "Width"},
      {"decal, scale", [](frame* p) { return a_decal(p, false); }, 3, "Width", "Width", "Width"},
      {"mode 4 changes nothing", a_light, 4, "a", "b", "c"},
  };
  for (const label_row& r : rows) {
    SCOPED_TRACE(r.name);
    g_scene_proxie.clear_selection();
    if (r.make) g_scene_proxie.add_to_selection(r.make(s().objects));
    // Marker texts that no real label uses, so the mode 4 row can tell an untouched label from a
    // rewritten one.
    std::string x = "a", y = "b", z = "c";
    set_edit_tool_labels(g_scene_proxie, r.mode, x, y, z);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(y, r.y);
    EXPECT_EQ(z, r.z);
  }
}

// ---------------------------------------------------------------- mooring buoys

TEST_F(DesignDrag, APressMarksOnlyAMeshOfTheEffectsGroup) {
  tree.file("common/anchor.x", box_x(two_sided));
  look(0);
  // A pure translation, so the view runs level along +z from 1 m up. The ray through the middle of
  // the screen then meets the buoy's box, centred at (0, 1, 30).
  camera_ = mat4::translation(0, 1, 0);
  mesh* buoy = nullptr;
  ASSERT_EQ(create_mesh(s().effects, buoy), gfx::ok);
  buoy->load("common\\anchor.x");
  buoy->set_position(0, 1, 30);
  mesh* other = nullptr;
  ASSERT_EQ(create_mesh(s().effects, other), gfx::ok);
  // Marked beforehand to show that a press on one buoy takes the mark off another.
  other->show_box = true;
  // Must follow the loading and placing of the buoy, or the group's radius would not take in the
  // box 30 m away.
  s().effects->compute_radius();
  pick_object_at(s(), g_scene_proxie, width_ / 2, height_ / 2);
  EXPECT_TRUE(buoy->show_box);
  EXPECT_FALSE(other->show_box);
  // A press on nothing unmarks every buoy; the drag then moves nothing.
  pick_object_at(s(), g_scene_proxie, width_ / 2, 0);
  EXPECT_FALSE(buoy->show_box);
  move_selected_objects(s(), g_scene_proxie, 500, 300, 400, 300);
  EXPECT_EQ(buoy->get_x(), 0);
}

TEST_F(DesignDrag, ADraggedBuoyFloatsOverWaterRestsOnLandAndItsCableFollows) {
  mesh* buoy = nullptr;
  ASSERT_EQ(create_mesh(s().effects, buoy), gfx::ok);
  buoy->set_position(0, 0, 0);
  buoy->camera_distance = 300;
  // The mark alone makes the buoy draggable here: it is never added to the proxy's selection.
  buoy->show_box = true;
  g_scene_proxie.water_level = 0;
  // Land 2 m high east of x = 20 and a sea bed at -10 elsewhere; with the water at 0, each side
  // gives a different height to rest at.
  ground = [](float x, float) { return x > 20 ? 2.0f : -10.0f; };
  vehicle v;
  element cable;
  cable.attached_frame = buoy;
  // The fixed end of the cable. Its rest length must become the straight distance from here to the
  // buoy, height included.
  cable.position = {-50, 0, 0};
  v.dock_cables[3] = &cable;
  s().current_vehicle = &v;

  move_selected_objects(s(), g_scene_proxie, 500, 300, 400, 300);  // to the east, onto land
  EXPECT_GT(buoy->get_x(), 20);
  EXPECT_NEAR(buoy->get_y(), 2, 1e-3);
  EXPECT_FALSE(buoy->float_on_water);
  EXPECT_NEAR(cable.cable_rest_length, length(buoy->get_position() - cable.position), 1e-3);
  move_selected_objects(s(), g_scene_proxie, 300, 300, 400, 300);  // back over the water
  EXPECT_LT(buoy->get_x(), 20);
  // The water level, not the sea bed at -10.
  EXPECT_NEAR(buoy->get_y(), 0, 1e-3);
  EXPECT_TRUE(buoy->float_on_water);
  // Locals are destroyed in reverse order, so the cable goes before the vehicle. Emptying the slot
  // keeps the vehicle from holding a pointer to a dead element.
  v.dock_cables[3] = nullptr;
}

}  // namespace design_drag_test
