// Tests of the weather, the precipitation layers and the clouds: the sky fixture plus the world
// and application fields the weather reads and writes, restored afterwards.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/sky_fixture.h"
#include "world/scene_proxie.h"

struct weather_world_snapshot;

class weather_test : public sky_test {
 protected:
  weather_test();
  ~weather_test() override;
  void SetUp() override;
  void TearDown() override;

  // Sound calls of the sky's hooks: ("play", sound, mode) or ("stop", sound, -1).
  struct sound_call {
    std::string what;
    int sound, mode;
  };
  // Routes the sky's sounds into `sounds`.
  void listen(sky& s);
  std::vector<sound_call> sounds;
  // Puts back the world's links to the weather service and the peers as the program made them
  // (SetUp empties them so that no test reaches the program's sky by chance).
  void restore_program_links();
  mat4 camera_orientation = mat4::identity();

 private:
  std::unique_ptr<weather_world_snapshot> saved_;
};
