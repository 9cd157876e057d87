// Loading a vehicle folder into a constructed record: vehicle.cfg, the textures, the type's
// frames with the models and every further file of the folder, the size check, the camera and
// the sounds. Also the rebuilds the vehicle windows ask for: the physical model, the element
// tree from elements.cfg, and the part frames after the model changed.
#include "vehicle/record/vehicle_load.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/draw/vehicle_deck_profile.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/sound/vehicle_sounds.h"
#include "world/scene_proxie.h"

vehicle_load_steps g_vehicle_load_steps = [] {
  vehicle_load_steps steps;
  steps.gather_parts = [](vehicle& v) { v.gather_parts(); };
  steps.init_part_frames = [](vehicle& v) { v.init_part_frames(); };
  steps.load_profile_texture = load_profile_texture;
  steps.load_deck_texture = load_deck_texture;
  steps.create_water_effects = [](vehicle& v) { v.create_water_effects(); };
  steps.find_wing_sets = [](vehicle& v) { return v.find_model_animation_sets(); };
  steps.load_pilot_figure = [](vehicle& v, float x, float y, float z) { v.load_pilot_figure(x, y, z); };
  steps.load_crew = [](vehicle& v) { v.load_crew(); };
  steps.load_sounds = vehicle_sounds::load_sounds;
  return steps;
}();

namespace {

constexpr float half_turn = 3.1415927f;
// A vehicle larger than this was made in the wrong units (or is no vehicle): it is not loaded.
constexpr float max_size = 1000;
constexpr int lights_part = 139;
// Texture cache kinds: as the file is, and black keyed out.
constexpr int plain_texture = 0, black_transparent = 1;

template <class F, class... A>
void run(const F& step, A&&... args) {
  if (step) step(std::forward<A>(args)...);
}

// The loader's current vehicle folder and the [full_color] setting, as they were before the load,
// put back however the load ends: a failed load must not redirect the next one's model look-ups.
class load_scope {
 public:
  load_scope() : folder_(g_scene_proxie.vehicle_folder), full_color_(g_app.full_color) {}
  ~load_scope() {
    g_scene_proxie.vehicle_folder = folder_;
    g_app.full_color = full_color_;
  }
  load_scope(const load_scope&) = delete;
  load_scope& operator=(const load_scope&) = delete;
  bool full_color() const { return full_color_; }

 private:
  std::string folder_;
  bool full_color_;
};

// Whether a file of the folder exists, as itself or as its scrambled ".xx" form.
bool model_exists(const std::string& path) {
  std::string probe = path;
  return g_file_util.file_exists(probe, ".xx");
}

void scale_model(frame* node, float factor) {
  if (node && factor != 0) node->scale(factor, factor, factor);
}

// An animated model of the folder under `parent` when the file exists; null otherwise (and when
// it cannot be read: nothing of it is kept).
SHierarchy* load_animated(vehicle& v, frame* parent, const char* file) {
  const auto path = v.folder_path(file);
  if (!parent || !path || !model_exists(*path)) return nullptr;
  SHierarchy* node = nullptr;
  if (create_SHierarchy(parent, node) != gfx::ok || !node) return nullptr;
  if (node->load(*path) != gfx::ok) {
    delete_frame(node);
    return nullptr;
  }
  scale_model(node, v.scale_factor);
  return node;
}

// The figure, the smoke and the eye point never count in the body's box.
void compute_body_bounds(vehicle& v) {
  frame* const helpers[] = {v.pilot_frame, v.smoke_frame, v.view_frame};
  bool was[3] = {};
  for (int i = 0; i < 3; ++i)
    if (helpers[i]) {
      was[i] = helpers[i]->enabled;
      helpers[i]->enabled = false;
    }
  if (v.body_frame) {
    v.body_frame->compute_radius();
    v.body_frame->compute_box();
  }
  v.read_box_cfg();
  for (int i = 0; i < 3; ++i)
    if (helpers[i]) helpers[i]->enabled = was[i];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Load

bool vehicle::load(const char* folder, int index) {
  vehicle_index = index;
  const std::string_view folder_name = folder ? std::string_view(folder) : std::string_view();
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), folder ? folder : "");
  // The name becomes a folder of the program: one plain component that fits the record whole.
  if (vehicle_files::check_name(folder_name, name_size - 1) != vehicle_files::name_check::ok) {
    g_app.log_message("The vehicle folder name %.60s is not one plain folder name", folder ? folder : "");
    g_app.log_message("Failed to load %.60s", folder ? folder : "");
    name[0] = 0;
    return false;
  }
  load_scope scope;
  g_scene_proxie.vehicle_folder = "vehicles\\" + std::string(folder_name);

  if (!read_vehicle_cfg()) {
    g_app.log_message("Failed to load %s", name);
    return false;
  }
  g_app.full_color = is_full_color != 0 || scope.full_color();

  auto own_or_default = [this](const char* own, gfx::texture_ptr& out) {
    const auto path = folder_path(own);
    std::string probe = path ? *path : std::string();
    if (path && g_file_util.file_exists(probe))
      g_app.load_texture(*path, out, black_transparent, true);
    else
      g_app.load_texture("graphics\\rope.dds", out, plain_texture, true);
  };
  own_or_default("rope.bmp", rope_texture);
  own_or_default("chain_a.bmp", chain_texture);
  g_app.load_texture("graphics\\light.dds", light_texture, plain_texture, true);

  build_frames();
  g_app.full_color = scope.full_color();

  // Not above 1000 m, and a number at all.
  if (!(size <= max_size)) {
    g_app.log_message("Failed to load %s", name);
    char text[80];
    std::snprintf(text, sizeof text, "Failed to load %s", name);
    g_scene_proxie.status_text = text;
    unload();
    return false;
  }

  ::pov_camera* camera = new (std::nothrow)::pov_camera;
  if (camera) {
    camera->owned = true;
    camera->target = view_camera;
    camera->distance = size;
    // The view angles, not the followed ones: a followed pitch of 0.5 put the orbit under the
    // water and it took the slow pitch follow half a minute to come up.
    camera->look_pitch = 0.5f;
    camera->look_heading = half_turn;
  }
  pov_camera = camera;
  // The tank as loaded, before the first frame works it out: windows and scripts read it at once.
  fuel_fraction = fuel_time > 0 ? fuel / fuel_time : 0;

  run(g_vehicle_load_steps.load_sounds, *this);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The models and the further files

void vehicle::load_models() {
  read_smokes_cfg();
  read_flames_cfg();
  read_components_cfg();

  if (component_count == 0 && body_frame) {
    std::string main_path;
    for (const char* file : {"vehicle.x", "plane.x", "boat.x", "body.x"}) {
      const auto path = folder_path(file);
      if (!path) break;
      main_path = *path;
      if (model_exists(main_path)) break;
    }
    if (!main_path.empty()) {
      g_scene_proxie.loading_message("Loading %.100s", platform::shown_path(main_path).c_str());
      delete_frame(model);
      const bool simple = vehicle_files::contains(vehicle_files::lower(main_path), "boat.x") &&
                          (g_app.use_simple_mesh || is_simple_mesh != 0);
      if (simple) {
        mesh* m = nullptr;
        if (create_mesh(body_frame, m) == gfx::ok && m) {
          m->load(main_path);
          model = m;
        }
      } else {
        hierarchy* h = nullptr;
        if (create_hierarchy(body_frame, h) == gfx::ok && h) {
          h->load(main_path);
          model = h;
        }
      }
    }
    // The simplified and the wrecked model, shown instead of the model by the visual state.
    auto extra = [this](const char* file, frame*& out) {
      const auto path = folder_path(file);
      if (!path || !model_exists(*path)) return;
      g_scene_proxie.loading_message("Loading %.100s", platform::shown_path(*path).c_str());
      hierarchy* h = nullptr;
      if (create_hierarchy(body_frame, h) != gfx::ok || !h) return;
      h->load(*path);
      scale_model(h, scale_factor);
      h->enabled = false;
      out = h;
    };
    extra("simple.x", simple_model);
    extra("broken.x", broken_model);
    if (const auto path = folder_path("lights.x"); path && model && model_exists(*path)) {
      mesh* m = nullptr;
      if (create_mesh(model, m) == gfx::ok && m) {
        m->load(*path);
        m->set_light_modes(true, false);
        part_frames[lights_part] = m;
      }
    }
  }
  scale_model(model, scale_factor);

  compute_body_bounds(*this);

  if (type == vehicle_type::land) read_steering_wheels();
  if (type == vehicle_type::boat || type == vehicle_type::sub) read_parts_cfg();
  run(g_vehicle_load_steps.gather_parts, *this);
  run(g_vehicle_load_steps.init_part_frames, *this);
  read_effects_cfg();

  run(g_vehicle_load_steps.load_profile_texture, *this);
  run(g_vehicle_load_steps.load_deck_texture, *this);

  vec3 low, high;
  vehicle_build::model_box(*this, low, high);
  size = std::max({wing_span, high.x - low.x, high.z - low.z});
  if (mass_frame) mass_frame->radius = std::max(0.5f * size, 5.0f);

  if (const auto path = folder_path("gear.x"); path && model_exists(*path)) {
    gear_model = load_animated(*this, body_frame, "gear.x");
    has_gear = gear_model != nullptr;
  }
  for (int i = 0; i < anim_model_count; ++i) {
    char file[24];
    if (i == 0)
      std::snprintf(file, sizeof file, "anim.x");
    else
      std::snprintf(file, sizeof file, "anim_%d.x", i);
    anim_models[i] = load_animated(*this, body_frame, file);
  }
  engine_model = load_animated(*this, body_frame, "engine.x");
  wheels_model = load_animated(*this, body_frame, "wheels.x");

  if (const auto path = folder_path("wing.x"); wing_frame && path && model_exists(*path)) {
    CSkinnedMesh* wing = nullptr;
    if (create_CSkinnedMesh(wing_frame, wing) == gfx::ok && wing) {
      if (wing->load(*path) == gfx::ok) {
        wing_model = wing;
        scale_model(wing_model, scale_factor);
        if (g_vehicle_load_steps.find_wing_sets && g_vehicle_load_steps.find_wing_sets(*this)) {
          wing_model->select_animation_set(wing_anim.index(8));
          wing_anim.state = 8;
        }
      } else {
        delete_frame(wing);
      }
    }
  }

  run(g_vehicle_load_steps.create_water_effects, *this);
  run(g_vehicle_load_steps.load_pilot_figure, *this, 0.0f, 0.0f, 0.0f);
  run(g_vehicle_load_steps.load_crew, *this);
  create_panel(0, 0, 0);
  read_lights_cfg();
  read_stores_cfg();
  read_views_cfg();
  read_trails_cfg();
  read_cables_cfg();

  if (smoke_frame && g_vehicle_effects.make_flame && !engine_flame) {
    flame_request r;
    r.trail = true;
    engine_flame = g_vehicle_effects.make_flame(*smoke_frame, r);
    // Hidden until the heating glow of the visual state shows it.
    if (engine_flame) engine_flame->enabled = false;
  }

  if (view_frame) {
    if (is_hot_air && !burner_lamp && create_light(view_frame, burner_lamp) == gfx::ok && burner_lamp)
      burner_lamp->set_range(100);
    if (!cockpit_lamp && create_light(view_frame, cockpit_lamp) == gfx::ok && cockpit_lamp) {
      cockpit_lamp->set_color(1, 0.75f, 0.5f);
      cockpit_lamp->set_specular(0, 0, 0);
      cockpit_lamp->set_range(50);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Rebuilds

void vehicle::rebuild_frames() {
  clamp_settings();
  delete_elements();
  build_frames();
  if (main_rotor) {
    main_rotor->rotor_speed = rotor_speed;
    main_rotor->fuel_left = fuel;
  }
  if (engine1) {
    engine1->rpm = rpm;
    engine1->fuel_left = fuel;
  }
  sync_root_element();
}

void vehicle::reload_elements() {
  delete_elements();
  if (read_elements_cfg())
    sync_root_element();
  else
    rebuild_frames();
}

void vehicle::reload_parts() {
  parts_stale = 0;
  std::fill(std::begin(part_frames), std::end(part_frames), nullptr);
  std::fill(std::begin(part_rest), std::end(part_rest), mat4{});
  compute_body_bounds(*this);
  run(g_vehicle_load_steps.gather_parts, *this);
  run(g_vehicle_load_steps.init_part_frames, *this);
  read_effects_cfg();
  classify_elements();
  if (crashed) reset_physics();
}
