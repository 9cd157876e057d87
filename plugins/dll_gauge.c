/* The sample instrument plug-in: a speed gauge. Its dial reads 0 to 30 knots over three
 * quarters of a turn, its needle and the figures below it follow the bound speed, and the arc
 * along the scale is green up to 10 knots, amber up to 20 and red beyond. A press on the
 * picture switches the figures between knots and km/h. */
#include <math.h>
#include <stdio.h>

#include "panels/instrument_plugin.h"

static const quelmar_bindings* slots;
static int show_kmh;

#define CX 320
#define CY 240
#define RADIUS 200
#define FULL_SCALE_KNOTS 30.0
#define PI 3.14159265358979

/* Screen angle (radians, clockwise from straight up) of a reading in knots. */
static double angle_of(double knots) {
  if (!(knots > 0)) knots = 0;
  if (knots > FULL_SCALE_KNOTS) knots = FULL_SCALE_KNOTS;
  return -0.75 * PI + 1.5 * PI * knots / FULL_SCALE_KNOTS;
}

static int px(double angle, double r) { return CX + (int)lround(r * sin(angle)); }
static int py(double angle, double r) { return CY - (int)lround(r * cos(angle)); }

static uint32_t band_colour(double knots) {
  if (knots < 10) return QUELMAR_RGB(40, 200, 60);
  if (knots < 20) return QUELMAR_RGB(255, 170, 0);
  return QUELMAR_RGB(230, 40, 30);
}

void create_instrument(void* user_data) { slots = &((const quelmar_instrument_block*)user_data)->slots; }

void update_instrument_ex(void* user_data, const quelmar_canvas* c) {
  (void)user_data;
  double knots = *slots->speed * 3600.0 / 1852.0;
  if (!isfinite(knots)) knots = 0;
  char text[32];
  int w = 0, h = 0, k;

  c->fill(c->context, QUELMAR_RGB(10, 12, 16));
  c->ellipse(c->context, CX - RADIUS, CY - RADIUS, CX + RADIUS, CY + RADIUS, QUELMAR_RGB(150, 150, 150), 4,
             QUELMAR_RGB(24, 26, 30));
  /* The coloured arc, drawn as short strokes along the scale. */
  for (k = 0; k < 90; ++k) {
    double a = angle_of(k / 3.0), b = angle_of((k + 1) / 3.0);
    c->line(c->context, px(a, RADIUS - 22), py(a, RADIUS - 22), px(b, RADIUS - 22), py(b, RADIUS - 22), 10,
            band_colour(k / 3.0));
  }
  for (k = 0; k <= 30; ++k) {
    double a = angle_of(k);
    int inner = k % 5 == 0 ? RADIUS - 50 : RADIUS - 36;
    c->line(c->context, px(a, inner), py(a, inner), px(a, RADIUS - 30), py(a, RADIUS - 30), k % 5 == 0 ? 4 : 2,
            QUELMAR_RGB(235, 235, 235));
    if (k % 10 == 0) {
      snprintf(text, sizeof text, "%d", k);
      c->measure(c->context, text, 36, 1, &w, &h);
      c->text(c->context, px(a, RADIUS - 80) - w / 2, py(a, RADIUS - 80) - h / 2, text, 36, 1,
              QUELMAR_RGB(235, 235, 235));
    }
  }
  snprintf(text, sizeof text, show_kmh ? "%.0f km/h" : "%.1f kt", show_kmh ? knots * 1.852 : knots);
  c->measure(c->context, text, 40, 1, &w, &h);
  c->text(c->context, CX - w / 2, CY + 115, text, 40, 1, band_colour(knots));
  {
    double a = angle_of(knots);
    int needle[8];
    needle[0] = px(a, RADIUS - 40);
    needle[1] = py(a, RADIUS - 40);
    needle[2] = px(a + PI / 2, 10);
    needle[3] = py(a + PI / 2, 10);
    needle[4] = px(a + PI, 30);
    needle[5] = py(a + PI, 30);
    needle[6] = px(a - PI / 2, 10);
    needle[7] = py(a - PI / 2, 10);
    c->polygon(c->context, needle, 4, QUELMAR_RGB(0, 0, 0), 1, band_colour(knots));
  }
  c->ellipse(c->context, CX - 14, CY - 14, CX + 14, CY + 14, QUELMAR_RGB(0, 0, 0), 1, QUELMAR_RGB(200, 200, 200));
}

void pick_instrument(float x, float y) {
  (void)x;
  (void)y;
  show_kmh = !show_kmh;
}

void delete_instrument(void) { slots = 0; }
