// libFuzzer entry point for the situation file reader: the input is read as a situation file
// against a small scenery and vehicle index, then summarised, and its vehicles removed one by
// one from the front and from the back, so that every count the reader stored is walked.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

// The globals the world layer and those below it use: the target links the world alone.
d3d_app g_app;
input_manager g_input_manager;
sound_manager g_sound_manager;
speech g_speech;
scene_proxie g_scene_proxie;
file_util g_file_util(g_scene_proxie.scenery_name, g_scene_proxie.vehicle_folder);
situation g_situation;

namespace {

void index_entries() {
  scene_proxie& w = g_scene_proxie;
  const struct {
    const char* name;
    float left, lower, right, upper;
  } areas[] = {{"bay", 0, 0, 10, 10}, {"harbour", 2, 2, 3, 3}, {"globe", -180, -90, 180, 90}};
  for (const auto& a : areas) {
    const int i = w.scenery_count++;
    std::snprintf(w.scenery_names[i], sizeof w.scenery_names[i], "%s", a.name);
    w.scenery_left[i] = a.left;
    w.scenery_lower[i] = a.lower;
    w.scenery_right[i] = a.right;
    w.scenery_upper[i] = a.upper;
  }
  const char* vehicles[] = {"Sloop", "Tug", "Trainer"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(w.vehicle_index_name[i], sizeof w.vehicle_index_name[i], "%s", vehicles[i]);
    w.vehicle_index_type[i] = i * 7;  // 0, 7 and 14: the ends of the codes
  }
  w.vehicle_index_count = 3;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  char folder[] = "/tmp/quelmar_fuzz_XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  index_entries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  situation& s = g_situation;
  s.read_text("situations\\fz.txt", std::string_view(reinterpret_cast<const char*>(data), size), g_scene_proxie);
  (void)s.summary_text(g_scene_proxie);
  s.selected_vehicle = s.vehicle_count;
  for (bool front = true; s.vehicle_count > 0; front = !front) s.remove_vehicle(front ? 0 : s.vehicle_count - 1);
  (void)s.summary_text(g_scene_proxie);
  g_app.log_text.clear();
  return 0;
}
