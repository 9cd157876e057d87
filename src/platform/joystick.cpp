#include "platform/joystick.h"

#include <SDL.h>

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

bool sdl_running() {
  return sys().started && sys().backend == joystick_backend::sdl && SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
}

class sdl_joystick final : public joystick_device {
 public:
  explicit sdl_joystick(SDL_Joystick* j) : j_(j) {}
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
    int n = std::min(caps().axes, joystick_axes);
    std::uint32_t bits = 0;
    for (int a = 0; a < n && a < 6; ++a) bits |= 1u << a;
    if (n > 6) bits |= axis_kind_slider;
    return bits;
  }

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
      acquired_ = false;
      return false;
    }
    return true;
  }

  bool read(joystick_state& out) const override {
    if (!acquired_ || !sdl_running()) return false;
    out = joystick_state{};
    joystick_caps c = caps();
    for (int a = 0; a < std::min(c.axes, joystick_axes); ++a) out.axes[a] = scale_joystick_axis(SDL_JoystickGetAxis(j_, a));
    for (int h = 0; h < std::min(c.hats, joystick_hats); ++h) out.hats[h] = hat_hundredths_of_degree(SDL_JoystickGetHat(j_, h));
    for (int b = 0; b < std::min(c.buttons, joystick_buttons); ++b) out.buttons[b] = SDL_JoystickGetButton(j_, b) != 0;
    return true;
  }

 private:
  SDL_Joystick* j_;
  bool acquired_ = false;
};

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
  return std::make_unique<sdl_joystick>(j);
}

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
    default: return hat_centred;
  }
}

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
  int index = device_index_of(instance_id_);
  if (index >= 0) SDL_JoystickDetachVirtual(index);
}

void virtual_joystick::set_axis(int axis, int value) {
  if (handle_) SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(handle_), axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void virtual_joystick::set_button(int button, bool down) {
  if (handle_) SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(handle_), button, down ? SDL_PRESSED : SDL_RELEASED);
}

void virtual_joystick::set_hat(int hat, int bits) {
  if (handle_) SDL_JoystickSetVirtualHat(static_cast<SDL_Joystick*>(handle_), hat, static_cast<Uint8>(bits));
}

}  // namespace platform
