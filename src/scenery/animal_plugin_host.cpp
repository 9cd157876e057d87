/*
 * Runs the plug-in library of one animal type in a helper process and carries requests and answers
 * between it and the animals. acquire shares one host per type, starts the helper and queues the
 * load; create, update and remove then go through send, which notes each request in outstanding_.
 * poll or settle takes the answers and passes them to answered, which pairs each with the oldest
 * request and updates its slot. On failure give_up or stop drops the helper, and a null helper_
 * then keeps further requests from going out.
 */
#include "scenery/animal_plugin_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "platform/helper_process.h"
#include "world/scene_proxie.h"

std::string animal_plugin_host::host_program;
std::int32_t animal_plugin_host::load_budget_ms = 5000;
std::int32_t animal_plugin_host::call_budget_ms = 200;
std::function<std::int32_t()> animal_plugin_host::budget_clock = platform::tick_ms;

namespace {

// The running hosts by type: every animal of a type shares its type's.
std::map<std::string, std::weak_ptr<animal_plugin_host>>& hosts() {
  // The pointers are weak so that the table keeps no helper alive: the host ends with its last
  // holder, and the expired entry stays until acquire replaces it.
  static std::map<std::string, std::weak_ptr<animal_plugin_host>> table;
  return table;
}

// The libraries, by native path, that were stopped or could not serve in this run: not started
// again (nor logged again) when another situation brings their animals back.
std::set<std::string>& refused_libraries() {
  static std::set<std::string> refused;
  return refused;
}

bool valid_slot(int slot) { return slot >= 0 && slot < animal_channel::max_animals; }

}  // namespace

std::shared_ptr<animal_plugin_host> animal_plugin_host::acquire(const std::string& type, const std::string& library) {
  auto& table = hosts();
  if (auto found = table.find(type); found != table.end())
    if (auto running = found->second.lock(); running && running->running()) return running;
  if (refused_libraries().count(library)) return nullptr;
  // The terminating zero needs a byte of its own: with a capacity of 4096, a path of 4095
  // characters still fits and one of 4096 is turned away.
  if (library.size() >= animal_channel::path_capacity) {
    g_app.log_message("Animal plug-in of %.60s: the path is too long", type.c_str());
    return nullptr;
  }
  const std::string program =
      host_program.empty() ? platform::path_beside_this_program("quelmar-animal-host") : host_program;
  std::string error;
  auto helper = platform::helper_process::start(program, {}, sizeof(animal_channel::shared_block), &error);
  if (!helper) {
    g_app.log_message("Animal plug-in of %.60s cannot start its helper: %.300s", type.c_str(), error.c_str());
    return nullptr;
  }
  std::shared_ptr<animal_plugin_host> host(new animal_plugin_host);
  host->type_ = type;
  host->library_ = library;
  host->helper_ = std::move(helper);
  auto* block = static_cast<animal_channel::shared_block*>(host->helper_->shared());
  // The path must be in the shared block before the load goes out, because the request itself
  // carries only a code and a slot.
  std::memcpy(block->library_path, library.c_str(), library.size() + 1);
  host->send({animal_channel::request_code::load});
  table[type] = host;
  return host;
}

animal_plugin_host::~animal_plugin_host() {
  if (!helper_) return;
  // The deletes already asked for are served first; the helper is left a moment to end.
  const animal_channel::request r{animal_channel::request_code::close};
  helper_->send(&r, sizeof r);
  helper_->retire(std::max<std::int32_t>(call_budget_ms, 1000));
}

int animal_plugin_host::add_animal() {
  if (!helper_) return -1;
  for (int k = 0; k < animal_channel::max_animals; ++k) {
    if (slots_[k].in_use) continue;
    slots_[k] = slot_state{};
    slots_[k].in_use = true;
    // A slot given back may still hold the last animal's data, its user area included, and
    // plug-ins are promised a zero-filled block.
    std::memset(&block(k), 0, sizeof(animal_plugin_state));
    return k;
  }
  g_app.log_message("Animal plug-in of %.60s serves %d animals at most; another moves by itself", type_.c_str(),
                    animal_channel::max_animals);
  return -1;
}

animal_plugin_state& animal_plugin_host::block(int slot) {
  return static_cast<animal_channel::shared_block*>(helper_->shared())->animals[slot];
}

bool animal_plugin_host::idle(int slot) const { return valid_slot(slot) && !slots_[slot].outstanding; }

bool animal_plugin_host::take_answer(int slot) {
  if (!valid_slot(slot) || !slots_[slot].answered) return false;
  slots_[slot].answered = false;
  return true;
}

void animal_plugin_host::send(animal_channel::request r) {
  // A load belongs to no animal although its slot field is 0, so it must not mark slot 0 as busy.
  if (valid_slot(static_cast<int>(r.slot)) && r.code != animal_channel::request_code::load)
    slots_[r.slot].outstanding = true;
  outstanding_.push_back({r, budget_clock()});
  // A helper that has gone fails the send; the next poll finds it ended.
  helper_->send(&r, sizeof r);
}

void animal_plugin_host::create(int slot) {
  if (helper_ && valid_slot(slot)) send({animal_channel::request_code::create, static_cast<std::uint32_t>(slot)});
}

void animal_plugin_host::update(int slot) {
  // Updates wait until the load has been answered, whereas a create may already queue behind it. A
  // slot with a request still out is skipped, so a slow library does not pile up updates.
  if (helper_ && valid_slot(slot) && loaded_ && !slots_[slot].outstanding)
    send({animal_channel::request_code::update, static_cast<std::uint32_t>(slot)});
}

// The slot stays in_use until the answer comes, so add_animal cannot hand its block to a new
// animal while delete_animal may still be using it. With no helper left there is no answer to wait
// for, and the slot is freed at once.
void animal_plugin_host::remove(int slot) {
  if (!valid_slot(slot) || !slots_[slot].in_use) return;
  if (!helper_) {
    slots_[slot] = slot_state{};
    return;
  }
  slots_[slot].removing = true;
  send({animal_channel::request_code::remove, static_cast<std::uint32_t>(slot)});
}

void animal_plugin_host::answered(const animal_channel::answer& a) {
  using animal_channel::answer_code;
  if (outstanding_.empty()) {
    stop("an answer that was not asked for");
    return;
  }
  const animal_channel::request r = outstanding_.front().r;
  outstanding_.pop_front();
  if (r.code == animal_channel::request_code::load) {
    auto* block = static_cast<animal_channel::shared_block*>(helper_->shared());
    // The helper's side fills this text, so a zero is forced into the last byte to keep the log's
    // %s inside the array.
    block->message[sizeof block->message - 1] = 0;
    if (a.code == answer_code::done) {
      loaded_ = true;
    } else {
      if (a.code == answer_code::missing_entry)
        g_app.log_message("Animal plug-in of %.60s lacks \"%.40s\"; its animals move by themselves", type_.c_str(),
                          block->message);
      else
        g_app.log_message("Animal plug-in of %.60s cannot be loaded: %.300s", type_.c_str(), block->message);
      give_up();
    }
    return;
  }
  if (a.slot != r.slot) {
    stop("an answer out of turn");
    return;
  }
  slot_state& s = slots_[r.slot];
  s.outstanding = false;
  // Only an update raises answered, so take_answer does not report a create or a remove as a new
  // pose.
  if (r.code == animal_channel::request_code::remove)
    s = slot_state{};
  else if (r.code == animal_channel::request_code::update)
    s.answered = true;
}

void animal_plugin_host::give_up() {
  refused_libraries().insert(library_);
  helper_->retire(call_budget_ms);
  helper_.reset();
  outstanding_.clear();
  // in_use is left alone: the animals still hold their slots and give them back through remove.
  for (slot_state& s : slots_) s.outstanding = s.answered = false;
}

void animal_plugin_host::stop(const std::string& reason) {
  if (!helper_) return;
  g_app.log_message("Animal plug-in of %.60s stopped: %.300s", type_.c_str(), reason.c_str());
  g_scene_proxie.status_text = "Animal plug-in of " + type_ + " stopped";
  refused_libraries().insert(library_);
  helper_->retire(0);  // one still running is killed off the frame
  helper_.reset();
  outstanding_.clear();
  for (slot_state& s : slots_) s.outstanding = s.answered = false;
  stopped_ = true;
  loaded_ = false;
}

void animal_plugin_host::poll() {
  // Both conditions are tested again after each answer, because answered() may itself drop the
  // helper or empty the queue.
  while (helper_ && !outstanding_.empty()) {
    animal_channel::answer a{};
    switch (helper_->poll_answer(&a, sizeof a)) {
      case platform::helper_process::poll_result::answered:
        answered(a);
        continue;
      case platform::helper_process::poll_result::ended:
        stop(helper_->end_now());
        return;
      case platform::helper_process::poll_result::waiting: {
        // The oldest request is the one late.
        const sent& oldest = outstanding_.front();
        const std::int32_t budget =
            oldest.r.code == animal_channel::request_code::load ? load_budget_ms : call_budget_ms;
        // The comparison is strict: with a budget of 200 ms, a request 200 ms old still waits and
        // one 201 ms old stops the helper.
        if (platform::ticks_between(oldest.at_ms, budget_clock()) > budget)
          stop("no answer within " + std::to_string(budget) + " ms");
        return;
      }
    }
  }
}

void animal_plugin_host::forget_refused() { refused_libraries().clear(); }

bool animal_plugin_host::settle(int timeout_ms) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
  while (helper_ && !outstanding_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    // Time is cut to whole milliseconds, so less than one left counts as run out. The deadline
    // uses the steady clock, not budget_clock, so a replaced budget clock does not stretch it.
    if (left <= 0 || !helper_->wait_answer(static_cast<int>(left))) return false;
    animal_channel::answer a{};
    switch (helper_->poll_answer(&a, sizeof a)) {
      case platform::helper_process::poll_result::answered: answered(a); break;
      case platform::helper_process::poll_result::ended: stop(helper_->end_now()); return true;
      case platform::helper_process::poll_result::waiting: break;
    }
  }
  return true;
}
