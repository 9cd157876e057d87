// A weapon standing in the scenery as an object: a gun, launcher, laser or water cannon that on
// its own looks for a vehicle of another side within its range and arcs, aims, turns and fires,
// and that hits can break. The weapon's node chain hangs under this node.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "effects/weapon.h"
#include "scene_graph/frame.h"

class ground_weapon : public frame {
 public:
  ground_weapon();
  ~ground_weapon() override;

  // Deletes the weapon (its nodes with it); what else hangs here (a broken model) goes with the
  // frame's own release.
  void release_children() override;
  // Searches, aims, fires and steps the weapon, then the children once.
  void frame_move() override;

  // Loads the weapon named by an object name "<folder>.wpn", the scenery's own weapons folder
  // first; false (logged, the node stays an inert object with no weapon) when it cannot.
  bool load(std::string_view object_name);
  // The weapon stops acting for good, and "broken.x" of its folder, when there is one, replaces
  // its models.
  void set_broken();
  // The folder name of an object name: everything before its first ".wpn".
  static std::string_view weapon_name_of(std::string_view object_name);

  std::int32_t next_search_ms = 0;  // no search and no shot before this tick
  std::int32_t next_fire_ms = 0;    // no shot before this tick
  std::unique_ptr<::weapon> weapon;
  bool broken = false;

 private:
  // The first vehicle of the world's list that the weapon may and can engage; null when none.
  frame* find_target();
};

// An owned ground weapon attached under `parent` (none for null); false (out null) when it
// cannot be made.
bool create_ground_weapon(frame* parent, ground_weapon*& out);
// The same without a parent: the caller attaches or deletes it.
bool create_ground_weapon_unattached(ground_weapon*& out);
