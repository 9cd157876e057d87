// One cockpit: the model "panel.x" with up to 128 instruments placed on it, the value-binding
// table its instruments read through, the nav-radio slots and the pick state. A vehicle owns one
// in its body frame; the scene owns one more, standing in no parent frame, for the free camera
// and the vehicle types' default panels. The panel lives in the folder "panels\<name>", which
// holds "panel.cfg" (placement and instrument list), "panel.x" and an optional "effects.cfg".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "panels/panel_bindings.h"

class frame;
class gui_window;
class instrument;
class visual;

class panel {
 public:
  static constexpr int max_instruments = 128;
  static constexpr std::size_t name_size = 120;

  panel();
  ~panel();
  panel(const panel&) = delete;
  panel& operator=(const panel&) = delete;

  // Every slot back on the dummy of its type.
  void unbind_values() { bindings.unbind_values(); }

  // At most once per 30 ms of the world clock (either way): clears the world's received
  // navaids, then, while the panel frame was in view, moves the needles of the instruments in
  // view and ticks the instrument windows.
  void frame_move();
  static constexpr std::int32_t update_interval_ms = 30;

  // Loads "panels\<name>" (or the vehicle folder's own) under the parent frame, which may be
  // null (the scene's panel). The caller sets the name, the placement and the scale first, and
  // binds the values afterwards; `marine` is the world's surface-panel flag.
  void load(frame* parent, bool marine);
  // Releases everything load built and unbinds the values.
  void unload();
  // Applies "<folder>\effects.cfg" (reflection and bump maps by part name); silent when missing.
  void load_effects(std::string_view folder);
  // Appends and loads one instrument at the panel frame's origin; nothing at 128.
  void add_instrument(std::string_view instrument_name, bool marine);
  // Deletes one instrument; an index outside the list is ignored.
  void remove_instrument(int index);
  // The radio slot, the readout count and, for the window and plug-in types, the cockpit window
  // of one instrument (its callback from g_instrument_window_callbacks, sent event 0 now).
  void setup_instrument(int index);
  // Closes and deletes the instrument windows, then sets up every instrument again in its new
  // order (radio slots, readout count, windows). Returns the instrument count.
  int rebuild_instrument_windows();

  // ---- The nav radios (panel_radios.cpp). Radio 1 is the ADF, 2 NAV1, 3 NAV2.
  // Tunes the instrument serving the radio to a navaid of the world's table; false, and nothing
  // changed, for an index outside the table or a kind the radio's instrument cannot take.
  bool tune_radio(int navaid_index, int radio);
  // The navaid the radio's instrument is tuned to; false when none.
  bool get_tuned_navaid(int radio, int& index) const;
  // The distance to the radio's navaid; false when not tuned (or, for the ADF, not received).
  bool get_navaid_distance(int radio, float& metres) const;
  // Every knob to 0 and every tuned navaid to none.
  void reset_radios();
  // Gyros to knob 0, ADFs to the bound heading.
  void calibrate_gyro_adf();

  // ---- Picking with the mouse (panel_picking.cpp); points are client pixels.
  // Presses at a point: an instrument window takes it first, then the first instrument in panel
  // order whose frame the pick ray meets (not the nearest). True when something was picked.
  bool pick(int x, int y);
  // The pointer moves without a pick: the instrument windows hover.
  void hover_windows(int x, int y);
  // The pointer moves while the button is held: the picked window is dragged, or the picked
  // instrument's knob turns by pi x amount x the frame time and the label shows its reading.
  void turn_knob(int x, int y, float amount);
  // The text shown for the pick: the knob label, else the picked window's or instrument's name
  // in capitals (" - N1" / " - N2" on a nav radio). `text` stays as it was with no pick.
  bool get_picked_name(std::string& text) const;
  // Ends the pick, and any drag inside an instrument window.
  void release_pick();

  // ---- Drawing (panel_readouts.cpp)
  // The readout visual's draw callback (`data` is the panel): readout texts on their instruments'
  // faces and the instrument windows on the panel, in the main pass only.
  static void draw_readouts(void* data);

  // Reads "<folder>\panel.cfg"; false (logged "Failed to load %s") when it cannot be read.
  bool read_cfg(std::string_view folder);
  // The same over the file's text (the instruments already held are deleted first).
  void read_cfg_text(std::string_view text, std::string_view file_name);
  // Writes "<folder>\panel.cfg" whole or not at all; false (logged "Failed to save %s"), also
  // when the file this panel was read from was not taken whole (cut at its size bound, or a
  // refused instrument name): saving would drop what the read left out of the user's file.
  bool save_cfg(std::string_view folder) const;
  // The text save_cfg writes.
  std::string cfg_text() const;

  // Deletes every instrument and nulls its entry; the count becomes 0.
  void delete_instruments();
  // Sends each instrument window its close event once and deletes it; the count becomes 0.
  void delete_windows();

  // The plug-in interface: the table is the record's first member, slot n at byte 8 n.
  panel_bindings bindings;
  frame* panel_frame = nullptr;
  std::int32_t last_update_ms = 0;
  char name[name_size] = {};
  float x = 0, y = 0, z = 0;
  float alfa = 0, beta = 0, gama = 0;  // pitch, yaw, roll of the panel frame (radians)
  float scale = 1;                     // the caller's scale times the file's "[scale]"
  float xpos = 0, ypos = 0, zpos = 0;  // offset of the panel model in the panel frame
  float file_scale = 1;                // the file's "[scale]" as read, written back unchanged
  char label[40] = {};
  std::int32_t instrument_count = 0;
  std::int32_t picked_instrument = 0;  // 1 + index, 0 = none
  std::int32_t picked_type = 0;
  instrument* instruments[max_instruments] = {};
  std::int32_t adf_slot = -1, ils_slot = -1, nav1_slot = -1, nav2_slot = -1;
  std::int32_t window_count = 0;
  std::int32_t readout_count = 0;
  std::int32_t picked_window = 0;  // 1 + index, 0 = none
  std::int32_t window_instrument[max_instruments] = {};
  gui_window* windows[max_instruments] = {};
  visual* readout_visual = nullptr;  // in the panel frame's tree
  bool cfg_read_whole = true;        // the last panel.cfg read took every entry of the file
};
static_assert(std::is_standard_layout_v<panel>);
static_assert(offsetof(panel, bindings) == 0 && sizeof(panel_bindings) == 323 * 8);
