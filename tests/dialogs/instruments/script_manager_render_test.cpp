// Script Manager on the GL device: the listing line of the running command is drawn highlighted,
// and the highlight moves on the screen when the script goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/vehicle_editor_render_fixture.h"
#include "vehicle/script/script.h"

namespace script_manager_render_tests {

class ScriptManagerRender : public vehicle_editor_render_test {
 protected:
  // The colour of each listing line's blank right end (past its text), drawn alone.
  static std::vector<std::uint32_t> line_ends(gui_window* w, gui_window* listing, int count) {
    const std::vector<std::uint32_t> px = draw_window_alone(w);
    std::vector<std::uint32_t> out;
    int n = 0;
    for (int i = 1; i <= listing->rect_count && n < count; ++i) {
      const gui_rect* r = listing->rect_at(i);
      if (!r || r->kind != kind_list_line) continue;
      ++n;
      int x = 0, y = 0;
      window_pixel(listing, r->x2 - 0.05f, 0.5f * (r->y1 + r->y2) + r->offset_y, x, y, W, H);
      out.push_back(px[static_cast<std::size_t>(y * W + x)]);
    }
    return out;
  }
};

TEST_F(ScriptManagerRender, TheRunningLineIsHighlightedAndTheHighlightMoves) {
  tree.folder("scripts");
  tree.file("scripts/steps.txt", "wait 1\nwait 2\nwait 3\nwait 4\n");
  vehicle& v = add_vehicle("launch", {});
  script& s = *v.script_record;
  s.load("steps.txt");
  ASSERT_EQ(s.command_count, 4);
  s.current = 1;
  g_scene_proxie.now_ms = 1000;
  gui_window* w = open(script_manager_window_proc);
  ASSERT_NE(w, nullptr);
  tick(w);
  gui_window* listing = w->child_at(2);
  ASSERT_EQ(listing->count_list_lines(), 5);

  // Each case: the running command, then which of the five lines stands out.
  for (int current : {1, 3, 0}) {
    SCOPED_TRACE(current);
    s.current = current;
    g_scene_proxie.now_ms += 100;
    tick(w);
    const std::vector<std::uint32_t> ends = line_ends(w, listing, 5);
    ASSERT_EQ(ends.size(), 5u);
    const std::uint32_t plain = ends[current == 0 ? 1 : 0];
    for (int i = 0; i < 5; ++i) {
      if (i == current)
        EXPECT_FALSE(colour_near(ends[static_cast<std::size_t>(i)], plain, 30)) << "the running line " << i;
      else
        EXPECT_TRUE(colour_near(ends[static_cast<std::size_t>(i)], plain, 30)) << "a plain line " << i;
    }
  }
}

}  // namespace script_manager_render_tests
