// The radar screen's pixel program: the sweep's image, the bearing scale and the tint drawn in
// one pass; and the same program without the look-ups that are clear in a part of the screen
// (the image's, the scale's or both), for that part. Loaded and released with the world
// context's other programs; null without them.
#pragma once
#include "platform/gfx/resource.h"

// A holder that is never destroyed: the scene releases the program when it shuts down, which
// can come from the exit handlers after this file's statics are gone (a lost display).
extern gfx::shader_ptr& g_radar_screen_shader;
extern gfx::shader_ptr& g_radar_screen_image_shader;  // no scale look-up
extern gfx::shader_ptr& g_radar_screen_scale_shader;  // no image look-up
extern gfx::shader_ptr& g_radar_screen_tint_shader;   // neither
