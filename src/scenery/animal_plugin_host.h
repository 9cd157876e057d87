// The simulator's side of an animal type's plug-in ("animals\<type>\animal.so"): the library
// runs in a helper process, quelmar-animal-host, one for each type that has animals, so that a
// library that crashes or hangs costs its animals' plug-in and nothing else, and a library the
// program does not take has run none of its code in the program.
//
// No call holds the frame: an animal's step is asked on one frame and collected on a later one,
// the animal keeping its last pose meanwhile. A helper that has gone, or has not answered within
// its budget, is stopped with one log line and a status line naming the type; its animals then
// move by the built-in law. Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "scenery/animal_plugin_channel.h"

namespace platform {
class helper_process;
}

class animal_plugin_host {
 public:
  // The running host of the type, or a new one that starts a helper and asks it to load the
  // library at `library` (a native path); null, with one log line, when no helper can start, and
  // without one for a library stopped or refused earlier in the run (it is not tried again).
  static std::shared_ptr<animal_plugin_host> acquire(const std::string& type, const std::string& library);
  ~animal_plugin_host();
  animal_plugin_host(const animal_plugin_host&) = delete;
  animal_plugin_host& operator=(const animal_plugin_host&) = delete;

  // A slot for a new animal, its block zeroed; -1 when the helper has gone or every slot is taken
  // (logged).
  int add_animal();
  // Creates the animal of the slot: its block is filled. Asks create_animal.
  void create(int slot);
  // Asks update_animal for the slot; only when nothing is outstanding for it.
  void update(int slot);
  // Asks delete_animal for the slot; the slot is free once the helper has answered.
  void remove(int slot);

  // Collects every answer that has come, and stops a helper that has gone or missed its budget.
  // Cheap to call again within a frame.
  void poll();
  // Stops the helper: one log line with the reason and a status line naming the type.
  void stop(const std::string& reason);
  // Lets every library be tried again (a test's fresh start).
  static void forget_refused();
  // Waits until every request has been answered, at most timeout_ms of real time, collecting the
  // answers; false when the time ran out. For callers that must see the calls through (tests).
  bool settle(int timeout_ms);

  // Loading or loaded, and still answering.
  bool running() const { return helper_ != nullptr; }
  bool stopped() const { return stopped_; }
  // The library is loaded with its three entries.
  bool loaded() const { return loaded_; }
  // Whether the slot's last request has been answered (its outputs are ready to be taken).
  bool idle(int slot) const;
  // Whether a new answer for the slot has come since the last take_answer.
  bool take_answer(int slot);
  animal_plugin_state& block(int slot);
  const std::string& type() const { return type_; }

  // The helper program; empty: quelmar-animal-host beside the running program.
  static std::string host_program;
  // How long the helper may take to load the library, and to answer any other call, in ms of
  // budget_clock: real time (the world's clock may run faster or stand), which tests replace.
  static std::int32_t load_budget_ms;
  static std::int32_t call_budget_ms;
  static std::function<std::int32_t()> budget_clock;

 private:
  animal_plugin_host() = default;
  struct slot_state {
    bool in_use = false;
    bool outstanding = false;
    bool answered = false;  // a new answer waits to be taken
    bool removing = false;
  };
  struct sent {
    animal_channel::request r;
    std::int32_t at_ms;  // budget_clock when it went out
  };
  void send(animal_channel::request r);
  void answered(const animal_channel::answer& a);
  // The library cannot serve (not loaded, an entry missing): one log line; its animals move by
  // the built-in law.
  void give_up();

  std::string type_;
  std::string library_;
  std::unique_ptr<platform::helper_process> helper_;
  bool loaded_ = false;
  bool stopped_ = false;
  slot_state slots_[animal_channel::max_animals];
  std::deque<sent> outstanding_;  // in the order sent, which is the order answered
};
