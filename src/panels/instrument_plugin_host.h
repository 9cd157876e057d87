// The simulator's side of an instrument plug-in (an instrument whose name holds "dll"): its
// library "instruments\<name>\instrument64.so" runs in a helper process, quelmar-instrument-host,
// so that a library that crashes or hangs costs its picture and nothing else. The record keeps
// the last picture the library painted, paces its own updates, and forwards the pointer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panels/instrument_plugin_channel.h"

namespace platform {
class helper_process;
}

// How the panel's set-up passes a plug-in instrument to the window that hosts it: the
// instrument's name and the panel's value table (the panel record's first member).
struct plugin_handover {
  static constexpr std::size_t name_capacity = 40;
  char name[name_capacity] = {};
  const panel_bindings* bindings = nullptr;
  // A name of 40 characters or more is cut to 39.
  void set(std::string_view instrument_name, const panel_bindings* table);
};

class instrument_plugin {
 public:
  static constexpr int width = plugin_channel::width;
  static constexpr int height = plugin_channel::height;
  static constexpr std::int32_t update_interval_ms = 30;

  instrument_plugin();
  ~instrument_plugin();
  instrument_plugin(const instrument_plugin&) = delete;
  instrument_plugin& operator=(const instrument_plugin&) = delete;

  // Starts a helper that loads the named instrument's library and creates the instrument. False,
  // with one log line, when the name is refused, the library is missing or does not load, it has
  // no "create_instrument" (then nothing of it is ever called) or the helper fails.
  bool load(const plugin_handover& from);
  // Lets the library paint, once every 30 ms of the clock given (each record counts its own).
  void frame_update(std::int32_t now_ms);
  // Lets the library paint now.
  void update();
  // The pointer on the picture, 0..1 each way with y up (clamped).
  void pick(float x, float y);
  void move(float x, float y);
  void unpick();
  // Deletes the instrument and ends the helper.
  void unload();

  // Whether the library is loaded, created and still answering.
  bool running() const { return helper_ != nullptr; }
  const std::string& name() const { return name_; }
  // The last picture painted, 0xAARRGGBB, top row first; black until the first paint.
  const std::vector<std::uint32_t>& picture() const { return picture_; }
  // Grows with every picture painted, so a texture knows when to take it again.
  std::uint32_t picture_version() const { return picture_version_; }

  // The helper program; empty: quelmar-instrument-host beside the running program.
  static std::string host_program;
  // How long the helper may take to load and create, and to answer any other call.
  int start_timeout_ms = 5000;
  int call_timeout_ms = 1000;

 private:
  // Sends one request with the values of the moment; a helper that fails is stopped and logged.
  bool call(plugin_channel::request r, int timeout_ms);
  void stopped(const std::string& reason);

  std::string name_;
  const panel_bindings* bindings_ = nullptr;
  std::unique_ptr<platform::helper_process> helper_;
  std::vector<std::uint32_t> picture_;
  std::uint32_t picture_version_ = 0;
  bool updated_ = false;
  std::int32_t last_update_ms_ = 0;
};

// The native path of the instrument's library, when the name is one plain folder name and the
// file resolves, links followed, inside the program folder; otherwise nothing, with the reason.
std::string find_plugin_library(std::string_view name, std::string& why);
