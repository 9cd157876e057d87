/* The interface of an instrument plug-in: a shared library that paints one cockpit instrument.
 * An instrument is a plug-in when its name contains "dll" (as in "dll_gauge"); a panel.cfg places
 * it like any other instrument, its scale giving the width of its 4:3 picture.
 *
 * The library lies in "instruments\<name>\instrument64.so" (<name> is the instrument's folder,
 * one plain path component; the file must resolve, links followed, inside the program folder).
 * It is loaded by a helper program, quelmar-instrument-host, never by the simulator itself: a
 * library that crashes or hangs costs its picture only, and it sees copies of the vehicle's
 * values, never the vehicle. The host loads it with RTLD_NOW | RTLD_LOCAL, so every symbol it
 * uses must resolve at load time.
 *
 * Exports (C linkage, default visibility; results are ignored):
 *
 *   void create_instrument(void* user_data);      once, right after loading; required: a library
 *                                                  without it is logged and nothing of it is called
 *   void update_instrument_ex(void* user_data, const quelmar_canvas* canvas);
 *                                                  each update (at most every 30 ms), when exported
 *   void update_instrument(const quelmar_canvas* canvas);
 *                                                  each update, when update_instrument_ex is not
 *   void pick_instrument(float x, float y);        the pointer is pressed on the picture
 *   void move_instrument(float x, float y);        the pointer is dragged on the picture
 *   void unpick_instrument(void);                  the pointer is released
 *   void delete_instrument(void);                  once, before the library is unloaded
 *
 * Every export but create_instrument is optional. All calls come from one thread, one at a time.
 *
 * user_data points at a quelmar_instrument_block: its first member is the value-binding table,
 * 323 pointers, slot n at byte 8 n, typed as below. The values are copied in from the vehicle
 * before every call and stay put during it. Units: angles in radians, headings 0 north growing
 * east, speeds m/s, heights and distances metres, times milliseconds, flags 0 or 1.
 *
 * Pointer positions: x and y from 0 to 1 over the picture, x to the right, y upwards (clamped):
 * pixel column = x * 640, pixel row = (1 - y) * 480.
 *
 * The canvas of a call: 640 x 480 pixels of 32 bits, 0xAARRGGBB, top row first, row after row
 * with no padding, and a table of drawing operations over it (the stand-ins of the usual 2D
 * calls). Colours are given as 0x00BBGGRR (QUELMAR_RGB). The picture is kept between calls, so a
 * library may paint only what changed. Nothing of the canvas (pointer, pixels, context) may be
 * kept past the call that received it.
 *
 *   fill      the whole picture in one colour
 *   line      from (x0, y0) to (x1, y1), `width` pixels wide
 *   rectangle left, top, right, bottom (right and bottom outside the shape)
 *   ellipse   the ellipse inside that rectangle
 *   polygon   `count` corners as x, y pairs in `points` (at most QUELMAR_MAX_POLYGON), closed
 *   text      a line of Windows-1252 text, its cell's top-left corner at (x, y), no background
 *   measure   the width and height in pixels that text would take
 *
 * Shapes take an outline colour and width (width 0: no outline) and a fill colour
 * (QUELMAR_HOLLOW: not filled). Text takes the cell height in pixels (8 to 200) and bold 0 or 1.
 */
#ifndef QUELMAR_INSTRUMENT_PLUGIN_H
#define QUELMAR_INSTRUMENT_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUELMAR_PICTURE_WIDTH 640
#define QUELMAR_PICTURE_HEIGHT 480
#define QUELMAR_SLOT_COUNT 323
#define QUELMAR_MAX_POLYGON 1024
#define QUELMAR_RGB(r, g, b) ((uint32_t)(((r) & 255) | (((g) & 255) << 8) | (((b) & 255) << 16)))
#define QUELMAR_HOLLOW 0xFFFFFFFFu

/* The value-binding table: what each slot points at. */
typedef struct quelmar_bindings {
  const uint8_t*  autopilot_on;               /*   0 */
  const uint8_t*  cockpit_light;              /*   1 */
  const uint8_t*  engine_running;             /*   2 */
  const uint8_t*  stall;                      /*   3 */
  const uint8_t*  parking_brake;              /*   4 */
  const uint8_t*  gear_down;                  /*   5 */
  const uint8_t*  cable_attached;             /*   6 */
  const int32_t*  flaps_notch;                /*   7 */
  const int32_t*  spoiler_notch;              /*   8 */
  const float*    engine_rpm;                 /*   9 */
  const float*    engine1_rpm;                /*  10 */
  const float*    engine2_rpm;                /*  11 */
  const float*    fuel_fraction;              /*  12 */
  const float*    angle_of_attack;            /*  13 */
  const float*    heading;                    /*  14 */
  const float*    pitch;                      /*  15 */
  const float*    sideslip;                   /*  16 */
  const float*    bank;                       /*  17 */
  const float*    speed;                      /*  18 */
  const float*    altitude;                   /*  19 */
  const float*    vertical_speed;             /*  20 */
  const float*    turn_rate;                  /*  21 */
  const float*    load_factor;                /*  22 */
  const float*    depth;                      /*  23 */
  const int32_t*  target_waypoint;            /*  24 */
  const float*    waypoint_bearing;           /*  25 */
  const float*    waypoint_distance;          /*  26 */
  const float*    camera_east;                /*  27 */
  const float*    camera_north;               /*  28 */
  const char*     scenery_name;               /*  29 */
  const char*     vehicle_folder;             /*  30 */
  const float*    flaps_position;             /*  31 */
  const float*    wheel_brake;                /*  32 */
  const float*    spoiler_position;           /*  33 */
  const float*    trim;                       /*  34 */
  const float*    gear_position;              /*  35 */
  const float*    rotor_rpm;                  /*  36 */
  const float*    torque;                     /*  37 */
  const float*    stick_x;                    /*  38 */
  const float*    stick_y;                    /*  39 */
  const float*    rudder_pedals;              /*  40 */
  const float*    throttle;                   /*  41 */
  const float*    throttle1;                  /*  42 */
  const float*    throttle2;                  /*  43 */
  const float*    prop_pitch;                 /*  44 */
  const float*    mixture;                    /*  45 */
  const uint8_t*  engine_reverse;             /*  46 */
  const float*    ballast;                    /*  47 */
  const float*    ballast_flow;               /*  48 */
  const float*    envelope_temperature;       /*  49 */
  const float*    envelope_volume;            /*  50 */
  const float*    bow_thruster;               /*  51 */
  const float*    stern_thruster;             /*  52 */
  const uint8_t*  auto_sail;                  /*  53 */
  const float*    apparent_wind_angle;        /*  54 */
  const float*    apparent_wind_speed;        /*  55 */
  const float*    jib_angle;                  /*  56 */
  const float*    main_sail_angle;            /*  57 */
  const float*    main_sail_force;            /*  58 */
  const float*    jib_force;                  /*  59 */
  const float*    main_sheet;                 /*  60 */
  const float*    jib_sheet;                  /*  61 */
  const uint8_t*  docked;                     /*  62 */
  const int32_t*  horn_until_ms;              /*  63 */
  const uint8_t*  cabin_lights;               /*  64 */
  const uint8_t*  nav_lights;                 /*  65 */
  const uint8_t*  anchor_lights;              /*  66 */
  const float*    azipod1_angle;              /*  67 */
  const float*    azipod2_angle;              /*  68 */
  const float*    autopilot_target;           /*  69 */
  const float*    autopilot_heading;          /*  70 */
  const float*    autopilot_vertical_speed;   /*  71 */
  const float*    animation_position;         /*  72 */
  const float*    display_buttons;            /*  73 */
  const float*    reserved[QUELMAR_SLOT_COUNT - 74];  /* 74 .. 322, always 0.0 */
} quelmar_bindings;

/* What user_data points at. */
typedef struct quelmar_instrument_block {
  quelmar_bindings slots;
} quelmar_instrument_block;

typedef struct quelmar_canvas {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  void* context; /* the host's; passed back to every operation */
  void (*fill)(void* context, uint32_t colour);
  void (*line)(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour);
  void (*rectangle)(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t outline,
                    int32_t outline_width, uint32_t fill);
  void (*ellipse)(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t outline,
                  int32_t outline_width, uint32_t fill);
  void (*polygon)(void* context, const int32_t* points, int32_t count, uint32_t outline, int32_t outline_width,
                  uint32_t fill);
  void (*text)(void* context, int32_t x, int32_t y, const char* text, int32_t height, int32_t bold, uint32_t colour);
  void (*measure)(void* context, const char* text, int32_t height, int32_t bold, int32_t* width, int32_t* text_height);
} quelmar_canvas;

/* The exports' types. */
typedef void (*quelmar_create_instrument)(void* user_data);
typedef void (*quelmar_update_instrument_ex)(void* user_data, const quelmar_canvas* canvas);
typedef void (*quelmar_update_instrument)(const quelmar_canvas* canvas);
typedef void (*quelmar_pick_instrument)(float x, float y);
typedef void (*quelmar_move_instrument)(float x, float y);
typedef void (*quelmar_unpick_instrument)(void);
typedef void (*quelmar_delete_instrument)(void);

#ifdef __cplusplus
}
#endif

#endif
