// The imports reach the indexing and the scenery load through the hooks of the world and the
// scene, filled here at start-up.
#include "design/import_scenery.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

void link_imports(scene& s, scene_proxie& world) {
  world.import_older_scenery = [&world](std::string_view folder, bool convert) {
    import_scenery(world, folder, convert);
  };
  world.import_older_vehicle = [&world](std::string_view folder) { return import_vehicle(world, folder); };
  s.write_navaids_file = [&world](float west, float east, float north, float south) {
    write_navaids_file(world, west, east, north, south);
  };
}
