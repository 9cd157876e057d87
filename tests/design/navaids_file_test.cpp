// The navaid file written from the navigation database: the three line forms, the strict bounds,
// the fields a short line carries over, the records that are skipped, a missing database, and the
// bundled island's file as the scenery load writes it from the bundled database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "design/import_scenery.h"
#include "support/older_folders.h"
#include "world/scene_proxie.h"

namespace {

constexpr const char* header =
    "// Rovance - NavAids File \r\n"
    "// \r\n"
    "// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \r\n"
    "// ----\t----\t----\t----\t-----\t---\t----- \r\n"
    "\r\n";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class NavaidsFile : public import_test {
 protected:
  void SetUp() override {
    import_test::SetUp();
    saved_name_ = g_scene_proxie.scenery_name;
    g_scene_proxie.scenery_name = "sea";
    tree.folder("scenery/sea");
  }
  void TearDown() override {
    g_scene_proxie.scenery_name = saved_name_;
    import_test::TearDown();
  }
  // The stations of the database records within west -123, east -122, north 48, south 47.
  std::string written(const std::string& records) {
    tree.file("tools/earth_nav.dat", "I\r\n810 Version\r\n\r\n" + records);
    std::remove((tree.root() + "/scenery/sea/navaids.txt").c_str());
    EXPECT_TRUE(write_navaids_file(g_scene_proxie, -123, -122, 48, 47)) << g_app.log_text;
    const std::string text = tree.read("scenery/sea/navaids.txt");
    EXPECT_EQ(text.rfind(header, 0), 0u) << text;
    return text.size() >= std::string(header).size() ? text.substr(std::string(header).size()) : text;
  }

 private:
  std::string saved_name_;
};

TEST_F(NavaidsFile, EachKindHasItsLineForm) {
  struct form_case {
    const char* record;
    const char* line;
  };
  const form_case cases[] = {
      {"3 47.5 -122.3 0 11630 130 0.0 SEA Seattle VOR", "VOR\tSEA\t116.30\t-122.300000\t47.500000\t0\t100000\r\n"},
      {"2 47.25 -122.5 0 362 50 0.0 NDB", "ADF\tNDB\t362.00\t-122.500000\t47.250000\t0\t100000\r\n"},
      {"4 47.75 -122.25 0 10810 18 163.5 ILA", "ILS\tILA\t108.10\t-122.250000\t47.750000\t163.50\t100000\r\n"},
      {"12 47.75 -122.25 0 10810 18 163.5 DME", "ILS\tDME\t108.10\t-122.250000\t47.750000\t163.50\t100000\r\n"},
      {"6 47.75 -122.25 0 10810 18 300163.5 GS", ""},
      {"5 47.5 -122.3 0 11630 130 0 LOC", ""},
      {"13 47.5 -122.3 0 11630 130 0 DME", ""},
      {"19 47.5 -122.3 0 11630 130 0 FIX", ""},
      {"1 47.5 -122.3 0 11630 130 0 ARPT", ""},
      {"20 47.5 -122.3 0 11630 130 0 TWENTY", ""},
  };
  for (const form_case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(written(std::string(c.record) + "\r\n"), c.line);
  }
}

TEST_F(NavaidsFile, OnlyStationsStrictlyInsideTheBoundsAreKept) {
  const std::string records =
      "3 47.5 -123 0 11630 130 0 WEST\r\n"
      "3 47.5 -122 0 11630 130 0 EAST\r\n"
      "3 48 -122.5 0 11630 130 0 NORTH\r\n"
      "3 47 -122.5 0 11630 130 0 SOUTH\r\n"
      "3 47.000001 -122.999999 0 11630 130 0 CORNER\r\n"
      "3 35.06655 -40.070197 0 11430 130 0 KES\r\n"
      "99\r\n";
  EXPECT_EQ(written(records), "VOR\tCORNER\t116.30\t-122.999999\t47.000001\t0\t100000\r\n");
  // All outside: the five header lines alone.
  EXPECT_EQ(written("3 10 10 0 11630 130 0 FAR\r\n"), "");
}

// A line that stops early keeps the previous line's later fields, as a scan of the fields in
// order leaves them; an empty line repeats the record before it. (A heading is 5 wide.)
TEST_F(NavaidsFile, FieldsALineLacksComeFromTheLineBefore) {
  const std::string records =
      "3 47.5 -122.3 0 11630 130 0 SEA\r\n"
      "\r\n"
      "2\r\n"
      "4 47.6 -122.4 0 10990\r\n"
      "3 47.7\r\n";
  EXPECT_EQ(written(records),
            "VOR\tSEA\t116.30\t-122.300000\t47.500000\t0\t100000\r\n"
            "VOR\tSEA\t116.30\t-122.300000\t47.500000\t0\t100000\r\n"
            "ADF\tSEA\t11630.00\t-122.300000\t47.500000\t0\t100000\r\n"
            "ILS\tSEA\t109.90\t-122.400000\t47.600000\t 0.00\t100000\r\n"
            "VOR\tSEA\t109.90\t-122.400000\t47.700000\t0\t100000\r\n");
}

TEST_F(NavaidsFile, RecordsOffTheGlobeAndOverlongLinesAreSkipped) {
  const std::string records = "3 95 -122.3 0 11630 130 0 POLE\r\n"
                              "3 nan -122.3 0 11630 130 0 NAN\r\n"
                              "3 47.5 inf 0 11630 130 0 INF\r\n"
                              "3 47.5 -122.3 0 1e300 130 0 LOUD\r\n"
                              "3 47.5 -122.3 0 11630 130 0 LONG " +
                              std::string(3000, 'x') +
                              "\r\n"
                              "3 47.5 -122.3 0 11630 130 0 SEA\r\n"
                              // A glide slope is not written, nor counted for its angle's digits.
                              "6 47.5 -122.3 0 11630 10 300349.0 GS\r\n";
  EXPECT_EQ(written(records), "VOR\tSEA\t116.30\t-122.300000\t47.500000\t0\t100000\r\n");
  EXPECT_TRUE(logged("Navaids: 1 lines of tools\\earth_nav.dat are longer than 2559 characters")) << g_app.log_text;
  EXPECT_TRUE(logged("Navaids: 4 stations of tools\\earth_nav.dat lie off the globe")) << g_app.log_text;
}

// Without the database no file is written: installing it later still gives the scenery its
// stations.
TEST_F(NavaidsFile, AMissingDatabaseWritesNoFile) {
  EXPECT_FALSE(write_navaids_file(g_scene_proxie, -123, -122, 48, 47));
  EXPECT_FALSE(tree.exists("scenery/sea/navaids.txt"));
  EXPECT_TRUE(logged("Navaids: tools\\earth_nav.dat is missing")) << g_app.log_text;
}

// The bundled database gives the bundled island the very file it was shipped with before.
TEST_F(NavaidsFile, TheBundledDatabaseGivesTheIslandItsStations) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(tree.root()) / "tools");
  fs::copy_file(fs::path(QUELMAR_RUNTIME_DIR) / "tools" / "earth_nav.dat",
                fs::path(tree.root()) / "tools" / "earth_nav.dat");
  g_scene_proxie.scenery_name = "kestrel_island";
  tree.folder("scenery/kestrel_island");
  ASSERT_TRUE(write_navaids_file(g_scene_proxie, -40.125f, -40.0f, 35.125f, 35.0f));
  std::string text = tree.read("scenery/kestrel_island/navaids.txt");
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  EXPECT_EQ(text, read_text(std::string(QUELMAR_FIXTURES) + "/scenery/kestrel_navaids.txt"));
  EXPECT_FALSE(logged("lie off the globe")) << g_app.log_text;
}

}  // namespace
