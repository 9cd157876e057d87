// The scenery map windows (record back end): the view's zoom, scale bar and readouts, the pick of
// the scenery under a point, the four list readers and Save All's files, the in-simulation map
// worked with the toolkit's mouse messages and the real message box, the selection map's drags
// on a test host, and the design map's corner drags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "design/scenery_corner.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/chart_fixture.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

// The Win32 message number of a wheel turn, whose wParam carries the turn in its high word.
constexpr int wm_mousewheel = 522;

// The tests share the program's global GUI, situation, scene and corner-drag state, so the fixture
// saves what it replaces and puts it back. Windows run on the null back end, while clicks still go
// through the toolkit's real mouse handling and the real message box procedure.
class SceneryMap : public chart_test {
 protected:
  void SetUp() override {
    chart_test::SetUp();
    // The window system is shut down first so that it can start again on the null back end, which
    // needs no screen.
    platform::shutdown_windows();
    ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    saved_message_box_ = g_gui.procs.message_box;
    // Save All and Add Title report or ask through this procedure, so the real one is installed
    // for the tests to click its buttons.
    g_gui.procs.message_box = message_box_window_proc;
    reset_situation();
    saved_corner_ = g_scenery_corner;
  }
  void TearDown() override {
    // The windows close before the style and the message box procedure they were opened under are
    // put back.
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = saved_style_;
    g_gui.procs.message_box = saved_message_box_;
    g_scene.mouse.double_click = false;
    g_scenery_corner = saved_corner_;
    reset_situation();
    platform::shutdown_windows();
    chart_test::TearDown();
  }
  // Puts the situation into the state the expected numbers rest on: zoom 6000, no move mode and
  // the map frame -0.85 .. 0.85 by -1 .. 1. It runs before and after each test, and again within a
  // test that goes through several cases, so one drag cannot leak into the next.
  static void reset_situation() {
    situation& s = g_situation;
    s.reset();
    s.map_scale = 6000;
    s.map_redraw = s.move_selected = false;
    const float frame[4] = {-0.85f, -1, 0.85f, 1};
    std::copy(std::begin(frame), std::end(frame), s.map_rect);
  }

  // The in-simulation map opened on the main screen with the camera at a place.
  static gui_window* open_map(float east, float north) {
    // The camera is placed before the window opens, because the map takes its centre and its first
    // scenery from the camera at that moment.
    g_scene_proxie.camera_east = east;
    g_scene_proxie.camera_north = north;
    return open_laid_out(scenery_map_window_proc);
  }
  static const scenery_map_view& view() { return scenery_map_window_view(); }
  static const scenery_map_lists& lists() { return scenery_map_window_lists(); }
  // Takes the view as an argument because the selection and design maps are worked with a view the
  // test builds itself, not with the one view() returns.
  static window_point at(const scenery_map_view& v, float east, float north) { return v.geo_to_window(east, north); }
  // Moves the pointer there with the button up, then presses and leaves the button down. A test
  // ends the press with handle_mouse_up, after any number of drag_to calls.
  static void press_at(const gui_window* w, window_point p) {
    int px = 0, py = 0;
    window_pixel(w, p.x, p.y, px, py);
    g_gui.handle_mouse_move(px, py, 0);
    g_gui.handle_mouse_button(px, py, 1);
  }
  // Needs a press_at before it: the last argument 1 reports the button as still held, which is
  // what makes the move a drag.
  static void drag_to(const gui_window* w, window_point p) {
    int px = 0, py = 0;
    window_pixel(w, p.x, p.y, px, py);
    g_gui.handle_mouse_move(px, py, 1);
  }
  static void click_on(const gui_window* w, window_point p) {
    press_at(w, p);
    g_gui.handle_mouse_up();
  }
  // Packs the turn as Windows does. Going through 16 bits keeps a negative turn from spreading its
  // sign over the rest of the word: -120 becomes 0xFF88 in the high word, and 120 becomes 120 <<
  // 16.
  static void wheel(int delta) {
    g_gui.handle_key_message(nullptr, wm_mousewheel, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
  }
  // The message box the map opened, laid out for the pointer; null when none is open.
  static gui_window* message_box() {
    // The open flag is tested as well as the pointer, so a box that is found but closed counts as
    // none. The layout must come before a click on one of its captions.
    gui_window* box = g_gui.find_child_by_callback(message_box_window_proc);
    if (box && box->open) lay_out_window(box);
    return box && box->open ? box : nullptr;
  }

  temp_tree tree;

 private:
  // The globals as SetUp found them, for TearDown to put back.
  std::int32_t saved_style_ = 0;
  gui_window_proc saved_message_box_ = nullptr;
  scenery_corner_drag saved_corner_;
};

// A scenery of 1 x 1 degrees around (10.5, 20.5) with two locations and a title beside one.
class SceneryMapIsland : public SceneryMap {
 protected:
  // The title lies 0.0005 degrees from the first location, near enough for one press to select
  // both, while the second location is 0.02 degrees away and out of reach of that press.
  void SetUp() override {
    SceneryMap::SetUp();
    tree.file("scenery/Isle/locations.txt", "10.5 20.5 1.5\n10.52 20.52 0\n");
    tree.file("scenery/Isle/titles.txt", "10.5005 20.5005 Harbour\n");
    tree.file("scenery/Isle/runways.txt", "10.4 20.4 0.5 1200\n");
    tree.file("scenery/Isle/beacons.txt", "10.45\t20.45\t2\tFFFF0000\n");
    isle = add_area("Isle", 10, 20, 11, 21);
  }
  // Counted from 1, with 0 standing for no scenery, so the arrays of bounds are read at isle - 1.
  int isle = 0;
};

// ---------------------------------------------------------------- the view

TEST(SceneryMapView, ZoomStepsAreHeldToTheirLimits) {
  // A step in multiplies by 1.25 and a step out by 0.75: 6000 gives 7500 or 4500. 900000 x 1.25 =
  // 1125000 is held to 1000000, and 1.2 x 0.75 = 0.9 is held to 1. A zoom that is not a number
  // comes back as 1 instead of spreading into the view.
  const struct {
    float zoom;
    bool in;
    float expected;
  } cases[] = {{900000, true, 1000000}, {1.2f, false, 1}, {6000, true, 7500}, {6000, false, 4500}, {NAN, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_FLOAT_EQ(c.in ? scenery_map::zoomed_in(c.zoom) : scenery_map::zoomed_out(c.zoom), c.expected);
  }
}

TEST(SceneryMapView, TheScaleBarTakesTheFirstLengthShorterThanItsLimit) {
  // The bar must stay under 0.4 window units: at 0.001 units a km, 200 km makes 0.2, and at 1.5
  // units a km, 0.2 km makes 0.3. At 50 units a km even 0.1 km makes 5 units, yet 0.1 is still
  // returned, so a bar is given when no length fits.
  const struct {
    float units_per_km;
    float km;
    const char* label;
  } cases[] = {{0.001f, 200, "200 km"}, {0.0001f, 2000, "2000 km"}, {1.5f, 0.2f, "0.2 km"}, {3, 0.1f, "0.1 km"},
               {50, 0.1f, "0.1 km"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units_per_km);
    const float km = scenery_map::scale_bar_km(c.units_per_km);
    EXPECT_FLOAT_EQ(km, c.km);
    char label[32];
    scenery_map::scale_bar_label(label, sizeof label, km);
    EXPECT_STREQ(label, c.label);
  }
}

TEST_F(SceneryMap, ThePickTakesTheSmallestSceneryAroundThePointUnlessTheShownOneHoldsIt) {
  // The bounds go west, south, east, north. Narrow and Twin are the same 2 degree square inside
  // the 10 degree Wide, which sets up both the smallest-wins rule and the tie.
  const int wide = add_area("Wide", 0, 0, 10, 10);
  const int narrow = add_area("Narrow", 4, 4, 6, 6);
  const int twin = add_area("Twin", 4, 4, 6, 6);
  const struct {
    float east, north;
    int shown;
    bool double_click;
    int expected;
  } cases[] = {
      {5, 5, wide, false, wide},      // a single click keeps the shown scenery
      {5, 5, wide, true, narrow},     // a double click takes the smallest
      {5, 5, 0, false, narrow},       // equal widths keep the earlier one
      {5, 5, twin, false, twin},      // the shown one of two equal ones stays
      {1, 1, narrow, false, wide},    // outside the shown one
      {50, 50, wide, false, 0},       // outside every scenery
      {10, 5, 0, false, 0},           // on a bound is not inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.east << " " << c.north << " " << c.shown << " " << c.double_click);
    EXPECT_EQ(scenery_map::pick_scenery(g_scene_proxie, c.east, c.north, c.shown, c.double_click), c.expected);
  }
}

// ---------------------------------------------------------------- readers and files

TEST_F(SceneryMap, TheReadersTakeTheFilesAsTheyAreWrittenAndTellWhetherTheyReadThemWhole) {
  // Runs of spaces separate the fields, but a space inside a name is kept. The 0 0 line ends the
  // list, so Lost is not read and its presence makes the list not whole.
  tree.file("scenery/A/titles.txt", "  12.5   41.25     Old Port\n12.6 41.3 Quay\n0 0 End\n12.7 41.4 Lost\n");
  tree.file("scenery/A/locations.txt", "1 2\n3\n4 5 6\n\n");  // numbers across line breaks are one per line here
  // Beacon fields are split by tabs and the colour is hexadecimal in either case. The middle line
  // is passed over, and the beacon after it still counts.
  tree.file("scenery/A/beacons.txt", "1.5\t2.5\t1\tff00ff00\nnot a beacon\n3.5\t4.5\t2\t80FFFFFF\n");
  const int a = add_area("A", 0, 0, 20, 50);
  scenery_map_lists l;
  l.load(g_scene_proxie, a);
  ASSERT_EQ(l.title_count, 2);
  EXPECT_FLOAT_EQ(l.title_positions[0].east, 12.5f);
  EXPECT_FLOAT_EQ(l.title_positions[0].north, 41.25f);
  EXPECT_STREQ(l.title_names[0].data(), "Old Port");
  EXPECT_STREQ(l.title_names[1].data(), "Quay");
  EXPECT_FALSE(l.titles_whole);  // a line after the end mark
  EXPECT_FALSE(l.locations_whole);
  ASSERT_EQ(l.beacon_count, 2);
  EXPECT_EQ(l.beacons[0].kind, 1);
  EXPECT_EQ(l.beacons[0].colour, 0xFF00FF00u);
  EXPECT_EQ(l.beacons[1].colour, 0x80FFFFFFu);
  // There is no runways.txt in this folder, and a missing file reads as an empty list.
  EXPECT_EQ(l.runway_count, 0);
  EXPECT_FALSE(l.map_image);
}

TEST_F(SceneryMap, ListsStopAtTheirCapacitiesAndAreThenNotWhole) {
  // 1100 titles exceed the 1024 places and 8200 beacons the 8192, while the locations fill their
  // list exactly. Positions start at 1 so that no line is taken for the 0 0 end mark.
  std::string titles, beacons, exact;
  for (int i = 0; i < 1100; ++i) titles += std::to_string(1 + i * 0.001) + " 2 T\n";
  for (int i = 0; i < 8200; ++i) beacons += std::to_string(1 + i * 0.0001) + "\t2\t0\tFF000000\n";
  for (int i = 0; i < 1024; ++i) exact += std::to_string(1 + i * 0.001) + " 2 0\n";
  tree.file("scenery/B/titles.txt", titles);
  tree.file("scenery/B/beacons.txt", beacons);
  tree.file("scenery/B/locations.txt", exact + "\n\n");
  scenery_map_lists l;
  l.load(g_scene_proxie, add_area("B", 0, 0, 20, 20));
  EXPECT_EQ(l.title_count, 1024);
  EXPECT_FALSE(l.titles_whole);
  EXPECT_EQ(l.beacon_count, 8192);
  EXPECT_EQ(l.location_count, 1024);
  EXPECT_TRUE(l.locations_whole);  // full to the last line, blank lines after it
}

TEST_F(SceneryMap, HostileFilesAreLoggedWhatFitsIsKeptAndSaveAllRefusesThem) {
  std::string binary(4096, '\0');
  // 37 is odd, so i * 37 runs through all 256 byte values once in every 256 steps, zero bytes and
  // line breaks included.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "10.5 20.5 x\n";
  // Bin is raw bytes, Many overruns the capacity, Nan holds values that are not finite or lie far
  // outside the globe, and Long has a name of 300 letters. Each locations text also has a line
  // that cannot be stored: the x in Many and the missing third number in Long are enough.
  const struct {
    const char* name;
    std::string titles, locations;
    bool map_text;
  } folders[] = {
      {"Bin", binary, binary, true},
      {"Many", many, many, false},
      {"Nan", "nan 20.5 A\n10.5 inf B\n1e30 20 C\n10.5 20.5 Kept\n", "10.5 20.5 1e30\n10.6 20.6 0\n", false},
      {"Long", "10.5 20.5 " + std::string(300, 'n') + "\n", "10.5 20.5\n", true},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.name);
    const std::string folder = std::string("scenery/") + f.name + "/";
    tree.file(folder + "titles.txt", f.titles);
    tree.file(folder + "locations.txt", f.locations);
    tree.file(folder + "beacons.txt", "10.5 20.5 2 FF\n" + f.locations);
    if (f.map_text) tree.file(folder + "map.jpg", "not a picture");
    // Emptying the list makes each folder's area number 1, which the scenery_index check below
    // relies on.
    g_scene_proxie.scenery_count = 0;
    add_area(f.name, 10, 20, 11, 21);
    gui_window* w = open_map(10.55f, 20.55f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_situation.scenery_index, 1);
    const scenery_map_lists& l = lists();
    for (int i = 0; i < l.title_count; ++i) {
      EXPECT_TRUE(std::isfinite(l.title_positions[i].east) && std::fabs(l.title_positions[i].east) <= 180);
      // A name takes 40 bytes with its closing zero, so at most 39 characters survive.
      EXPECT_LT(std::strlen(l.title_names[i].data()), 40u);
    }
    EXPECT_LE(l.title_count, scenery_map::list_capacity);
    EXPECT_FALSE(l.map_image);
    // Every locations file here holds lines the list could not take: it stays as it was.
    click_text(w, "Save All");
    EXPECT_EQ(tree.read(folder + "locations.txt"), f.locations);
    gui_window* box = message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(std::string(g_draw_2d.msgbox_text).find("locations.txt"), std::string::npos);
    click_text(box, "OK");
    g_gui.clear();
  }
}

TEST_F(SceneryMapIsland, SaveAllWritesBothFilesWholeAndTheSceneRereadsWhatWasWritten) {
  // The files from SetUp are emptied so that the saved text holds the two additions alone.
  tree.file("scenery/Isle/titles.txt", "");
  tree.file("scenery/Isle/locations.txt", "");
  // Isle is marked as the scenery in the scene, so the scene's own lists can show that the save
  // was followed by a reread.
  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "Isle";
  gui_window* w = open_map(10.5f, 20.5f);
  ASSERT_NE(w, nullptr);
  // The cast reaches the window's own lists, since Save All would not see additions made to a
  // copy.
  scenery_map_lists& l = const_cast<scenery_map_lists&>(lists());
  // These coordinates are exact in binary, so the six printed decimals can be compared as text.
  // They lie outside Isle's bounds, which the lists do not check.
  ASSERT_TRUE(l.add_title({4.5f, 51.25f}, "Harbour"));
  ASSERT_TRUE(l.add_location({-0.125f, 52}));
  click_text(w, "Save All");
  EXPECT_EQ(tree.read("scenery/Isle/titles.txt"), "4.500000   51.250000   Harbour\n");
  EXPECT_EQ(tree.read("scenery/Isle/locations.txt"), "-0.125000   52.000000   0.000\n");
  EXPECT_EQ(g_scene.title_count, 1);
  EXPECT_STREQ(g_scene.title_texts[0].data(), "Harbour");
  EXPECT_EQ(g_scene.location_count, 1);
  EXPECT_EQ(message_box(), nullptr);
}

TEST_F(SceneryMapIsland, SaveAllLeavesAFileReadShortAndTheSceneRereadsOnlyTheOtherOne) {
  // The line after the end mark would be lost by a rewrite, so the list is not whole and Save All
  // must leave this file alone.
  tree.file("scenery/Isle/titles.txt", "10.5 20.5 Kept\n0 0 End\n10.6 20.6 After\n");
  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "Isle";
  // Zero serves as a marker: a reread of titles.txt would find Kept and change the count.
  g_scene.title_count = 0;
  gui_window* w = open_map(10.5f, 20.5f);
  ASSERT_NE(w, nullptr);
  click_text(w, "Save All");
  EXPECT_EQ(tree.read("scenery/Isle/titles.txt"), "10.5 20.5 Kept\n0 0 End\n10.6 20.6 After\n");
  // The locations were read whole, so they are written back in the fixed format: six decimals for
  // the position and three for the third number.
  EXPECT_EQ(tree.read("scenery/Isle/locations.txt"), "10.500000   20.500000   1.500\n10.520000   20.520000   0.000\n");
  EXPECT_EQ(g_scene.title_count, 0);  // its file was not written
  EXPECT_EQ(g_scene.location_count, 2);
  gui_window* box = message_box();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(std::string(g_draw_2d.msgbox_text).find("titles.txt"), std::string::npos);
}

TEST_F(SceneryMap, SaveAllWithNoSceneryShownWritesNothing) {
  // No scenery lies around (50, 50), so the map opens with scenery 0 and has no folder to save to.
  gui_window* w = open_map(50, 50);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_situation.scenery_index, 0);
  click_text(w, "Add Pos");
  EXPECT_EQ(lists().location_count, 1);  // the empty list takes one all the same
  click_text(w, "Save All");
  EXPECT_FALSE(tree.exists("scenery"));
  EXPECT_EQ(message_box(), nullptr);
}

// ---------------------------------------------------------------- the in-simulation map

TEST_F(SceneryMapIsland, TheMapOpensOnTheCameraWithItsButtonsAndTheSceneryUnderIt) {
  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "Isle";
  gui_window* w = open_map(10.5f, 20.5f);
  ASSERT_NE(w, nullptr);
  const gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text, "Map of the Isle scenery");
  for (const char* caption : {"Zoom In", "Zoom Out", "Add Title", "Add Pos", "Delete Pos", "Save All"})
    EXPECT_NE(rect_with_text(w, caption), nullptr) << caption;
  EXPECT_EQ(g_situation.scenery_index, isle);
  EXPECT_EQ(lists().location_count, 2);
  EXPECT_EQ(lists().title_count, 1);
  EXPECT_EQ(lists().runway_count, 1);
  EXPECT_EQ(lists().beacon_count, 1);
  EXPECT_FLOAT_EQ(view().centre.east, 10.5f);
  // At the starting zoom the pad spans 360 / 6000 degrees of latitude.
  EXPECT_NEAR(2 * view().pad_half.h / view().scale_y, 0.06f, 1e-6f);
}

TEST_F(SceneryMapIsland, APressNearALocationSnapsToItAndSelectsATitleNearIt) {
  gui_window* w = open_map(10.51f, 20.51f);
  ASSERT_NE(w, nullptr);
  // The reach of a press, 0.04 window units, turned into degrees of longitude: at 26.67 units a
  // degree it is 0.0015. The press lands at half of that, so it must snap.
  const float te = 0.04f / view().scale_x;
  click_on(w, at(view(), 10.5f + 0.5f * te, 20.5f));
  EXPECT_EQ(g_situation.map_location, 1);
  // The point takes the location's stored values, its third number included, and not the place of
  // the pointer.
  EXPECT_FLOAT_EQ(g_situation.map_point.x, 10.5f);
  EXPECT_FLOAT_EQ(g_situation.map_point.y, 20.5f);
  EXPECT_FLOAT_EQ(g_situation.map_point.z, 1.5f);
  EXPECT_EQ(g_situation.map_item, 1);
  // "Delete Pos" with both selected removes the location alone.
  click_text(w, "Delete Pos");
  EXPECT_EQ(lists().location_count, 1);
  EXPECT_EQ(lists().title_count, 1);
  // Deleting clears the location's selection, and the title's selection stays, so a second Delete
  // Pos would act on the title.
  EXPECT_EQ(g_situation.map_location, 0);
  EXPECT_EQ(g_situation.map_item, 1);
}

TEST_F(SceneryMapIsland, ADragPansTheWheelZoomsAboutTheCrossHairAndTheButtonsKeepTheCentre) {
  gui_window* w = open_map(10.5f, 20.5f);
  ASSERT_NE(w, nullptr);
  const window_point c = view().pad_centre;
  press_at(w, c);
  // Dragging right and down pulls the map along, so the centre goes the other way: 0.2 / 26.67 =
  // 0.0075 degrees west and 0.1 / 41.67 = 0.0024 degrees north.
  drag_to(w, {c.x + 0.2f, c.y - 0.1f});
  g_gui.handle_mouse_up();
  // The tolerance covers the rounding of the pointer to whole pixels.
  EXPECT_NEAR(view().centre.east, 10.5f - 0.2f / view().scale_x, 2e-4f);
  EXPECT_NEAR(view().centre.north, 20.5f + 0.1f / view().scale_y, 2e-4f);
  // The grabbed point stays under the cross-hair.
  const gui_rect* pad = w->find_rect(kind_position_pad);
  EXPECT_NEAR(view().under(*pad).east, 10.5f, 2e-4f);

  // Kept from before the wheel turns, because the turn makes this point the new centre.
  const geo_point under = view().under(*pad);
  int px = 0, py = 0;
  // The pointer rests away from the cross-hair, so the checks below tell a zoom about the
  // cross-hair from one about the pointer.
  window_pixel(w, c.x + 0.3f, c.y + 0.2f, px, py);
  g_gui.handle_mouse_move(px, py, 0);
  // The tick follows the move, so the window has seen the pointer's new place before the wheel is
  // turned.
  w->send(gui_event::tick);
  EXPECT_TRUE(g_app.wheel_taken);
  wheel(120);
  EXPECT_FLOAT_EQ(g_situation.map_scale, 7500);
  EXPECT_NEAR(view().centre.east, under.east, 1e-5f);
  EXPECT_NEAR(view().centre.north, under.north, 1e-5f);
  // With the centre moved to the marked point, the cross-hair returns to the middle of the pad and
  // still marks the same place.
  EXPECT_FLOAT_EQ(pad->offset_x, view().pad_half.w);

  const geo_point centre = view().centre;
  click_text(w, "Zoom Out");
  w->send(gui_event::tick);
  // 7500 x 0.75 = 5625: a step out does not undo a step in, which would give 6000.
  EXPECT_FLOAT_EQ(g_situation.map_scale, 5625);
  EXPECT_NEAR(view().scale_y, 5625 * 2.5f / 360, 1e-3f);
  EXPECT_FLOAT_EQ(view().centre.east, centre.east);
}

TEST_F(SceneryMapIsland, ADoubleClickMovesTheCameraAndTakesTheSmallerScenery) {
  // Inner lies within Isle and is 0.08 degrees wide. The camera at 10.6 is just outside it, so the
  // map opens on Isle with Inner's corner in sight.
  const int inner = add_area("Inner", 10.62f, 20.62f, 10.7f, 20.7f);
  gui_window* w = open_map(10.6f, 20.6f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_situation.scenery_index, isle);
  // Any value but 0 would do: it shows that the double click drops the selected vehicle.
  g_situation.selected_vehicle = 3;
  const window_point p = at(view(), 10.625f, 20.625f);
  click_on(w, p);
  EXPECT_EQ(g_situation.scenery_index, isle);  // a single click keeps it
  // The flag is set by hand before the press, since the test's presses do not set it, and TearDown
  // clears it.
  g_scene.mouse.double_click = true;
  click_on(w, p);
  EXPECT_EQ(g_situation.scenery_index, inner);
  EXPECT_EQ(g_situation.selected_vehicle, 0);
  EXPECT_NEAR(g_situation.camera_east, 10.625f, 2e-4f);
  EXPECT_EQ(lists().location_count, 0);  // Inner has no files
}

TEST_F(SceneryMapIsland, AddTitleThroughTheMessageBoxAndCloseAndReopenDropsUnsavedAdditions) {
  gui_window* w = open_map(10.51f, 20.51f);
  ASSERT_NE(w, nullptr);
  click_text(w, "Add Title");
  gui_window* box = message_box();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Tile Name"), std::string::npos);
  // Accepting without typing keeps the offered name, and the title goes to the point at the map's
  // centre.
  click_text(box, "Accept");
  ASSERT_EQ(lists().title_count, 2);
  EXPECT_STREQ(lists().title_names[1].data(), "New Position");
  EXPECT_NEAR(lists().title_positions[1].east, 10.51f, 1e-5f);
  EXPECT_EQ(g_situation.map_item, 2);

  click_text(w, "Add Title");
  box = message_box();
  ASSERT_NE(box, nullptr);
  click_text(box, "Cancel");
  EXPECT_EQ(lists().title_count, 2);

  click_text(w, "Add Pos");
  EXPECT_EQ(lists().location_count, 3);
  EXPECT_EQ(g_situation.map_location, 3);

  // Opening the window again reads the files anew, so the counts fall back to Isle's one title and
  // two locations.
  g_gui.close_child(scenery_map_window_proc);
  w = open_map(10.51f, 20.51f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(lists().title_count, 1);
  EXPECT_EQ(lists().location_count, 2);
}

TEST_F(SceneryMapIsland, AddingAtTheEndMarkIsRefusedAndNamesAreCleaned) {
  scenery_map_lists l;
  // 0 0 is the end mark in the files, so an entry there would cut the list short at the next
  // reading. Values that are not numbers and longitudes beyond 180 are refused too.
  EXPECT_FALSE(l.add_title({0, 0}, "Nowhere"));
  EXPECT_FALSE(l.add_location({0, 0}));
  EXPECT_FALSE(l.add_location({NAN, 1}));
  EXPECT_FALSE(l.add_title({200, 1}, "Off"));
  // Line breaks and tabs are dropped without a space in their place, as either would split the
  // saved line. "Twolinesand " makes 12 characters, and 27 of the 60 x's fill the name to 39.
  ASSERT_TRUE(l.add_title({1, 1}, "Two\nlines\tand " + std::string(60, 'x')));
  const std::string name = l.title_names[0].data();
  EXPECT_EQ(name.size(), 39u);
  EXPECT_EQ(name.find_first_of("\n\t"), std::string::npos);
  EXPECT_EQ(name.substr(0, 12), "Twolinesand ");
}

TEST_F(SceneryMapIsland, TheMapDrawsTheSelectedLocationTheReadoutsAndTheScaleBar) {
  // Negative coordinates bring out the S and W letters. The half degree reads as 30 minutes, so
  // -33.5 shows as 33:30.000S.
  gui_window* w = open_map(-0.5f, -33.5f);
  ASSERT_NE(w, nullptr);
  overlay_record drawn;
  w->dirty = true;
  w->draw();
  EXPECT_TRUE(drawn.has("33:30.000S"));
  EXPECT_TRUE(drawn.has("00:30.000W"));
  // 6000 x 0.8 x 2 / 360 units a degree: 0.2399 units a km, so 1 km is the first bar under 0.4.
  EXPECT_TRUE(drawn.has("1 km"));
  g_gui.clear();

  gui_window* m = open_map(10.51f, 20.51f);
  ASSERT_NE(m, nullptr);
  g_situation.map_location = 1;
  // The record still holds the first map's texts and is emptied so that the checks see the second
  // map alone.
  drawn.clear();
  m->dirty = true;
  m->draw();
  EXPECT_TRUE(drawn.has("Selected Scenery - Isle"));
  EXPECT_TRUE(drawn.has("Harbour"));
  const auto red = drawn.fills(0xFFFF0000);
  const window_point p = at(view(), 10.5f, 20.5f);
  ASSERT_FALSE(red.empty());
  // The box starts 0.01 units left of the location and reaches 0.015 above it.
  EXPECT_NEAR(red[0][0], p.x - 0.01f, 1e-4f);
  EXPECT_NEAR(red[0][3], p.y + 0.015f, 1e-4f);
}

// ---------------------------------------------------------------- the selection map on a host

class ScenerySelectionMap : public SceneryMapIsland {
 protected:
  // The situation window's stand-in: a dialog whose child is the map over the map frame.
  gui_window* open_host() {
    // Opens the host, then the map as its child, and lays out the host last, when the child is
    // there to be reached by the pointer. Either window may come back null, and the caller checks
    // for it.
    g_gui.open_child(host_proc, 0);
    host = g_gui.find_child_by_callback(host_proc);
    if (!host) return nullptr;
    host->open_child(scenery_select_map_window_proc, 0);
    gui_window* map = host->find_child_by_callback(scenery_select_map_window_proc);
    lay_out_window(host);
    return map;
  }
  // Also serves as the key by which the host is found. It sets its frame on opening and ignores
  // other events.
  static void host_proc(gui_window* w, int event) {
    if (event == gui_event::open) w->set_frame(-0.95f, -1, 0.95f, 1, style_dialog);
  }
  gui_window* host = nullptr;
};

TEST_F(ScenerySelectionMap, ADragPansOrMovesTheSelectedWaypointOrVehicleInMoveMode) {
  situation& s = g_situation;
  const struct {
    bool move_mode;
    bool on_waypoint;
    const char* what;
  } cases[] = {{false, false, "pan"}, {true, true, "waypoint"}, {true, false, "vehicle"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_situation();
    s.camera_east = 10.5f;
    s.camera_north = 20.5f;
    s.vehicle_count = 1;
    s.own_index = 0;
    s.vehicle_east[0] = 10.5f;
    s.vehicle_north[0] = 20.5f;
    s.waypoint_count[0] = 1;
    s.vehicle_waypoint[0][0] = {10.51f, 20.51f, 0};
    s.move_selected = c.move_mode;
    gui_window* map = open_host();
    ASSERT_NE(map, nullptr);
    // A view worked out by the test from the map's own pad, zoom and camera, used to turn places
    // into pointer positions. It stays fixed while the map below it pans.
    const scenery_map_view v = [&] {
      scenery_map_view copy;
      copy.place(*map->find_rect(kind_position_pad), 0.85f, s.map_scale);
      copy.centre = {10.5f, 20.5f};
      return copy;
    }();
    const window_point from = c.on_waypoint ? at(v, 10.51f, 20.51f) : at(v, 10.5f, 20.5f);
    press_at(map, from);
    // The selections count from 1 and the arrays from 0, so vehicle 1 is vehicle_east[0]. A press
    // selects even outside move mode.
    EXPECT_EQ(s.selected_vehicle, 1);
    EXPECT_EQ(s.selected_waypoint, c.on_waypoint ? 1 : 0);
    drag_to(map, {from.x + 0.1f, from.y});
    g_gui.handle_mouse_up();
    // The drag of 0.1 window units in degrees of longitude, by which the grabbed item should move.
    const float moved = 0.1f / v.scale_x;
    if (!c.move_mode) {
      EXPECT_NEAR(s.vehicle_east[0], 10.5f, 1e-6f);
    } else if (c.on_waypoint) {
      EXPECT_NEAR(s.vehicle_waypoint[0][0].x, 10.51f + moved, 1e-4f);
      // Moving a waypoint must leave its vehicle where it is.
      EXPECT_NEAR(s.vehicle_east[0], 10.5f, 1e-6f);
    } else {
      EXPECT_NEAR(s.vehicle_east[0], 10.5f + moved, 1e-4f);
    }
    g_gui.clear();
  }
}

// ---------------------------------------------------------------- the design map

class SceneryDesignMap : public SceneryMapIsland {
 protected:
  // The zoom, camera and design name are set before the window opens, and reshown is sent after
  // it, so that Isle is the shown scenery when a test starts to click. The test's view is built
  // from the same zoom and centre and must match them for clicks to land.
  gui_window* open_design_map(float zoom) {
    g_situation.map_scale = zoom;
    g_situation.camera_east = 10.5f;
    g_situation.camera_north = 20.5f;
    std::snprintf(g_scenery_corner.design_name, sizeof g_scenery_corner.design_name, "Isle");
    gui_window* map = open_laid_out(scenery_design_map_window_proc);
    if (map) map->send(gui_event::reshown);
    if (map) v.place(*map->find_rect(kind_position_pad), 0.85f, zoom);
    v.centre = {10.5f, 20.5f};
    return map;
  }
  scenery_map_view v;
};

TEST_F(SceneryDesignMap, APressPicksTheCornerNearItTheLastThatHoldsWinning) {
  // Corners are numbered 1 south-west, 2 south-east, 3 north-west and 4 north-east, with 0 for
  // none. At zoom 300 the middle of the scenery is out of reach of all four.
  const struct {
    float zoom;
    float east, north;
    int corner;
  } cases[] = {{300, 10, 20, 1}, {300, 11, 20, 2}, {300, 10, 21, 3}, {300, 11, 21, 4}, {300, 10.5f, 20.5f, 0},
               {1, 10.5f, 20.5f, 4}};  // at zoom 1 all four corners lie within the tolerances
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.east << " " << c.north);
    gui_window* map = open_design_map(c.zoom);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(g_situation.scenery_index, isle);
    click_on(map, at(v, c.east, c.north));
    EXPECT_EQ(g_scenery_corner.picked, c.corner);
    g_gui.clear();
  }
}

TEST_F(SceneryDesignMap, ACornerDragNeverInvertsTheBoundsAndTheDesignWindowTakesTheLatest) {
  gui_window* map = open_design_map(300);
  ASSERT_NE(map, nullptr);
  const window_point corner = at(v, 10, 20);
  press_at(map, corner);
  ASSERT_EQ(g_scenery_corner.picked, 1);
  drag_to(map, at(v, 10.2f, 20.1f));
  // East 12 lies beyond the right bound of 11, so the left bound stops 0.0001 degrees short of it
  // at 10.9999. The north value is within its limit and is taken as dragged.
  drag_to(map, at(v, 12, 20.3f));  // past the east bound
  g_gui.handle_mouse_up();
  const scene_proxie& w = g_scene_proxie;
  EXPECT_LT(w.scenery_left[isle - 1], w.scenery_right[isle - 1]);
  EXPECT_NEAR(w.scenery_left[isle - 1], 11 - 0.0001f, 1e-5f);
  EXPECT_NEAR(w.scenery_lower[isle - 1], 20.3f, 1e-3f);
  scenery_corner_fields f;
  // Two drags came before this, and one call hands over the latest position. The second call below
  // returns false because taking the fields uses them up.
  ASSERT_TRUE(take_scenery_corner(g_scenery_corner, f));
  EXPECT_STREQ(f.east_field, "Min East (Left)");
  EXPECT_STREQ(f.north_field, "Min North (Bottom)");
  EXPECT_EQ(f.east_text, "10.9999");
  EXPECT_FALSE(take_scenery_corner(g_scenery_corner, f));
}

}  // namespace
