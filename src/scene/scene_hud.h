// The head-up and attitude indicator pictures of the running scene: the values they show,
// gathered from the current vehicle or the active camera, painted into the world context's
// textures with its status font, pens and brushes.
#pragma once
#include "panels/hud_pictures.h"

class scene;
class scene_proxie;

hud_values scene_hud_values(const scene& s, const scene_proxie& w);
// Paints the HUD (texture 149) or the attitude indicator (151); nothing when the texture is
// missing or cannot be written, and the window keeps its last picture.
void paint_scene_hud(const scene& s, scene_proxie& w, bool attitude);
