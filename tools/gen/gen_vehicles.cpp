// Writes the sample vehicles (models and configuration files of each folder under "vehicles"),
// the pilot figures under "pilots", the parachute of "common" and the standard components.
// Usage: gen_vehicles <runtime folder> <launch|sloop|submarine|ship|car|trainer|jet|helicopter|
//                                        autogyro|balloon|hang_glider|para_glider|pilots|chute|
//                                        components>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

#include "vehicles.h"

using namespace tool;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_vehicles <runtime folder> <item>\n");
    return 2;
  }
  const std::string root = argv[1], item = argv[2];
  struct maker {
    const char* item;
    int (*make)(const std::string&);
  };
  const maker makers[] = {{"launch", make_launch},         {"sloop", make_sloop},
                          {"submarine", make_submarine},   {"car", make_car},
                          {"trainer", make_trainer},       {"helicopter", make_helicopter},
                          {"autogyro", make_autogyro},     {"balloon", make_balloon},
                          {"hang_glider", make_hang_glider}, {"para_glider", make_para_glider},
                          {"pilots", make_pilots},         {"chute", make_chute},
                          {"ship", make_ship},             {"jet", make_jet},
                          {"components", make_components}};
  for (const maker& m : makers) {
    if (item != m.item) continue;
    const int result = m.make(root);
    // The deck and profile pictures the program drew from the last model are stale now; it
    // draws them again at the next load.
    std::error_code ignored;
    for (const char* cache : {"deck.dds", "profile.dds"})
      std::filesystem::remove(std::filesystem::path(root) / "vehicles" / item / cache, ignored);
    return result;
  }
  std::fprintf(stderr, "gen_vehicles: unknown item %s\n", item.c_str());
  return 2;
}
