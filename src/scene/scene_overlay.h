// The camera overlay and the g tint of the running scene: what they show, gathered from the
// scene's camera and vehicles and from the world context, drawn through the overlay object.
#pragma once

class scene;
class scene_proxie;
class draw_2d;

void draw_scene_camera_info(const scene& s, const scene_proxie& w, draw_2d& d);
void draw_scene_g_force_tint(const scene& s, const scene_proxie& w, draw_2d& d);
