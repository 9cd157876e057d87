// Game controllers on SDL2's joystick interface.
//
// A device reports up to eight axes in the slots X, Y, Z, X rotation, Y rotation, Z rotation,
// slider 1, slider 2, scaled to -1000 .. 1000. SDL numbers only the axes a device has, so the
// slot of each comes from the kinds the device itself reports (its Linux event device's
// absolute axes); only when those are unknown does SDL's axis number stand for the slot.
// Values are
// its first four hats in hundredths of a degree clockwise from forward (0xFFFFFFFF when centred)
// and its first 32 buttons. A device is read only while acquired; the window's activation
// acquires and releases it. The null back end has no devices, so machines without controllers
// and tests run the same code.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class joystick_backend { sdl, null };

constexpr int joystick_axes = 8;
constexpr int joystick_hats = 4;
constexpr int joystick_buttons = 32;
constexpr std::uint32_t hat_centred = 0xFFFFFFFFu;

// Axis kinds of a device, as bits of joystick_device::axis_kinds.
constexpr std::uint32_t axis_kind_x = 0x01, axis_kind_y = 0x02, axis_kind_z = 0x04, axis_kind_rx = 0x08,
                        axis_kind_ry = 0x10, axis_kind_rz = 0x20, axis_kind_slider = 0x40;

struct joystick_state {
  std::int32_t axes[joystick_axes] = {};  // X, Y, Z, X rot, Y rot, Z rot, slider 1, slider 2
  std::uint32_t hats[joystick_hats] = {hat_centred, hat_centred, hat_centred, hat_centred};
  bool buttons[joystick_buttons] = {};
};

struct joystick_caps {
  int axes = 0;
  int buttons = 0;
  int hats = 0;
};

// Starts the joystick system; false when it cannot start. Starting again keeps the back end.
bool init_joysticks(joystick_backend backend);
void shutdown_joysticks();
bool joysticks_started();
// Devices attached now.
int attached_joystick_count();

class joystick_device {
 public:
  virtual ~joystick_device() = default;
  // Opens attached device index (0 .. attached_joystick_count() - 1); null when it cannot.
  static std::unique_ptr<joystick_device> open(int index);

  virtual std::string name() const = 0;  // Windows-1252
  virtual joystick_caps caps() const = 0;
  virtual std::uint32_t axis_kinds() const = 0;  // axis_kind_* bits of the axes the device has
  virtual bool acquire() = 0;                    // false when the device is gone
  virtual void unacquire() = 0;
  virtual bool acquired() const = 0;
  // Gathers the device's new input; false when it is not acquired or has been unplugged.
  virtual bool poll() = 0;
  virtual bool read(joystick_state& out) const = 0;
};

// Where each axis of a device, in SDL's numbering, goes in joystick_state::axes, from the Linux
// absolute-axis codes (ABS_*) the device reports, in SDL's order (ascending, the hat codes left
// out); -1 for an axis without a slot. Rudder takes Z rotation when the device has none;
// throttle, wheel, gas, brake and the rest take the two sliders in turn.
std::vector<int> axis_slots_from_abs_codes(const std::vector<int>& codes);
// What reads a device's absolute-axis codes from its device node (empty when unknown). The
// default asks the event device; tests put a table of their own in its place (null restores it).
using abs_code_reader = std::vector<int> (*)(const std::string& device_path);
void set_abs_code_reader(abs_code_reader reader);

// Conversions of SDL's values (exposed for tests).
std::int32_t scale_joystick_axis(int sdl_value);
std::uint32_t hat_hundredths_of_degree(int sdl_hat_bits);

// Software devices on the SDL back end for tests: attached on construction, detached on
// destruction; the values set take effect at the next poll.
class virtual_joystick {
 public:
  virtual_joystick(const std::string& name, int axes, int buttons, int hats);
  ~virtual_joystick();
  virtual_joystick(const virtual_joystick&) = delete;
  virtual_joystick& operator=(const virtual_joystick&) = delete;
  bool attached() const { return handle_ != nullptr; }
  void set_axis(int axis, int sdl_value);  // -32768 .. 32767
  void set_button(int button, bool down);
  void set_hat(int hat, int sdl_hat_bits);

 private:
  void* handle_ = nullptr;
  int instance_id_ = -1;
};

}  // namespace platform
