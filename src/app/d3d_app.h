// The application object: window handles and display geometry, most of the program's settings,
// the graphics device with its presentation parameters and capabilities, the run-time flags the
// frame loop and the draw code share, the text log and the texture cache.
#pragma once
#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/image.h"
#include "platform/log_file.h"
#include "platform/window.h"

// Which pass is being drawn (d3d_app::render_pass); the render passes set one around their
// draws and restore `ordinary`.
namespace draw_pass {
enum : int {
  shadow_map = 0,        // depth into the shadow maps
  shadow_receiving = 1,  // the main pass that receives the shadows
  caustics = 2,          // the underwater caustics pass
  ordinary = 3,          // every other drawing
  footprint = 4,         // depths only, of the opaque meshes the fixed pipeline draws
};
}  // namespace draw_pass

class d3d_app {
 public:
  d3d_app();
  ~d3d_app();
  d3d_app(const d3d_app&) = delete;
  d3d_app& operator=(const d3d_app&) = delete;

  // ---- Window and program
  void* instance = nullptr;
  platform::wnd main_window = nullptr;
  platform::wnd camera_window = nullptr;
  platform::wnd map_window = nullptr;
  platform::wnd radar_window = nullptr;
  platform::wnd attitude_window = nullptr;
  std::string title;    // at most 39 characters
  std::string version;  // at most 39 characters
  int sleep_time = 0;
  int max_step = 10;
  int replay_time = 1000;
  int display_width = 0;
  int display_height = 0;
  int window_width = 0;
  int window_height = 0;
  int window_mode = 2;  // 0 full screen, 1 centred window, 2 maximised

  // ---- Run-time flags of the frame loop and the views
  bool idle = false;     // window minimised or closing: the loop sleeps instead of running frames
  bool paused = false;   // simulation paused
  bool in_menu = false;  // the start menu or a full-screen menu is up instead of a situation
  bool reset_pending = false;

  // ---- Settings: graphics and level of detail (the draw code, the terrain, the sky)
  bool use_caustics = true;
  bool use_offset = false;
  bool use_arrays = true;
  bool use_plants = true;
  bool use_shadow = true;
  bool use_curvature = true;
  bool use_simple_mesh = false;
  bool use_double_sided = false;
  bool use_vertical_sync = false;
  bool use_anti_aliasing = true;
  bool use_3d_arrays = false;
  bool use_dense = true;
  bool use_tile_objects = true;
  bool show_cloud_layer = true;
  bool wireframe = false;
  bool night_vision = false;  // the telescope's green view
  bool real_effects = false;
  bool hide_water = true;
  bool full_color = false;

  // ---- Settings: simulation (physics, vehicles, weapons, waypoints)
  bool use_buffet = false;
  bool use_tide = false;
  bool use_forecast = false;
  bool update_real_weather = false;  // the weather window's box; not saved
  bool check_collision = true;
  bool check_limits = true;
  bool loop_waypoints = false;
  // A followed course leans into the turn at the coming waypoint; on from the start, and no key
  // or window turns it off.
  bool anticipate_waypoint_turns = true;
  bool limited_ammo = false;
  bool collision_horn = true;
  bool pass_under_bridge = true;
  bool controls_autozero = true;
  bool resume_realtime = false;
  bool wave_reduction = true;
  bool auto_save = false;

  // ---- Settings: scenery files and the log
  bool use_scenery_scan = true;
  bool use_verbose = true;
  bool use_console = true;
  bool use_info = true;
  bool check_the_news = false;

  // ---- Settings: views, overlays and the GUI
  bool camera_upright = true;
  bool see_labels = true;
  bool see_waypoints = true;
  bool see_tips = true;
  // The cockpit eye dips with load and leans with roll changes; on from the start, and no key or
  // window turns it off.
  bool sway_view = true;
  bool hud_open = false;
  bool show_navaid_beams = true;  // the beams of the navigation aids over the view
  bool see_panel_outside = false;
  bool see_controls = true;
  bool hide_mouse = false;

  // ---- Settings: input
  bool use_joystick = false;

  // ---- Settings: the extra windows (message origin while a message of that window is handled)
  bool from_camera_window = false;
  bool from_map_window = false;
  bool from_radar_window = false;
  bool from_attitude_window = false;
  bool use_external_camera = false;
  bool use_external_map = false;
  bool use_external_radar = false;
  bool use_external_horiz = false;
  bool camera_show_waves = false;  // the External Camera window's "Show Waves" (not saved)

  // ---- Settings: NMEA output
  bool use_nmea_out = false;
  int nmea_port = 1234;
  int nmea_flags = 1;  // one bit per sentence

  // ---- Render state shared by the draw code
  int render_pass = draw_pass::ordinary;
  bool always_in_view = false;
  bool no_culling = false;  // every node counts as visible while it is raised (the cockpit panel)
  bool offscreen_pass = false;
  bool reflection_pass = false;
  bool refraction_pass = false;
  bool drawing_viewed_vehicle = false;
  bool above_water_light = true;
  bool below_high_alt = true;
  bool below_objects_alt = true;
  // The frame update asks the next render for a device reset.
  bool view_reset_pending = false;  // the ground view changed: the next render resets the device
  bool wheel_taken = false;
  bool design_mode = false;     // a scenery design tool owns the main screen
  bool g_force_effect = false;  // the view is tinted under high g
  bool show_panel = false;
  bool doors_open = false;
  bool animation_on = false;  // the application-wide animation switch, written with the vehicle's own
  bool flood_lights = false;  // the lights panel's "Flood Lights": the headlamp at night, as night vision
  float visibility = 10000.0f;
  float underwater_light = 1.0f;  // light level of the under-water view
  float fog_factor = 1.0f;
  std::uint32_t fog_color = 0xFFFFFFFF;
  std::uint32_t clear_color = 0xFFFFFFFF;
  float lod_bias = -2.0f;
  std::uint32_t ambient_color = 0xFF808080;
  int color_scheme = 0;
  int cull_mode = static_cast<int>(gfx::cull::ccw);        // ordinary geometry
  int mirror_cull_mode = static_cast<int>(gfx::cull::cw);  // mirrored (reflection) geometry

  // ---- Log
  static constexpr std::size_t log_capacity = 64000;
  std::string log_text;
  // printf-style line (integer and text conversions); a line that would fill the log is dropped.
  void log_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void log_message_v(const char* format, std::va_list args);
  // True for a zero result; otherwise logs "<name> <file> line <n>" and returns false.
  bool check_result(std::int32_t result, const char* file, int line);
  void save_log();
  std::string log_file_name = "Logfile.txt";  // empty: the log is not written
  // From here on the log goes to log_file_name (which it replaces) line by line as it grows, so
  // that the lines before a crash or a kill stay; what was logged before is written first.
  // False when the file cannot be written (reported as an unwritten file).
  bool open_log_file();
  platform::log_file log_stream;

  // ---- Files the user would lose
  // A file the program could not write (settings, last position, log; the caller logs it): said
  // once per file on the terminal, since the user cannot see the log of a folder that takes no
  // writes, and kept for the program's exit code; the window tells it too (tell_user).
  void report_unwritten(const std::string& file, const std::string& why);
  std::vector<std::string> unwritten_files;
  // A sentence about a file the user's work will not be kept in, for the window to show (the
  // scene shows what is pending in one box and empties it). Once per file.
  void tell_user(const std::string& file, const std::string& text);
  std::vector<std::string> told_files;
  std::string notice_for_user;  // pending lines, each ending in a line break

  // ---- Device part
  std::uint32_t adapter = 0;
  gfx::backend backend = gfx::backend::gl;
  std::unique_ptr<gfx::adapter> d3d;
  std::unique_ptr<gfx::device> device;
  bool windowed = true;
  bool want_stencil = true;
  std::uint32_t behavior = 0x80;  // mixed vertex processing
  gfx::present_params present_params{};
  gfx::device_caps caps{};
  gfx::display_mode display_mode{};
  int max_textures = 0;
  int max_stages = 0;
  int max_texture_size = 0;
  int max_volume_size = 0;
  int max_clip_planes = 0;
  int max_active_lights = 0;
  int vertex_shader_version = 0;
  int pixel_shader_version = 0;
  int texture_memory = 0;  // MB
  int video_memory = 0;    // MB
  bool can_a8r8g8b8 = false;
  bool can_v8u8 = false;
  bool can_table_fog = false;
  bool can_vertex_fog = false;
  bool can_bump_maps = false;
  bool can_shaders = false;
  bool can_volume_textures = false;
  bool can_stencil = false;
  bool can_32bit_indices = false;
  bool can_antialias = false;

  // Reads the display size again once the window system runs (the object exists before it).
  void refresh_display_metrics();
  // The smallest window the overlay and the dialogs are laid out for.
  static constexpr int min_window_width = 640, min_window_height = 480;
  // Keeps window_width and window_height (from the settings file) between the smallest window
  // and the display, with one log line naming what changed: a size the display cannot hold
  // would fail every start, and a tiny one would be saved back.
  void fit_window_size_to_display();

  bool create_device();
  void build_present_params();
  void report_caps();
  void read_video_memory();
  void release_device();
  bool reset_after_resize();
  // The world's device reset (release, reset, re-create); the program fills it in at start-up.
  std::function<bool()> reset_world;
  void show_window_by_mode();
  bool apply_window_style();
  void fit_window_to_mode();
  void set_default_render_states(bool ordinary_culling);
  void set_cull_ccw();
  void create_external_windows();

  // ---- Texture cache: one texture per (path, kind) shared by reference count
  static constexpr int texture_cache_size = 1024;
  std::array<std::int32_t, texture_cache_size> texture_refs{};
  std::array<std::int32_t, texture_cache_size> texture_kinds{};
  std::array<std::string, texture_cache_size> texture_names;  // the path exactly as given
  std::array<gfx::texture_ptr, texture_cache_size> textures;  // null: a free entry

  // Kinds: 0 plain (16-bit), 1 black keyed out (A1R5G5B5), 2 white with alpha from brightness,
  // 3 colour with alpha from brightness; ".dds" files load as A8R8G8B8 whatever the kind.
  bool load_texture(const std::string& path, gfx::texture_ptr& out, int kind, bool use_cache);
  // Gives back one reference and nulls the caller's pointer; false while others remain.
  bool release_texture(gfx::texture_ptr& texture);
  // A model material's texture from its folder, the kind chosen by the name's markers
  // ("_" 1, "=" 2, "#" 3, the last test that matches wins); returns the kind.
  int load_material_texture(const std::string& folder, const std::string& name, gfx::texture_ptr& out,
                            bool use_cache);
  bool load_texture_file(const std::string& path, gfx::texture_ptr& out);
  bool create_bump_map_from_file(const std::string& path, gfx::texture_ptr& out);
  bool get_normal_map(const std::string& path, gfx::texture_ptr& out, bool use_cache, float scale,
                      const gfx::texture_ptr& source = nullptr);
  // columns x rows tiles into out[column x rows + row].
  bool load_texture_tiles(const std::string& path, gfx::texture_ptr* out, int columns, int rows);
  bool create_solid_texture(gfx::texture_ptr& out, int width, int height, bool fill, std::uint32_t value);
  // Each makes its object only when `out` is null; true when `out` is set afterwards.
  bool create_render_to_surface(gfx::render_to_surface_ptr& out, int width, int height, gfx::format fmt);
  bool create_render_target_surface(gfx::surface_ptr& out, int width, int height, gfx::format fmt);
  bool create_render_target_texture(gfx::texture_ptr& out, int width, int height, gfx::format fmt);
  // Drops every cached texture and clears the tables.
  void clear_texture_cache();
};

// The extended file loader: a texture from a program path with the given options; logs
// "Failed to load %s" when nothing is made.
gfx::result create_texture_from_file_ex(gfx::device& dev, const std::string& path,
                                        const gfx::texture_load_options& options, gfx::texture_ptr& out);
// A cube texture from a DDS cube map file; logs "Failed to load %s" when nothing is made.
gfx::result create_cube_texture_from_file(gfx::device& dev, const std::string& path, gfx::texture_ptr& out);

// The one application object, defined with the other globals in their construction order.
extern d3d_app g_app;

// Name of a result code of our graphics and file layers (for example "GFX_INVALID_CALL").
const char* result_name(std::int32_t result);

