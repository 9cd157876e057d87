// Pictures of one model drawn alone into an off-screen target with its own orthographic camera:
// the design windows' thumbnails, a vehicle's saved picture, the side view a boat's hull profile
// is measured from and the top view that makes its deck texture. Each call puts the device's
// render target, depth buffer, transforms, clip planes and light 0 back as it found them, on
// every path. Main thread only, between frames or inside window callbacks.
#pragma once
#include <string>
#include <string_view>

#include "platform/gfx/resource.h"

class frame;

namespace model_pictures {

// Side length of the thumbnail, side view and top view.
constexpr int side = 256;

// A 256 x 256 preview of a model file, turned to show three sides on a transparent background; a
// zoom of 0.5 shows it twice as large. The caller's old texture is released first; false (and
// none) when the file cannot be loaded or the target cannot be made.
bool render_model_thumbnail(std::string_view model_file, gfx::texture_ptr& texture, float zoom);
// A loaded weapon (a node tree) turned to show three sides, fitted by its box diagonal, on a
// transparent background in a new 256 x 256 texture; false (and none) without a weapon or when
// the target cannot be made.
bool render_weapon_preview(frame* weapon, gfx::texture_ptr& texture);
// The node from a raised three-quarter view on a sky-blue background, saved as a JPEG picture of
// w x h pixels at the program path `file_name`, whole or not at all; false when nothing was
// written.
bool render_model_picture(frame& node, const std::string& file_name, int width, int height);
// The node from its right side, fitted to its box (columns from its lowest z to its highest,
// rows from its highest y to its lowest) on a background of 0, into the caller's surface (made
// as a 256 x 256 lockable A8R8G8B8 target when absent). False when nothing was drawn.
bool render_model_side_view(frame& node, gfx::surface_ptr& surface);
// The node seen along its vertical axis, fitted to its box, with everything above the height
// fraction `cut` (0 the middle of the box, 0.5 its top) clipped away, into a new 256 x 256
// texture. False (and none) when the target cannot be made.
bool render_model_top_view(frame& node, gfx::texture_ptr& texture, float cut);

}  // namespace model_pictures
