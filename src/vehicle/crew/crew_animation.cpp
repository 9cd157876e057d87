// Posing the people of a vehicle once a frame: the hang-glider and para-glider pilot through its
// ground, running, prone and flying states, the para glider's wing, the seated pilot's hands and
// feet following whichever control moved last, and each crew figure's key ranges.
#include <algorithm>
#include <cmath>

#include "scene_graph/frame.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/crew/crew.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Holds a fraction of a period between 0.01 and 0.99, so a posed track never sits exactly on the
// first or last key: a stick at full travel gives 1 and comes out as 0.99.
float c(float x) { return std::clamp(x, 0.01f, 0.99f); }

constexpr float stand_speed = 0.25f;    // m/s: slower than this the pilot stops running
constexpr std::int32_t contact_ms = 1000;  // ground contact counts this long
constexpr float collapse_pitch = -1.25f;   // rad: the wing folds below this

// Sets on the skinned model by their pairs in the figure's table.
struct posing {
  CSkinnedMesh& m;
  figure_animation& a;
  void select(int pair) { m.select_animation_set(a.index(pair)); }
  // Both tracks start at half weight; pose() later shifts the weights as the controls move.
  void blend(int pair0, int pair1) { m.blend_animation_sets(a.index(pair0), a.index(pair1), 0.5f, 0.5f); }
  void set_time(float t) { m.set_time(t); }
  // Track 0 at a of its period, track 1 at b of its period, with the weights.
  void pose(int pair0, float a0, int pair1, float b1, float u, float v) {
    // The weights are passed on as they are and need not sum to 1. The times are fractions scaled
    // by each set's own period, so sets of different length can be posed by the same control
    // value.
    m.set_track_weight(0, u);
    m.set_track_weight(1, v);
    m.set_track_times(a0 * a.period(pair0), b1 * a.period(pair1));
  }
};

}  // namespace

void vehicle::animate_crew() {
  switch (type) {
    case vehicle_type::hang_glider: {
      animate_hang_glider_pilot();
      if (body_frame) body_frame->set_orientation(0, 0.5f * stick_y_lag, 0.5f * stick_x_lag);
      if (pilot_frame && body_frame) {
        // Read after the tilt above has been set, because the pilot's height depends on it:
        // pilot_z forward of the origin rises or sinks by pilot_z * f.
        const float f = body_frame->local.m[2][1];
        pilot_frame->set_position(pilot_x, pilot_y + wing_height + pilot_z * f, pilot_z);
      }
      break;
    }
    case vehicle_type::para_glider:
      animate_para_glider_wing();
      animate_hang_glider_pilot();
      if (wing_frame) wing_frame->set_orientation(0, canopy_pitch, 0);
      break;
    default:
      animate_pilot();
      break;
  }
  const std::int32_t now = g_scene_proxie.now_ms;
  const float frame_time = g_scene_proxie.frame_seconds;
  // The count is clamped so that a bad value cannot index past the array, and empty places are
  // skipped.
  for (int i = 0; i < std::clamp(crew_count, 0, max_crew); ++i)
    if (crew[i]) crew[i]->animate(now, frame_time);
}

void vehicle::animate_hang_glider_pilot() {
  // While hidden, the state, the time and the last ground contact all stand still, and the pose
  // resumes from there.
  if (!pilot_model || !visible) return;
  const std::int32_t now = g_scene_proxie.now_ms;
  const float frame_time = g_scene_proxie.frame_seconds;
  posing p{*pilot_model, pilot_anim};
  using namespace pilot_set;

  // The limit is half as high while climbing, so the pilot goes prone early after take-off and
  // gets his feet down early on approach. With a span of 10 m he is near below 5 m going up and
  // below 10 m otherwise.
  const bool near = vertical_speed > 0 ? height_above_surface < 0.5f * wing_span : height_above_surface < wing_span;
  gear_down = near ? 1 : 0;
  if (on_ground) last_ground_contact = now;
  // Contact is remembered for a second, so a short bounce does not end the run. The difference is
  // taken in 64 bits because the 32-bit subtraction could overflow.
  const bool grounded = near && static_cast<std::int64_t>(now) - last_ground_contact < contact_ms;
  // The added 0.01 keeps both weights above zero when the stick is centred.
  const float wy = std::fabs(stick_y_lag) + 0.01f, wx = std::fabs(stick_x_lag) + 0.01f;
  // The fore-and-aft time runs opposite to the one in flying_pose: a full stick_y_lag of 1 gives
  // 0.01 here and 0.99 there.
  auto ground_pose = [&] { p.pose(push, c(0.5f * (1 - stick_y_lag)), right, c(0.5f * (1 - stick_x_lag)), wy, wx); };
  auto flying_pose = [&] { p.pose(pull, c(0.5f * (1 + stick_y_lag)), left, c(0.5f * (1 - stick_x_lag)), wy, wx); };
  const float v = water_speed;
  float& time = pilot_anim.time;
  std::int32_t& state = pilot_anim.state;
  auto to_standing = [&] {
    p.blend(push, right);
    state = 6;
  };
  // Going prone plays the set forwards from its start, and state 2 carries it on.
  auto take_off = [&] {
    p.select(prone);
    p.set_time(0);
    time = 0;
    state = 2;
  };
  // Getting up is the same set played backwards, so the time begins at the full period and state 2
  // counts it down.
  auto touch_down = [&] {
    p.select(prone);
    time = pilot_anim.period(prone);
    state = 2;
  };

  // A state carries the number of its leading set: 1 run, 2 prone, 3 pull with left in flight, 6
  // push with right on the ground. State 0 is the start, which chooses by height alone.
  switch (state) {
    case 0:
      if (near)
        to_standing();
      else
        take_off();
      break;
    case 1:
      if (grounded) {
        // Here time holds a step, not a position. That is harmless because take_off and touch_down
        // both write it anew before state 2 reads it. At 5 m/s, a period of 1 s and a frame of
        // 0.02 s the step is 0.02; a negative speed steps backwards.
        time = 0.2f * v * frame_time / std::max(0.01f, pilot_anim.period(run));
        pilot_model->advance_time(time);
        if (std::fabs(v) < stand_speed) to_standing();
      } else if (near) {
        to_standing();
      } else {
        take_off();
      }
      break;
    case 2:
      if (near) {
        // The step is a share of the period, so the whole set takes one second whatever its
        // length. The direction is chosen each frame, so a change of height halfway reverses the
        // motion from where it is.
        time -= pilot_anim.period(prone) * frame_time;
        p.set_time(time);
        if (time < 0) {
          // Upright again: with ground contact the pilot starts running, otherwise he hangs in the
          // standing blend until he touches down.
          if (grounded) {
            p.select(run);
            p.set_time(0);
            state = 1;
          } else {
            p.blend(push, right);
            p.m.set_track_times(0, 0);
            state = 6;
          }
        }
      } else {
        time += pilot_anim.period(prone) * frame_time;
        p.set_time(time);
        if (time > pilot_anim.period(prone)) {
          p.blend(pull, left);
          p.set_time(0);
          state = 3;
        }
      }
      break;
    case 3:
      if (near)
        touch_down();
      else
        flying_pose();
      break;
    case 4:
      if (near) touch_down();
      break;
    case 5:
      if (grounded)
        touch_down();
      else if (near)
        to_standing();
      else
        take_off();
      break;
    case 6:
      if (grounded) {
        ground_pose();
        // The same speed limit as in state 1, so a pilot slower than it stands and a faster one
        // runs.
        if (std::fabs(v) > stand_speed) {
          p.select(run);
          state = 1;
        }
      } else if (near) {
        ground_pose();
      } else {
        take_off();
      }
      break;
    default:
      break;
  }
}

void vehicle::animate_para_glider_wing() {
  if (!wing_model || !visible) return;
  const float frame_time = g_scene_proxie.frame_seconds;
  posing p{*wing_model, wing_anim};
  float& time = wing_anim.time;
  const float close_period = wing_anim.period(wing_set::close);
  // State 8 is the folded or folding wing and state 3 the flying one; other values leave the wing
  // alone.
  if (wing_anim.state == 8) {
    if (canopy_pitch < collapse_pitch) {
      // Folding takes about a second and then holds just short of the end of the set.
      time = std::min(close_period - 0.01f, time + close_period * frame_time);
      p.set_time(time);
    } else {
      // Unfolding runs back from wherever the folding had got to, so a brief collapse also
      // recovers briefly.
      time -= close_period * frame_time;
      p.set_time(time);
      if (time < 0) {
        p.blend(wing_set::pull, wing_set::left);
        wing_anim.state = 3;
        p.set_time(0);
      }
    }
  } else if (wing_anim.state == 3) {
    if (canopy_pitch < collapse_pitch) {
      p.select(wing_set::close);
      wing_anim.state = 8;
      p.set_time(0);
      time = 0;
    } else {
      p.pose(wing_set::pull, c(stick_y_lag), wing_set::left, c(0.5f + 0.5f * stick_x_lag),
             std::fabs(stick_y_lag) + 0.01f, std::fabs(stick_x_lag) + 0.01f);
    }
  }
}

void vehicle::animate_pilot() {
  if (!pilot_model || !visible) return;
  const float frame_time = g_scene_proxie.frame_seconds;
  posing p{*pilot_model, pilot_anim};
  using namespace pilot_set;
  // How far each control is from the pilot's slow copy of it; the copies follow at 2/s.
  auto follow = [&](float control, float& copy) {
    // The gap is measured before the copy moves, so a sudden step is seen in full. A step of 1 at
    // 0.02 s a frame returns 1 and moves the copy by 0.04; a slow drift never opens a large gap.
    const float d = std::fabs(control - copy);
    copy += 2 * frame_time * (control - copy);
    return d;
  };
  // Only the copy is needed: sideways stick is blended into every state through the left set, so
  // it never has to win the hands.
  follow(stick_x, pilot_stick_x);
  const float dy = follow(stick_y, pilot_stick_y);
  const float dr = follow(rudder, pilot_rudder);
  const float dq = follow(throttle, pilot_throttle);
  std::int32_t& state = pilot_anim.state;
  const float wx = std::fabs(stick_x_lag) + 0.01f;
  const float lateral = c(0.5f * (1 - stick_x_lag));
  auto to_stick = [&] {
    p.blend(pull, left);
    state = 3;
  };
  auto to_pedals = [&] {
    p.blend(right, left);
    state = 7;
  };
  auto to_throttle = [&] {
    p.blend(push, left);
    state = 6;
  };
  switch (state) {
    case 0:
      to_stick();
      p.set_time(0);
      break;
    case 3:
      // The pose is applied before the tests below, so a newly chosen blend gets its own pose on
      // the next frame.
      p.pose(pull, c(0.5f * (1 + stick_y_lag)), left, lateral, std::fabs(stick_y_lag) + 0.01f, wx);
      if (dr > 0.2f) to_pedals();
      // Tested last, so the throttle wins when both moved in the same frame.
      if (dq > 0.1f) to_throttle();
      break;
    case 7:
      p.pose(right, c(0.5f * (1 - rudder)), left, lateral, std::fabs(rudder) + 0.01f, wx);
      if (dy > 0.2f) to_stick();
      if (dq > 0.1f) to_throttle();
      break;
    case 6:
      p.pose(push, c(throttle), left, lateral, std::fabs(throttle) + 0.01f, wx);
      if (dy > 0.2f) to_stick();
      // From the throttle, the pedals win over the stick when both moved.
      if (dr > 0.2f) to_pedals();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- crew figures

void crew_figure::move_to(float t) {
  // A range that is not a number acts, but leaves the figure where it is.
  if (!std::isfinite(t)) return;
  anim_pos = t;
  if (model) model->set_time(t);
}

void crew_figure::animate(std::int32_t now, float frame_time) {
  // Out of view nothing is recorded, so a control that moved meanwhile is still noticed when the
  // figure returns.
  if (!model || !model->in_view) return;
  // A span that is not a number counts as set.
  auto has = [this](int r) { return span[r] != 0; };
  auto value = [](const float* p) { return p ? *p : 0.0f; };
  // Steering and throttle: the figure's time follows the control within the range.
  auto follow = [&](int r, float v, float& last, float x) {
    // With the loop on, whole turns are dropped and the sign kept: 1.25 becomes 0.25, and exactly
    // 1 becomes 0, the middle of the range.
    if (auto_loop) x = std::fmod(x, 1.0f);
    // With span 10 and sum 30, x of -1, 0 and 1 gives 10, 15 and 20. The keys may be in falling
    // order, so they are sorted for the clamp.
    move_to(std::clamp(0.5f * (span[r] * x + sum[r]), std::min(keys[r][0], keys[r][1]), std::max(keys[r][0], keys[r][1])));
    last = v;
    last_change = now;
  };
  // The first range whose control has moved takes the frame and returns, so the order of these
  // blocks is their priority; the idle loop comes last.
  if (has(steer)) {
    const float v = value(steer_value);
    if (std::fabs(v - steer_last) > 0.02f) return follow(steer, v, steer_last, v * scale_steer);
  }
  if (has(throt)) {
    const float v = value(throt_value);
    if (std::fabs(v - throt_last) > 0.02f) return follow(throt, v, throt_last, v * scale_throt * 100);
  }
  // Sheets: the winding loop runs round (wrapping) until the sheet has moved, or, without the
  // loop, runs one way to the end of its range.
  auto sheet = [&](int r, float v, float& last, bool wrap) {
    float p;
    if (wrap) {
      // A growing value winds the time backwards. The change counts as done only when the time
      // passes an end of the range, so a started turn is completed.
      p = anim_pos - sign_of(v - last) * fps * frame_time;
      if (p < keys[r][0]) {
        p = keys[r][1];
        last = v;
      } else if (p > keys[r][1]) {
        p = keys[r][0];
        last = v;
      }
    } else {
      // Here the direction follows the sign of the value itself, not of its change.
      p = anim_pos - sign_of(v) * fps * frame_time;
      if (p < keys[r][0] || p > keys[r][1]) {
        p = std::clamp(p, keys[r][0], std::max(keys[r][0], keys[r][1]));
        last = v;
      }
    }
    last_change = now;
    move_to(p);
  };
  if (has(sailb)) {
    const float v = value(sailb_value);
    if (std::fabs(v - sailb_last) > 0.1f) return sheet(sailb, v, sailb_last, auto_loop);
  }
  if (has(sails)) {
    const float v = value(sails_value);
    if (std::fabs(v - sails_last) > 0.1f) return sheet(sails, v, sails_last, true);
  }
  // Reefing: each full turn of the winch moves the setting by at most 0.2.
  auto reef = [&](int r, float v, float& last) {
    // A figure coming from a lower range jumps to the first key at once.
    float p = std::max(keys[r][0], anim_pos + fps * frame_time);
    if (p > keys[r][1]) {
      p = keys[r][0];
      // From 0.5 to 1 takes three turns: 0.7, 0.9 and 1.
      last += std::clamp(v - last, -0.2f, 0.2f);
    }
    last_change = now;
    move_to(p);
  };
  if (has(reefb)) {
    const float v = value(reefb_value);
    if (std::fabs(v - reefb_last) > 0.01f) return reef(reefb, v, reefb_last);
  }
  if (has(reefs)) {
    const float v = value(reefs_value);
    if (std::fabs(v - reefs_last) > 0.01f) return reef(reefs, v, reefs_last);
  }
  // The idle loop waits until the controls have been still for longer than the delay.
  if (has(loop) && static_cast<std::int64_t>(now) - last_change > delay) {
    float rate = fps;
    if (fps_rpm != 0) {
      const float t = value(throt_value);
      // A boat's throttle is neutral at 0.5, so 0.25 turns the loop backwards at half of fps_rpm.
      rate = fps_rpm * (vehicle_type == vehicle_type::boat ? 2 * (t - 0.5f) : t);
    }
    float p = anim_pos + rate * frame_time;
    if (p > keys[loop][1]) {
      p = keys[loop][0];
      // Restarting the clock at each wrap puts the delay between rounds as well.
      last_change = now;
    } else if (p < keys[loop][0]) {
      p = keys[loop][1];
      last_change = now;
    }
    move_to(p);
  }
}
