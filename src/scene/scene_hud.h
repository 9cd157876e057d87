// The head-up and attitude indicator pictures of the running scene: the values they show,
// gathered from the current vehicle or the active camera, painted into the world context's
// textures with its status font, pens and brushes.
#pragma once
#include "panels/hud_pictures.h"

class scene;
class scene_proxie;

hud_values scene_hud_values(const scene& s, const scene_proxie& w);
// Where the current vehicle's selected station's target lies on the main camera's view: vertical
// (up) and horizontal (right) in units of half the field of view, the horizontal one of half its
// width. False without a current vehicle, a selected station or a target, or for a target in the
// camera's own place. The HUD draws its target marker there.
bool target_view_angles(const scene& s, float& vertical, float& horizontal);
// Paints the HUD (texture 149) or the attitude indicator (151); nothing when the texture is
// missing or cannot be written, and the window keeps its last picture.
void paint_scene_hud(const scene& s, scene_proxie& w, bool attitude);
