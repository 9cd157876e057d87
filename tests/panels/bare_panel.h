// A panel built on bare frames for the needle-law tests: instruments of a chosen type with
// calibrated needles, and the 74 vehicle slots bound to values the test sets by slot name.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/panel_slots.h"
#include "scene_graph/frame.h"

struct calibration {
  float min_value = 0, max_value = 1, min_angle = 0, max_angle = 1;
};

// Stand-ins for a vehicle's fields, one per slot of the slot's type.
struct bound_values {
  static constexpr int n = panel_bindings::vehicle_slots;
  std::uint8_t flags[n] = {};
  std::int32_t integers[n] = {};
  float reals[n] = {};
  char text[16] = "sample";

  void bind(panel_bindings& b) {
    for (int s = 0; s < n; ++s) {
      switch (panel_bindings::type_of(s)) {
        case panel_bindings::value_type::flag: b.bind(s, &flags[s]); break;
        case panel_bindings::value_type::integer: b.bind(s, &integers[s]); break;
        case panel_bindings::value_type::text: b.bind(s, text); break;
        case panel_bindings::value_type::real: b.bind(s, &reals[s]); break;
      }
    }
  }
  void set(flag_slot s, bool v) { flags[s.index] = v; }
  void set(integer_slot s, std::int32_t v) { integers[s.index] = v; }
  void set(real_slot s, float v) { reals[s.index] = v; }
};

class bare_panel {
 public:
  bare_panel() {
    create_frame(nullptr, p.panel_frame, "panel");
    values.bind(p.bindings);
  }
  ~bare_panel() { p.unload(); }
  bare_panel(const bare_panel&) = delete;
  bare_panel& operator=(const bare_panel&) = delete;

  // An instrument of the type with `needles` needles of one calibration, each at (0.1 i, 0.2, 0.3).
  instrument& add(int type, int needles, calibration c = {}, const char* name = "gauge", bool marine = false) {
    auto* in = new instrument;
    in->set_name(name);
    in->set_type_from_name();
    in->type = type;
    in->panel = &p;
    in->marine = marine;
    create_frame(p.panel_frame, in->instrument_frame, name);
    for (int i = 0; i < needles && i < instrument::max_needles; ++i) {
      auto* n = new needle;
      n->min_value = c.min_value;
      n->max_value = c.max_value;
      n->min_angle = c.min_angle;
      n->max_angle = c.max_angle;
      const float range = c.max_value - c.min_value;
      n->gain = range != 0 ? (c.max_angle - c.min_angle) / range : 1;
      n->x = 0.1f * static_cast<float>(i);
      n->y = 0.2f;
      n->z = 0.3f;
      create_frame(in->instrument_frame, n->needle_frame, "needle_frame");
      n->needle_frame->set_position(n->x, n->y, n->z);
      in->needles[i] = n;
      in->needle_count = i + 1;
    }
    p.instruments[p.instrument_count++] = in;
    return *in;
  }

  panel p;
  bound_values values;
};

// The local matrix a frame at (x, y, z) gets from set_orientation(yaw, pitch, roll).
inline mat4 oriented(float x, float y, float z, float yaw, float pitch, float roll) {
  frame* f = nullptr;
  create_frame(nullptr, f, "reference");
  f->set_position(x, y, z);
  f->set_orientation(yaw, pitch, roll);
  const mat4 m = f->local;
  delete_frame(f);
  return m;
}

inline void expect_matrix_near(const mat4& a, const mat4& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}
