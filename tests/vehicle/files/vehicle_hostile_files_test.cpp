// Every reader of a vehicle folder against the same hostile files (missing, empty, binary bytes,
// zero bytes, one endless line, numbers that are not numbers or absurd, counts past the tables,
// more than a mebibyte), and every writer against a target it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "support/vehicle_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace fs = std::filesystem;

// Runs a table of vehicle file readers against a table of hostile texts, and a table of writers
// against a target that is blocked. A reader gets a fresh record and a clean folder, reads once,
// and the record must then pass one shared soundness check, whatever was or was not accepted. The
// log is emptied after the set-up and just before the call, so the lines examined come from the
// call alone. A new reader or writer is covered by adding a row to its table.
struct reader_row {
  const char* file;
  std::function<void(vehicle&)> read;
};

// Two rows name parts.cfg because two readers open that same file, and both have to survive it on
// their own.
const reader_row readers[] = {
    {"vehicle.cfg", [](vehicle& v) { v.read_vehicle_cfg(); }},
    {"elements.cfg", [](vehicle& v) { v.read_elements_cfg(); }},
    {"parts.cfg", [](vehicle& v) { v.read_parts_cfg(); }},
    {"parts.cfg", [](vehicle& v) { v.read_steering_wheels(); }},
    {"components.cfg", [](vehicle& v) { v.read_components_cfg(); }},
    {"flames.cfg", [](vehicle& v) { v.read_flames_cfg(); }},
    {"smokes.cfg", [](vehicle& v) { v.read_smokes_cfg(); }},
    {"trails.cfg", [](vehicle& v) { v.read_trails_cfg(); }},
    {"effects.cfg", [](vehicle& v) { v.read_effects_cfg(); }},
    {"stores.cfg", [](vehicle& v) { v.read_stores_cfg(); }},
    {"lights.cfg", [](vehicle& v) { v.read_lights_cfg(); }},
    {"cables.cfg", [](vehicle& v) { v.read_cables_cfg(); }},
    {"box.cfg", [](vehicle& v) { v.read_box_cfg(); }},
    {"views.cfg", [](vehicle& v) { v.read_views_cfg(); }},
};

class VehicleHostileFiles : public vehicle_files_test {
 protected:
  // What every reader leaves, whatever it read: tables within their sizes, no empty slot below a
  // count, every kept place a finite number.
  void expect_sound() const {
    // Read through a const reference, so the check cannot alter the record it judges.
    const vehicle& r = *v;
    EXPECT_TRUE(r.element_count >= 0 && r.element_count <= vehicle::max_elements);
    // The assertion leaves this helper at the first empty slot; the calling test still runs on
    // with its next case.
    for (int i = 0; i < r.element_count; ++i) ASSERT_NE(r.elements[i], nullptr);
    // The three effect tables share one size and one rule, so their counts and tables are paired
    // and checked by one loop.
    for (const auto& [count, table] : {std::pair{r.flame_count, r.flames}, std::pair{r.smoke_count, r.smokes},
                                       std::pair{r.trail_count, r.trails}}) {
      EXPECT_TRUE(count >= 0 && count <= vehicle::max_effects);
      // Walks the whole table, not just the part below the count: with a count of 2, slots 0 and 1
      // must be filled and the rest null, so an entry left behind the count fails too.
      for (int i = 0; i < vehicle::max_effects; ++i) EXPECT_EQ(table[i] != nullptr, i < count);
    }
    EXPECT_TRUE(r.station_count >= 0 && r.station_count <= vehicle::max_effects);
    EXPECT_TRUE(r.light_count >= 0 && r.light_count <= vehicle::max_lights);
    EXPECT_TRUE(r.view_count >= 0 && r.view_count <= vehicle::max_views);
    auto finite = [](const vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (int i = 0; i < r.light_count; ++i) EXPECT_TRUE(finite(r.light_pos[i]));
    for (int i = 0; i < r.view_count; ++i) EXPECT_TRUE(finite(r.views[i]));
    for (const vec3& p : r.cable_points) EXPECT_TRUE(finite(p));
    // The box is compared with nothing, only required to be finite; a NaN or an infinity read from
    // a file must not get this far.
    EXPECT_TRUE(finite(r.model->box_min) && finite(r.model->box_max));
    for (float f : {r.mass, r.wing_sur, r.camera_x, r.main_gear_y, r.nose_gear_z, r.scale_factor, r.max_temp})
      EXPECT_TRUE(std::isfinite(f));
  }
};

TEST_F(VehicleHostileFiles, EveryReaderKeepsTheVehicleSound) {
  std::string binary;
  // 37 shares no factor with 256, so any 256 steps in a row give each byte value once: 11, 48, 85
  // and so on, sixteen rounds in 4096 bytes, zero bytes included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
  std::string numbers;
  // Eleven odd numbers times eight keys make 88 lines. 3.4e39 is past the largest float, about
  // 3.4e38, and 1e-45 is near the smallest one above zero, while 1e30 still fits.
  for (const char* n : {"nan", "inf", "-inf", "1e30", "-1e30", "1e-45", "3.4e39", "-0", "0x10", "99999", "-5"})
    for (const char* key :
         {"[n]", "[x]", "[mass]", "[lights_num]", "[light_name]", "[element]", "[smoke_s]", "[n_wheels]"})
      numbers += std::string(n) + "\t" + key + "\n";
  const struct {
    const char* what;
    std::string text;
    bool present;
    const char* log;  // every reader says this
  } files[] = {
      {"missing", "", false, ""},
      {"empty", "", true, ""},
      {"binary bytes", binary, true, "holds bytes that are no text"},
      {"zero bytes", std::string(1000, '\0'), true, "holds bytes that are no text"},
      {"one endless line", std::string(100000, '7'), true, ""},
      {"numbers that are none and counts past the tables", numbers, true, ""},
      {"a count past the table", "99999 [n]\n" + std::string(200, '1') + "\n", true, ""},
      {"a negative count", "-5 [n]\n1 [x] 1 [y] 1 [z] 1 [d] 1 [t] 1 [f]\n", true, ""},
  };
  for (const reader_row& reader : readers) {
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(reader.file) + ": " + f.what);
      // A new record for each pair, so that what one text left in the tables cannot hide or cause
      // a failure in the next.
      fresh_vehicle();
      v->type = vehicle_type::airplane;
      v->light_count = 2;  // wing tips for the trails reader
      v->light_pos[0] = {-4, 0, 0};
      v->light_pos[1] = {4, 0, 0};
      v->light_scale[0] = v->light_scale[1] = 0.2f;
      // Takes away the file of the case before; otherwise the missing case would read an old one.
      fs::remove_all(tree().root() + "/vehicles/tug");
      tree().folder("vehicles/tug");
      if (f.present) file(reader.file, f.text);
      // Emptied after the set-up, so the text found below was logged by this read.
      g_app.log_text.clear();
      reader.read(*v);
      expect_sound();
      EXPECT_NE(g_app.log_text.find(f.log), std::string::npos) << g_app.log_text;
    }
  }
}

TEST_F(VehicleHostileFiles, EveryReaderRefusesAFileOfMoreThanAMebibyte) {
  // A good first line of 6 bytes and then 1,048,576 line ends, 1,048,582 bytes in all: just past a
  // mebibyte, and refused for its size rather than its content.
  const std::string huge = "1 [n]\n" + std::string(std::size_t{1} << 20, '\n');
  for (const reader_row& reader : readers) {
    SCOPED_TRACE(reader.file);
    fresh_vehicle();
    g_app.log_text.clear();
    file(reader.file, huge);
    reader.read(*v);
    // The message must name the file and its exact size, as in "box.cfg: 1048582 bytes, more than
    // a vehicle file holds".
    EXPECT_NE(g_app.log_text.find(std::string(reader.file) + ": " + std::to_string(huge.size()) +
                                  " bytes, more than a vehicle file holds"),
              std::string::npos)
        << g_app.log_text;
    EXPECT_EQ(folder_text(reader.file).size(), huge.size());  // never rewritten
    expect_sound();
  }
}

TEST_F(VehicleHostileFiles, EveryWriterThatCannotWriteSaysSoAndLeavesNoPartOfAFile) {
  // Gives load_component below a model to find; made once, since the loop removes just the blocked
  // target.
  tree().file("vehicles/tug/components/float.x", box_model({-1, -1, -1}, {1, 1, 1}));
  const struct {
    const char* file;
    std::function<bool(vehicle&)> write;
  } writers[] = {
      {"elements.cfg", [](vehicle& r) { return r.write_elements_cfg(); }},
      {"components.cfg", [](vehicle& r) { return r.write_components_cfg(); }},
      {"trails.cfg", [](vehicle& r) { return r.write_trails_cfg(); }},
      {"cables.cfg", [](vehicle& r) { return r.write_cables_cfg(); }},
      {"box.cfg", [](vehicle& r) { return r.write_box_cfg(); }},
      {"views.cfg", [](vehicle& r) { return r.write_views_cfg(); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.file);
    fresh_vehicle();
    // An element and a component are put in the record first, so the writers of those two files
    // have an entry to write when they are refused.
    ASSERT_TRUE(v->parse_elements_cfg("hull_body [element]\n", "elements.cfg"));
    ASSERT_TRUE(v->load_component("float", 0, 0, 0));
    g_app.log_text.clear();
    // The target is a folder that holds a file: the new file cannot take its place.
    tree().folder(std::string("vehicles/tug/") + w.file + "/keep");
    // Failure has to show twice, in the returned false and in a log line with the file's name.
    EXPECT_FALSE(w.write(*v));
    EXPECT_NE(g_app.log_text.find(std::string(w.file) + " cannot be written"), std::string::npos) << g_app.log_text;
    EXPECT_TRUE(tree().exists(std::string("vehicles/tug/") + w.file + "/keep"));
    // Searches the names for .tmp anywhere, so a half-made file left beside the target is caught
    // whatever stands round that part.
    for (const auto& e : fs::directory_iterator(tree().root() + "/vehicles/tug"))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // Clears the blocking folder, so the next writer meets no obstacle but its own.
    fs::remove_all(tree().root() + "/vehicles/tug/" + w.file);
    platform::forget_listings();
  }
}

}  // namespace
