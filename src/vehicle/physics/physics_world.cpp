#include "vehicle/physics_world.h"

physics_world* g_physics_world = nullptr;
