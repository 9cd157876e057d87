// The vehicle import: every row of the boat table and of the other kinds' table, the fixed lines
// and index type of each kind, the notes that go to readme.txt, the picture, and the imports that
// fail without touching what the folder held.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/import_scenery.h"
#include "platform/gfx/image.h"
#include "support/file_size_limit.h"
#include "support/older_folders.h"
#include "world/scene_proxie.h"

namespace {

// Splits a converted file into its lines and checks on the way that each ends in CR LF. The check
// does not stop the test, so a badly ended line is still returned and takes part in the caller's
// comparison. Text that ends in CR LF adds no empty line at the end, and empty text gives an empty
// list.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline takes off the LF only, so a blank CR LF line arrives here as a lone CR and passes,
    // while a bare LF arrives empty and fails. Testing for empty first keeps back() off an empty
    // string.
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "not ended by CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// One row of a conversion table: the older text, in which each value stands before its key, and
// the exact lines expected from it, in order and without their CR LF.
struct table_case {
  const char* input;
  std::vector<std::string> vehicle;  // after the header and the kind's fixed lines
  // The whole of parts.cfg, which unlike vehicle.cfg is compared from its first line.
  std::vector<std::string> parts;
};

// Fixture for the table tests. Each call of run() is a complete import in a folder of its own,
// compared with one table_case.
class ImportVehicle : public import_test {
 protected:
  // Imports `input` as the older file of a new folder; the converted lines of vehicle.cfg past
  // the `fixed` lines of the header and the kind.
  void run(const char* file, const table_case& c, std::size_t fixed) {
    // A new folder for each row keeps the vehicle.cfg and parts.cfg of one row from being taken
    // for those of the next.
    const std::string name = "v" + std::to_string(serial_++);
    tree.file("vehicles/" + name + "/" + file, c.input);
    // A failed ASSERT here only leaves run(); the caller's loop goes on with the next row.
    ASSERT_TRUE(import_vehicle(g_scene_proxie, name)) << g_app.log_text;
    std::vector<std::string> vehicle = lines_of(tree.read("vehicles/" + name + "/vehicle.cfg"));
    // Must come before the erase below, which would run past the end of a shorter file.
    ASSERT_GE(vehicle.size(), fixed);
    EXPECT_EQ(vehicle[0], "Automatically saved configuration file for " + name);
    // The leading lines go so that a table row need only name what its own input produced.
    vehicle.erase(vehicle.begin(), vehicle.begin() + static_cast<std::ptrdiff_t>(fixed));
    EXPECT_EQ(vehicle, c.vehicle);
    EXPECT_EQ(lines_of(tree.read("vehicles/" + name + "/parts.cfg")), c.parts);
  }

 private:
  // GoogleTest builds a new fixture for each test, so the count starts at 0 in each of them.
  int serial_ = 0;
};

TEST_F(ImportVehicle, EveryRowOfTheBoatTable) {
  // Lengths are scaled by 0.3048: 12 becomes 3.6576, written 3.66. With boat_alt 4 (1.2192) the
  // boat_cgy line is 0.61 in size, half of that; it is positive for a length of 60, negative for
  // 12 or for no length at all. A panel_number of 2.7 is cut to panel_2. The panel_dx, dy, dz
  // triple gives angles: 0, 0.5, 1 yields -atan(0.5) = -0.46, and three zeros write nothing.
  // Unknown keys, and Helm_x among the part names, leave no line.
  const table_case cases[] = {
      {"12 boat_length 4 boat_alt", {"3.66\t[boat_length]", "1.22\t[boat_alt]", "-0.61\t[boat_cgy]"}, {}},
      {"60 boat_length 4 boat_alt", {"18.29\t[boat_length]", "1.22\t[boat_alt]", "0.61\t[boat_cgy]"}, {}},
      {"4 boat_alt", {"1.22\t[boat_alt]", "-0.61\t[boat_cgy]"}, {}},
      {"20 boat_lenght", {"6.10\t[boat_length]"}, {}},
      {"1 has_elevator 0 has_elevator", {"submarine\t[type]"}, {}},
      {"1 has_engine", {"1.00\t[has_engine]"}, {}},
      {"120 motor_hp", {"120.00\t[motor_hp]", "50\t\t[rpm_min]", "500\t\t[rpm_max]"}, {}},
      {"10 max_fuel_time", {"10.00\t[fuel_time]"}, {}},
      {"3500 MASS", {"3500.00\t[mass]"}, {}},
      {"40 cross_section_sur", {"40.00\t[body_area]"}, {}},
      {"0.2 cdf 0.25 hydro_cdf", {"0.200\t[body_cd]", "0.250\t[body_cd]"}, {}},
      {"18 hydro_cruise 3 hydro_angle 0.5 hydro_alt",
       {"35.01\t[hydro_cruise]", "3.00\t[hydro_angle]", "0.15\t[hydro_alt]"},
       {}},
      {"1 bridge_x 6 bridge_y -4 bridge_z", {"1.00\t[camera_x]", "6.00\t[camera_y]", "-4.00\t[camera_z]"}, {}},
      {"harbour panel_name 2.7 panel_number", {"harbour\t[panel_name]", "panel_2\t[panel_name]"}, {}},
      {"0.7 panel_scale 1 panel_x 2 panel_y 3 panel_z",
       {"0.70\t[panel_scale]", "1.00\t[panel_x]", "2.00\t[panel_y]", "3.00\t[panel_z]"},
       {}},
      {"10 sur_sailb 11 sur_sails 12 sur_spin 1 has_sails 1.2 clmax_sailb 1.3 clmax_sails",
       {"10.00\t[sur_sailb]", "11.00\t[sur_sails]", "12.00\t[sur_spin]", "1.00\t[has_sails]", "1.20\t[clmax_sailb]",
        "1.30\t[clmax_sails]"},
       {}},
      {"5 thrust_vectoring 1 attach_props", {}, {"5.00\t[thrust_angle]", "1.00\t[attach_props]"}},
      // Its own row and the "sailb_" row.
      {"1 sailb_separate 1 sails_separate", {},
       {"1.00\t[sailb_separate]", "1.00\t[sailb_separate]", "1.00\t[sails_separate]", "1.00\t[sails_separate]"}},
      {"0 panel_dx 0.5 panel_dy 1 panel_dz", {"-0.46\t[panel_alfa]", "0.00\t[panel_beta]"}, {}},
      {"0 panel_dx 0 panel_dy 0 panel_dz", {}, {}},
      {"-12 prop_z -1 prop2_y -13 rudder4_x 2 Helm_x 3 radar_s 4 spin_a",
       {},
       {"-12.00\t[prop_z]", "-1.00\t[prop2_y]", "-13.00\t[rudder4_x]", "3.00\t[radar_s]", "4.00\t[spin_a]"}},
      {"5 unknown_key 1@2 boat_words", {}, {}},
  };
  for (const table_case& c : cases) {
    // The checks sit in run(), so a failure there would not tell which row was being converted;
    // the trace adds the row's input.
    SCOPED_TRACE(c.input);
    // Four lines are skipped for a boat: the header, a blank line, the type and the scale factor.
    run("boat.cfg", c, 4);
  }
}

TEST_F(ImportVehicle, EveryRowOfTheOtherKindsTable) {
  // Pairs are read in order and earlier ones steer later ones: [hp] 80 is motor_hp, but after
  // [has_engine] 2 has made the engine a jet, [hp] 500 is max_thrust. Some values change on the
  // way: a [prop_diam] of 72 times 0.0254 is 1.83, [sink_max] 5 turns negative, and [x_lg1] -1.5
  // becomes main_gear_z 1.50, with both axis and sign changed. Others write nothing, such as
  // [glider_type] 3 or [lg_kf] 0.1, while [lg_kf] 0.5 gives has_skids.
  const table_case cases[] = {
      {"0 [glider_type] 1 [glider_type] 2 [glider_type] 3 [glider_type]",
       {"trike\t[type]", "airplane\t[type]", "paraplane\t[type]"},
       {}},
      {"1 [eng_type] 2 [eng_type] 3 [eng_type]",
       {"prop\t\t[engine_type]", "jet\t\t\t[engine_type]", "rocket\t\t[engine_type]"},
       {}},
      {"450 [mass] 5 [sink_max]", {"450.00\t[mass]", "-5.00\t[sink_max]"}, {}},
      {"0.5 [lg_kf] 0.1 [lg_kf]", {"1\t[has_skids]"}, {}},
      {"4 [g_max]", {"4.00\t[max_g]", "-4.00\t[min_g]"}, {}},
      {"80 [hp] 2 [has_engine] 500 [hp]",
       {"80.00\t[motor_hp]", "1\t[has_engine]", "jet\t[engine_type]", "500.00\t[max_thrust]"},
       {}},
      {"3 [has_engine] 1 [has_engine]", {"1\t[has_engine]", "rocket\t[engine_type]", "1.00\t[has_engine]"}, {}},
      {"1 [pitch_ratio] 900 [th0]", {"vpitch\t[engine_type]", "900.00\t[max_thrust]"}, {}},
      {"2700 [rpm_max] 800 [rpm_min] 1 [ccw_left] 0 [ccw_right] 1 [has_flaps] 1 [has_brakes] 1 [is_hot_air] "
       "2000 [volume]",
       {"2700.00\t[rpm_max]", "800.00\t[rpm_min]", "1.00\t[ccw_left]", "0.00\t[ccw_right]", "1.00\t[has_flaps]",
        "1.00\t[has_brakes]", "1.00\t[is_hot_air]", "2000.00\t[volume]"},
       {}},
      {"5 [time_fuel] 72 [prop_diam] 2 [PROP_NUM]", {"5.00\t[fuel_time]", "1.83\t[prop_diam]", "2.00\t[num_props]"}, {}},
      {"4 [r_blade] 0.2 [c_blade] 3 [n_blade] 5.7 [cla_blade] 0.01 [cd_blade] 0.1 [alfa_0]",
       {"4.00\t[rotor_radius]", "0.20\t[rotor_chord]", "3.00\t[num_blades]", "5.70\t[rotor_cla]",
        "0.01\t[rotor_cd0]", "0.10\t[rotor_al0]"},
       {}},
      {"12 [sur_w] 10 [spn_w]", {"12.00\t[wing_sur]", "10.00\t[wing_span]", "1.00\t[main_gear_x]"}, {}},
      {"0.3 [al_max] 0.05 [al_dihed] 0.02 [al_inst] 5.2 [cla_w] 0.02 [cd0_w] 0.04 [cdi_w]",
       {"0.30\t[wing_alm]", "0.05\t[wing_dihedral]", "0.02\t[wing_al0]", "5.20\t[wing_cla]", "0.02\t[wing_cd0]",
        "0.04\t[wing_cdi]"},
       {}},
      {"0.4 [camera_x0] 0.5 [camera_x] 1.1 [camera_y0] 1.2 [camera_y] 0.2 [camera_z0] 0.3 [camera_z]",
       {"0.40\t[camera_x]", "0.50\t[camera_x]", "1.10\t[camera_y]", "1.20\t[camera_y]", "0.20\t[camera_z]",
        "0.30\t[camera_z]"},
       {}},
      {"-1.5 [x_lg1] -0.9 [y_lg1] 2.1 [x_lg2] -0.7 [y_lg2]",
       {"1.50\t[main_gear_z]", "0.90\t[main_gear_y]", "-2.10\t[nose_gear_z]", "0.70\t[nose_gear_y]"},
       {}},
      {"glider [panel] twin [panel_name] 0.8 [panel_scale]",
       {"glider\t[panel_name]", "twin\t[panel_name]", "0.80\t[panel_scale]"},
       {}},
      {"1 [x_panel] 2 [xp] 3 [y_panel] 4 [yp] 5 [z_panel] 6 [zp]",
       {"1.00\t[panel_x]", "2.00\t[panel_x]", "3.00\t[panel_y]", "4.00\t[panel_y]", "5.00\t[panel_z]",
        "6.00\t[panel_z]"},
       {}},
      {"0.5 [heat_rate] 0.3 [cool_rate] 1.2 [sur_b] 1.3 [sur] 0.03 [cd0]",
       {"0.50\t[input_rate]", "0.30\t[output_rate]", "1.20\t[body_area]", "1.30\t[body_area]", "0.030\t[body_cd]"},
       {}},
      {"0.5 [prop_x_st] 0.20 [prop_y_st] 1e1 [prop_z_st]", {}, {"0.5\t[prop_x_st]", "0.20\t[prop_y_st]", "1e1\t[prop_z_st]"}},
      // The four pairs of each wheel are copied as they stand; a later pair is read as usual.
      {"2 [n_wheels] -1.5 [a] -0.9 [b] 0.3 [c] 1 [d] 2.1 [a] -0.7 [b] 0.2 [c] 1 [d] 450 [mass]",
       {"450.00\t[mass]"},
       {"2\t[n_wheels]", "-1.5\t[a]", "-0.9\t[b]", "0.3\t[c]", "1\t[d]", "2.1\t[a]", "-0.7\t[b]", "0.2\t[c]",
        "1\t[d]"}},
      // More wheels than the file holds: the copying stops at its end.
      {"1e9 [n_wheels] 1 [a] 2 [b]", {}, {"1e9\t[n_wheels]", "1\t[a]", "2\t[b]"}},
  };
  for (const table_case& c : cases) {
    SCOPED_TRACE(c.input);
    // Only the header and the blank line are skipped, as plane.cfg has no fixed type line; its
    // type comes from the input, if at all.
    run("plane.cfg", c, 2);
  }
}

TEST_F(ImportVehicle, EachKindWritesItsTypeLinesAndIndexType) {
  struct kind_case {
    const char* file;
    const char* input;
    // The lines expected straight after the header and the blank line, before anything converted
    // from the input.
    std::vector<std::string> fixed;
    int index_type;
  };
  // The index type depends on the contents as well as on the file name: plane.cfg gives 0, or 5
  // with [glider_type] 1, and boat.cfg gives 11, or 12 with has_elevator 1.
  const kind_case cases[] = {
      {"plane.cfg", "450 [mass]", {}, 0},
      {"plane.cfg", "1 [glider_type]", {}, 5},
      {"gyro.cfg", "", {"autogyro\t[type]"}, 8},
      {"heli.cfg", "", {"helicopter\t[type]"}, 9},
      {"boat.cfg", "", {"boat\t[type]", "0.3048\t[scale_factor]"}, 11},
      {"boat.cfg", "1 has_elevator", {"boat\t[type]", "0.3048\t[scale_factor]"}, 12},
      {"balloon.cfg", "", {"balloon\t[type]"}, 13},
      {"car.cfg", "", {"automobile\t[type]"}, 10},
  };
  int serial = 0;
  for (const kind_case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.input);
    const std::string name = "k" + std::to_string(serial++);
    tree.file("vehicles/" + name + "/" + c.file, c.input);
    // Cleared so that the log check at the end of the loop sees this import's lines alone.
    g_app.log_text.clear();
    const int before = g_scene_proxie.vehicle_index_count;
    ASSERT_TRUE(import_vehicle(g_scene_proxie, name));
    const std::vector<std::string> lines = lines_of(tree.read("vehicles/" + name + "/vehicle.cfg"));
    // Keeps the iterator range below inside the vector. Here an ASSERT ends the whole test, so the
    // kinds after a failing one are not tried.
    ASSERT_GE(lines.size(), 2 + c.fixed.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(c.fixed.size())),
              c.fixed);
    EXPECT_EQ(lines[1], "");
    // The new entry is expected at the old count, so the count is checked before that slot is
    // read.
    ASSERT_EQ(g_scene_proxie.vehicle_index_count, before + 1);
    EXPECT_STREQ(g_scene_proxie.vehicle_index_name[before], name.c_str());
    EXPECT_EQ(g_scene_proxie.vehicle_index_type[before], c.index_type);
    EXPECT_TRUE(logged("Inporting Vehicle " + name)) << g_app.log_text;
  }
}

TEST_F(ImportVehicle, TheFirstOlderFileInKindOrderIsTaken) {
  tree.file("vehicles/both/car.cfg", "");
  // Both files are empty, so the type line alone shows which was used. The car's file is created
  // first and still loses to the helicopter's.
  tree.file("vehicles/both/heli.cfg", "");
  ASSERT_TRUE(import_vehicle(g_scene_proxie, "both"));
  EXPECT_EQ(lines_of(tree.read("vehicles/both/vehicle.cfg"))[2], "helicopter\t[type]");
}

TEST_F(ImportVehicle, AnAddressStartsTheNotes) {
  tree.file("vehicles/notes/plane.cfg",
            "450 [mass]\r\npilot@older.example Notes of the older glider\r\nA second line, 2 [hp].\r\n");
  tree.file("vehicles/key/plane.cfg", "450 [mass] 1 contact@key\r\nRest of the file.\r\n");
  ASSERT_TRUE(import_vehicle(g_scene_proxie, "notes"));
  ASSERT_TRUE(import_vehicle(g_scene_proxie, "key"));
  // The address and the space after it are dropped, and the text after them is kept byte for byte.
  // The "2 [hp]" in it is not converted: mass remains the last line of vehicle.cfg.
  EXPECT_EQ(tree.read("vehicles/notes/readme.txt"), "Notes of the older glider\r\nA second line, 2 [hp].\r\n");
  EXPECT_EQ(lines_of(tree.read("vehicles/notes/vehicle.cfg")).back(), "450.00\t[mass]");
  // An address in the key word starts the notes with the rest of its line, and writes nothing.
  EXPECT_EQ(tree.read("vehicles/key/readme.txt"), "\r\nRest of the file.\r\n");
}

TEST_F(ImportVehicle, LongWordsAreCut) {
  const std::string word(200, 'p');
  tree.file("vehicles/long/plane.cfg", word + " [panel]\r\n");
  ASSERT_TRUE(import_vehicle(g_scene_proxie, "long"));
  // The 81 characters beyond the 119 are dropped and not read as a further word, so [panel] is
  // still taken as the key of the cut value.
  EXPECT_EQ(lines_of(tree.read("vehicles/long/vehicle.cfg")).back(), std::string(119, 'p') + "\t[panel_name]");
  EXPECT_TRUE(logged("1 words of vehicles\\long\\plane.cfg are longer than 119 characters and are cut"))
      << g_app.log_text;
}

// The boat's picture replaces the glider's; a picture that is none leaves no vehicle.jpg.
TEST_F(ImportVehicle, ThePictureBecomesVehicleJpg) {
  // Makes a BMP of one colour in memory. Its check is an EXPECT because GoogleTest's ASSERT macros
  // cannot be used in a function that returns a value.
  auto picture = [](int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF336699u);
    std::vector<std::uint8_t> bmp;
    EXPECT_TRUE(gfx::encode_image(gfx::image_file::bmp, px.data(), w, h, bmp));
    return std::string(bmp.begin(), bmp.end());
  };
  tree.file("vehicles/both/boat.cfg", "");
  // The two pictures differ in size, so the size of the decoded result tells which of them was
  // used.
  tree.file("vehicles/both/glider.bmp", picture(16, 8));
  tree.file("vehicles/both/boat.bmp", picture(24, 12));
  tree.file("vehicles/broken/boat.cfg", "");
  tree.file("vehicles/broken/glider.jpg", "not a picture at all");
  ASSERT_TRUE(import_vehicle(g_scene_proxie, "both"));
  // An unreadable picture costs only the picture: the import itself must still succeed.
  ASSERT_TRUE(import_vehicle(g_scene_proxie, "broken"));
  const std::string jpeg = tree.read("vehicles/both/vehicle.jpg");
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  // The span looks into the bytes of jpeg without copying them, so that string has to outlive the
  // call.
  ASSERT_TRUE(gfx::decode_image(std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()), argb,
                                info, error))
      << error;
  EXPECT_EQ(info.width, 24);
  EXPECT_EQ(info.height, 12);
  // FF D8 opens every JPEG stream, so this shows that the BMP was encoded anew and not just copied
  // under the other name.
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  EXPECT_FALSE(tree.exists("vehicles/broken/vehicle.jpg"));
  EXPECT_TRUE(logged("glider.jpg is no picture")) << g_app.log_text;
}

TEST_F(ImportVehicle, AFailedImportLeavesTheFolderAsItWas) {
  // No older file: nothing written, not indexed.
  tree.file("vehicles/empty/readme.txt", "mine\r\n");
  // Taken once for the whole test: the last check compares against it after all three failed
  // imports.
  const int before = g_scene_proxie.vehicle_index_count;
  EXPECT_FALSE(import_vehicle(g_scene_proxie, "empty"));
  EXPECT_TRUE(logged("Vehicle [empty] has neither vehicle.cfg nor an older configuration")) << g_app.log_text;
  EXPECT_EQ(snapshot(tree, "vehicles/empty"), (std::vector<std::pair<std::string, std::string>>{{"readme.txt", "mine\r\n"}}));

  // vehicle.cfg cannot be written: the parts and notes the folder held stay as they were.
  tree.file("vehicles/full/boat.cfg", "12 boat_length 4 boat_alt 5 thrust_vectoring\r\n");
  tree.file("vehicles/full/parts.cfg", "1.00\t[old_part]\r\n");
  tree.file("vehicles/full/readme.txt", "old notes\r\n");
  const auto kept = snapshot(tree, "vehicles/full");
  // Starts as true so that the check below passes only if the import itself returned false.
  bool imported = true;
  {
    // The header, the blank line and the type line of vehicle.cfg fill exactly 64 bytes (49 + 2 +
    // 13), so the scale factor line goes past the limit. The single parts line takes 21 bytes and
    // would fit. The block ends the limit before the folder is read again.
    const file_size_limit limit(64);
    imported = import_vehicle(g_scene_proxie, "full");
  }
  EXPECT_FALSE(imported);
  EXPECT_EQ(snapshot(tree, "vehicles/full"), kept);
  EXPECT_TRUE(logged("vehicle.cfg cannot be written")) << g_app.log_text;

  // An older file longer than any configuration is not converted.
  tree.file("vehicles/huge/plane.cfg", "x");
  // One byte more than 1 MiB, that is 1048577 bytes.
  tree.grow("vehicles/huge/plane.cfg", (std::uintmax_t{1} << 20) + 1);
  EXPECT_FALSE(import_vehicle(g_scene_proxie, "huge"));
  EXPECT_FALSE(tree.exists("vehicles/huge/vehicle.cfg"));
  EXPECT_EQ(g_scene_proxie.vehicle_index_count, before);
}

}  // namespace
