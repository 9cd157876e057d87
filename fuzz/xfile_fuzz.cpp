// libFuzzer entry point for the .x reader, the loaders built on it and the model nodes' whole
// load path (a recording device stands in for the GPU; the input is written to a private folder).
#include <unistd.h>

#include <cstdlib>
#include <string>

// The application services' globals: the target links the scene graph and the layers below it.
#include "../tests/layers/app_globals.h"
#include "app/d3d_app.h"
#include "model_exercise.h"
#include "platform/gfx/record_device.h"
#include "xfile_exercise.h"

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
