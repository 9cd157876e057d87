/*
 * Gives the global world pointer its one definition, initially null.
 */
#include "vehicle/physics/physics_world.h"

physics_world* g_physics_world = nullptr;
