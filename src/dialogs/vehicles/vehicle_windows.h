// The vehicle selection windows, the gallery and Adjust Vehicles, and what they share: the vessel
// classes of the type list, placing a vehicle just added at the camera, the state text of a scene
// vehicle, the tow link, the pictures of the indexed vehicles and the add and remove
// announcements.
#pragma once
#include <functional>
#include <string>

#include "dialogs/vehicles/followed_vehicle.h"
#include "platform/gfx/resource.h"

class gui_rect;
class gui_window;
class vehicle;
class situation;

// The vehicle manager of the running scene (Change -> Vehicle, key A, request 23).
void select_vehicles_window_proc(gui_window* w, int event);
// The situation editor's choice of a vehicle for the situation being edited.
void select_vehicle_window_proc(gui_window* w, int event);
// The gallery of the indexed vehicles' pictures (request 41, key Y); a picture replaces the user's
// vehicle.
void vehicle_gallery_window_proc(gui_window* w, int event);
// Any scene vehicle's state changed on the spot, and the hub of the vehicle windows (request 24).
void adjust_vehicles_window_proc(gui_window* w, int event);

namespace vehicle_windows {

// A window emptied and framed as an open dialog with its title, scaled down and centred on a
// screen too small for the frame.
void frame_window(gui_window& w, float x1, float y1, float x2, float y2, const char* title);

// The tab row under Select Vehicles and Adjust Vehicles: Vehicles, Adjust, Design, Create, Gallery
// and Views.
void add_window_tabs(gui_window& w);
// A press on one of those tabs handled: Create frees the camera for the new vehicle's window;
// Design opens the editor on the current vehicle, taking first the scene's vehicle `selected` (the
// window's list line) when none is current, else a message box with `selection_error`; the others
// open their windows. False for any other press.
bool released_window_tab(gui_window& w, int selected, const char* selection_error);

// The scene's vehicle in slot i; null for an empty slot or one past the scene's vehicles.
vehicle* scene_vehicle(int i);

// What a window's list of the scene's vehicles was last built for. A slot alone would not do: a
// vehicle put into the slot of one removed must rebuild the list, as must a new current vehicle
// or another number of vehicles.
class scene_list_follower {
 public:
  // The list emptied when it must be built again, for count() vehicles (from now on it counts as
  // built for the scene as it is); null when it need not be, or without a list.
  gui_window* list_to_build(gui_window* list);
  // The number of vehicles the list was last built for.
  int count() const { return count_; }
  // The list is built again next time (the window was built or shown again).
  void rebuild() {
    followed_.rebuild();
    count_ = -1;
  }

 private:
  bool stale();

  followed_vehicle followed_;
  int count_ = -1;
};

// The lines of the vessel-type list, in order.
inline constexpr const char* vessel_classes[] = {"All types",  "Small Boat", "Large Boat", "Small Ship",
                                                 "Large Ship", "Submarine",  "Aircraft",   "Land Vehicle"};
inline constexpr int vessel_class_count = 8;
// Whether class line `line` keeps an index entry of that index type code (0 none, 1 .. 14) and
// size in metres; both bounds of each boat range are inclusive.
bool class_keeps(int line, int index_type, float size);

// A vehicle just added to the scene put at the camera with the camera's heading: surface
// vehicles, and every vehicle with the camera under 10 m above the surface, set down there;
// others start flying along the heading.
void place_added_vehicle(vehicle& v);
// The new vehicle (the scene's last) placed, its pilot off, its controls cleared, the camera in
// its cockpit and the other players told (message 15).
void take_added_vehicle();
// Message 16 for the vehicle in slot `index`, then the vehicle removed from the scene.
void remove_announced(int index);

// The state text of a scene vehicle under a first line of `first_format` (one %s: its name).
std::string state_text(const vehicle& v, const char* first_format);

// The tow link between the current vehicle and the scene's vehicle `selected`: with `tow_me` the
// selected one tows the current one, else the current one tows the selected one. The two
// selection errors open a message box owned by `owner`; a vehicle without the needed cable or hook is passed over.
enum class tow_outcome { linked, no_current, same_or_none, no_cable_or_hook };
tow_outcome link_tow(gui_window& owner, int selected, bool tow_me);
// Every scene vehicle lets go of its cable and of its hook.
void release_all_tows();

// "vehicles\<name>\vehicle.jpg" into the picture rect, else the default vehicle picture; the
// caption becomes the name.
void show_vehicle_picture(gui_rect& picture, const std::string& name);
// The index name usable as a folder name (one path component).
bool index_name_usable(const std::string& name);

// The situation editor's new vehicle at its map point, moved south in 250 m steps until every
// other is 250 m away; false (nothing changed) with 24 vehicles or an unusable name.
bool add_to_situation(situation& s, const char* name);

// The gallery's picture loader: the file at 200 x 150, one level, outside the texture cache;
// false when it cannot be read or made (tests count the loads through it).
std::function<bool(const std::string& path, gfx::texture_ptr& out)>& gallery_picture_loader();
// The index entry the gallery shows in its top left cell.
int gallery_first_entry();

// The typed name saved as the vehicle's replay: one file name under "replays", with ".rep" unless
// it holds it already; a refused name or a failed write gets an OK box owned by `w`.
void save_typed_replay(gui_window& w, vehicle& v, std::string name);

}  // namespace vehicle_windows
