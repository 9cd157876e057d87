// Writes the sample vehicles (models and configuration files of each folder under "vehicles"),
// the pilot figures under "pilots" and the parachute of "common".
// Usage: gen_vehicles <runtime folder> <launch|sloop|submarine|ship|car|trainer|jet|helicopter|
//                                        autogyro|balloon|hang_glider|para_glider|pilots|chute>
#include <cstdio>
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
                          {"ship", make_ship},             {"jet", make_jet}};
  for (const maker& m : makers)
    if (item == m.item) return m.make(root);
  std::fprintf(stderr, "gen_vehicles: unknown item %s\n", item.c_str());
  return 2;
}
