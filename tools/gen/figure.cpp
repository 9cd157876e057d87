/*
 * Builds a standing human figure from a fixed table of bones and turns poses into frame transforms
 * or animation keys. The table drives it all: add_figure walks it to nest the bone frames and to
 * model each bone's part, and set_pose and key_pose walk it again to address the same frames by
 * prefix and bone name. Joints are held in the standing figure's coordinates, so the parent's
 * joint is taken away wherever a local offset is needed. The prefix must be the same in add_figure
 * and in the later posing calls.
 */
#include "figure.h"

#include <cmath>

#include "vehicle_kit.h"

namespace tool {

namespace {

struct bone {
  const char* name;
  const char* parent;  // empty: the root frame
  vec3 joint;          // where it turns, in the standing figure
};

// Parents before children.
const bone bones[] = {
    {"hips", "", {0, 0, 0}},
    {"spine", "hips", {0, 0.1, 0}},
    {"head", "spine", {0, 0.65, 0}},
    {"arm_l", "spine", {-0.21, 0.57, 0}},
    {"forearm_l", "arm_l", {-0.23, 0.27, 0}},
    {"arm_r", "spine", {0.21, 0.57, 0}},
    {"forearm_r", "arm_r", {0.23, 0.27, 0}},
    {"thigh_l", "hips", {-0.1, -0.08, 0}},
    {"shin_l", "thigh_l", {-0.1, -0.5, 0}},
    {"thigh_r", "hips", {0.1, -0.08, 0}},
    {"shin_r", "thigh_r", {0.1, -0.5, 0}},
};

// Falls back to the hips for a name outside the table; the callers here pass names taken from the
// table itself.
const bone& bone_named(const std::string& name) {
  for (const bone& b : bones)
    if (name == b.name) return b;
  return bones[0];
}

struct palette {
  int skin, top, legs, feet, head;
};

palette add_palette(mesh_builder& m, const figure_style& st) {
  return {m.add_material(st.skin), m.add_material(st.top), m.add_material(st.legs), m.add_material(st.feet),
          m.add_material(st.head)};
}

// The part of the figure that one bone carries, in the standing figure's coordinates.
void add_part(mesh_builder& m, const std::string& name, const palette& p) {
  const int skin = p.skin, top = p.top, legs = p.legs, feet = p.feet, head = p.head;
  if (name == "hips") {
    m.add_box({-0.17, -0.14, -0.1}, {0.17, 0.1, 0.1}, legs);
  } else if (name == "spine") {
    // In a skinned figure the mesh already holds the hips, so the flattening in depth starts at
    // the torso's first vertex.
    std::size_t first = m.vertex_count();
    m.add_lathe({0, 0, 0}, {{0.14, 0.06}, {0.16, 0.3}, {0.2, 0.52}, {0.16, 0.6}, {0.06, 0.64}}, 12, top);
    m.stretch({1, 1, 0.6}, first);
  } else if (name == "head") {
    add_tube(m, {0, 0.6, 0}, {0, 0.72, 0}, 0.05, 8, skin);
    m.add_sphere({0, 0.8, 0.01}, 0.11, 12, 8, skin);
    std::vector<std::array<double, 2>> cap;
    for (int i = 0; i <= 5; ++i) {
      double a = -0.2 + (kit_pi / 2 + 0.2) * i / 5;
      cap.push_back({0.12 * std::cos(a), 0.12 * std::sin(a)});
    }
    // The cosine of pi/2 comes out as a tiny number, not 0; this puts the cap's last point exactly
    // on the axis.
    cap.back()[0] = 0;
    m.add_lathe({0, 0.8, -0.01}, cap, 12, head, false);
  } else if (name == "arm_l" || name == "arm_r") {
    const vec3 a = bone_named(name).joint;
    m.add_sphere(a, 0.06, 8, 6, top);
    add_tube(m, a, {a.x * 1.1, 0.27, 0}, 0.05, 8, top);
  } else if (name == "forearm_l" || name == "forearm_r") {
    const vec3 a = bone_named(name).joint;
    add_tube(m, a, {a.x, 0.0, 0}, 0.043, 8, top);
    m.add_sphere({a.x, -0.06, 0.01}, 0.048, 8, 6, skin);
  } else if (name == "thigh_l" || name == "thigh_r") {
    const vec3 a = bone_named(name).joint;
    add_tube(m, a, {a.x, -0.5, 0}, 0.075, 10, legs);
  } else if (name == "shin_l" || name == "shin_r") {
    const vec3 a = bone_named(name).joint;
    add_tube(m, a, {a.x, -0.92, 0}, 0.055, 10, legs);
    // The sole at -0.98 and the cap's top at 0.8 + 0.12 = 0.92 give the height of 1.9.
    m.add_box({a.x - 0.055, -0.98, -0.06}, {a.x + 0.055, -0.9, 0.18}, feet);
  }
}

}  // namespace

figure_pose& figure_pose::turn(const std::string& bone_name, double pitch, double yaw, double roll) {
  turns[bone_name] = {pitch, yaw, roll};
  return *this;
}

// A bone named in only one pose counts as unturned in the other: pitch 0.4 in a alone gives 0.3 at
// f = 0.25. Names outside the bone table are dropped.
figure_pose mix(const figure_pose& a, const figure_pose& b, double f) {
  figure_pose out;
  for (const bone& bn : bones) {
    auto ia = a.turns.find(bn.name), ib = b.turns.find(bn.name);
    vec3 ta = ia != a.turns.end() ? ia->second : vec3{0, 0, 0};
    vec3 tb = ib != b.turns.end() ? ib->second : vec3{0, 0, 0};
    if (ia != a.turns.end() || ib != b.turns.end()) out.turns[bn.name] = ta + (tb - ta) * f;
  }
  out.shift = a.shift + (b.shift - a.shift) * f;
  return out;
}

const std::vector<std::string>& figure_bones() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const bone& b : bones) n.push_back(b.name);
    return n;
  }();
  return names;
}

x_frame& add_figure(x_model& model, const figure_style& style, bool skinned, const std::string& root,
                    const std::string& prefix) {
  x_frame& top = model.add(root.empty() ? "figure" : root);
  std::map<std::string, x_frame*> frames;
  for (const bone& b : bones) {
    // Relies on the table's order: the parent's entry in `frames` must be filled before a child
    // looks it up.
    x_frame& parent = *b.parent ? *frames[b.parent] : top;
    vec3 parent_joint = *b.parent ? bone_named(b.parent).joint : vec3{0, 0, 0};
    frames[b.name] = &parent.add(prefix + b.name, translation(b.joint - parent_joint));
  }
  // Material indices belong to one mesh, so the skinned figure shares a palette while each rigid
  // part adds its own.
  const palette shared = skinned ? add_palette(top.geometry(), style) : palette{};
  for (const bone& b : bones) {
    if (skinned) {
      mesh_builder& m = top.geometry();
      std::size_t first = m.vertex_count();
      add_part(m, b.name, shared);
      top.skin.assign(first, m.vertex_count(), prefix + b.name);
    } else {
      mesh_builder& m = frames[b.name]->geometry();
      add_part(m, b.name, add_palette(m, style));
      // The head's centre, built at y = 0.8, lands at 0.8 - 0.65 = 0.15 above its joint.
      m.apply(translation(b.joint * -1.0));  // into the bone's own frame
    }
  }
  return top;
}

namespace {
x_frame* find_frame(x_frame& f, const std::string& name) {
  if (f.name == name) return &f;
  for (x_frame& c : f.children)
    if (x_frame* found = find_frame(c, name)) return found;
  return nullptr;
}
}  // namespace

void set_pose(x_frame& top, const figure_pose& pose, const std::string& prefix) {
  for (const bone& b : bones) {
    x_frame* f = find_frame(top, prefix + b.name);
    if (!f) continue;
    auto it = pose.turns.find(b.name);
    vec3 t = it != pose.turns.end() ? it->second : vec3{0, 0, 0};
    // The whole transform is rebuilt from the table, so repeated calls don't add up and unnamed
    // bones return to rest. Turning before translating keeps each turn about the bone's own joint.
    vec3 at = *b.parent ? b.joint - bone_named(b.parent).joint : b.joint + pose.shift;
    f->transform = yaw_pitch_roll(t.y, t.x, t.z) * translation(at);
  }
}

void key_pose(x_animation_set& set, std::uint32_t time, const figure_pose& pose, const std::string& prefix) {
  for (const bone& b : bones) {
    auto it = pose.turns.find(b.name);
    vec3 t = it != pose.turns.end() ? it->second : vec3{0, 0, 0};
    x_animation& a = set.animate(prefix + b.name);
    a.rotations.push_back({time, rotation_of(yaw_pitch_roll(t.y, t.x, t.z))});
    // Only the hips shift; the other joints keep a fixed offset from their parent.
    if (!*b.parent) a.positions.push_back({time, b.joint + pose.shift});
  }
}

void key_motion(x_animation_set& set, std::uint32_t first_tick, std::uint32_t period_ticks, int keys,
                const std::function<figure_pose(double)>& pose_at, const std::string& prefix) {
  // Both ends are keyed, so a looping motion needs pose_at(0) and pose_at(1) to match. `keys` must
  // be at least 1, as f divides by it.
  for (int k = 0; k <= keys; ++k) {
    double f = double(k) / keys;
    key_pose(set, first_tick + std::uint32_t(std::lround(f * period_ticks)), pose_at(f), prefix);
  }
}

}  // namespace tool
