// A blinker: a navigation light, a buoy's light or a lighthouse. Its rhythm (phases) and its
// colour by the bearing it is seen from (sectors) come from a blink definition file; the light is
// a light decal child that glows at night while its phase is lit. The definition may add a model
// (the buoy, the lamp post), and a model whose name holds "float" rides with the light on a
// floater. A blinker whose definition does not open has no light and draws nothing of its own.
#pragma once
#include <string>

#include "scene_graph/frame.h"
#include "scenery/blink_def.h"

class decal;
class mesh;

class blinker : public frame {
 public:
  blinker();
  ~blinker() override;

  // Reads the definition; the model's and the light's places and sizes are scaled by (sx, sy,
  // sz) component-wise. False, with the defaults and no light, when the file does not open.
  bool load(const std::string& path, float sx, float sy, float sz);

  void render() override;
  void frame_move() override;

  // Whether the current phase is lit.
  bool lit() const { return def.phase_state[static_cast<std::size_t>(phase)] > 0; }
  // The light's colour seen from the camera: sets it on the light and remembers the bearing.
  void colour_for_camera();

  blink_definition def;  // phases, sectors and the model's description
  bool floating = false;
  std::int32_t phase = 0;
  float phase_time = 0;      // s since the cycle start; starts at a random point of its first 3 s
  float camera_bearing = 0;  // radians, from the light towards the camera, at the last drawing
  decal* light = nullptr;    // a child (or the floater's); owned through the tree
  mesh* model = nullptr;

 private:
  decal* add_light(frame& parent, float width, float height, const vec3& at);
};

// An owned blinker attached under `parent`; false (out null) when it cannot be made.
bool create_blinker(frame* parent, blinker*& out);

// A waypoint mark: a blinker of "common\blink_wpt.def" at scale 1 under `group`; null when it
// cannot be made. The scene hands it to the world's route marks.
frame* make_waypoint_mark(frame& group);
