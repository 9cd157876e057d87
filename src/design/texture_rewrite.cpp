#include "design/texture_rewrite.h"

#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/terrain.h"
#include "platform/background_task.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace texture_rewrite {

namespace {

platform::background_task& task() {
  static platform::background_task t;
  return t;
}
// The answer taken by wait() and not yet by take().
bool g_waited = false, g_waited_written = false;


}  // namespace

bool start(const terrain& t) {
  if (task().pending() || g_scene_proxie.scenery_name.empty()) return false;
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  const auto rules_path = g_file_util.resolve_for_writing(folder + "scenery.txt");
  if (!rules_path) return false;
  std::string rules = t.scenery_txt_text();
  std::string map_path, map;
  if (t.texture_map && t.rows > 0 && t.cols > 0) {
    if (const auto native = g_file_util.resolve_for_writing(folder + "txt.bmp")) {
      map_path = *native;
      map = terrain::texture_map_bitmap(t.texture_map.get(), t.rows, t.cols);
    }
  }
  const std::string rules_native = *rules_path;
  g_waited = false;
  return task().start([rules_native, rules = std::move(rules), map_path, map = std::move(map)](
                          const std::atomic<bool>&) -> platform::background_task::answer {
    bool ok = platform::write_file_atomic(rules_native, rules);
    if (!map_path.empty()) ok = platform::write_file_atomic(map_path, map) && ok;
    return ok ? std::string("written") : std::string();
  });
}

bool running() { return task().pending(); }

namespace {
void finished(const platform::background_task::answer& a, bool& written) {
  written = a && !a->empty();
  if (!written) g_app.log_message("Scenery texture rules: scenery.txt or txt.bmp could not be written");
  // The folder's listing changed behind the cached one.
  platform::forget_listings();
}
}  // namespace

void wait() {
  platform::background_task::answer a;
  if (!task().wait(a)) return;
  finished(a, g_waited_written);
  g_waited = true;
}

bool take(bool& written) {
  if (g_waited) {
    g_waited = false;
    written = g_waited_written;
    return true;
  }
  platform::background_task::answer a;
  if (!task().take(a)) return false;
  finished(a, written);
  return true;
}

}  // namespace texture_rewrite
