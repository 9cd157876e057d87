// The sonar's window ("ECHO SONAR"): MODE, ZOOM, LOCK and the Depth, Range, Gain and Noise
// knobs under a picture shown on four pages, the forward fan, the 2D and 3D synthetic views and
// the echo sounder's history; the picture is rendered again every 200 ms while the window ticks.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/instrument_frame.h"
#include "navigation/naval_sonar.h"
#include "platform/clock.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

// Handles the sonar window's events and draws its pages. Opening lays out the buttons and knobs
// and stores the picture's edges, scaled by the window's size; message 15 then reads the own
// position and fits the depth to the terrain. While LOCK is off, a tick refreshes that position
// and either extends the history or renders the picture at its interval. The draw event only puts
// the result on screen, so it depends on fields that opening and ticking have set, and knob drags
// write the range, depth, gain and noise it reads.
constexpr int device_picture = 550, panel_picture = 435;
constexpr int click_sound = 4;
// The two angles add up to pi, so the fan is symmetric about straight up. It spans 2.6416 radians,
// about 151 degrees, or some 8.4 degrees for each of the 18 segments.
constexpr float fan_start = 0.25f, fan_end = 2.8916f;
constexpr int fan_segments = 18;
constexpr std::uint32_t grid_colour = 0xC0FFFFFF, white = 0xFFFFFFFF;
// The window's own references (gui_window::slots): the four knobs in the order below.
enum knob_slot : int { depth_slot = 0, range_slot, gain_slot, noise_slot, knob_slots };

// The noise offsets of one page kind, shared by every sonar window for the whole run: the
// heading of the kind's last draw (from the first one on) and the offsets it has run up.
struct page_noise {
  // Without this flag the first draw would take the whole heading as a turn from 0.
  bool seen = false;
  float heading = 0;
  float a = 0, b = 0;
};
page_noise noise_of_page[3];

gfx::texture_ptr global_texture(int slot) {
  return g_scene_proxie.global_textures[static_cast<std::size_t>(slot)];
}

}  // namespace

// Also serves as the window's identity: choose_depth compares a window's callback with this
// function before it touches the knob slots.
void sonar_window_proc(gui_window* w, int event) {
  if (w) naval_sonar_of(w).handle_sonar_event(w, event);
}

// The tick skips this while LOCK is on, so the page stays at the last position taken; message 15
// calls it regardless of LOCK.
void naval_sonar::take_own_data() {
  const sonar_source s = sonar_source_now();
  own_x = s.x;
  own_y = s.y;
  own_z = s.z;
  own_heading = s.heading;
}

// Fits the depth scale to one and a half times the height above the terrain. With own_y at -10 and
// the ground at -50 the height is 40, so the depth becomes 60, unless min_range is larger.
void naval_sonar::choose_depth(gui_window* w) {
  float h = 0;
  g_scene_proxie.terrain_height(own_x, own_z, h);
  float d = std::max(min_range, 1.5f * (own_y - h));
  // A NaN has already become min_range, because the comparison inside std::max fails for it; this
  // catches an infinite height.
  if (!std::isfinite(d)) d = min_range;
  depth_m = d;
  // sounder_scale is the reciprocal of depth_m; set_depth_knob keeps the same pair, and one must
  // not change without the other.
  sounder_scale = 1 / d;
  // A depth of 60 puts the knob at 0.12. Above 500 this value passes 1, so it is clamped wherever
  // it reaches a knob, while depth_m keeps the full depth.
  depth_knob = 0.002f * d;
  // The slot numbers only mean something in the layout built at open, so for another window, or
  // none, the depth is set and no knob is moved.
  if (w && w->callback == sonar_window_proc)
    if (gui_rect* knob = static_cast<gui_rect*>(w->slots[depth_slot]); knob && w->index_of(knob))
      knob->offset_x = std::clamp(depth_knob, 0.0f, 1.0f);
}

// The reverse of choose_depth: the knob already stands at v, and the depth follows it. The lowest
// part of the travel is flat, as each value below min_range / max_range gives min_range.
void naval_sonar::set_depth_knob(float v) {
  depth_knob = v;
  depth_m = std::max(min_range, max_range * v);
  sounder_scale = 1 / depth_m;
}

void naval_sonar::set_range_knob(float v) {
  range_knob = v;
  range_m = std::max(min_range, max_range * v);
}

void naval_sonar::handle_sonar_event(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: {
      window = w;
      // Selects the render target that draw_page shows: 1 for a window inside another, 0 for one
      // on its own.
      instance = w->parent ? 1 : 0;
      const float s = w->parent ? 0.75f * g_draw_2d.screen_scale_y : 1.0f;
      size = s;
      lay_out_instrument_frame(w, -0.75f * s, -1.0f * s, 0.75f * s, 0.9f * s, device_picture, "ECHO SONAR");
      // Cleared before the knobs are stored below, so that no pointer from an earlier layout is
      // left in a slot.
      w->slots.fill(nullptr);
      auto add = [&](float a, float b, float c, float d, int kind) { return add_scaled_rect(w, s, a, b, c, d, kind); };
      gui_rect* panel = add(-0.73f, -0.93f, 0.73f, -0.55f, kind_filler);
      g_draw_2d.load_resource_texture(panel_picture, panel->picture, 0);
      panel->set_fill_color(63, 63, 63, 192);
      panel->filled = panel->outlined = false;
      add(-0.65f, -0.85f, -0.45f, -0.7f, kind_dark_tile_button)->set_text("MODE");
      add(-0.41f, -0.85f, -0.21f, -0.7f, kind_dark_tile_button)->set_text("ZOOM");
      gui_rect* lock = add(-0.17f, -0.85f, 0.03f, -0.7f, kind_dark_tile_button);
      lock->set_text("LOCK");
      lock->toggle = true;
      // The lock outlives the layout, so a reopened window must show it; the release handler reads
      // the state back from the button.
      lock->checked = locked;
      struct knob_place {
        const char* label;
        float x0, x1;
        float value;
        knob_slot slot;
      };
      const knob_place knobs[] = {{"Depth", 0.5f, 0.65f, depth_knob, depth_slot},
                                  {"Range", 0.35f, 0.5f, range_knob, range_slot},
                                  {"Gain", 0.2f, 0.35f, gain_knob, gain_slot},
                                  {"Noise", 0.05f, 0.2f, noise_knob, noise_slot}};
      for (const knob_place& k : knobs) {
        gui_rect* label = add(k.x0, -0.68f, k.x1, -0.6f, kind_label);
        label->set_text(k.label);
        label->set_text_color(255, 255, 255, 255);
        label->font_bold = true;
        label->filled = label->outlined = false;
        gui_rect* knob = add(k.x0, -0.88f, k.x1, -0.68f, kind_knob);
        knob->knob_angle_min = 2.5f;
        knob->knob_angle_max = -2.5f;
        knob->offset_x = std::clamp(k.value, 0.0f, 1.0f);
        w->slots[k.slot] = knob;
      }
      picture_left = -0.5925f * s;
      picture_bottom = -0.426f * s;
      picture_right = 0.32f * s;
      picture_top = 0.756f * s;
      column_right = 0.588f * s;
      separator_x = 0.38f * s;
      text_column_x = 0.4f * s;
      forward_text_top = 0.71f * s;
      w->custom_draw = true;
      w->wants_tick = true;
      // Message 15 replaces the depth the knob was just created with by one fitted to the present
      // position.
      w->send(15);
      break;
    }
    case gui_event::reshown:
      w->send(15);
      break;
    case 15:
      take_own_data();
      choose_depth(w);
      break;
    case gui_event::released:
      if (w->current_text_is("MODE")) {
        mode = (mode + 1) % 4;
      } else if (w->current_text_is("LOCK")) {
        if (const gui_rect* r = w->current()) locked = r->checked;
      } else if (w->current_text_is("ZOOM")) {
        // Refits to the last position taken, which under LOCK is the frozen one.
        choose_depth(w);
      } else {
        // A release on anything else leaves here, before the click sound.
        break;
      }
      g_scene_proxie.play_scene_sound(click_sound, 0);
      break;
    case gui_event::dragged: {
      const gui_rect* r = w->current();
      if (!r || r->kind != kind_knob) break;
      const float v = std::clamp(r->offset_x, 0.0f, 1.0f);
      if (r == w->slots[depth_slot]) set_depth_knob(v);
      if (r == w->slots[range_slot]) set_range_knob(v);
      // Two copies are kept: gain_knob places the knob when the window is laid out again, gain
      // feeds the shader. Noise works the same way.
      if (r == w->slots[gain_slot]) gain_knob = gain = v;
      if (r == w->slots[noise_slot]) noise_knob = noise = v;
      break;
    }
    case gui_event::tick: {
      // Leaving before take_own_data is what freezes the position, the picture and the history
      // together.
      if (locked) break;
      take_own_data();
      if (mode == sonar_history) {
        update_history();
        break;
      }
      const std::int32_t now = g_scene_proxie.now_ms;
      if (platform::tick_due(now, next_picture_ms, picture_interval_ms)) {
        render_picture(own_x, own_y, own_z, range_m, depth_m, -own_heading, mode);
        // Counted from now and not from the missed time, so a stall is followed by one picture
        // instead of a burst.
        next_picture_ms = platform::tick_after(now, picture_interval_ms);
      }
      break;
    }
    case gui_event::custom_draw:
      draw_page();
      break;
    default:
      break;
  }
}

void naval_sonar::draw_page() {
  draw_2d& d2 = g_draw_2d;
  scene_proxie& w = g_scene_proxie;
  gfx::device* dev = g_app.device.get();
  const float s = size;
  const gfx::texture_ptr picture =
      w.render_targets[static_cast<std::size_t>(instrument_target::sonar_picture + std::clamp(instance, 0, 1))].texture;
  // The fog term lies between 0 and 1, since fog_sea counts as at least 5. With noise 0.5 and
  // fog_sea 10 this gives 0.15 * (1 + 0.5 + 0.5) = 0.3.
  const float n = 0.15f * (1 + noise + 5 / std::max(5.0f, w.fog_sea));

  if (mode != sonar_history) {
    // 1. The noise follows the own motion: a turn shifts the offsets, the position slides them.
    page_noise& pn = noise_of_page[std::clamp(mode, 0, 2)];
    const float h = own_heading, range = std::max(range_m, min_range);
    if (!pn.seen) {
      pn.seen = true;
      pn.heading = h;
    } else if (h != pn.heading) {
      const float delta = h - pn.heading;
      // These steps are the turn times the derivative of su and sv by heading, so that pn.a - su
      // and pn.b - sv hardly change when turning on the spot. With own_x 10000, range 100 and
      // heading near 0, a turn of 0.01 moves sv by 0.5, and pn.b takes up the same 0.5.
      pn.a += delta / 2 * (-own_x * std::sin(h) - own_z * std::cos(h)) / range;
      pn.b += delta / 2 * (-own_z * std::sin(h) + own_x * std::cos(h)) / range;
      pn.heading = h;
    }
    const float su = 0.5f * (own_x * std::cos(h) - own_z * std::sin(h)) / range;
    const float sv = 0.5f * (own_z * std::cos(h) + own_x * std::sin(h)) / range;
    // 2. The speckle on stage 1 and the page shader's constants.
    if (dev) {
      dev->set_texture(1, global_texture(texture_slot::clutter_sea));
      const float c0[4] = {gain, n, 0.1f * n, 0.999f};
      const float c1[4] = {pn.a - su, pn.b - sv, range_m, mode == sonar_forward ? 0.001f : 0.0f};
      dev->set_pixel_shader_constant_f(0, c0, 1);
      dev->set_pixel_shader_constant_f(1, c1, 1);
    }
  }
  // Must run straight after the picture is drawn; otherwise the grid, labels and texts that follow
  // would go through the page's shader too.
  auto shader_off = [dev] {
    if (!dev) return;
    dev->set_pixel_shader(nullptr);
    dev->set_texture(1, nullptr);
  };

  switch (mode) {
    case sonar_forward: {
      if (dev) dev->set_pixel_shader(w.sonar_window_pixel_shader);
      const float cx = 0.5f * (picture_left + column_right), cy = picture_bottom + 0.05f * s;
      const float r = 0.5f * (column_right - picture_left);
      draw_fan_picture(cx, cy, r, fan_segments, fan_start, fan_end, white, picture);
      shader_off();
      // The fifth ring has half the width as its radius, which equals r, so it lies on the
      // picture's edge and the others mark fifths of the range.
      for (int i = 1; i <= 5; ++i)
        draw_fan_outline(cx, cy, 0.1f * static_cast<float>(i) * (column_right - picture_left), fan_segments, fan_start,
                         fan_end, grid_colour);
      draw_fan_labels(cx, cy, r, fan_start, range_m, white);
      draw_forward_texts(s, range_m, depth_m);
      break;
    }
    case sonar_synthetic_2d:
    case sonar_synthetic_3d:
      if (dev) dev->set_pixel_shader(w.sonar_window_plain_pixel_shader);
      if (picture) d2.draw_texture(picture_left, picture_bottom, picture_right, picture_top, d2.current_white, picture);
      shader_off();
      if (mode == sonar_synthetic_2d)
        d2.draw_grid(picture_left, picture_bottom, picture_right, picture_top, 5, 5, grid_colour);
      else
        d2.draw_cross(0.5f * (picture_left + picture_right), 0.5f * (picture_bottom + picture_top), 0.04f, 0.05f, white);
      draw_page_texts(s, mode, range_m, depth_m);
      break;
    default:
      // Until a history texture exists the page shows its texts alone.
      if (history) {
        d2.draw_texture(picture_left, picture_bottom, picture_right, picture_top, d2.current_white, history);
        draw_feet_scale(picture_left, picture_bottom, picture_right, picture_top);
      }
      draw_page_texts(s, mode, range_m, depth_m);
      break;
  }
}

namespace {

// A point of the fan's arc: x radius r, y radius r / 0.75; the picture's centre at the fan's.
textured_vertex arc_point(float cx, float cy, float r, float a, std::uint32_t colour) {
  const float c = std::cos(a), s = std::sin(a);
  // The texture position depends on the angle only, not on r. Straight up gives (0.5, 0), the
  // middle of the top edge, because v grows downwards while y grows upwards.
  return {cx + r * c, cy + r / 0.75f * s, 0, colour, 0.5f * (1 + c), 0.5f * (1 - s)};
}

}  // namespace

// Leaves the pixel shader alone, so the one the caller has set applies to the fan.
void naval_sonar::draw_fan_picture(float cx, float cy, float r, int segments, float a0, float a1,
                                   std::uint32_t colour, const gfx::texture_ptr& texture) {
  gfx::device* dev = g_app.device.get();
  // The upper bound matches the vertex array below, and the lower one keeps the step from dividing
  // by zero.
  segments = std::clamp(segments, 1, 256);
  if (!dev || !texture) return;
  textured_vertex v[3 * 256];
  const textured_vertex centre{cx, cy, 0, colour, 0.5f, 0.5f};
  const float step = (a1 - a0) / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    v[3 * i] = arc_point(cx, cy, r, a0 + step * static_cast<float>(i), colour);
    // The next triangle computes its first point from the same expression, so neighbours meet
    // exactly and show no seam.
    v[3 * i + 1] = arc_point(cx, cy, r, a0 + step * static_cast<float>(i + 1), colour);
    v[3 * i + 2] = centre;
  }
  dev->set_texture(0, texture);
  dev->set_fvf(draw_2d::textured_fvf);
  dev->draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(segments), v,
                                  sizeof(textured_vertex));
  dev->set_texture(0, nullptr);
}

void naval_sonar::draw_fan_outline(float cx, float cy, float r, int segments, float a0, float a1,
                                   std::uint32_t colour) {
  // A fan needs segments + 1 points on the arc and the centre twice, hence the 3 held back: 18
  // segments use 21 vertices.
  segments = std::clamp(segments, 1, line_capacity - 3);
  int count = 0;
  // Starting and ending at the centre makes the strip draw the two straight sides as well as the
  // arc.
  line_vertices[count++] = {cx, cy, 0, colour};
  const float step = (a1 - a0) / static_cast<float>(segments);
  for (int i = 0; i <= segments; ++i) {
    const textured_vertex p = arc_point(cx, cy, r, a0 + step * static_cast<float>(i), colour);
    line_vertices[count++] = {p.x, p.y, 0, colour};
  }
  line_vertices[count++] = {cx, cy, 0, colour};
  g_draw_2d.draw_vertices(gfx::primitive::line_strip, {line_vertices, static_cast<std::size_t>(count)});
}
