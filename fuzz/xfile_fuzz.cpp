// libFuzzer entry point for the .x reader, the loaders built on it and the model nodes' whole
// load path (a recording device stands in for the GPU; the input is written to a private folder).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "model_exercise.h"
#include "platform/gfx/record_device.h"
#include "xfile_exercise.h"

// The application services' globals: the target links the scene graph and the layers below it.
d3d_app g_app;
input_manager g_input_manager;
sound_manager g_sound_manager;
speech g_speech;
namespace {
const std::string no_scenery, no_vehicle;
}
file_util g_file_util(no_scenery, no_vehicle);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  char folder[] = "/tmp/quelmar_fuzz_XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  gfx::record_config() = gfx::record_adapter_config{};
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  g_app.present_params = p;
  if (adapter->create_device(p, 0, g_app.device) != gfx::ok) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  xfuzz::exercise(bytes);
  xfuzz::exercise_models(bytes);
  // The log would fill with the refusals of bad inputs.
  g_app.log_text.clear();
  return 0;
}
