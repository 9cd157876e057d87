// lights.cfg: the vehicle's light table. A line's value is its text up to the first blank or "[";
// its key is found anywhere in the line. A light's type is matched by substrings: a colour rule,
// then modifiers that change the sector, the colour and the kind bits; "Source" lights also get
// a light node that lights the scene.
#include <algorithm>
#include <cstdio>
#include <numbers>

#include "app/d3d_app.h"
#include "scene_graph/light.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace vf = vehicle_files;

constexpr std::size_t line_limit = 255;
// Counts passes of the reading loop, so skipped overlong lines and the "[light_name]" lines
// supplied past the end of the text use it up too.
constexpr int read_line_limit = 1280;
constexpr float half_turn = 3.1415927f;

// Each channel must lie in 0 to 255, as nothing is masked and a larger value would spill into its
// neighbour. The yellow below packs to 0xFFFFC33F.
constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}
constexpr std::uint32_t red = argb(255, 255, 0, 0);
constexpr std::uint32_t green = argb(255, 0, 255, 0);
constexpr std::uint32_t white = argb(255, 255, 255, 255);
constexpr std::uint32_t yellow = argb(255, 255, 195, 63);
constexpr std::uint32_t blue = argb(255, 0, 63, 255);

constexpr vf::range light_size{0, 1000};

// The light being described.
struct pending_light {
  // A view, not a copy: finish must run while the text it points into is still alive.
  std::string_view type;
  float x = 0, y = 0, z = 0, size = 0;
};

}  // namespace

bool vehicle::read_lights_cfg() { return read_folder_file("lights.cfg", &vehicle::parse_lights_cfg); }

// Keys gather in one pending light, and finish writes it into the tables once the next
// "[light_name]" shows that its description is over. A last pass then brings the light nodes into
// line with the tables.
void vehicle::parse_lights_cfg(std::string_view text, const char* source) {
  const float fore_limit = model ? 0.2f * model->box_min.z : 0;
  const float height_limit = model ? 0.5f * model->box_max.y : 0;

  auto finish = [&](int i, const pending_light& p) {
    vec3 at{p.x, p.y, p.z};
    // A scale factor of 0 leaves the position as written. The size is not scaled.
    if (scale_factor != 0) at = at * scale_factor;
    light_pos[i] = at;
    // A missing or zero size becomes 0.1, which also keeps the range of a light node above zero.
    light_scale[i] = std::max(p.size, 0.1f);
    // A light far enough forward or high enough up faces ahead, the others astern. The colour and
    // modifier rules below use this wherever they set facing.
    const bool forward = at.z > fore_limit || at.y > height_limit;
    const float facing = forward ? 0 : half_turn;
    const auto has = [&](const char* word) { return vf::contains(p.type, word); };
    std::uint32_t& colour = light_colour[i];
    float& angle = light_angle[i];
    float& cone = light_cone[i];
    std::uint32_t& flags = light_flags[i];
    if (has("Red")) {
      colour = red, angle = 0.95f, cone = 1.05f;
    } else if (has("Green")) {
      colour = green, angle = -0.95f, cone = 1.05f;
    } else if (has("White")) {
      colour = white, angle = facing, cone = forward ? 1.9635f : 1.178f;
    } else if (has("Yellow")) {
      colour = yellow, angle = facing, cone = 0.5f;
    } else if (has("Blue")) {
      colour = blue, angle = facing, cone = 0.5f;
    } else {
      colour = white, angle = facing, cone = 0.5f;
    }
    // Each modifier overwrites the angle and cone set before it, while the kind bits add up. "Red
    // Brakes Back" ends red, with angle half_turn, cone 1 and bit 4.
    if (has("Strobe")) angle = facing, cone = 3.25f, flags |= 1;
    if (has("Beam")) angle = facing, cone = 3.25f, flags |= 2;
    if (has("Brakes")) colour = red, angle = facing, cone = 3.25f, flags |= 4;
    if (has("Blinker")) colour = yellow, angle = facing, cone = 3.25f, flags |= 8;
    if (has("Reverse")) colour = white, angle = facing, cone = 3.25f, flags |= 16;
    if (has("Omni")) angle = facing, cone = 3.25f;
    if (has("Flat")) angle = facing, cone = 1.5f;
    if (has("Fore")) angle = 0, cone = 1;
    if (has("Back")) angle = half_turn, cone = 1;
    // Tested last, so a full circle replaces whatever sector the other words chose. The colour and
    // range given to the node here are provisional: the closing loop of the parser sets both again
    // from the tables.
    if (has("Source")) {
      angle = 0, cone = half_turn;
      delete_frame(light_objects[i]);
      light* l = nullptr;
      if (body_frame && create_light(body_frame, l) == gfx::ok && l) {
        l->set_color(1, 0.75f, 0.5f);
        l->set_specular(0, 0, 0);
        l->set_range(100);
        l->enabled = false;
        light_objects[i] = l;
      }
    }
  };

  vf::lines in(text);
  std::string_view line;
  // No light is open yet. Values read before the first "[light_name]" are dropped when that line
  // resets the pending light.
  int current = -1;
  int finished = 0;
  pending_light p;
  bool file_ended = false;
  int lines_read = 0;
  for (; lines_read < read_line_limit; ++lines_read) {
    if (!file_ended && !in.next(line)) file_ended = true;
    // Past the end every line counts as an empty "[light_name]": the lights declared but not
    // described are finished with an empty type.
    if (file_ended) line = "[light_name]";
    if (line.size() > line_limit) {
      g_app.log_message("%.200s line %d: longer than %zu characters; skipped", source, in.number(), line_limit);
      continue;
    }
    // "12.5 [light_x]" gives "12.5"; a line that starts with its key gives an empty value.
    std::size_t value_end = 0;
    while (value_end < line.size() && line[value_end] != '\t' && line[value_end] != ' ' && line[value_end] != '[')
      ++value_end;
    const std::string_view value = line.substr(0, value_end);
    auto number = [&](float& out, vf::range limits, const char* key) {
      char where[240];
      std::snprintf(where, sizeof where, "%.200s line %d", source, in.number());
      vf::key_number(value, key, limits, where, out);
    };
    // The count has to come before the names, because each "[light_name]" is checked against it. A
    // line holding several keys is taken by the first test that matches.
    if (vf::contains(line, "[lights_num]")) {
      std::int32_t n = 0;
      vf::leading_int(value, n);
      if (n < 0 || n > max_lights)
        g_app.log_message("%.200s: %d lights declared; the table holds 0 to %d", source, n, max_lights);
      light_count = std::clamp(n, 0, static_cast<std::int32_t>(max_lights));
    } else if (vf::contains(line, "[light_name]")) {
      // With 3 lights declared and 1 described, the first line supplied past the end finishes
      // light 0, the second light 1 and the third light 2; current then reaches 3 and the loop
      // ends.
      if (current >= 0) {
        finish(current, p);
        finished = current + 1;
      }
      ++current;
      if (current >= light_count) break;
      p = pending_light{};
      p.type = value;
    } else if (vf::contains(line, "[light_scale]")) {
      number(p.size, light_size, "[light_scale]");
    } else if (vf::contains(line, "[light_x]")) {
      number(p.x, vf::ranges::position, "[light_x]");
    } else if (vf::contains(line, "[light_y]")) {
      number(p.y, vf::ranges::position, "[light_y]");
    } else if (vf::contains(line, "[light_z]")) {
      number(p.z, vf::ranges::position, "[light_z]");
    }
  }
  // Leaving by the break keeps lines_read below the limit, so this runs only when the limit cut
  // the reading short. A light still being described is not counted as finished and is dropped.
  if (lines_read >= read_line_limit && finished < light_count) {
    g_app.log_message("%.200s: more than %d lines; %d of %d lights are read", source, read_line_limit, finished,
                      light_count);
    // Must come before light_count shrinks, since the old count bounds the nodes to delete.
    for (int i = finished; i < light_count; ++i) delete_frame(light_objects[i]);
    light_count = finished;
  }

  for (int i = 0; i < light_count; ++i) {
    light* l = light_objects[i];
    if (!l) continue;
    // The alpha byte is ignored and the others are brought to 0 to 1: yellow becomes about 1,
    // 0.76, 0.25.
    const std::uint32_t c = light_colour[i];
    l->set_color(static_cast<float>(c >> 16 & 255) / 255, static_cast<float>(c >> 8 & 255) / 255,
                 static_cast<float>(c & 255) / 255);
    l->set_range(200 * light_scale[i]);
    l->set_position(light_pos[i].x, light_pos[i].y, light_pos[i].z);
  }
}
