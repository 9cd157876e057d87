// The radar screen's pixel program: the sweep's image, the bearing scale and the tint drawn in
// one pass. Loaded and released with the world context's other programs; null without them.
#pragma once
#include "platform/gfx/resource.h"

extern gfx::shader_ptr g_radar_screen_shader;
