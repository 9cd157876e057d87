// The radar screen's pixel program: the sweep's image, the bearing scale and the tint drawn in
// one pass. Loaded and released with the world context's other programs; null without them.
#pragma once
#include "platform/gfx/resource.h"

// A holder that is never destroyed: the scene releases the program when it shuts down, which
// can come from the exit handlers after this file's statics are gone (a lost display).
extern gfx::shader_ptr& g_radar_screen_shader;
