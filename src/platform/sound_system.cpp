#include "platform/sound_system.h"

#include <alsa/asoundlib.h>

#include <cstdlib>

namespace platform {

namespace {
void drop_message(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void quiet_sound_system() {
  snd_lib_error_set_handler(drop_message);
  // OpenAL Soft reads its log level when it first opens a device; a user's own setting stays.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
}

}  // namespace platform
