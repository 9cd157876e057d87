// The vehicle editor's windows: "Create a new vehicle", "Add Vehicle Components" and "Vehicle
// Elements" with its property list, and the steps of theirs that tests and the benchmark reach
// without the pointer.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class gui_window;
class gui_rect;
class vehicle;
class element;

void new_vehicle_window_proc(gui_window* w, int event);
void add_components_window_proc(gui_window* w, int event);
void vehicle_elements_window_proc(gui_window* w, int event);
void vehicle_properties_window_proc(gui_window* w, int event);
void panel_design_window_proc(gui_window* w, int event);

// ---- new vehicles
// A component's name becomes a file name beside the vehicle's own (39 characters, as the
// vehicle record holds its names).
constexpr std::size_t component_name_limit = 39;
// A picture larger than this is not copied.
constexpr std::size_t max_picture_size = 16u << 20;

struct new_vehicle_choice {
  std::string name;
  int type = 4;  // line of the type list
  std::string body;
};
// "new_vehicle_%02d" with the first number whose folder is missing, else "new_vehicle".
std::string default_vehicle_name();
// The standard components whose name holds "body", lower case without extension, in name order.
std::vector<std::string> body_component_names();
// The vehicle.cfg word of a type line (clamped to the fourteen).
const char* vehicle_type_key(int line);
// The folder and its four files; each file whole or not at all, one that fails is skipped.
void write_new_vehicle(const new_vehicle_choice& c);
// A picture copied whole; false (logged) when it could not be.
bool copy_picture(const std::string& from, const std::string& to);
// The vehicle added to the scene at the camera, the user's own, chased by the camera; false
// when it does not load (the scene unchanged).
bool load_new_vehicle(const std::string& name);

// ---- components
// The eleven lines of the type list.
extern const char* const component_types[11];
// The component files of a type word (lower case; "all types" all), the standard folder first,
// then the vehicle's own.
std::vector<std::string> component_file_names(std::string_view type_word, const char* vehicle_name);
// A name a component file may have: one path component of up to 39 characters without blanks.
bool usable_component_name(std::string_view name);
// A jog slider's reading: its cube beyond the dead band of 1%, else 0.
float jog_step(float slider_value);

// ---- elements
// The element list's lines for the vehicle: one per element and the "[New]" lines, or a note.
std::vector<std::string> element_list_lines(const vehicle* v);
// The "[New]" line's kind and name added under the body; false when nothing was added.
bool new_element_from_line(vehicle& v, std::string_view line);
// The property lines of an element.
std::vector<std::string> element_property_lines(const vehicle& v, const element& e);
// The words the chooser offers for a property line ("[control]" or "[motor_type]"), else none.
std::vector<std::string> chooser_words(std::string_view line);
// A typed value applied to the selected element as the line's keys say; false, with the reason
// in `note`, when the value is refused (not finite, out of the key's range, 0 where it divides).
bool element_property_apply(vehicle& v, element& e, std::string_view line, std::string_view value, bool chooser,
                            std::string* note);

// ---- properties
// The list filled with the current vehicle's property lines, or the components note; the
// elements note comes before the lines.
void vehicle_properties_fill(gui_window* list);
// A typed value set on every key the line's key part names, then the vehicle rebuilt; false, with
// the reason in `why`, when the value is refused (not finite, out of the key's range, 0 where the
// physics divides). Nothing without a current vehicle.
bool vehicle_property_apply(std::string_view key_text, std::string_view value_text, std::string* why);
// vehicle.cfg rewritten whole with the block, or without it; false (a status note) when the file
// was not read whole or could not be written.
bool write_user_preferences(bool with_block);
// vehicle.cfg read again and the vehicle rebuilt at its place; false when it could not be read.
bool reload_vehicle_cfg();

// ---- panel design
// The panel's instruments, an empty line and the "[New]" lines (the program's own instruments,
// the vehicle's instrument folders, then the shared ones), or the note of a vehicle without one.
void instrument_list_fill(gui_window* list);
// The seven placement lines of an instrument of the current vehicle's panel, its box shown alone.
void instrument_properties_fill(gui_window* list, int index);
// A value set on the placement keys the line names and the instrument's frame moved, turned or
// scaled; false, with the reason in `why`, when refused (not finite, out of range, a scale not
// above 0).
bool instrument_property_apply(int index, std::string_view line, float value, std::string* why);
// A first panel for the current vehicle: its folder and an empty panel.cfg, the panel keys put
// into vehicle.cfg before the user's block, and the panel made; false when a file could not be
// written (or vehicle.cfg was not read whole).
bool create_vehicle_panel(const char* name);
