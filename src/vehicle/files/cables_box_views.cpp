// cables.cfg (the fourteen mooring and tow points), box.cfg (a box that replaces the model's
// computed one) and views.cfg (the user's viewpoints): whitespace-separated numbers without keys.
// The vehicle writes all three back; the eye point (view_frame) moves to a viewpoint, a cable
// point or a corner of the box.
#include <algorithm>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/frame.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace vf = vehicle_files;

// Numbers of a keyless file, read in order; the first that is missing or no usable number ends
// the reading (a malformed one is logged), and the values not read keep what they held.
class number_reader {
 public:
  // The text and the source name are kept as views, not copies, so both must outlive the reader.
  number_reader(std::string_view text, const char* source) : in_(text), source_(source) {}
  bool next(float& out) {
    if (ended_) return false;
    std::string_view t;
    if (!in_.next(t)) {
      ended_ = true;
      return false;
    }
    float v = 0;
    // The number goes through v, so a refused token leaves the caller's value untouched. The end
    // of the text, handled above, is not logged, because a short file is accepted.
    if (!vf::leading_float(t, v) || !vf::ranges::position.holds(v)) {
      g_app.log_message("%.200s: a value that is no usable number; the rest keep their values", source_);
      ended_ = true;
      return false;
    }
    out = v;
    return true;
  }
  bool ended() const { return ended_; }

 private:
  vf::tokens in_;
  const char* source_;
  bool ended_ = false;
};

// Without a model the box is all zeros, so sizes taken from it are 0 and no caller has to test for
// null.
void box_of(const frame* model, vec3& low, vec3& high) {
  low = model ? model->box_min : vec3{0, 0, 0};
  high = model ? model->box_max : vec3{0, 0, 0};
}

// Two decimals are kept, so 1.234 comes back as 1.23 on the next load. The literal spaces keep the
// columns apart even when a number is wider than five characters.
std::string three_columns(const vec3& v) {
  char line[96];
  std::snprintf(line, sizeof line, "%5.2f %5.2f %5.2f\n", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return line;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// cables.cfg

void vehicle::read_cables_cfg() {
  // The defaults are laid out first, then the two configured points, then the file's numbers. Each
  // stage overwrites only what it has values for, so the order decides which one wins.
  vec3 low, high;
  box_of(model, low, high);
  const float half_length = (high.z - low.z) / 2, half_beam = (high.x - low.x) / 2, middle = (high.z + low.z) / 2;
  // Fractions of half the beam, measured from x = 0, and in zf of half the length, measured from
  // the box's middle. With a beam of 8 and a length of 40 centred on 0, point 0 lands at x = -0.5
  // * 4 = -2 and z = 0.85 * 20 = 17.
  constexpr float xf[mooring_points] = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f,
                                        0.5f,  0,    0,     -0.25f, 0.25f, -0.25f, 0.25f};
  constexpr float zf[mooring_points] = {0.85f, 0.85f, -0.85f, -0.85f, -0.5f,  -0.5f,  0.5f,
                                        0.5f,  0.85f, -0.85f, 0.75f,  0.75f,  -0.85f, -0.85f};
  for (int i = 0; i < mooring_points; ++i)
    cable_points[i] = {xf[i] * half_beam, main_gear_y + half_beam, zf[i] * half_length + middle};
  const float k = has_catamaran ? 0.1f : 0.25f;
  // How far points 8 and 9 are lowered, never below 0. A beam of 8 and a boat_alt of 1 give 0.25 *
  // 8 - 1 = 1; a catamaran gets 0.8 - 1, which becomes 0.
  const float deck = std::max(k * (high.x - low.x) - boat_alt, 0.0f);
  // A configured point wins when at least one coordinate is not 0, so (0, 0, 0) means not
  // configured. Then the element's place is taken, and with neither the default from the tables
  // stays.
  auto fixed_point = [&](vec3& point, const vec3& configured, const element* e) {
    if (configured.x != 0 || configured.y != 0 || configured.z != 0) {
      point = {configured.x, configured.y - deck, configured.z};
    } else if (e) {
      const vec3 p = e->local.position();
      point = {p.x, p.y - deck + boat_cgy, p.z + middle};
    }
  };
  fixed_point(cable_points[8], {cable_x, cable_y, cable_z}, tow_element);
  fixed_point(cable_points[9], {hook_x, hook_y, hook_z}, hook_element);

  const auto path = folder_path("cables.cfg");
  if (!path) return;
  if (!g_file_util.resolve(*path)) {
    // The defaults must be complete by now, since they are what the new file will hold. A file
    // that exists but cannot be read is not replaced; the defaults then serve for this load.
    write_cables_cfg();  // the next load finds the file
    return;
  }
  if (const auto text = vf::read_file(*path)) parse_cables_cfg(*text, path->c_str());
}

// Expects 42 numbers, three to a point. With seven numbers, points 0 and 1 and the x of point 2
// are replaced and the rest stay as read_cables_cfg placed them.
void vehicle::parse_cables_cfg(std::string_view text, const char* source) {
  number_reader in(text, source);
  for (vec3& p : cable_points)
    for (float* v : {&p.x, &p.y, &p.z})
      if (!in.next(*v)) return;
}

std::string vehicle::cables_cfg_text() const {
  std::string out;
  for (const vec3& p : cable_points) out += three_columns(p);
  return out;
}

bool vehicle::write_cables_cfg() {
  const auto path = folder_path("cables.cfg");
  return path && vf::write_file(*path, cables_cfg_text());
}

// ---------------------------------------------------------------------------------------------
// box.cfg

void vehicle::read_box_cfg() {
  if (!model) return;
  // This also drops the viewpoints, so views.cfg has to be read after the box, not before it.
  view_count = current_view = 0;
  read_folder_file("box.cfg", &vehicle::parse_box_cfg);
}

void vehicle::parse_box_cfg(std::string_view text, const char* source) {
  if (!model) return;
  number_reader in(text, source);
  // Minimum corner first, then maximum. A short file breaks out instead of returning, so the body
  // below still receives the box as far as it was read.
  for (float* v : {&model->box_min.x, &model->box_min.y, &model->box_min.z, &model->box_max.x, &model->box_max.y,
                   &model->box_max.z})
    if (!in.next(*v)) break;
  // The body carries the same box because scan_profile takes its z range from body_frame, while
  // the catamaran test and the water effects measure the model.
  if (body_frame) {
    body_frame->box_min = model->box_min;
    body_frame->box_max = model->box_max;
  }
}

std::string vehicle::box_cfg_text() const {
  if (!model) return {};
  return three_columns(model->box_min) + three_columns(model->box_max);
}

bool vehicle::write_box_cfg() {
  if (!model) return false;
  const auto path = folder_path("box.cfg");
  return path && vf::write_file(*path, box_cfg_text());
}

void vehicle::delete_box_cfg() {
  if (!model) return;
  // The computed box takes the place of the file's at once; removing the file keeps the next load
  // from bringing the old one back.
  model->compute_box();
  if (const auto path = folder_path("box.cfg")) vf::delete_file(*path);
}

// ---------------------------------------------------------------------------------------------
// views.cfg and the eye point

void vehicle::read_views_cfg() {
  view_count = current_view = 0;
  read_folder_file("views.cfg", &vehicle::parse_views_cfg);
}

void vehicle::parse_views_cfg(std::string_view text, const char* source) {
  // Cleared here as well, because a direct call must not leave old viewpoints standing when the
  // text is empty or its count is refused.
  view_count = current_view = 0;
  vf::tokens words(text);
  std::string_view first;
  std::int32_t n = 0;
  if (!words.next(first)) return;
  if (!vf::leading_int(first, n)) {
    g_app.log_message("%.200s: the viewpoint count is no whole number; no viewpoint is read", source);
    return;
  }
  if (n < 0 || n > max_views) {
    g_app.log_message("%.200s: %d viewpoints; the table holds 0 to %d", source, n, max_views);
    n = std::clamp(n, 0, static_cast<std::int32_t>(max_views));
  }
  // The numbers after the count (the count's own token is passed by the reader below).
  const std::size_t after = static_cast<std::size_t>(first.data() + first.size() - text.data());
  number_reader in(text.substr(after), source);
  for (int i = 0; i < n; ++i) {
    // Read into a local first, so a viewpoint cut off after its x or y never reaches the table.
    vec3 p{0, 0, 0};
    if (!in.next(p.x) || !in.next(p.y) || !in.next(p.z)) {
      g_app.log_message("%.200s: %d of %d viewpoints read", source, i, n);
      break;
    }
    // The file holds unscaled coordinates and the table scaled ones: with a scale of 2, 1.5 is
    // stored as 3, and views_cfg_text writes 3 * 0.5 = 1.5 again. A scale of 0 means no scaling.
    views[i] = scale_factor != 0 ? p * scale_factor : p;
    view_count = i + 1;
  }
}

std::string vehicle::views_cfg_text() const {
  const int n = std::clamp(view_count, 0, static_cast<std::int32_t>(max_views));
  std::string out = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    const vec3 p = scale_factor != 0 ? views[i] * (1 / scale_factor) : views[i];
    out += vf::number_text(p.x) + " " + vf::number_text(p.y) + " " + vf::number_text(p.z) + "\n";
  }
  return out;
}

bool vehicle::write_views_cfg() {
  const auto path = folder_path("views.cfg");
  return path && vf::write_file(*path, views_cfg_text());
}

void vehicle::add_view() {
  // Adding stops once the table holds max_views - 1 viewpoints.
  if (!user_controlled || view_count >= max_views - 1 || !view_frame) return;
  // The eye's position is stored as it is, being already in the scaled units of the table. Nothing
  // is written to views.cfg until write_views_cfg runs.
  views[view_count++] = view_frame->local.position();
}

void vehicle::delete_view(int index) {
  if (index < 0 || index >= view_count) return;
  // Closes the gap so the viewpoints stay contiguous: deleting index 1 of 4 moves 2 and 3 down to
  // 1 and 2. Copying forwards suits this overlap, since the target starts before the source.
  std::copy(views + index + 1, views + view_count, views + index);
  --view_count;
}

void vehicle::move_camera_to_view(int index) {
  // The configured camera position is the fallback for an index outside the table, and
  // current_view is then 0.
  vec3 at{camera_x, camera_y, camera_z};
  current_view = 0;
  if (index >= 0 && index < view_count) {
    at = views[index];
    current_view = index;
  }
  if (view_frame) view_frame->set_position(at.x, at.y, at.z);
}

void vehicle::move_camera_to_cable(int index) {
  // An index outside the points returns the eye to the configured camera position; current_view is
  // not changed.
  const vec3 at = index >= 0 && index < mooring_points ? cable_points[index] : vec3{camera_x, camera_y, camera_z};
  if (view_frame) view_frame->set_position(at.x, at.y, at.z);
}

void vehicle::move_camera_to_box_eye(int corner) {
  if (!model || !view_frame) return;
  const vec3 at = corner < 1 ? model->box_min : model->box_max;
  view_frame->set_position(at.x, at.y, at.z);
}
