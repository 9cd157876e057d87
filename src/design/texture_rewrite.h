// "Save Changes" of the scenery texture rules: scenery.txt and txt.bmp rewritten off the frame.
// The terrain's tables are copied into the two files' bytes on the main thread, so later edits
// never mix into a rewrite and the worker never reads the terrain; one rewrite at a time, and
// shut-down waits for it (the task's destructor joins it).
#pragma once

class terrain;

namespace texture_rewrite {

// Starts the rewrite of the loaded scenery's files; false (nothing started) while one runs or
// when there is no scenery.
bool start(const terrain& t);
bool running();
// Waits for a running rewrite (the vegetation's own Save writes scenery.txt after it).
void wait();
// Once the rewrite ended: true with `written` whether both files were written.
bool take(bool& written);

}  // namespace texture_rewrite
