/*
 * Keeps an instrument library at arm's length, in a helper process reached through one shared
 * block and one request at a time. load starts the helper and sends the first request; each
 * frame_update polls for the answer, lets answered act on it, then sends a waiting pointer event
 * or asks for a picture. outstanding_ marks a request whose answer is still due, and frame_update
 * and settle send nothing new until it clears. Failures go through give_up or stop, which drop the
 * helper, and a null helper_ makes the per-frame and pointer calls do nothing until load runs
 * again.
 */
#include "panels/instrument_plugin_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/helper_process.h"
#include "world/scene_proxie.h"

std::string instrument_plugin::host_program;
std::int32_t instrument_plugin::load_budget_ms = 5000;
std::int32_t instrument_plugin::call_budget_ms = 200;
std::function<std::int32_t()> instrument_plugin::budget_clock = platform::tick_ms;

void plugin_handover::set(std::string_view instrument_name, const panel_bindings* table) {
  // One byte is held back for the terminator: a 45-character name copies 39 and leaves one zero,
  // while "abc" copies 3 and zeroes the other 37.
  std::size_t n = std::min(instrument_name.size(), name_capacity - 1);
  std::memcpy(name, instrument_name.data(), n);
  std::memset(name + n, 0, name_capacity - n);
  bindings = table;
}

namespace {

std::string real_path(const std::string& path) {
  // With a null buffer realpath allocates the result itself, hence the free below. It returns null
  // for a path that does not resolve, which becomes an empty string.
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string s = r;
  std::free(r);
  return s;
}

const panel_bindings& unbound_table() {
  static const panel_bindings table;
  return table;
}

}  // namespace

std::string find_plugin_library(std::string_view name, std::string& why) {
  if (!plain_component(name)) {
    why = "the name is not one plain folder name";
    return {};
  }
  std::string program_path = "instruments\\" + std::string(name) + "\\instrument64.so";
  g_file_util.redirect_to_vehicle_folder(program_path);
  std::optional<std::string> native = platform::find_path(program_path);
  if (!native) {
    why = "no library " + program_path;
    return {};
  }
  // Links may lead anywhere: the file they end at must lie in the program folder.
  std::string root = real_path("."), file = real_path(*native);
  // The slash is part of the comparison so that a sibling folder sharing the prefix does not
  // match: with root "/sim", "/simold/a.so" differs at the fifth character. An unresolved path on
  // either side also refuses.
  if (root.empty() || file.empty() || file.compare(0, root.size() + 1, root + "/") != 0) {
    why = "the library " + program_path + " lies outside the program folder";
    return {};
  }
  // The resolved path is returned, not the one looked up, so the helper is given the very path
  // that was checked.
  return file;
}

instrument_plugin::instrument_plugin() = default;

instrument_plugin::~instrument_plugin() { unload(); }

bool instrument_plugin::load(const plugin_handover& from) {
  // Must come before the resets below, because unload still needs created_ and the queue of the
  // previous plug-in to pass on its last events and close it.
  unload();
  name_.assign(from.name, strnlen(from.name, sizeof from.name));
  // Only the pointer is kept and send reads through it at every request, so the table must outlive
  // the loaded plug-in.
  bindings_ = from.bindings;
  picture_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
  updated_ = update_asked_ = created_ = stopped_ = false;
  pointer_queue_.clear();

  std::string why;
  std::string library = find_plugin_library(name_, why);
  if (library.empty()) {
    g_app.log_message("Instrument plug-in %s refused: %s", name_.c_str(), why.c_str());
    return false;
  }
  // A path of exactly path_capacity characters is refused too, since the copy below takes one more
  // byte for the terminator.
  if (library.size() >= plugin_channel::path_capacity) {
    g_app.log_message("Instrument plug-in %s refused: the path is too long", name_.c_str());
    return false;
  }
  std::string program = host_program.empty() ? platform::path_beside_this_program("quelmar-instrument-host") : host_program;
  std::string error;
  helper_ = platform::helper_process::start(program, {}, sizeof(plugin_channel::shared_block), &error);
  if (!helper_) {
    g_app.log_message("Instrument plug-in %s cannot start its helper: %s", name_.c_str(), error.c_str());
    return false;
  }
  auto* block = static_cast<plugin_channel::shared_block*>(helper_->shared());
  std::memcpy(block->library_path, library.c_str(), library.size() + 1);
  // Success here means only that the request was issued; created_ turns true once answered sees it
  // done.
  send({plugin_channel::request_code::load});
  return true;
}

// Needs a live helper_ and no outstanding request; it checks neither, so callers must.
void instrument_plugin::send(plugin_channel::request r) {
  auto* block = static_cast<plugin_channel::shared_block*>(helper_->shared());
  // Only while nothing is outstanding: the helper reads the values when it takes the request.
  plugin_channel::copy_values(bindings_ ? *bindings_ : unbound_table(), block->in);
  outstanding_ = true;
  // The answer does not say which request it belongs to, so the code is remembered for answered
  // and for choosing the time budget.
  outstanding_code_ = r.code;
  sent_ms_ = budget_clock();
  // A helper that has gone fails the send; the next poll finds it ended.
  helper_->send(&r, sizeof r);
}

// May drop the helper through give_up or stop, so callers must test helper_ again before using it.
void instrument_plugin::answered(plugin_channel::answer a) {
  using plugin_channel::answer;
  using plugin_channel::request_code;
  outstanding_ = false;
  auto* block = static_cast<plugin_channel::shared_block*>(helper_->shared());
  switch (a) {
    case answer::done:
      if (outstanding_code_ == request_code::load) created_ = true;
      if (outstanding_code_ == request_code::update) {
        // Copies the whole shared picture, relying on load having sized picture_ to width times
        // height.
        std::memcpy(picture_.data(), block->picture, sizeof block->picture);
        ++picture_version_;
      }
      return;
    case answer::load_failed:
      // The text was written by another process, so its end is forced before it is printed. The
      // log line must precede give_up, which lets go of the helper that provides the block.
      block->message[sizeof block->message - 1] = 0;
      g_app.log_message("Instrument plug-in %s cannot be loaded: %s", name_.c_str(), block->message);
      give_up();
      return;
    case answer::no_create:
      g_app.log_message("Instrument plug-in %s has no create_instrument: nothing of it is called", name_.c_str());
      give_up();
      return;
    default:
      stop("unexpected answer");
      return;
  }
}

// Unlike stop, this leaves stopped_ false, the picture as it was and the status line untouched.
void instrument_plugin::give_up() {
  helper_->retire(call_budget_ms);
  helper_.reset();
  pointer_queue_.clear();
  outstanding_ = false;
}

void instrument_plugin::stop(const std::string& reason) {
  g_app.log_message("Instrument plug-in %s stopped: %s", name_.c_str(), reason.c_str());
  g_scene_proxie.status_text = "Instrument plug-in " + name_ + " stopped";
  if (helper_) helper_->retire(0);  // one still running is killed off the frame
  helper_.reset();
  pointer_queue_.clear();
  outstanding_ = false;
  created_ = false;
  stopped_ = true;
  paint_dead_picture();
}

void instrument_plugin::paint_dead_picture() {
  constexpr std::uint32_t dark = 0xFF181818u, cross = 0xFF9A2020u;
  constexpr int half_width = 14;  // pixels each side of a diagonal
  for (int row = 0; row < height; ++row) {
    std::uint32_t* line = picture_.data() + static_cast<std::size_t>(row) * width;
    std::fill(line, line + width, dark);
    // Multiplying before dividing spreads the diagonal over the full width in integer arithmetic.
    // Row 0 gives column 0, painted from 0 to 14 after clamping, and its mirror covers the last 15
    // columns.
    const int on = row * width / height;
    for (int column : {on, width - 1 - on})
      for (int x = std::max(0, column - half_width); x <= std::min(width - 1, column + half_width); ++x) line[x] = cross;
  }
  // The new version number is what makes the window upload the dead picture.
  ++picture_version_;
}

void instrument_plugin::frame_update(std::int32_t now_ms) {
  if (!helper_) return;
  if (outstanding_) {
    plugin_channel::answer a{};
    switch (helper_->poll_answer(&a, 1)) {
      case platform::helper_process::poll_result::answered:
        answered(a);
        break;
      case platform::helper_process::poll_result::ended:
        stop(helper_->end_now());
        return;
      case platform::helper_process::poll_result::waiting: {
        const std::int32_t budget = outstanding_code_ == plugin_channel::request_code::load ? load_budget_ms : call_budget_ms;
        // The comparison is strict: with a budget of 200 ms, 200 elapsed still waits and 201 stops
        // the plug-in.
        if (platform::ticks_between(sent_ms_, budget_clock()) > budget)
          stop("no answer within " + std::to_string(budget) + " ms");
        return;
      }
    }
    // answered may have given up or stopped, and send below would then use a null helper.
    if (!helper_ || outstanding_) return;
  }
  if (!created_) return;
  // Pointer events go first, one per call, so a picture is requested only on a frame that finds
  // the queue empty.
  if (!pointer_queue_.empty()) {
    const plugin_channel::request r = pointer_queue_.front();
    pointer_queue_.erase(pointer_queue_.begin());
    send(r);
  } else if (update_asked_ || !updated_ ||
             std::llabs(static_cast<long long>(now_ms) - last_update_ms_) >= update_interval_ms) {
    // The difference is taken in 64 bits and made absolute, so a clock set back also triggers a
    // picture. After one at 1000, a frame at 1020 skips, 1030 asks, and so does 400.
    updated_ = true;
    update_asked_ = false;
    last_update_ms_ = now_ms;
    send({plugin_channel::request_code::update});
  }
}

void instrument_plugin::update() { update_asked_ = true; }

bool instrument_plugin::settle(int timeout_ms) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // A missing helper counts as settled, so true does not mean that the plug-in is still alive.
    if (!helper_ || (!outstanding_ && (!created_ || pointer_queue_.empty()))) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    if (outstanding_) {
      // The request stays outstanding after a timeout, and a later frame_update can still collect
      // it. The per-request budgets are not applied in this loop.
      if (!helper_->wait_answer(static_cast<int>(left))) return false;
      plugin_channel::answer a{};
      switch (helper_->poll_answer(&a, 1)) {
        case platform::helper_process::poll_result::answered: answered(a); break;
        case platform::helper_process::poll_result::ended: stop(helper_->end_now()); return true;
        case platform::helper_process::poll_result::waiting: break;
      }
      continue;
    }
    // The test at the top of the loop guarantees a created instrument, a non-empty queue and
    // nothing outstanding here.
    const plugin_channel::request r = pointer_queue_.front();
    pointer_queue_.erase(pointer_queue_.begin());
    send(r);
  }
}

namespace {

// Consecutive drags make one: only where the pointer went last matters.
void queue_pointer(std::vector<plugin_channel::request>& queue, plugin_channel::request r) {
  if (r.code == plugin_channel::request_code::move && !queue.empty() &&
      queue.back().code == plugin_channel::request_code::move) {
    queue.back() = r;
    return;
  }
  // At 64 entries the one waiting longest gives way to the newcomer.
  if (queue.size() >= instrument_plugin::pointer_queue_limit) queue.erase(queue.begin());
  queue.push_back(r);
}

}  // namespace

void instrument_plugin::pick(float x, float y) {
  // Only the helper is required, not a finished load: events arriving earlier wait in the queue
  // until created_ is set.
  if (!helper_) return;
  queue_pointer(pointer_queue_, {plugin_channel::request_code::pick, plugin_channel::clamp_unit_interval(x),
                                 plugin_channel::clamp_unit_interval(y)});
}

void instrument_plugin::move(float x, float y) {
  if (!helper_) return;
  queue_pointer(pointer_queue_, {plugin_channel::request_code::move, plugin_channel::clamp_unit_interval(x),
                                 plugin_channel::clamp_unit_interval(y)});
}

void instrument_plugin::unpick() {
  if (helper_) queue_pointer(pointer_queue_, {plugin_channel::request_code::unpick});
}

void instrument_plugin::unload() {
  if (!helper_) return;
  // The helper deletes the instrument when it comes to the request and ends; it is left the
  // time of a call to do so (and, in the sanitizer builds, to check itself for leaks) before it
  // is killed. A helper still busy with a call that never ends is killed then too.
  if (created_) {
    // What the pointer did goes first (the helper takes requests in order).
    for (const plugin_channel::request& r : pointer_queue_) helper_->send(&r, sizeof r);
    // These requests bypass send, which would rewrite the shared values while an earlier request
    // may still be outstanding. No answer to them is collected.
    const plugin_channel::request r{plugin_channel::request_code::close};
    helper_->send(&r, sizeof r);
  }
  helper_->retire(std::max<std::int32_t>(call_budget_ms, 1000));
  helper_.reset();
  pointer_queue_.clear();
  outstanding_ = false;
  created_ = false;
}
