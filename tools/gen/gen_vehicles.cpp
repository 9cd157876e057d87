// Writes the sample vehicles (models and configuration files of each folder under "vehicles"),
// the pilot figures under "pilots", the parachute of "common" and the standard components.
// Usage: gen_vehicles <runtime folder> <launch|sloop|submarine|ship|car|trainer|jet|helicopter|
//                                        autogyro|balloon|hang_glider|para_glider|pilots|chute|
//                                        components>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

#include "tool_support.h"
#include "vehicles.h"

using namespace tool;

namespace {

// The description the vehicle windows show for each sample vehicle (readme.txt of its folder).
struct readme {
  // Must equal a name in the makers table of main exactly, case included. The same string also
  // names the folder that receives the readme.txt.
  const char* item;
  const char* text;
};
// Searched by name, so the order of the entries is free. Pilots, chute and components have no
// entry here; for them the search in main finds nothing and no readme.txt is written.
const readme readmes[] = {
    {"launch", "Harbour Launch\n\nA small motor launch of 7 metres for the bay, with one engine and a rudder.\n"
               "Easy to handle at low speed; keep the throttle down near the quay.\n"},
    {"sloop", "Sloop\n\nA single-masted sailing boat of about 30 feet with a mainsail and a jib.\n"
              "Trim the sheets to the wind, or let the helmsman do it.\n"},
    {"submarine", "Submarine\n\nA small submarine of 16 metres. It runs on the surface or dives below\n"
                  "it; watch the depth near the shore.\n"},
    {"ship", "Coastal Ship\n\nA coastal cargo ship of 36 metres with one screw.\n"
             "Slow to answer the helm: plan turns early.\n"},
    {"car", "Car\n\nA four-wheeled car for the island's roads. Steer with the stick and\n"
            "brake with the wheel brakes.\n"},
    {"trainer", "Trainer\n\nA single-engine propeller trainer with a fixed gear. Forgiving in the stall\n"
                "and easy to land: a good first aircraft.\n"},
    {"jet", "Jet\n\nA fast jet with a retractable gear. Mind the speed on approach and the\n"
            "fuel it burns at full power.\n"},
    {"helicopter", "Helicopter\n\nA light helicopter with a main and a tail rotor. Lift with the collective,\n"
                   "hold the heading with the pedals.\n"},
    {"autogyro", "Autogyro\n\nAn autogyro: a free-turning rotor for lift and a pusher propeller for\n"
                 "thrust. It cannot hover, but it lands short.\n"},
    {"balloon", "Balloon\n\nA hot-air balloon. The burner makes it climb, the vent lets it sink; the\n"
                "wind does the steering.\n"},
    {"hang_glider", "Hang Glider\n\nA hang glider flown by shifting the pilot's weight. Find rising air along\n"
                    "the slopes to stay up.\n"},
    {"para_glider", "Paraglider\n\nA paraglider with its pilot hanging below the wing. Brake lines steer and\n"
                    "slow it; launch from a slope into the wind.\n"},
};

}  // namespace

// Looks the item up in a table of functions, runs the one that matches and then adds the readme.
// The exit status is 2 for a wrong argument count or an unknown item, otherwise the maker's own
// result, or 1 if the maker succeeded but the readme could not be written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_vehicles <runtime folder> <item>\n");
    return 2;
  }
  const std::string root = argv[1], item = argv[2];
  struct maker {
    const char* item;
    // Gets the runtime folder as typed, not the item's own folder. Main treats a result of 0 as
    // success and passes any other value on as the exit status.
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
    // item is a std::string, so this compares the characters and not the pointers.
    if (item != m.item) continue;
    int result = m.make(root);
    // The test of result comes first: after a failed maker no readme is written and its code is
    // kept.
    for (const readme& r : readmes)
      if (result == 0 && item == r.item && !write_text(root + "/vehicles/" + item + "/readme.txt", r.text)) result = 1;
    // The deck and profile pictures the program drew from the last model are stale now; it
    // draws them again at the next load.
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a picture that does not exist,
    // or an item without a folder under vehicles, leaves the result unchanged. This runs even when
    // the maker failed.
    for (const char* cache : {"deck.dds", "profile.dds"})
      std::filesystem::remove(std::filesystem::path(root) / "vehicles" / item / cache, ignored);
    return result;
  }
  // Reached only when no name matched, since a match returns from inside the loop; nothing has
  // been written or removed by then.
  std::fprintf(stderr, "gen_vehicles: unknown item %s\n", item.c_str());
  return 2;
}
