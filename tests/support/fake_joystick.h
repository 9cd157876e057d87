// A joystick device of the test's own: its name, eight axes, 32 buttons and a hat, the state it
// reads set by the test, and a switch that unplugs it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/joystick.h"

class fake_joystick : public platform::joystick_device {
 public:
  explicit fake_joystick(std::string n) : name_(std::move(n)) {}
  std::string name() const override { return name_; }
  platform::joystick_caps caps() const override { return {8, 32, 1}; }
  std::uint32_t axis_kinds() const override { return 0x7F; }
  bool acquire() override {
    ++acquires;
    return acquired_ = true;
  }
  void unacquire() override { acquired_ = false; }
  bool acquired() const override { return acquired_; }
  bool poll() override { return acquired_ && !unplugged; }
  bool read(platform::joystick_state& out) const override {
    out = state;
    return true;
  }

  platform::joystick_state state;
  bool unplugged = false;
  int acquires = 0;

 private:
  std::string name_;
  bool acquired_ = false;
};
