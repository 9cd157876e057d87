// Every build writes the same content: the generators run again into a scratch folder must give
// the bytes that the build laid out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "content/content_files.h"

using namespace content_test;
namespace fs = std::filesystem;

namespace {

// Takes a full path, unlike read_bytes, which puts the runtime folder in front. A file that can't
// be opened gives an empty vector, not an error.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ContentGeneration, RunsAgainToTheSameBytes) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path scratch = fs::temp_directory_path() / ("quelmar_content_" + std::to_string(::getpid()));
  // Files left under the same id would be walked and compared below as if these runs had written
  // them.
  fs::remove_all(scratch);
  struct run { const char* tool; const char* item; };
  // Each row is one process: {"gen_sky", "stars"} runs gen_sky with the scratch folder and then
  // stars as its arguments. Only what these rows write is compared, since the walk below starts
  // from the scratch folder.
  const run runs[] = {
      {"gen_graphics", "sprites"}, {"gen_graphics", "bumps"},    {"gen_graphics", "waves"},
      {"gen_graphics", "clutter"}, {"gen_graphics", "kelvin"},   {"gen_graphics", "skies"},
      {"gen_graphics", "surfaces"}, {"gen_graphics", "world_map"}, {"gen_models", "common"},
      {"gen_models", "graphics"},  {"gen_models", "scenery"},    {"gen_scenery", "terrain"},
      {"gen_scenery", "textures"}, {"gen_scenery", "picture"},   {"gen_sounds", "sounds"},
      {"gen_sky", "stars"},        {"gen_sky", "color_map"},     {"gen_sky", "sprites"},
      {"gen_sky", "clouds"},       {"gen_sky", "earth_text"},    {"gen_sky", "earth_mask"},
      {"gen_sky", "earth_night"},  {"gen_sky", "earth_clouds"},  {"gen_sky", "earth_dtm"},
      {"gen_sky", "earth_ripples"}, {"gen_sky", "earth_lights"}, {"gen_sky", "earth_smoke"},
      {"gen_sounds", "vehicle"},   {"gen_sounds", "weapon"},     {"gen_effects", "effects"},
      {"gen_weapons", "weapons"},  {"gen_panels", "instruments"}, {"gen_panels", "panels"},
      {"gen_marks", "marks"},
      {"gen_vehicles", "launch"},  {"gen_vehicles", "sloop"},    {"gen_vehicles", "submarine"},
      {"gen_vehicles", "ship"},    {"gen_vehicles", "jet"},
      {"gen_vehicles", "car"},     {"gen_vehicles", "trainer"},  {"gen_vehicles", "helicopter"},
      {"gen_vehicles", "autogyro"}, {"gen_vehicles", "balloon"}, {"gen_vehicles", "hang_glider"},
      {"gen_vehicles", "para_glider"}, {"gen_vehicles", "pilots"}, {"gen_vehicles", "chute"},
      {"gen_animals", "gull"},     {"gen_animals", "fish_school"}, {"gen_animals", "goat"},
  };
  for (const run& r : runs) {
    std::string command = std::string("'") + QUELMAR_GENERATORS + "/" + r.tool + "' '" + scratch.string() + "' " + r.item;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
    if (!entry.is_regular_file()) continue;
    // The path below the scratch folder finds the counterpart: graphics/rope.dds there is read
    // from graphics/rope.dds in the runtime folder.
    std::string relative = fs::relative(entry.path(), scratch).string();
    std::vector<std::uint8_t> laid_out;
    ASSERT_TRUE(read_bytes(relative, laid_out)) << relative << " is not in the runtime folder";
    // Comparing inside EXPECT_TRUE keeps whole byte vectors out of the failure message, and the
    // loop goes on to report further differing files.
    EXPECT_TRUE(bytes_of(entry.path()) == laid_out) << relative << " differs from the build's copy";
    ++compared;
  }
  // An empty scratch folder would otherwise pass with nothing compared.
  EXPECT_GT(compared, 0);
  // Reached after EXPECT failures too, but a failed ASSERT returns earlier and leaves the folder
  // on disk.
  fs::remove_all(scratch);
}
