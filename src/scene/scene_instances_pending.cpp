// Lights only, until the full builder of object instances exists.
#include <cstring>

#include "scene/scene.h"
#include "scene_graph/light.h"

// Only types marked available whose name contains "[Light]" get an object here; the others return
// with their instance slot untouched. x and z come from the caller, while the type's parameters
// give the height (0), the range (1) and the colour (2 to 4).
void scene::create_object_instance(frame* anchor, frame*, frame*, frame*, int type, float x, float z,
                                   int instance) {
  if (type < 0 || type >= model_capacity || instance < 0 || instance >= instance_capacity) return;
  const std::size_t t = static_cast<std::size_t>(type);
  if (model_params[t][type_available] == 0) return;
  if (model_names[t].find("[Light]") == std::string::npos) return;
  light* l = nullptr;
  if (create_light(anchor, l) != gfx::ok || !l) return;
  l->set_name(model_names[t].c_str());
  l->mode_visibility = true;
  l->set_range(model_params[t][1]);
  l->set_color(model_params[t][2], model_params[t][3], model_params[t][4]);
  l->set_position(x, model_params[t][0], z);
  instance_frames[static_cast<std::size_t>(instance)] = l;
}
