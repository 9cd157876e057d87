#include "support/program_links.h"

#include <tuple>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "declared_links.h"
#include "design/scenery_corner.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/gui.h"
#include "navigation/nav_scene.h"
#include "net/net_session.h"
#include "panels/instrument_windows.h"
#include "scene/scene.h"
#include "scene_graph/shared_meshes.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "vehicle/record/vehicle_panel.h"
#include "vehicle/record/vehicle_step.h"
#include "vehicle/script/script.h"
#include "world/effect_spawners.h"
#include "world/radio_panels.h"
#include "world/scene_proxie.h"
#include "world/status_pictures.h"

namespace {

// Every link the program fills in and a test may change: the members its classes declare as
// links (declared_links.h, written from the headers by tests/cmake/declared_links.cmake), then
// the link tables, each whole.
auto live_links() {
#define QUELMAR_LINK(object, member) object.member,
  return std::tie(QUELMAR_DECLARED_LINKS(QUELMAR_LINK)
#undef QUELMAR_LINK
                  // The scene's step tables, its windows and the mouse's services.
                  g_scene.origin_steps, g_scene.frame_steps, g_scene.pass_steps, g_scene.draw_steps,
                  g_scene.water_steps, g_scene.command_ops, g_scene.windows, g_scene.situation_ops,
                  g_scene.vehicle_links, g_scene.ground_weapons, g_scene.mouse.services,
                  // The sky's sounds go to the scene's sound slots.
                  g_scene.sky.play_sound, g_scene.sky.stop_sound, g_scene.sky.set_sound_volume,
                  // Where the world routes the mouse, the input's targets, the session's world.
                  g_scene_proxie.mouse_targets, g_input_manager.targets, g_net_session.links, g_net_session.feedback,
                  g_cockpit_links, g_nav_scene, g_gui.procs, g_scenery_design_map_proc,
                  // The link tables of the vehicle, panel, script and window modules.
                  g_vehicle_operations, g_vehicle_step_operations, g_vehicle_load_steps, g_vehicle_draw_steps,
                  g_vehicle_build_services, g_vehicle_key_services, g_vehicle_effects, g_vehicle_effect_controls,
                  g_panel_factory, g_instrument_window_callbacks, g_radio_panels, g_status_pictures,
                  g_script_vehicle_operations, g_script_world, g_dialog_links,
                  // The lower layers' pointers at the world, the physics world and the meshes, and
                  // the session the network windows show.
                  g_input_world, g_graph_world, g_physics_world, g_shared_meshes, g_window_session);
}

template <class Refs>
auto copy_of(const Refs& refs) {
  return std::apply([](const auto&... link) { return std::make_tuple(link...); }, refs);
}

}  // namespace

struct program_links_copy {
  decltype(copy_of(live_links())) links = copy_of(live_links());
};

program_links::program_links() : saved_(std::make_unique<program_links_copy>()) {}

program_links::~program_links() = default;

void program_links::restore() const { live_links() = saved_->links; }
