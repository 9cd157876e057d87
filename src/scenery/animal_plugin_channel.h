// What the simulator and the animal plug-in helper (quelmar-animal-host) exchange. One helper
// runs the library of one animal type for every animal of that type (they share the library's
// code and globals, as the plug-ins expect); each animal has a state block of its own in the
// shared memory, where the library reads and writes it. Requests go out in order, each naming
// its animal's slot, and each is answered in order by one answer naming the same slot.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scenery/animal_plugin.h"

namespace animal_channel {

// Animals of one type that one helper serves at once.
constexpr int max_animals = 64;
constexpr std::size_t path_capacity = 4096;
constexpr std::size_t message_capacity = 512;

enum class request_code : std::uint32_t {
  load = 1,  // load the library at `library_path` and find its three entries
  create,    // create_animal on the slot's block
  update,    // update_animal on the slot's block
  remove,    // delete_animal on the slot's block
  close,     // end
};

struct request {
  request_code code;
  std::uint32_t slot = 0;
};
static_assert(sizeof(request) == 8);

enum class answer_code : std::uint8_t {
  done = 0,
  load_failed,     // the loader's reason in `message`
  missing_entry,   // loaded, but an entry is missing: its name in `message`; nothing of it is called
  not_loaded,      // a request for a slot before a library was loaded, or for no slot
};

struct answer {
  answer_code code;
  std::uint8_t unused = 0;
  std::uint16_t slot = 0;
};
static_assert(sizeof(answer) == 4);

struct shared_block {
  char library_path[path_capacity];
  char message[message_capacity];
  animal_plugin_state animals[max_animals];
};

}  // namespace animal_channel
