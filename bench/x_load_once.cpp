// Loads one .x model file into a mesh and exits: the disk-load benchmark times this program
// from its start, so that a fresh process's cost (cold heap, the file read) is in the figure.
#include <cstdio>
#include <string>

#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_load_once <file.x>\n");
    return 2;
  }
  gfx::mesh_data mesh;
  std::string error;
  if (!gfx::load_mesh_file(argv[1], mesh, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return mesh.face_count() > 0 ? 0 : 1;
}
