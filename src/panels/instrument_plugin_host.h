// The simulator's side of an instrument plug-in (an instrument whose name holds "dll"): its
// library "instruments\<name>\instrument64.so" runs in a helper process, quelmar-instrument-host,
// so that a library that crashes or hangs costs its picture and nothing else. No call holds the
// frame: a request goes out on one frame and its answer is collected on a later one, the last
// picture showing meanwhile; a helper that has gone, or has not answered within its budget, is
// stopped with one log line and a status line naming it. The record keeps the last picture the
// library painted, paces its own updates, and passes the pointer on in order.
#pragma once
#include <cstdint>
#include <functional>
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
  static constexpr std::size_t pointer_queue_limit = 64;

  instrument_plugin();
  ~instrument_plugin();
  instrument_plugin(const instrument_plugin&) = delete;
  instrument_plugin& operator=(const instrument_plugin&) = delete;

  // Starts a helper and asks it to load the named instrument's library and create the
  // instrument; the answer comes with a later frame_update. False, with one log line, when the
  // name is refused, the library is missing or the helper cannot start.
  bool load(const plugin_handover& from);
  // Once a frame: collects the helper's answer, stops a helper that has gone or missed its
  // budget, and asks for the next thing: a pointer event waiting, or a picture (once every 30 ms
  // of the world clock given; each record counts its own). Never waits for the helper.
  void frame_update(std::int32_t now_ms);
  // Asks for a picture at the next chance, whatever the pacing.
  void update();
  // The pointer on the picture, 0..1 each way with y up (clamped); passed on in order.
  void pick(float x, float y);
  void move(float x, float y);
  void unpick();
  // Asks the library to delete the instrument and leaves the helper to end; never waits.
  void unload();
  // Waits until the helper has answered what was asked and every pointer event has been passed
  // on, at most timeout_ms of real time; no picture is asked for meanwhile. False when the time
  // ran out. For callers that must see the calls through (tests).
  bool settle(int timeout_ms);

  // Whether the library is loaded (or loading) and still answering.
  bool running() const { return helper_ != nullptr; }
  // Whether it was stopped for a crash or a missed answer.
  bool stopped() const { return stopped_; }
  const std::string& name() const { return name_; }
  // The last picture painted, 0xAARRGGBB, top row first; black until the first paint, dark with
  // a cross once the plug-in is stopped.
  const std::vector<std::uint32_t>& picture() const { return picture_; }
  // Grows with every picture painted, so a texture knows when to take it again.
  std::uint32_t picture_version() const { return picture_version_; }

  // The helper program; empty: quelmar-instrument-host beside the running program.
  static std::string host_program;
  // How long the helper may take to load and create, and to answer any other call, in ms of
  // budget_clock: real time (the world's clock may run faster or stand), which tests replace.
  static std::int32_t load_budget_ms;
  static std::int32_t call_budget_ms;
  static std::function<std::int32_t()> budget_clock;

 private:
  // Sends one request with the values of the moment.
  void send(plugin_channel::request r);
  // Takes the answer to the request outstanding.
  void answered(plugin_channel::answer a);
  // A crash or a missed answer: one log line and one status line, the picture dead.
  void stop(const std::string& reason);
  // A library that cannot serve (not loadable, no create_instrument): one log line.
  void give_up();
  void paint_dead_picture();

  std::string name_;
  const panel_bindings* bindings_ = nullptr;
  std::unique_ptr<platform::helper_process> helper_;
  bool created_ = false;    // the load was answered: the library is loaded and created
  bool stopped_ = false;
  bool outstanding_ = false;
  plugin_channel::request_code outstanding_code_ = plugin_channel::request_code::load;
  std::int32_t sent_ms_ = 0;  // budget_clock when the request went out
  std::vector<plugin_channel::request> pointer_queue_;
  std::vector<std::uint32_t> picture_;
  std::uint32_t picture_version_ = 0;
  bool updated_ = false;
  bool update_asked_ = false;
  std::int32_t last_update_ms_ = 0;
};

// The native path of the instrument's library, when the name is one plain folder name and the
// file resolves, links followed, inside the program folder; otherwise nothing, with the reason.
std::string find_plugin_library(std::string_view name, std::string& why);
