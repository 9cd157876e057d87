// The pilot figures of the aircraft and the ejected pilot (skinned, with the named animation
// sets the vehicle poses them by), and the parachute model a vehicle opens.
#include <cmath>

#include "vehicle_kit.h"
#include "vehicles.h"

namespace tool {

namespace {

constexpr std::uint32_t ticks = 4800;  // a second

figure_pose seated() {
  figure_pose p;
  p.turn("thigh_l", -1.45).turn("thigh_r", -1.45).turn("shin_l", 1.35).turn("shin_r", 1.35);
  p.turn("arm_l", -0.35).turn("forearm_l", -0.7).turn("arm_r", -0.5).turn("forearm_r", -0.85);
  return p;
}

// The right hand on the stick: f = 0 pushed forward, 1 pulled back.
figure_pose stick_fore_aft(double f) {
  figure_pose p = seated();
  p.turn("arm_r", -0.85 + 0.7 * f).turn("forearm_r", -0.45 - 0.9 * f);
  return p;
}

// f = 0 stick and body to the right, 1 to the left (the program's roll turns +y towards -x).
figure_pose stick_sideways(double f) {
  figure_pose p = seated();
  double s = 2 * f - 1;
  p.turn("spine", 0, 0, 0.12 * s).turn("arm_r", -0.5, 0, -0.25 * s).turn("head", 0, 0, -0.08 * s);
  return p;
}

// The left hand on the throttle: f = 0 idle (back), 1 full (forward).
figure_pose throttle_hand(double f) {
  figure_pose p = seated();
  p.turn("arm_l", -0.15 - 0.6 * f).turn("forearm_l", -0.9 + 0.4 * f);
  return p;
}

// Feet on the pedals: f = 0 the right foot forward, 1 the left.
figure_pose pedals(double f) {
  figure_pose p = seated();
  double s = 0.17 * (1 - 2 * f);
  p.turn("thigh_r", -1.45 - s).turn("thigh_l", -1.45 + s).turn("shin_r", 1.35 - s).turn("shin_l", 1.35 + s);
  return p;
}

figure_pose running(double f, double arm_pitch, double forearm_pitch) {
  figure_pose p;
  double a = std::sin(2 * kit_pi * f), b = std::sin(2 * kit_pi * f + kit_pi);
  p.turn("thigh_l", -0.6 * a).turn("thigh_r", -0.6 * b);
  p.turn("shin_l", 0.5 + 0.5 * a).turn("shin_r", 0.5 + 0.5 * b);
  p.turn("spine", -0.15).turn("arm_l", arm_pitch).turn("arm_r", arm_pitch);
  p.turn("forearm_l", forearm_pitch).turn("forearm_r", forearm_pitch);
  p.shift = {0, 0.03 * std::fabs(a), 0};
  return p;
}

// Lying forward under a wing, hands on the bar.
figure_pose prone(double bar_out) {
  figure_pose p;
  p.turn("hips", 1.45).turn("arm_l", -1.0 - 0.9 * bar_out).turn("arm_r", -1.0 - 0.9 * bar_out);
  p.turn("forearm_l", -1.2 + 1.2 * bar_out).turn("forearm_r", -1.2 + 1.2 * bar_out).turn("head", -0.9);
  return p;
}

// Standing with the hands up on the uprights of the control frame.
figure_pose holding_frame(double reach) {
  figure_pose p;
  p.turn("arm_l", -2.0 - 0.6 * reach).turn("arm_r", -2.0 - 0.6 * reach);
  p.turn("forearm_l", -1.0 + 0.8 * reach).turn("forearm_r", -1.0 + 0.8 * reach);
  return p;
}

// A set of `seconds` sampled at `keys` + 1 poses.
void add_motion(x_model& m, const char* name, double seconds, int keys, const std::function<figure_pose(double)>& f) {
  key_motion(m.add_set(name), 0, std::uint32_t(seconds * ticks), keys, f);
}

// The ground sets of a figure that stands holding its wing: at rest ("stand", looking about),
// reaching from `rest` to full ("push"), and leaning from right to left ("right").
void standing_sets(x_model& m, const std::function<figure_pose(double)>& holding, double rest) {
  add_motion(m, "stand", 1, 4, [=](double f) {
    figure_pose p = holding(rest);
    p.turn("head", 0.1 * std::sin(2 * kit_pi * f));
    return p;
  });
  add_motion(m, "push", 1, 4, holding);
  add_motion(m, "right", 1, 4, [=](double f) {
    figure_pose p = holding(rest);
    p.turn("spine", 0, 0, 0.15 * (2 * f - 1));
    return p;
  });
}

void seated_sets(x_model& m) {
  auto set = [&](const char* name, double seconds, int keys, const std::function<figure_pose(double)>& f) {
    add_motion(m, name, seconds, keys, f);
  };
  set("stop", 2, 8, [](double f) {
    figure_pose p = seated();
    p.turn("head", 0, 0.2 * std::sin(2 * kit_pi * f));
    return p;
  });
  set("run", 0.8, 8, [](double f) { return running(f, -0.3, -1.2); });
  set("prone", 1, 4, [](double f) { return mix(figure_pose{}, prone(0.3), f); });
  set("pull", 1, 4, stick_fore_aft);
  set("left", 1, 4, stick_sideways);
  set("stand", 1, 4, [](double f) { return mix(seated(), figure_pose{}, f); });
  set("push", 1, 4, throttle_hand);
  set("right", 1, 4, pedals);
}

void hanging_sets(x_model& m) {
  auto set = [&](const char* name, double seconds, int keys, const std::function<figure_pose(double)>& f) {
    add_motion(m, name, seconds, keys, f);
  };
  set("stop", 2, 8, [](double f) {
    figure_pose p;
    p.turn("spine", 0.03 * std::sin(2 * kit_pi * f)).turn("head", 0, 0.25 * std::sin(2 * kit_pi * f));
    return p;
  });
  set("run", 0.8, 8, [](double f) { return running(f, -2.3, -0.8); });
  set("prone", 1, 4, [](double f) { return mix(holding_frame(0.5), prone(0.5), f); });
  set("pull", 1, 4, [](double f) { return prone(1 - f); });
  set("left", 1, 4, [](double f) {
    figure_pose p = prone(0.5);
    double s = 1 - 2 * f;  // right at the start, left at the end
    p.shift = {0.25 * s, 0, 0};
    p.turn("hips", 1.45, 0, 0.15 * s);
    return p;
  });
  standing_sets(m, holding_frame, 0.5);
}

// Sitting in a para glider's harness, a brake toggle in each hand: pulled = 0 up, 1 down.
figure_pose in_harness(double pull_l, double pull_r) {
  figure_pose p = seated();
  p.turn("thigh_l", -1.1).turn("thigh_r", -1.1).turn("shin_l", 1.0).turn("shin_r", 1.0).turn("spine", -0.15);
  p.turn("arm_l", -2.6 + 1.6 * pull_l, 0, -0.35).turn("arm_r", -2.6 + 1.6 * pull_r, 0, 0.35);
  p.turn("forearm_l", -0.4 - 0.6 * pull_l).turn("forearm_r", -0.4 - 0.6 * pull_r);
  return p;
}

// Standing, hands up at the brake toggles (0) or forward on the front risers (1).
figure_pose holding_risers(double forward) {
  figure_pose p;
  const double out = 0.4 * (1 - forward);
  p.turn("arm_l", -2.4 + 0.9 * forward, 0, -out).turn("arm_r", -2.4 + 0.9 * forward, 0, out);
  p.turn("forearm_l", -0.5).turn("forearm_r", -0.5);
  return p;
}

void harness_sets(x_model& m) {
  auto set = [&](const char* name, double seconds, int keys, const std::function<figure_pose(double)>& f) {
    add_motion(m, name, seconds, keys, f);
  };
  set("stop", 2, 8, [](double f) {
    figure_pose p = holding_risers(0);
    p.turn("head", 0, 0.25 * std::sin(2 * kit_pi * f));
    return p;
  });
  set("run", 0.8, 8, [](double f) {
    figure_pose p = running(f, -2.2, -0.6);
    p.turn("arm_l", -2.2, 0, -0.4).turn("arm_r", -2.2, 0, 0.4);
    return p;
  });
  set("prone", 1, 4, [](double f) { return mix(holding_risers(0), in_harness(0.2, 0.2), f); });
  set("pull", 1, 4, [](double f) { return in_harness(f, f); });
  set("left", 1, 4, [](double f) {
    figure_pose p = in_harness(0.2 + 0.5 * (1 - f), 0.2 + 0.5 * f);  // the brake on the turning side
    double s = 1 - 2 * f;
    p.shift = {0.12 * s, 0, 0};
    p.turn("spine", -0.15, 0, -0.12 * s);
    return p;
  });
  standing_sets(m, holding_risers, 0);
}

// The ejected pilot's canopy rides on the shoulders: packed small, opened to a dome about 6 m up.
void add_eject_canopy(x_frame& figure) {
  x_frame& canopy = figure.add("canopy", translation({0, 0.6, 0}));
  mesh_builder& m = canopy.geometry();
  int cloth = m.add_material(colour(0.95, 0.45, 0.1));
  int line = m.add_material(colour(0.85, 0.85, 0.85));
  std::vector<std::array<double, 2>> dome;
  for (int i = 0; i <= 6; ++i) {
    double a = 0.35 + (kit_pi / 2 - 0.35) * i / 6;
    dome.push_back({3.4 * std::cos(a), 3.4 * std::sin(a)});
  }
  dome.back()[0] = 0;
  std::size_t first = m.face_count();
  m.add_lathe({0, 2.6, 0}, dome, 16, cloth, false);
  m.make_double_sided(first);
  for (int k = 0; k < 8; ++k) {
    double a = 2 * kit_pi * k / 8;
    vec3 rim{3.2 * std::cos(a), 2.6 + 3.4 * std::sin(0.35), 3.2 * std::sin(a)};
    add_tube(m, {0.12 * std::cos(a), 0, 0.06 * std::sin(a)}, rim, 0.01, 3, line);
  }
}

void key_canopy(x_animation_set& set, std::uint32_t time, double scale, vec3 at) {
  x_animation& a = set.animate("canopy");
  a.rotations.push_back({time, quatd{}});
  a.scales.push_back({time, {scale, scale, scale}});
  a.positions.push_back({time, at});
}

figure_pose hanging(double steer) {
  figure_pose p;
  p.turn("arm_l", -2.8 + 0.6 * std::max(0.0, steer)).turn("arm_r", -2.8 + 0.6 * std::max(0.0, -steer));
  p.turn("forearm_l", -0.3).turn("forearm_r", -0.3).turn("thigh_l", -0.25).turn("thigh_r", -0.2);
  p.turn("hips", 0, 0.3 * steer);
  return p;
}

void eject_sets(x_model& m) {
  const vec3 shoulders{0, 0.6, 0};
  // "stand": from tumbling with the canopy packed to hanging under the open canopy.
  x_animation_set& stand = m.add_set("stand");
  for (int k = 0; k <= 4; ++k) {
    double f = k / 4.0;
    figure_pose tumbling;
    tumbling.turn("hips", 0.9).turn("arm_l", -1.2, 0, -0.8).turn("arm_r", -1.2, 0, 0.8).turn("thigh_l", -0.6);
    std::uint32_t t = std::uint32_t(f * 2 * ticks);
    key_pose(stand, t, mix(tumbling, hanging(0), f));
    key_canopy(stand, t, 0.05 + 0.95 * f * f, shoulders);
  }
  // "left": steering on the risers, left then right.
  x_animation_set& left = m.add_set("left");
  for (int k = 0; k <= 8; ++k) {
    double f = k / 8.0;
    std::uint32_t t = std::uint32_t(f * 2 * ticks);
    key_pose(left, t, hanging(std::sin(2 * kit_pi * f)));
    key_canopy(left, t, 1, shoulders);
  }
  // "stop": the landing: knees give, the figure stands, the canopy falls behind it.
  x_animation_set& stop = m.add_set("stop");
  for (int k = 0; k <= 4; ++k) {
    double f = k / 4.0;
    figure_pose crouch;
    crouch.turn("thigh_l", -0.9).turn("thigh_r", -0.9).turn("shin_l", 1.3).turn("shin_r", 1.3);
    crouch.turn("spine", -0.3).turn("arm_l", -0.8).turn("arm_r", -0.8);
    crouch.shift = {0, -0.25, 0};
    figure_pose p = f < 0.5 ? mix(hanging(0), crouch, 2 * f) : mix(crouch, figure_pose{}, 2 * f - 1);
    std::uint32_t t = std::uint32_t(f * ticks);
    key_pose(stop, t, p);
    x_animation& c = stop.animate("canopy");
    c.rotations.push_back({t, quatd{}});
    c.scales.push_back({t, {1 + 0.3 * f, 1 - 0.95 * f, 1 + 0.3 * f}});
    c.positions.push_back({t, shoulders + vec3{0, -1.6 * f, -4 * f}});
  }
}

}  // namespace

figure_style flying_suit() {
  return {colour(0.85, 0.66, 0.52), colour(0.3, 0.36, 0.22), colour(0.3, 0.36, 0.22), colour(0.12, 0.1, 0.08),
          colour(0.9, 0.9, 0.92)};
}

figure_style sailing_gear(bool red) {
  return {colour(0.82, 0.62, 0.48), red ? colour(0.8, 0.12, 0.1) : colour(0.95, 0.75, 0.1), colour(0.15, 0.18, 0.3),
          colour(0.9, 0.9, 0.9), colour(0.35, 0.22, 0.12)};
}

int make_pilots(const std::string& root) {
  // Each figure: its clothes, what it carries besides itself, and its animation sets.
  struct pilot {
    const char* folder;
    figure_style style;
    std::function<void(x_frame&)> extra;
    void (*sets)(x_model&);
  };
  figure_style hang = flying_suit(), harness = flying_suit();
  hang.top = hang.legs = colour(0.15, 0.35, 0.7);
  harness.top = colour(0.85, 0.2, 0.15);
  harness.legs = colour(0.2, 0.2, 0.25);
  const pilot pilots[] = {{seated_pilot, flying_suit(), nullptr, seated_sets},
                          {hanging_pilot, hang, nullptr, hanging_sets},
                          {harness_pilot, harness, nullptr, harness_sets},
                          {"eject_pilot", flying_suit(), add_eject_canopy, eject_sets}};
  int result = 0;
  for (const pilot& p : pilots) {
    x_model m;
    m.ticks_per_second = ticks;
    x_frame& figure = add_figure(m, p.style, true);
    if (p.extra) p.extra(figure);
    p.sets(m);
    content_folder f(root, std::string("pilots/") + p.folder);
    f.model("pilot.x", m);
    result |= f.result();
  }
  return result;
}

int make_chute(const std::string& root) {
  // A round canopy trailing along -z behind its attachment point, 3 m across at scale 1; the
  // animation opens it from a packed bundle (time 0) to full (time 20).
  x_model m;
  x_frame& chute = m.add("chute");
  x_frame& canopy = chute.add("canopy");
  mesh_builder& g = canopy.geometry();
  int cloth = g.add_material(colour(0.95, 0.95, 0.95));
  int band = g.add_material(colour(0.9, 0.15, 0.1));
  int line = g.add_material(colour(0.7, 0.7, 0.7));
  std::vector<std::array<double, 2>> dome, skirt;
  for (int i = 0; i <= 5; ++i) {
    double a = 0.3 + (kit_pi / 2 - 0.3) * i / 5;
    dome.push_back({3.0 * std::cos(a), 3.0 * std::sin(a)});
  }
  dome.back()[0] = 0;
  std::size_t first = g.face_count();
  std::size_t first_vertex = g.vertex_count();
  g.add_lathe({0, 0, 0}, {{3.0 * std::cos(0.0), 0.0}, {3.0 * std::cos(0.3), 3.0 * std::sin(0.3)}}, 16, band, false);
  g.add_lathe({0, 0, 0}, dome, 16, cloth, false);
  g.make_double_sided(first);
  // The dome's axis along -z, its mouth 5 m behind the attachment point.
  g.apply(rotation_x(-kit_pi / 2) * translation({0, 0, -5}), first_vertex);
  for (int k = 0; k < 8; ++k) {
    double a = 2 * kit_pi * k / 8;
    add_tube(g, {0, 0, 0}, {3.0 * std::cos(a), 3.0 * std::sin(a), -5}, 0.015, 3, line);
  }
  x_animation_set& open = m.add_set("open");
  x_animation& a = open.animate("canopy");
  for (std::uint32_t t : {0u, 5u, 10u, 20u}) {
    double f = t / 20.0, s = 0.05 + 0.95 * std::sqrt(f);
    a.scales.push_back({t, {s, s, 0.3 + 0.7 * f}});
  }
  content_folder f(root, "common");
  f.model("chute.x", m);
  return f.result();
}

}  // namespace tool
