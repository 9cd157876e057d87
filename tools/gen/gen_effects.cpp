// Draws the effect pictures of the "graphics" folder: flames, trails, splashes, blasts, the rope
// and the wakes' foam.
// Usage: gen_effects <runtime folder> effects
#include <cstdio>
#include <string>

#include "effect_sprites.h"
#include "tool_support.h"

using namespace tool;

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[2]) != "effects") {
    std::fprintf(stderr, "usage: gen_effects <runtime folder> effects\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/graphics/";
  struct item {
    const char* file;
    sprite (*make)();
  };
  const item items[] = {{"rope.dds", rope_sprite},     {"flame.dds", flame_sprite},   {"thrust.dds", thrust_sprite},
                        {"trail.dds", trail_sprite},   {"splash.dds", splash_atlas},  {"blast.dds", blast_atlas},
                        {"bsplash.dds", spray_sprite}, {"ssplash.dds", drop_sprite}};
  for (const item& it : items) {
    sprite s = it.make();
    if (!write_argb_dds(dir + it.file, s.argb, s.width, s.height)) return fail(it.file);
  }
  // Loaded as white with the brightness for alpha: one grey channel is all they need.
  for (bool bow : {false, true}) {
    const char* file = bow ? "wakeb.jpg" : "wakes.jpg";
    if (!write_jpg(dir + file, 256, 256, 1, wake_foam(256, 256, bow), 92)) return fail(file);
  }
  return 0;
}
