// libFuzzer entry point for the weather service's answer: the text is searched and applied to a
// sky without device objects or sea, at a fixed time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "environment/sky.h"
#include "world/scene_proxie.h"

// The globals of the layers up to the environment, which the target links.
d3d_app g_app;
input_manager g_input_manager;
sound_manager g_sound_manager;
speech g_speech;
scene_proxie g_scene_proxie;
namespace {
std::string no_scenery, no_vehicle;
sky* the_sky = nullptr;
}  // namespace
file_util g_file_util(no_scenery, no_vehicle);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  g_input_world = &g_scene_proxie;
  g_graph_world = &g_scene_proxie;
  g_scene_proxie.utc_clock = [] { return platform::civil_time{2026, 6, 21, 23, 30, 0}; };
  the_sky = new sky;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  the_sky->apply_web_weather(std::string_view(reinterpret_cast<const char*>(data), size), 45.5f, -3.25f);
  g_scene_proxie.clear_messages();
  g_scene_proxie.set_wind(5, 0);
  return 0;
}
