// quelmar-instrument-host: runs one instrument plug-in library on behalf of the simulator, which
// starts it with its channel and shared block (platform/helper_process.h). Whatever the library
// does (crash, loop, scribble over memory) stays in this process: the simulator loses the picture
// and stops asking. Requests are served one at a time; the values are copied in before every
// call, so the library sees them still during the call and never reaches the vehicle.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "panels/instrument_plugin.h"
#include "panels/instrument_plugin_channel.h"
#include "panels/plugin_canvas.h"
#include "platform/canvas.h"
#include "platform/dynlib.h"
#include "platform/helper_process.h"

namespace {

using plugin_channel::answer;
using plugin_channel::request;
using plugin_channel::request_code;

class host {
 public:
  explicit host(plugin_channel::shared_block& block)
      : block_(block), canvas_(plugin_channel::width, plugin_channel::height), table_(canvas_) {}

  // Serves until the simulator closes the channel or asks to close; the exit code.
  // Requests the simulator sent before it let the helper go are still served (it no longer
  // reads the answers): the instrument is deleted when it asked for that.
  int serve() {
    bool answering = true;
    for (;;) {
      request r;
      if (!platform::read_from_channel(&r, sizeof r)) return 0;  // the simulator went: nothing more is called
      const answer a = handle(r);
      if (answering) answering = platform::write_to_channel(&a, sizeof a);
      if (r.code == request_code::close) return 0;
    }
  }

 private:
  void take_values() { std::memcpy(&store_, &block_.in, sizeof store_); }

  answer handle(const request& r) {
    if (r.code == request_code::load) return load();
    if (!created_) return answer::not_loaded;
    take_values();
    float x = plugin_channel::clamp_unit_interval(r.x), y = plugin_channel::clamp_unit_interval(r.y);
    switch (r.code) {
      case request_code::update:
        if (update_ex_)
          update_ex_(&user_block_, table_.table());
        else if (update_)
          update_(table_.table());
        std::memcpy(block_.picture, canvas_.pixels(), sizeof block_.picture);
        break;
      case request_code::pick:
        if (pick_) pick_(x, y);
        break;
      case request_code::move:
        if (move_) move_(x, y);
        break;
      case request_code::unpick:
        if (unpick_) unpick_();
        break;
      case request_code::close:
        if (delete_) delete_();
        created_ = false;
        break;
      default:
        break;
    }
    return answer::done;
  }

  answer load() {
    if (library_) return answer::load_failed;
    std::string path(block_.library_path, strnlen(block_.library_path, sizeof block_.library_path));
    std::string error;
    // Never a library that another user could have put there or changed.
    library_ = platform::dynlib::open_protected(path, &error);
    if (!library_) {
      std::snprintf(block_.message, sizeof block_.message, "%s", error.c_str());
      return answer::load_failed;
    }
    auto create = reinterpret_cast<quelmar_create_instrument>(library_->symbol("create_instrument"));
    if (!create) return answer::no_create;  // and nothing of it is ever called
    update_ = reinterpret_cast<quelmar_update_instrument>(library_->symbol("update_instrument"));
    update_ex_ = reinterpret_cast<quelmar_update_instrument_ex>(library_->symbol("update_instrument_ex"));
    pick_ = reinterpret_cast<quelmar_pick_instrument>(library_->symbol("pick_instrument"));
    move_ = reinterpret_cast<quelmar_move_instrument>(library_->symbol("move_instrument"));
    unpick_ = reinterpret_cast<quelmar_unpick_instrument>(library_->symbol("unpick_instrument"));
    delete_ = reinterpret_cast<quelmar_delete_instrument>(library_->symbol("delete_instrument"));
    take_values();
    plugin_channel::point_slots(store_, user_block_.slots);
    create(&user_block_);
    created_ = true;
    return answer::done;
  }

  plugin_channel::shared_block& block_;
  platform::canvas canvas_;
  plugin_canvas table_;
  plugin_channel::values store_{};
  quelmar_instrument_block user_block_{};
  std::unique_ptr<platform::dynlib> library_;
  bool created_ = false;
  quelmar_update_instrument update_ = nullptr;
  quelmar_update_instrument_ex update_ex_ = nullptr;
  quelmar_pick_instrument pick_ = nullptr;
  quelmar_move_instrument move_ = nullptr;
  quelmar_unpick_instrument unpick_ = nullptr;
  quelmar_delete_instrument delete_ = nullptr;
};

}  // namespace

int main() {
  platform::end_with_parent();
  auto* block = static_cast<plugin_channel::shared_block*>(
      platform::map_helper_shared_block(sizeof(plugin_channel::shared_block)));
  if (!block) {
    std::fprintf(stderr, "quelmar-instrument-host runs instrument plug-ins for the simulator, which starts it\n");
    return 2;
  }
  auto h = std::make_unique<host>(*block);
  return h->serve();
}
