/*
 * Reads game controllers through SDL and offers software ones for tests. One shared state holds
 * the back end and whether it was started, and almost everything asks sdl_running first, so calls
 * before start, after shut-down or on the null back end fail quietly. Opening a device fixes its
 * axis-to-slot table once; after that a caller acquires it, polls to refresh SDL's values, then
 * reads them into a joystick_state.
 */
#include "platform/joystick.h"

#include <SDL.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/window.h"

namespace platform {

namespace {

struct joystick_system {
  joystick_backend backend = joystick_backend::null;
  bool started = false;
};

// Never destroyed: the program's global objects may still call in while statics are torn down.
joystick_system& sys() {
  static joystick_system& s = *new joystick_system;
  return s;
}

// Asks SDL as well as our own flag, because SDL can be stopped elsewhere while started is still
// true.
bool sdl_running() {
  return sys().started && sys().backend == joystick_backend::sdl && SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
}

// Returns the codes in ascending order, the order SDL numbers axes in. An empty result means
// unknown, and the device then falls back to SDL's numbers.
std::vector<int> read_event_device_abs_codes(const std::string& path) {
  std::vector<int> codes;
  if (path.empty()) return codes;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return codes;
  // One bit per code, rounded up to whole longs: 64 codes fit one 64-bit long.
  unsigned long bits[(ABS_MAX + 1 + 8 * sizeof(unsigned long) - 1) / (8 * sizeof(unsigned long))] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof bits), bits) >= 0) {
    const std::size_t per = 8 * sizeof(unsigned long);
    for (int c = 0; c < ABS_MAX; ++c) {  // SDL stops short of ABS_MAX too
      if (c >= ABS_HAT0X && c <= ABS_HAT3Y) continue;  // SDL makes these hats
      if ((bits[c / per] >> (c % per)) & 1) codes.push_back(c);
    }
  }
  ::close(fd);
  return codes;
}

abs_code_reader& current_reader() {
  static abs_code_reader r = read_event_device_abs_codes;
  return r;
}

class sdl_joystick final : public joystick_device {
 public:
  explicit sdl_joystick(SDL_Joystick* j) : j_(j) {
    const int n = std::max(0, SDL_JoystickNumAxes(j_));
    const char* path = SDL_JoystickPath(j_);
    std::vector<int> codes = current_reader()(path ? path : "");
    // Codes are matched to SDL's axes by position alone, so a differing count would shift every
    // later axis into a wrong slot; the table is used only when the counts agree.
    if (static_cast<int>(codes.size()) == n) {
      slots_ = axis_slots_from_abs_codes(codes);
    } else {
      // Nothing known of the kinds: SDL's number is the slot.
      for (int a = 0; a < n; ++a) slots_.push_back(a < joystick_axes ? a : -1);
    }
  }
  ~sdl_joystick() override {
    // The window system's shut-down may already have stopped SDL and closed every device.
    if (sdl_running()) SDL_JoystickClose(j_);
  }

  std::string name() const override {
    const char* n = SDL_JoystickName(j_);
    return cp1252_from_utf8(n ? n : "");
  }

  joystick_caps caps() const override {
    joystick_caps c;
    c.axes = std::max(0, SDL_JoystickNumAxes(j_));
    c.buttons = std::max(0, SDL_JoystickNumButtons(j_));
    c.hats = std::max(0, SDL_JoystickNumHats(j_));
    return c;
  }

  std::uint32_t axis_kinds() const override {
    std::uint32_t bits = 0;
    for (int slot : slots_) {
      // Slots 0 to 5 line up with the kind bits (slot 2 gives 0x04, Z); slots 6 and 7 share the
      // one slider bit.
      if (slot >= 0 && slot < 6) bits |= 1u << slot;
      if (slot >= 6) bits |= axis_kind_slider;
    }
    return bits;
  }

  // Acquiring only sets a flag after checking that the device is still attached; the SDL handle
  // stays open from construction to destruction.
  bool acquire() override {
    acquired_ = sdl_running() && SDL_JoystickGetAttached(j_);
    return acquired_;
  }
  void unacquire() override { acquired_ = false; }
  bool acquired() const override { return acquired_; }

  bool poll() override {
    if (!acquired_ || !sdl_running()) return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(j_)) {
      // An unplugged device loses its acquisition, so later polls and reads fail until acquire
      // succeeds again.
      acquired_ = false;
      return false;
    }
    return true;
  }

  bool read(joystick_state& out) const override {
    if (!acquired_ || !sdl_running()) return false;
    // Starts from the rest state, so axes, hats and buttons the device lacks read as zero, centred
    // and up. On failure out is left untouched.
    out = joystick_state{};
    joystick_caps c = caps();
    for (int a = 0; a < std::min(c.axes, static_cast<int>(slots_.size())); ++a)
      if (slots_[static_cast<std::size_t>(a)] >= 0)
        out.axes[slots_[static_cast<std::size_t>(a)]] = scale_joystick_axis(SDL_JoystickGetAxis(j_, a));
    for (int h = 0; h < std::min(c.hats, joystick_hats); ++h) out.hats[h] = hat_hundredths_of_degree(SDL_JoystickGetHat(j_, h));
    for (int b = 0; b < std::min(c.buttons, joystick_buttons); ++b) out.buttons[b] = SDL_JoystickGetButton(j_, b) != 0;
    return true;
  }

 private:
  SDL_Joystick* j_;
  bool acquired_ = false;
  std::vector<int> slots_;  // per SDL axis, its slot in joystick_state::axes (-1: none)
};

// SDL's device indexes shift as devices come and go, while an instance id stays with its device;
// hence the search.
int device_index_of(int instance_id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) return i;
  return -1;
}

}  // namespace

bool init_joysticks(joystick_backend backend) {
  auto& s = sys();
  if (s.started) return true;
  if (backend == joystick_backend::sdl) {
    // Failure leaves started false, so a later call can try again.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    // States are read by polling; queued joystick events would pile up unread.
    SDL_JoystickEventState(SDL_IGNORE);
  }
  s.backend = backend;
  s.started = true;
  return true;
}

void shutdown_joysticks() {
  auto& s = sys();
  if (!s.started) return;
  if (s.backend == joystick_backend::sdl && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  s.started = false;
}

bool joysticks_started() { return sys().started; }

int attached_joystick_count() {
  if (!sdl_running()) return 0;
  return std::max(0, SDL_NumJoysticks());
}

std::unique_ptr<joystick_device> joystick_device::open(int index) {
  if (!sdl_running() || index < 0 || index >= SDL_NumJoysticks()) return nullptr;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) return nullptr;
  // The new object owns the handle and closes it in its destructor.
  return std::make_unique<sdl_joystick>(j);
}

// X, Y, throttle, rudder (codes 0, 1, 6, 7) give slots 0, 1, 6, 5. If Z rotation is present too,
// rudder counts as a slider: 0, 1, 5, 6, 7 give 0, 1, 5, 6, 7. Once both sliders are taken,
// further axes get -1.
std::vector<int> axis_slots_from_abs_codes(const std::vector<int>& codes) {
  const bool has_rz = std::find(codes.begin(), codes.end(), ABS_RZ) != codes.end();
  std::vector<int> slots;
  int next_slider = 6;
  for (int c : codes) {
    int slot = -1;
    if (c >= ABS_X && c <= ABS_RZ)
      slot = c;  // X, Y, Z, X rotation, Y rotation, Z rotation: the codes count as the slots do
    else if (c == ABS_RUDDER && !has_rz)
      slot = 5;
    else if (next_slider < joystick_axes)
      slot = next_slider++;
    slots.push_back(slot);
  }
  return slots;
}

// Affects only devices opened afterwards, since the reader is called once, in the device's
// constructor.
void set_abs_code_reader(abs_code_reader reader) {
  current_reader() = reader ? reader : read_event_device_abs_codes;
}

// 32767 gives 1000, 16384 gives 500, and -32768 rounds to -1000; the clamp holds values beyond
// SDL's range.
std::int32_t scale_joystick_axis(int sdl_value) {
  long v = std::lround(sdl_value * 1000.0 / 32767.0);
  return static_cast<std::int32_t>(std::clamp(v, -1000L, 1000L));
}

std::uint32_t hat_hundredths_of_degree(int bits) {
  switch (bits) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    // Reached for no direction and for impossible pairs such as up with down.
    default: return hat_centred;
  }
}

// Attaches the device, then opens it to get the handle the setters need. If either step fails,
// handle_ stays null, attached() is false and the setters do nothing.
virtual_joystick::virtual_joystick(const std::string& name, int axes, int buttons, int hats) {
  if (!sdl_running()) return;
  SDL_VirtualJoystickDesc d;
  SDL_zero(d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = static_cast<Uint16>(axes);
  d.nbuttons = static_cast<Uint16>(buttons);
  d.nhats = static_cast<Uint16>(hats);
  d.name = name.c_str();
  int index = SDL_JoystickAttachVirtualEx(&d);
  if (index < 0) return;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) {
    SDL_JoystickDetachVirtual(index);
    return;
  }
  handle_ = j;
  instance_id_ = SDL_JoystickInstanceID(j);
}

virtual_joystick::~virtual_joystick() {
  if (!handle_ || !sdl_running()) return;
  SDL_JoystickClose(static_cast<SDL_Joystick*>(handle_));
  // Detaching takes a device index, looked up now because the one from construction may have
  // moved.
  int index = device_index_of(instance_id_);
  if (index >= 0) SDL_JoystickDetachVirtual(index);
}

void virtual_joystick::set_axis(int axis, int value) {
  // Clamped before narrowing: 40000 becomes 32767, where the bare cast would wrap to -25536.
  if (handle_) SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(handle_), axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void virtual_joystick::set_button(int button, bool down) {
  if (handle_) SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(handle_), button, down ? SDL_PRESSED : SDL_RELEASED);
}

void virtual_joystick::set_hat(int hat, int bits) {
  if (handle_) SDL_JoystickSetVirtualHat(static_cast<SDL_Joystick*>(handle_), hat, static_cast<Uint8>(bits));
}

}  // namespace platform
