/*
 * Builds bitmaps and configuration texts in memory, and fences the global state that the imports
 * change. Both picture functions end in bitmap8, and the floats of the configuration texts go
 * through one formatter with nine significant digits, enough for a float to read back as the same
 * float. import_test saves and clears the log, sets the depth and only then makes its
 * import_guard; its TearDown undoes this in the opposite order. listing and snapshot describe a
 * folder so that two states of it can be compared.
 */
#include "support/older_folders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/d3d_app.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace fs = std::filesystem;

std::string bitmap8(int width, int height, const std::function<std::uint8_t(int x, int y)>& pixel, bool top_down) {
  // Rounds the width up to a multiple of four: 5 pixels take 8 bytes a row, 1024 stay 1024. The
  // padding keeps the zeros the string is filled with.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  // 1078 is 54 bytes of headers plus a palette of 256 entries of 4 bytes; the pixels start there.
  std::string out(1078 + stride * static_cast<std::size_t>(height), '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 1078);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(top_down ? -height : height));
  out[26] = 1;
  out[28] = 8;
  for (int n = 0; n < 256; ++n)
    for (int c = 0; c < 3; ++c) out[54 + 4 * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = static_cast<char>(n);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[1078 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = static_cast<char>(pixel(x, y));
  return out;
}

std::string source_bitmap(const std::function<std::uint8_t(int x, int y)>& value) {
  return bitmap8(1024, 1024, [&](int x, int y) { return x == 0 ? std::uint8_t{0} : value(x - 1, y); });
}

namespace {
std::string text(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}
}  // namespace

std::string scenery_cfg(float spacing, float step, float west, float north_neg) {
  return "1024 rows\r\n1024 columns\r\n" + text(spacing) + " spacing\r\n" + text(step) + " step\r\n" + text(west) +
         " west\r\n" + text(north_neg) + " north\r\n";
}

std::string scenery_ini(float spacing, int divisor, float step, float west, float north_neg) {
  return text(spacing) + " spacing\r\n" + std::to_string(divisor) + " divisor\r\n" + text(step) +
         " step\r\n0 unused\r\n" + text(west) + " west\r\n" + text(north_neg) + " north\r\n";
}

float north_neg_for(float latitude, float spacing) {
  // At a spacing of 111.12 a row is 0.001 degrees, so a middle row at latitude 50 puts the north
  // edge near 50.512 and the result is about -50.512.
  const float deg_north = spacing / 111120.0f;
  return -latitude - 512.0f * deg_north;
}

import_guard::import_guard(bool ok)
    : sceneries_(g_scene_proxie.scenery_count), vehicles_(g_scene_proxie.vehicle_index_count) {
  platform::answer_questions(ok ? platform::question_answer::ok : platform::question_answer::cancel);
}

// The answer goes back to the user, not to an earlier setting, so an inner guard would also end an
// outer one's answer.
import_guard::~import_guard() {
  platform::answer_questions(platform::question_answer::user);
  g_scene_proxie.scenery_count = sceneries_;
  g_scene_proxie.vehicle_index_count = vehicles_;
}

void import_test::SetUp() {
  null_window_test::SetUp();
  saved_log_ = g_app.log_text;
  g_app.log_text.clear();
  saved_depth_ = g_scene_proxie.outside_depth;
  g_scene_proxie.outside_depth = graph_world{}.outside_depth;
  guard_ = std::make_unique<import_guard>();
}

void import_test::TearDown() {
  guard_.reset();
  g_scene_proxie.outside_depth = saved_depth_;
  g_app.log_text = saved_log_;
  null_window_test::TearDown();
}

bool import_test::logged(const std::string& t) const { return g_app.log_text.find(t) != std::string::npos; }

std::vector<std::string> listing(const temp_tree& tree, const std::string& folder) {
  std::vector<std::string> out;
  const fs::path base = fs::path(tree.root()) / folder;
  std::error_code ec;
  // A folder that cannot be opened gives the end iterator at once, and the list stays empty.
  for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), base).generic_string();
    if (it->is_directory()) rel += "/";
    out.push_back(rel);
  }
  // A directory walk has no specified order; sorting makes two listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::pair<std::string, std::string>> snapshot(const temp_tree& tree, const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& f : listing(tree, folder))
    out.emplace_back(f, f.back() == '/' ? std::string() : tree.read(folder + "/" + f));
  return out;
}
