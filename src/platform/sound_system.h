// The machine's sound system, below the audio, music and speech modules.
#pragma once

namespace platform {

// The sound system writes its own complaints to the terminal when a device cannot be opened
// (no sound card, no configuration). The modules above report such failures in the program's
// log, so those lines are dropped; called before any device is opened.
void quiet_sound_system();

}  // namespace platform
