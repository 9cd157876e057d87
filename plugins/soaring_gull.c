/* The sample animal plug-in: a gull that soars in wide circles near the camera. It wheels round a
 * centre that drifts after the camera, rises and sinks along its altitude band above the ground or
 * the water, banks into the turn, flaps while it climbs and glides while it sinks, calls now and
 * then, and keeps out of sight at night. Its own state lies in the block's storage. */
#include <math.h>
#include <string.h>

#include "scenery/animal_plugin.h"

#define PI 3.14159265358979

struct gull {
  float centre[2]; /* x, z of the circle's centre */
  float angle;     /* where on the circle, radians */
  float climb;     /* phase of the rise and sink, radians */
  float since_call;
};

static struct gull* state_of(struct animal_plugin_state* s) { return (struct gull*)(void*)s->user; }

void create_animal(struct animal_plugin_state* s) {
  struct gull* g = state_of(s);
  memset(g, 0, sizeof *g);
  g->centre[0] = s->camera_position[0];
  g->centre[1] = s->camera_position[2];
  /* Each gull of the flock starts elsewhere on its circle. */
  g->angle = (float)atan2(s->position[0] - g->centre[0], s->position[2] - g->centre[1]);
  g->climb = g->angle * 0.5f;
}

void update_animal(struct animal_plugin_state* s) {
  struct gull* g = state_of(s);
  const float dt = s->frame_time > 0 && s->frame_time < 1 ? s->frame_time : 0;
  const float rmax = s->rmax > 20 ? s->rmax : 20;
  const float radius = 0.3f * rmax;
  const float speed = s->max_vel > 1 ? s->max_vel : 10;
  float surface = s->terrain_height > s->water_height ? s->terrain_height : s->water_height;
  float low = s->min_alt, high = s->max_alt > s->min_alt ? s->max_alt : s->min_alt + 10;
  float dx, dz, x, z, y, vy, next[3];
  int k;

  /* The centre drifts after the camera, never farther than half the reach from it. */
  dx = s->camera_position[0] - g->centre[0];
  dz = s->camera_position[2] - g->centre[1];
  g->centre[0] += dx * (dt < 1 ? 0.2f * dt : 1);
  g->centre[1] += dz * (dt < 1 ? 0.2f * dt : 1);
  if (fabsf(s->camera_position[0] - g->centre[0]) > 0.5f * rmax) g->centre[0] = s->camera_position[0];
  if (fabsf(s->camera_position[2] - g->centre[1]) > 0.5f * rmax) g->centre[1] = s->camera_position[2];

  g->angle += speed / radius * dt;
  if (g->angle > PI) g->angle -= (float)(2 * PI);
  g->climb += 0.15f * dt;
  if (g->climb > PI) g->climb -= (float)(2 * PI);
  x = g->centre[0] + radius * sinf(g->angle);
  z = g->centre[1] + radius * cosf(g->angle);
  y = surface + low + (high - low) * 0.5f * (1 + sinf(g->climb));
  vy = (high - low) * 0.5f * 0.15f * cosf(g->climb);

  next[0] = x, next[1] = y, next[2] = z;
  for (k = 0; k < 3; ++k) s->position[k] = next[k];
  /* Flying along the circle, clockwise seen from above: heading the tangent. */
  s->heading = g->angle + (float)(PI / 2);
  if (s->heading > PI) s->heading -= (float)(2 * PI);
  s->pitch = -atanf(vy / speed);
  s->roll = -0.35f;
  s->behaviour = vy > 0 ? 0 : 2; /* flaps up, glides down */
  s->animation_time += dt * (vy > 0 ? s->fps : 0.5f * s->fps);
  g->since_call += dt;
  s->play_call = 0;
  if (g->since_call > 7) {
    s->play_call = 1;
    g->since_call = 0;
  }
  s->hide = s->night ? 1 : 0;
}

void delete_animal(struct animal_plugin_state* s) { (void)s; }
