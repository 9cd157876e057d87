// The writers of the scenery's object files: each object node becomes one line of its type name
// and the seven numbers the readers (scene_object_files.cpp) build it from again. Every file is
// formed whole in memory and replaces the old one in one step, so a failed save leaves the old
// file as it was.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/d3d_app.h"
#include "effects/floater.h"
#include "effects/smoke.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "world/scene_proxie.h"

namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The result is a view into the argument, so the name's storage must outlive it. A name with no
// backslash comes back whole.
std::string_view after_last_backslash(std::string_view name) {
  const std::size_t at = name.rfind('\\');
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

void replace_first(std::string& text, std::string_view what, std::string_view with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

// The animals hang in the objects group too, but the situation keeps them ([animal] lines): in
// an object file their names match no model, and each save after a restart wrote them once more.
bool placed_object(const frame* node) { return node && node->type != frame::type_animal; }

// The first three entries of row r form one axis of the matrix. As rotation leaves a row's length
// alone, the length is the scale along that axis, whichever way the object is turned.
float row_length(const mat4& m, int r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// The positive remainder of v by 1: a point on a tile's west edge gives 0, one just west of it
// just below 1, wherever the tile lies.
float fraction(double v) {
  // floor rounds downwards for negative values too, so -0.25 gives -0.25 - (-1) = 0.75, where a
  // truncation would leave -0.25.
  double f = v - std::floor(v);
  // For a tiny negative v such as -1e-20 the floor is -1 and the difference rounds to exactly 1 in
  // double, which is wrapped to 0.
  if (f >= 1) f = 0;
  return static_cast<float>(f);
}

std::string scenery_path(std::string_view file) {
  return "scenery\\" + g_scene_proxie.scenery_name + "\\" + std::string(file);
}

bool write_scenery_file(std::string_view file, const std::string& text) {
  // An empty name would drop the scenery's own folder out of the path, so this is refused before a
  // path is built.
  if (g_scene_proxie.scenery_name.empty()) {
    g_app.log_message("%.120s not written: no scenery is loaded", std::string(file).c_str());
    return false;
  }
  const std::string path = scenery_path(file);
  if (platform::write_whole_file(path, text)) return true;
  g_app.log_message("%.200s could not be written: the old file is kept", path.c_str());
  return false;
}

// The slot after the newest objects_<n>.txt of the folder (0 when there is none), so that a
// new run's first backup never replaces the newest one.
int slot_after_newest_backup() {
  int newest = -1;
  std::filesystem::file_time_type newest_time{};
  for (int n = 0; n < scene::object_backups; ++n) {
    const auto native = platform::find_path(scenery_path("objects_" + std::to_string(n) + ".txt"));
    if (!native) continue;
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(*native, ec);
    // A file whose time cannot be read is passed over as if it were missing.
    if (ec) continue;
    // The first file found is taken whatever its time. The default newest_time is the clock's
    // epoch, which differs between standard libraries and may lie later than the file's own time.
    if (newest < 0 || t > newest_time) {
      newest = n;
      newest_time = t;
    }
  }
  // The modulo sends the slot after the last one back to 0, so the backups form a ring.
  return newest < 0 ? 0 : (newest + 1) % scene::object_backups;
}

// One number as "\t%f" (or "%f") prints it: six decimals, the C locale's point, without the
// format parse (a hundred thousand lines take seven each).
void append_number(std::string& out, double v, bool tab = true) {
  // Six decimals of the largest float take under 50 characters.
  char number[64];
  // The tab is put in place whether wanted or not and the digits start behind it, so one buffer
  // serves both forms: the append below starts at the tab or just after it.
  number[0] = '\t';
  // to_chars adds no terminating null, so r.ptr marks the end of the text. Callers must pass
  // finite values of float size: infinity or NaN would come out as words, and a double such as
  // 1e300 would not fit the buffer.
  const auto r = std::to_chars(number + 1, number + sizeof number, v, std::chars_format::fixed, 6);
  out.append(tab ? number : number + 1, r.ptr);
}

// An object's line (its type name and seven numbers) added to `out`; a value that is not a
// number is written 0 and logged.
void append_object_line(std::string& out, std::string_view name, const std::array<float, 7>& values) {
  // `out` may already hold many lines. The start is kept as an offset, not a pointer, because the
  // appends can move the string's storage, and the log message below uses it to show this line
  // alone.
  const std::size_t start = out.size();
  out.append(name.substr(0, std::min<std::size_t>(name.size(), frame::name_max)));
  bool refused = false;
  for (float v : values) {
    if (!std::isfinite(v)) {
      refused = true;
      // v is the loop's own copy, so the caller's values stay as they were.
      v = 0;
    }
    append_number(out, static_cast<double>(v));
  }
  if (refused)
    g_app.log_message("Object %.120s: a value that is not a number was written as 0", out.c_str() + start);
  // The line end comes after the log message, which prints from the line's start to the end of
  // `out` and so stays on one line.
  out += '\n';
}

}  // namespace

std::string scene::object_line_text(std::string_view name, const std::array<float, 7>& values) {
  std::string line;
  append_object_line(line, name, values);
  return line;
}

// Fills in all three kinds of position (degrees, camera offset, tile fraction) and leaves the
// choice to the caller. The other five numbers get general values first, and the switch then
// overwrites those that mean something else for the node's type. A null node gives a default
// object_line.
scene::object_line scene::object_line_values(const frame* node) const {
  object_line o;
  if (!node) return o;
  o.xp = node->get_x();
  o.zp = node->get_z();
  if (node->type == frame::type_array) {
    // A path laid outside design mode stands at the middle of its lights, but its line names
    // where it starts: the middle would move it by half its length at every save.
    const auto* a = static_cast<const array*>(node);
    if (a->along_line && !a->positions.empty()) {
      const vec3 start = transform_coord(vec3{a->positions[0].x, 0, a->positions[0].z}, node->world);
      o.xp = start.x;
      o.zp = start.z;
    }
  }
  // From here on xp and zp are final. The tile fractions, the camera offset and the ground height
  // below all start from them, so the shift to a path's start has to come before this call.
  terrain.world_to_geo(o.xp, o.zp, &o.east, &o.north);

  const double tile = static_cast<double>(terrain.tile_cells) * static_cast<double>(terrain.cell_size);
  // A terrain without a tile size leaves xt and zt at their defaults instead of dividing by zero.
  if (tile > 0) {
    // Whole tiles in the origin offset do not change a fraction, so just the remainder is kept.
    // With a tile of 1000 and an offset of 2300, ox is 300: x = 550 gives 0.25, and x = -200 gives
    // -0.5, which fraction turns into 0.5.
    const double ox = std::fmod(static_cast<double>(terrain.origin_offset.x), tile);
    const double oz = std::fmod(static_cast<double>(terrain.origin_offset.z), tile);
    o.xt = fraction((o.xp - ox) / tile);
    o.zt = fraction((o.zp - oz) / tile);
  }
  const scene_proxie& w = g_scene_proxie;
  // placement_objects_text picks its camera by the same rule for the "Original position" line. The
  // two must agree, or the offsets would refer to another point than the header names.
  const vec3 camera = w.camera_world ? w.camera_world->position() : main_camera.get_position();
  o.xr = o.xp - camera.x;
  o.zr = o.zp - camera.z;

  std::string name(after_last_backslash(node->name));
  replace_first(name, "_n.", ".");
  // This has to follow the "_n." step: "tree_b_n.x" first becomes "tree_b.x" and then "tree.x". In
  // the other order "_b." would not be found and the suffix would stay.
  if (node->type == frame::type_mesh) replace_first(name, "_b.", ".");

  // Heights are written relative to the ground: a node at 12 over ground at 10 gives 2. The start
  // value of 0 stands if height_at stores nothing.
  float ground = 0;
  terrain.height_at(o.xp, o.zp, &ground);
  const float above_ground = node->get_y() - ground;
  const vec3 forward = node->get_forward();
  // With x as the first argument the heading is 0 along +z and grows towards +x: forward (1, 0, 0)
  // gives pi/2. The result is in radians between -pi and pi.
  const float heading = std::atan2(forward.x, forward.z);
  const mat4& local = node->local;
  auto colour_255 = [&o](const color_value& c) {
    o.sx = c.r * 255;
    o.sy = c.g * 255;
    o.sz = c.b * 255;
  };
  auto strong = [](float v) { return v > 0.9f; };
  // Values from 0.1 to 0.9 are neither strong nor weak, so a channel in that range rules out the
  // red, green and blue decal names below.
  auto weak = [](float v) { return v < 0.1f; };

  // These are the general meanings: height above ground, heading and the scales of the three axes.
  // A case below that leaves one of them alone writes it with this meaning.
  o.yp = above_ground;
  o.bt = heading;
  o.sx = row_length(local, 0);
  o.sy = row_length(local, 1);
  o.sz = row_length(local, 2);
  switch (node->type) {
    case frame::type_smoke: {
      const auto* s = static_cast<const smoke*>(node);
      name = s->is_fire ? "[Fire]" : "[Smoke]";
      // Smoke has no heading or scale in its line: the start size takes the heading's place and
      // the colour takes that of the scales.
      o.bt = s->start_size;
      o.sx = static_cast<float>(s->red);
      o.sy = static_cast<float>(s->green);
      o.sz = static_cast<float>(s->blue);
      break;
    }
    case frame::type_light: {
      const auto* l = static_cast<const light*>(node);
      name = "[Light]";
      o.bt = l->device_light.range;
      // The light keeps its colour times its diffuse share.
      const float k = l->diffuse_factor != 0 ? 1 / l->diffuse_factor : 1;
      // A stored 0.4 with a diffuse factor of 0.5 gives k = 2 and is written as 0.8. With a factor
      // of 0 the division is skipped and the stored colour goes out unchanged.
      o.sx = l->device_light.diffuse.r * k;
      o.sy = l->device_light.diffuse.g * k;
      o.sz = l->device_light.diffuse.b * k;
      break;
    }
    case frame::type_array: {
      const auto* a = static_cast<const array*>(node);
      const color_value& c = a->material.diffuse;
      if (a->along_line) {
        // The colour of a light path is saved through its name alone, and the order of the tests
        // decides it: vasi and strobe win over colour, and yellow (1, 1, 0) fails the white test
        // and becomes [PathRed]. With no strong channel, or with models instead of lights, the
        // node's own name stays.
        if (a->light_array) {
          if (a->vasi)
            name = "[PathVASI]";
          else if (a->strobe)
            name = "[PathStrobe]";
          else if (strong(c.r) && strong(c.g) && strong(c.b))
            name = "[PathWhite]";
          else if (strong(c.r))
            name = "[PathRed]";
          else if (strong(c.g))
            name = "[PathGreen]";
          else if (strong(c.b))
            name = "[PathBlue]";
        }
        // The layout's three parts and the width fill the four places after the height, which
        // keeps its general meaning.
        o.bt = a->layout.x;
        o.sx = a->layout.y;
        o.sy = a->layout.z;
        o.sz = a->width;
      } else if (a->light_array) {
        name = "[LightArray]";
        // The radius takes the height's place here, so the height of a light array is not part of
        // its line.
        o.yp = a->field_radius;
        o.bt = static_cast<float>(a->count);
        colour_255(c);
      } else {
        o.bt = static_cast<float>(a->count);
        o.sx = a->width;
        o.sy = a->height;
        o.sz = a->field_radius;
      }
      break;
    }
    case frame::type_decal: {
      const auto* d = static_cast<const decal*>(node);
      // Blinking is tested before colour. The single-colour names also need the other two channels
      // weak, so yellow (1, 1, 0) becomes plain [Decal]; its exact colour is still kept in the
      // last three numbers.
      if (d->light_decal) {
        const color_value& c = d->material.diffuse;
        if (d->blinking)
          name = "[Blink]";
        else if (strong(c.r) && strong(c.g) && strong(c.b))
          name = "[DecalWhite]";
        else if (strong(c.r) && weak(c.g) && weak(c.b))
          name = "[DecalRed]";
        else if (strong(c.g) && weak(c.r) && weak(c.b))
          name = "[DecalGreen]";
        else if (strong(c.b) && weak(c.r) && weak(c.g))
          name = "[DecalBlue]";
        else
          name = "[Decal]";
        o.bt = d->width;
        colour_255(c);
      } else {
        o.bt = 0;
        o.sx = d->width;
        o.sy = d->height;
        o.sz = 1;
      }
      break;
    }
    case frame::type_visual: {
      const auto* v = static_cast<const visual*>(node);
      if (v->is_track || v->is_road) {
        // A track writes its depth in the height's place, while a road keeps the height above
        // ground. A visual that is neither keeps all the general values.
        if (v->is_track) o.yp = v->depth;
        o.bt = v->heading;
        o.sx = v->width;
        o.sy = v->length;
        o.sz = v->turn;
      }
      break;
    }
    case frame::type_skinned_mesh: {
      const auto* m = static_cast<const CSkinnedMesh*>(node);
      // The scales of the second and third axes give way to the speed and the trigger distance;
      // the first axis's scale remains in sx.
      o.sy = m->anim_speed;
      o.sz = m->trigger_distance;
      break;
    }
    case frame::type_shierarchy: {
      const auto* h = static_cast<const SHierarchy*>(node);
      o.sy = h->anim_speed;
      o.sz = h->trigger_distance;
      break;
    }
    case frame::type_floater: {
      // A floater's height is measured from the water, not the ground. Subtracting origin_y brings
      // the water level into scene coordinates: level 50 with origin 20 is 30, so a node at y = 31
      // writes 1.
      o.yp = node->get_y() - (g_scene_proxie.water_level - g_scene_proxie.origin_y);
      // The scale is read from the first child that is not null, and the loop stops there. Without
      // such a child the floater's own row lengths stay.
      for (int i = 0; i < node->child_count; ++i) {
        const frame* model = node->children[static_cast<std::size_t>(i)];
        if (!model) continue;
        o.sx = row_length(model->local, 0);
        o.sy = row_length(model->local, 1);
        o.sz = row_length(model->local, 2);
        break;
      }
      break;
    }
    default:
      // Meshes come here too, as they have no case of their own. The suffixes are already gone, so
      // "beam_n.x" is recognised as well.
      if (has(name, "beam.x")) name = "[Beam]";
      break;
  }
  o.name = std::move(name);
  return o;
}

std::string scene::user_objects_text() const {
  std::string text;
  if (model_count > 0) text += "\n// User objects saved in geographic coordinates\n\n";
  // The count is held to the capacity because it bounds the indexes into the instance arrays.
  const int n = std::min(instance_count, instance_capacity);
  // The inner max keeps a negative difference from becoming a huge unsigned size: 100 instances
  // with a file count of 120 reserve room for 0 lines, not for -20.
  text.reserve(text.size() + 96 * static_cast<std::size_t>(std::max(n - std::max(file_instance_count, 0), 0)));
  // The instances below file_instance_count belong to generated_objects_text, so starting here
  // keeps an instance from being written to both files.
  for (int i = std::max(file_instance_count, 0); i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::int32_t type = instance_types[k];
    // A type outside the model table is skipped, since it would index past model_names below.
    if (type < 0 || type >= model_count) continue;
    if (const frame* node = instance_frames[k]) {
      // Moves, turns and scalings made in design mode are saved with the node.
      const object_line o = object_line_values(node);
      append_object_line(text, o.name, {o.east, o.north, o.yp, o.bt, o.sx, o.sy, o.sz});
    } else {
      // An instance with no node is written from its record, whose seven values are already in the
      // order of the line.
      const instance_record& r = instances[k];
      append_object_line(text, after_last_backslash(model_names[static_cast<std::size_t>(type)]),
                         {r.values[0], r.values[1], r.values[2], r.values[3], r.values[4], r.values[5], r.values[6]});
    }
  }
  if (objects && objects->child_count > 0) {
    text += "\n// User objects added in geographic coordinates\n\n";
    for (int i = 0; i < objects->child_count; ++i) {
      const frame* node = objects->children[static_cast<std::size_t>(i)];
      if (!placed_object(node)) continue;
      const object_line o = object_line_values(node);
      append_object_line(text, o.name, {o.east, o.north, o.yp, o.bt, o.sx, o.sy, o.sz});
    }
  }
  return text;
}

std::string scene::generated_objects_text() const {
  std::string text;
  // With no models the text is empty, and save_generated_objects still writes it, leaving an empty
  // file.
  if (model_count <= 0) return text;
  const int generated = std::clamp(file_instance_count, 0, std::min(instance_count, instance_capacity));
  int types = model_count;
  if (generated > 0) {
    // Only the types the generated instances use: user object types follow them in the table.
    std::int32_t largest = -1;
    for (int i = 0; i < generated; ++i) largest = std::max(largest, instance_types[static_cast<std::size_t>(i)]);
    // Types 0, 2 and 1 give a largest of 2 and so 3 rows. Rows below the largest are kept even if
    // unused, because [object_list] refers to a type by its position in this table.
    types = std::min(model_count, largest + 1);
  }
  text += "\n[object_index]\n\n";
  for (int t = 0; t < types; ++t) {
    const auto k = static_cast<std::size_t>(t);
    std::string line(after_last_backslash(model_names[k]));
    for (int v = 0; v < 5; ++v) {
      const float value = model_params[k][static_cast<std::size_t>(v)];
      // append_number would print a NaN or infinity as a word, so such a value is replaced by 0
      // first.
      append_number(line, std::isfinite(value) ? static_cast<double>(value) : 0.0);
    }
    text += line;
    text += '\n';
  }
  if (generated > 0) {
    text += "\n[object_list]\n\n";
    for (int i = 0; i < generated; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const std::int32_t type = instance_types[k];
      if (type < 0) continue;
      const float x = std::isfinite(instances[k].east) ? instances[k].east : 0;
      const float z = std::isfinite(instances[k].north) ? instances[k].north : 0;
      // "%f\t%f\t%d\n"
      append_number(text, static_cast<double>(x), false);
      append_number(text, static_cast<double>(z));
      // Negative types are skipped above, so a tab, at most ten digits and the line end take 12
      // characters.
      char number[16];
      number[0] = '\t';
      char* end = std::to_chars(number + 1, number + sizeof number, type).ptr;
      *end++ = '\n';
      text.append(number, end);
    }
  }
  return text;
}

std::string scene::placement_objects_text(placement_units units, std::string_view file_name) const {
  std::string text;
  switch (units) {
    case placement_units::degrees: text = "\n// User objects saved in geographic coordinates\n\n"; break;
    case placement_units::camera_metres: {
      const scene_proxie& w = g_scene_proxie;
      const vec3 camera = w.camera_world ? w.camera_world->position() : main_camera.get_position();
      // The camera's own position goes into the header in degrees, so that the metre offsets below
      // it can be traced back to a place on the map.
      float east = 0, north = 0;
      terrain.world_to_geo(camera.x, camera.z, &east, &north);
      char origin[128];
      std::snprintf(origin, sizeof origin, "// Original position = %f\t%f\n", static_cast<double>(east),
                    static_cast<double>(north));
      text = "\n// User objects saved in meters relative to camera\n";
      text += origin;
      text += "\n";
      break;
    }
    case placement_units::tile_fractions: {
      char size[64];
      std::snprintf(size, sizeof size, "%g",
                    static_cast<double>(static_cast<float>(terrain.tile_cells) * terrain.cell_size));
      text = "\n// User objects saved in tile units at " + std::string(file_name) + "\n// Original tile size = " + size +
             "\n\n";
      break;
    }
  }
  // Nulls and animals are dropped here for both the selection and the whole group. The first two
  // numbers depend on the units; the other five are the same in all three formats.
  auto add = [&](const frame* node) {
    if (!placed_object(node)) return;
    const object_line o = object_line_values(node);
    float a = o.east, b = o.north;
    if (units == placement_units::camera_metres) a = o.xr, b = o.zr;
    if (units == placement_units::tile_fractions) a = o.xt, b = o.zt;
    append_object_line(text, o.name, {a, b, o.yp, o.bt, o.sx, o.sy, o.sz});
  };
  const scene_proxie& w = g_scene_proxie;
  const int selected = w.selected_count();
  // A selection limits the file to the selected objects; with nothing selected the whole objects
  // group is written.
  if (selected > 0) {
    for (int i = 0; i < selected; ++i) add(w.selected_objects[i]);
  } else if (objects) {
    for (int i = 0; i < objects->child_count; ++i) add(objects->children[static_cast<std::size_t>(i)]);
  }
  return text;
}

bool scene::save_user_objects() {
  // This path just logs the refusal and returns false. It comes first so that no backup slot is
  // looked up or used up without a scenery folder.
  if (g_scene_proxie.scenery_name.empty()) return write_scenery_file("objects.txt", {});
  // A negative slot means none has been chosen yet. The folder is searched once, and later saves
  // count on from the remembered slot.
  if (object_backup_slot < 0) object_backup_slot = slot_after_newest_backup();
  std::string old;
  const std::string path = scenery_path("objects.txt");
  if (platform::path_exists(path)) {
    const std::string backup = "objects_" + std::to_string(object_backup_slot) + ".txt";
    // If the read fails, the write is not tried, so an older backup is not replaced by incomplete
    // text. A failed backup is logged but does not stop the save.
    if (!platform::read_whole_file(path, old) || !write_scenery_file(backup, old))
      g_app.log_message("%.200s: its backup %s could not be made", path.c_str(), backup.c_str());
  }
  // The slot moves on even if there was no file to back up or the backup failed.
  object_backup_slot = (object_backup_slot + 1) % object_backups;
  // The result tells whether objects.txt itself was written; a failed backup does not show in it.
  return write_scenery_file("objects.txt", user_objects_text());
}

bool scene::save_generated_objects() { return write_scenery_file("tile_objects.txt", generated_objects_text()); }

bool scene::save_absolute_objects(std::string_view file_name) {
  return write_scenery_file(file_name, placement_objects_text(placement_units::degrees, file_name));
}

bool scene::save_relative_objects(std::string_view file_name) {
  return write_scenery_file(file_name, placement_objects_text(placement_units::camera_metres, file_name));
}

// The file name is also passed on as text, because the tile format's header quotes it.
bool scene::save_tile_unit_objects(std::string_view file_name) {
  return write_scenery_file(file_name, placement_objects_text(placement_units::tile_fractions, file_name));
}

std::string scene::tile_object_file_name() const {
  const scene_proxie& w = g_scene_proxie;
  double x = 0, z = 0;
  const int selected = w.selected_count();
  int counted = 0;
  for (int i = 0; i < selected; ++i)
    if (const frame* node = w.selected_objects[i]) {
      x += node->get_x();
      z += node->get_z();
      // The mean divides by the nodes found, not by the selection's size: x = 10, x = 30 and a
      // null give 20, where dividing by 3 would give 13.3.
      ++counted;
    }
  if (counted > 0) {
    x /= counted;
    z /= counted;
  } else {
    const vec3 camera = w.camera_world ? w.camera_world->position() : main_camera.get_position();
    x = camera.x;
    z = camera.z;
  }
  // An empty result means that no name could be found. Writing the test as !(cell_size > 0) also
  // turns away a NaN.
  if (!terrain.texture_map || terrain.cols <= 0 || terrain.rows <= 0 || !(terrain.cell_size > 0)) return {};
  // Adding the origin turns a scene position into one on the terrain grid. Column and row stay
  // doubles until the bounds test has passed, because converting a NaN or an out-of-range double
  // to an integer is undefined.
  const double column = std::trunc((x + w.origin_x) / terrain.cell_size);
  const double row = std::trunc((z + w.origin_z) / terrain.cell_size);
  // The map is never read outside its bounds: a point off the grid has no texture.
  if (!(column >= 0 && column < terrain.cols && row >= 0 && row < terrain.rows)) return {};
  // The map is stored row by row: row 2, column 3 of a grid 10 wide is cell 23.
  const std::size_t cell =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(terrain.cols) + static_cast<std::size_t>(column);
  const int texture = terrain.texture_map[cell];
  if (texture >= terrain.num_textures || texture >= terrain::max_textures) return {};
  // strnlen stops at the field's size, so a name that fills it without a terminating null is not
  // read past its end.
  std::string name(terrain.texture_names[texture],
                   strnlen(terrain.texture_names[texture], static_cast<std::size_t>(terrain::name_size)));
  // The name is cut at its first dot, so "grass.01.bmp" gives "grass.txt". Without a dot find
  // returns npos and substr keeps the whole name.
  name = name.substr(0, name.find('.'));
  if (name.empty()) return {};
  return name + ".txt";
}
