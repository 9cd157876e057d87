/*
 * Turns the terrain's texture rules, and its texture map when there is one, into file bytes on the
 * calling thread and hands them to a single background task. The outcome is collected either by
 * polling take() or by blocking in wait(), and both send it through finished(), which logs a
 * failure and drops the cached folder listings. An outcome collected by wait() is kept in two
 * flags, so a later take() can still report it once.
 */
#include "design/texture_rewrite.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/file_rewrite.h"
#include "environment/terrain.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace texture_rewrite {

namespace {

file_rewrite& task() {
  static file_rewrite t;
  return t;
}
// The answer taken by wait() and not yet by take().
bool g_waited = false, g_waited_written = false;


}  // namespace

bool start(const terrain& t) {
  if (task().running() || g_scene_proxie.scenery_name.empty()) return false;
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  const auto rules_path = g_file_util.resolve_for_writing(folder + "scenery.txt");
  if (!rules_path) return false;
  std::vector<file_rewrite::file> files{{*rules_path, t.scenery_txt_text()}};
  if (t.texture_map && t.rows > 0 && t.cols > 0) {
    if (const auto native = g_file_util.resolve_for_writing(folder + "txt.bmp"))
      files.push_back({*native, terrain::texture_map_bitmap(t.texture_map.get(), t.rows, t.cols)});
  }
  // An outcome kept by wait() and not yet taken belongs to the earlier rewrite; left set, it would
  // be reported as this one's.
  g_waited = false;
  return task().start(std::move(files));
}

bool running() { return task().running(); }

namespace {
void finished(bool ok, bool& written) {
  written = ok;
  if (!written) g_app.log_message("Scenery texture rules: scenery.txt or txt.bmp could not be written");
  // The folder's listing changed behind the cached one.
  platform::forget_listings();
}
}  // namespace

void wait() {
  const std::optional<bool> ok = task().wait();
  if (!ok) return;
  finished(*ok, g_waited_written);
  g_waited = true;
}

bool take(bool& written) {
  if (g_waited) {
    g_waited = false;
    written = g_waited_written;
    return true;
  }
  const std::optional<bool> ok = task().take();
  if (!ok) return false;
  finished(*ok, written);
  return true;
}

}  // namespace texture_rewrite
