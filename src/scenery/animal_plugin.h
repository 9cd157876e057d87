/* The interface of an animal plug-in: a shared library "animals/<type>/animal.so" that moves the
 * animals of its type instead of the built-in steering law.
 *
 * The library exports three functions with C linkage, each taking the animal's state block:
 *   void create_animal(struct animal_plugin_state*);  once, after the block is filled at load
 *   void update_animal(struct animal_plugin_state*);  once per frame step of the animal
 *   void delete_animal(struct animal_plugin_state*);  once when the animal goes, before the block
 *                                                     is freed (free per-animal state here)
 * A library lacking any of the three is not used (the program's log names the missing one).
 *
 * The block is 1148 bytes, zero-filled and owned by the program, one per animal; all animals of a
 * type share the library's code and globals. Numbers are little-endian, floats 32-bit IEEE;
 * positions are world coordinates in metres (x east, y up, z north) relative to the floating
 * origin; angles in radians. "in" fields are written by the program, "out" fields read back after
 * update_animal. Fields written only at creation keep what the plug-in puts there.
 *
 * This header compiles as C (C11 or later) and as C++. */
#ifndef QUELMAR_ANIMAL_PLUGIN_H
#define QUELMAR_ANIMAL_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct animal_plugin_state {
  float frame_time;           /*   0 in, each step: seconds */
  float time_of_day;          /*   4 in, each step: hours */
  float water_height;         /*   8 in, each step: water surface under the animal */
  float terrain_height;       /*  12 in, each step: ground under the animal */
  float flow[3];              /*  16 in, each step: wind above the water, else the current (east, 0, north), m/s */
  uint8_t night;              /*  28 in, each step: 1 at night */
  uint8_t skinned;            /*  29 in, at creation: 1 when behaviours select animation sets */
  uint8_t reserved_30[2];     /*  30 not written */
  float camera_position[3];   /*  32 in, creation and each step */
  float position[3];          /*  44 in and out: the animal's position, written before each call */
  float pitch;                /*  56 out */
  float heading;              /*  60 out */
  float roll;                 /*  64 out */
  int32_t behaviour;          /*  68 out: 0 "walk", 1 "pause", 2 "loiter"; others are ignored */
  float animation_time;       /*  72 in and out: seconds, wrapped by the program after the call */
  uint8_t play_call;          /*  76 out: non-zero plays the animal's call once */
  uint8_t hide;               /*  77 out: non-zero hides the animal for this step (cleared before each call) */
  uint8_t reserved_78[2];     /*  78 not written */
  float fps;                  /*  80 in, at creation: animal.cfg values after defaults */
  float homing_constant;      /*  84 */
  float min_angle_flap;       /*  88 */
  float change_time;          /*  92 */
  float loiter_prob;          /*  96 */
  float min_alt;              /* 100 */
  float max_alt;              /* 104 */
  float min_vel;              /* 108 */
  float max_vel;              /* 112 */
  float rmin;                 /* 116 */
  float rmax;                 /* 120 */
  uint8_t user[1024];         /* 124 the plug-in's own: never read or written by the program */
};

typedef void (*animal_plugin_entry)(struct animal_plugin_state*);

#define ANIMAL_PLUGIN_CREATE "create_animal"
#define ANIMAL_PLUGIN_UPDATE "update_animal"
#define ANIMAL_PLUGIN_DELETE "delete_animal"

#ifdef __cplusplus
}
#define ANIMAL_PLUGIN_ASSERT(condition, text) static_assert(condition, text)
#else
#define ANIMAL_PLUGIN_ASSERT(condition, text) _Static_assert(condition, text)
#endif

ANIMAL_PLUGIN_ASSERT(sizeof(float) == 4, "32-bit floats");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, frame_time) == 0, "frame_time at 0");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, time_of_day) == 4, "time_of_day at 4");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, water_height) == 8, "water_height at 8");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, terrain_height) == 12, "terrain_height at 12");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, flow) == 16, "flow at 16");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, night) == 28, "night at 28");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, skinned) == 29, "skinned at 29");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, camera_position) == 32, "camera_position at 32");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, position) == 44, "position at 44");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, pitch) == 56, "pitch at 56");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, heading) == 60, "heading at 60");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, roll) == 64, "roll at 64");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, behaviour) == 68, "behaviour at 68");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, animation_time) == 72, "animation_time at 72");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, play_call) == 76, "play_call at 76");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, hide) == 77, "hide at 77");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, fps) == 80, "fps at 80");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, homing_constant) == 84, "homing_constant at 84");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, min_angle_flap) == 88, "min_angle_flap at 88");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, change_time) == 92, "change_time at 92");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, loiter_prob) == 96, "loiter_prob at 96");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, min_alt) == 100, "min_alt at 100");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, max_alt) == 104, "max_alt at 104");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, min_vel) == 108, "min_vel at 108");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, max_vel) == 112, "max_vel at 112");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, rmin) == 116, "rmin at 116");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, rmax) == 120, "rmax at 120");
ANIMAL_PLUGIN_ASSERT(offsetof(struct animal_plugin_state, user) == 124, "user at 124");
ANIMAL_PLUGIN_ASSERT(sizeof(struct animal_plugin_state) == 1148, "the block is 1148 bytes");

#undef ANIMAL_PLUGIN_ASSERT

#endif
