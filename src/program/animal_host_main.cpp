// quelmar-animal-host: runs the plug-in library of one animal type on behalf of the simulator,
// which starts it with its channel and shared block (platform/helper_process.h). Whatever the
// library does (crash, loop, scribble over memory) stays in this process, and so does whatever
// it runs as it loads: the simulator stops asking, and its animals move by themselves. Requests
// are served one at a time, in order, each answered with its slot.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dynlib.h"
#include "platform/helper_process.h"
#include "scenery/animal_plugin.h"
#include "scenery/animal_plugin_channel.h"

namespace {

using animal_channel::answer;
using animal_channel::answer_code;
using animal_channel::request;
using animal_channel::request_code;

class host {
 public:
  explicit host(animal_channel::shared_block& block) : block_(block) {}

  // Serves until the simulator closes the channel or asks to close; the exit code.
  // Requests the simulator sent before it let the helper go are still served (it no longer
  // reads the answers): the animals it released are deleted.
  int serve() {
    bool answering = true;
    for (;;) {
      request r;
      if (!platform::read_from_channel(&r, sizeof r)) return 0;  // the simulator went: nothing more is called
      if (r.code == request_code::close) return 0;
      const answer a{handle(r), 0, static_cast<std::uint16_t>(r.slot)};
      if (answering) answering = platform::write_to_channel(&a, sizeof a);
    }
  }

 private:
  answer_code handle(const request& r) {
    if (r.code == request_code::load) return load();
    if (!create_ || r.slot >= static_cast<std::uint32_t>(animal_channel::max_animals)) return answer_code::not_loaded;
    animal_plugin_state* s = &block_.animals[r.slot];
    switch (r.code) {
      case request_code::create: create_(s); break;
      case request_code::update: update_(s); break;
      case request_code::remove: delete_(s); break;
      default: break;
    }
    return answer_code::done;
  }

  answer_code load() {
    if (library_) return answer_code::load_failed;
    std::string path(block_.library_path, strnlen(block_.library_path, sizeof block_.library_path));
    std::string error;
    // Never a library that another user could have put there or changed.
    library_ = platform::dynlib::open_protected(path, &error);
    if (!library_) {
      std::snprintf(block_.message, sizeof block_.message, "%s", error.c_str());
      return answer_code::load_failed;
    }
    auto entry = [this](const char* name) { return reinterpret_cast<animal_plugin_entry>(library_->symbol(name)); };
    const animal_plugin_entry create = entry(ANIMAL_PLUGIN_CREATE), update = entry(ANIMAL_PLUGIN_UPDATE),
                              remove = entry(ANIMAL_PLUGIN_DELETE);
    for (auto [f, name] : {std::pair{create, ANIMAL_PLUGIN_CREATE}, std::pair{update, ANIMAL_PLUGIN_UPDATE},
                           std::pair{remove, ANIMAL_PLUGIN_DELETE}})
      if (!f) {
        std::snprintf(block_.message, sizeof block_.message, "%s", name);
        return answer_code::missing_entry;  // and nothing of it is ever called
      }
    create_ = create, update_ = update, delete_ = remove;
    return answer_code::done;
  }

  animal_channel::shared_block& block_;
  std::unique_ptr<platform::dynlib> library_;
  animal_plugin_entry create_ = nullptr, update_ = nullptr, delete_ = nullptr;
};

}  // namespace

int main() {
  platform::end_with_parent();
  auto* block = static_cast<animal_channel::shared_block*>(
      platform::map_helper_shared_block(sizeof(animal_channel::shared_block)));
  if (!block) {
    std::fprintf(stderr, "quelmar-animal-host runs animal plug-ins for the simulator, which starts it\n");
    return 2;
  }
  auto h = std::make_unique<host>(*block);
  return h->serve();
}
