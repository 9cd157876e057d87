// Stands in for the wave bump overlay of the water surface's drawing until that lands beside
// the terrain passes; it draws nothing. Delete this file when terrain::draw_bump_overlay is
// defined with the water surface.
#include "environment/terrain.h"

void terrain::draw_bump_overlay() {}
