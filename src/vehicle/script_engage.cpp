// Script engagement: who may be a target.
#include "vehicle/script.h"

bool script::ids_differ(std::int32_t a, std::int32_t b) { return a == 0 || b == 0 || a != b; }
