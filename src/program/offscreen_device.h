// The GL device of the build-time tools (model pictures, scenery maps): a small window of its own,
// on SDL's off-screen driver when there is no display.
#pragma once

// The device in g_app.device; false when none can be made (the windows are shut down again).
bool open_offscreen_device(const char* name, int size);
// The texture cache, the device and the windows released.
void close_offscreen_device();
