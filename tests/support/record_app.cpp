/*
 * Gives g_app a recording device for the length of a test and reads back what was called on it.
 * SetUp() empties the application log before it makes the device, so logged() finds only text
 * written since then. TearDown() leaves g_app with no device and default present parameters, and
 * puts the log text back.
 */
#include "support/record_app.h"

#include <filesystem>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "platform/gfx/record_device.h"
#include "app/d3d_app.h"

void record_app_test::SetUp() {
  saved_log_ = g_app.log_text;
  g_app.log_text.clear();
  make_device(640, 480);
}

void record_app_test::TearDown() {
  // The cached textures go first, while the device they were made on still exists.
  g_app.clear_texture_cache();
  g_app.device.reset();
  g_app.d3d.reset();
  g_app.present_params = gfx::present_params{};
  g_app.log_text = saved_log_;
}

void make_record_device(int width, int height, const gfx::record_adapter_config& config) {
  g_app.device.reset();
  // The configuration is in place before the adapter is created, so adapter and device both start
  // under it.
  gfx::record_config() = config;
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = width;
  p.back_buffer_height = height;
  p.depth_format = gfx::format::d24s8;
  g_app.present_params = p;
  ASSERT_EQ(adapter->create_device(p, 0, g_app.device), gfx::ok);
}

std::vector<std::string> record_app_test::device_log() {
  // The cast gives null both when there is no device and when the device keeps no log; either way
  // the caller gets an empty list.
  auto* rec = dynamic_cast<gfx::record_log*>(g_app.device.get());
  return rec ? rec->log() : std::vector<std::string>{};
}

void record_app_test::clear_device_log() {
  if (auto* rec = dynamic_cast<gfx::record_log*>(g_app.device.get())) rec->clear_log();
}

bool record_app_test::logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }

void record_app_test::write_picture(const std::string& path, int width, int height,
                                    const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, argb.data(), width, height, bytes));
  std::filesystem::path p(path);
  // A bare file name has no parent path and needs no folder; "pics/a.bmp" has "pics" made first.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  ASSERT_TRUE(platform::write_file_atomic(path, std::string(bytes.begin(), bytes.end())));
  platform::forget_listings();
}
