// What the scene gives the navigation instruments below it: their record of the scene's
// vehicle, camera, tables and scenery, what the radar draws of it and reads of its weather, and
// the route messages through the session.
#pragma once

class scene;
struct nav_scene;

// Fills the record from this scene.
void link_nav_scene(scene& s, nav_scene& n);
