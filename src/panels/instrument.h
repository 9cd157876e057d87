// One gauge, switch, readout or window on a cockpit panel, and the needles an analog instrument
// turns. The instrument's name is its folder under "instruments" and also decides what it is: the
// name table turns the first name part found in it into a type code. Its "instrument.cfg" gives
// the needles' placement and calibration, or a readout's text box and colour.
#pragma once
#include <cstdint>
#include <string_view>
#include <cstddef>

class frame;
class panel;
class cfg_words;

class needle {
 public:
  needle() = default;
  // The needle frame belongs to the instrument frame's tree: nothing is released here.
  ~needle() = default;

  // Reads one needle record (eight values, each followed by its label) and sets the gain. Values
  // the text no longer supplies stay 0. False when the words had already ended.
  bool read_cfg(cfg_words& words);
  // Creates the frame "needle_frame" under the instrument frame (the previous one deleted), loads
  // "<folder>\needle<index>.x" into a mesh scaled by `scale`, and places the frame at x, y, z.
  void load(frame* instrument_frame, int index, std::string_view folder);

  // ---- The steps the needle laws are made of
  // The value held to [min_value, max_value]; min_value wins when the range is reversed.
  float clamp_value(float v) const;
  // The angle held to [min_angle, max_angle] likewise.
  float clamp_angle(float a) const;
  // min_angle + gain (v - min_value).
  float lin(float v) const;
  // The same from the four calibration values each time; an empty value range takes gain 1,
  // as lin does, so no division by zero reaches the needle's matrix.
  float span(float v) const;
  // The needle frame's rotation replaced by one about its own z, x or y axis; position and
  // scale stay.
  void roll(float a);
  void pitch(float a);
  void yaw(float a);
  // The needle frame at its configured place moved by `distance` along x (0), y (1) or z (2).
  void slide(int axis, float distance);
  // The needle drawn and hit-tested only while `on`; its world follows a change.
  void show(bool on);

  frame* needle_frame = nullptr;
  float x = 0, y = 0, z = 0;  // in the instrument frame, scaled
  float scale = 0;            // of the needle model, scaled
  float min_value = 0, max_value = 0;
  float min_angle = 0, max_angle = 0;  // radians; a distance for the sliding laws
  // Angle per unit of value; 1 for an empty value range, so no law divides by zero.
  float gain = 0;
  float value = 0, angle = 0;  // last value and angle the laws gave
};

class instrument {
 public:
  static constexpr int max_needles = 8;
  static constexpr std::size_t name_size = 64;

  // The type codes of the classes that load no instrument.cfg.
  static constexpr int first_window_type = 201;
  static constexpr int plugin_type = 250;

  instrument() = default;
  ~instrument();
  instrument(const instrument&) = delete;
  instrument& operator=(const instrument&) = delete;

  // Deletes the needle records and the instrument frame with its tree.
  void release();

  // The name, cut to 63 characters.
  void set_name(std::string_view text);
  // Type code and switch flag from the name.
  void set_type_from_name();
  // The type code of a name: the first part of the name table that occurs in it, 0 for none.
  static int type_of_name(std::string_view name);

  // Builds the instrument under the panel frame: its frame, and for the analog, switch and
  // readout types its file, dial, needles and the adjustments of its type. `marine` is the
  // world's surface-panel flag. Loading again releases first.
  void load(frame* parent, class panel* owner, bool marine);

  // Reads "<folder>\instrument.cfg"; false (logged "Failed to load %s") when it cannot be read.
  bool read_cfg(std::string_view folder);
  // The same over the file's text: needle block for types up to 100, readout block above.
  void read_cfg_text(std::string_view text);

  // ---- Needle laws (panel_laws.cpp, panel_navaids.cpp)
  // Moves every needle by the law of the type, reading the owning panel's bindings; types
  // without a law, and an instrument without a panel, do nothing.
  void update();
  // Distance, bearing and elevation of the tuned navaid from the instrument frame, whether it is
  // received, and the world's received-navaid record for the beams.
  void track_navaid();
  // The attitude and radio instruments, one needle each call.
  void update_horizon(int index);
  void update_turn(int index);
  void update_gyro(int index);
  void update_adf(int index);
  void update_rmi(int index);
  void update_vor(int index);
  void update_ils(int index);
  void update_nsd(int index);
  void update_adi(int index);
  void update_hsi(int index);

  class panel* panel = nullptr;  // the owning panel, set by load
  frame* instrument_frame = nullptr;
  char name[name_size] = {};
  std::int32_t type = 0;
  bool is_switch = false;
  float slide_scale = 1;
  float scale = 1;
  float x = 0, y = 0, z = 0;
  float alfa = 0, beta = 0, gama = 0;  // pitch, yaw, roll (radians)
  float display_x = 0, display_y = 0, display_spare = 0, display_size = 0;
  std::uint32_t display_color = 0;  // ARGB
  bool display_bold = true;
  std::int32_t needle_count = 0;
  needle* needles[max_needles] = {};
  std::int32_t tuned_navaid = -1;
  float knob = 0;
  float navaid_distance = 0;
  float navaid_elevation = 0, navaid_bearing = 0, navaid_course = 0;
  bool receiving = false;
  // The surface-panel flag the instrument was loaded with: the laws of the throttles follow the
  // needle chain load made, whatever panel loaded since.
  bool marine = false;

 private:
  void delete_needles();
  // The chains, marine variants, recalibrations, slide scale and lamps, in that order.
  void adjust_after_load(bool marine);
};
