// Tests that need the application object with a device: a record-back-end device of a chosen
// back-buffer size in g_app for the test, and the application's device, texture cache and log
// as they were afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

// Replaces g_app's device with a record device of this back-buffer size (depth D24S8); a failure
// is a fatal test failure.
void make_record_device(int width, int height, const gfx::record_adapter_config& config = {});

class record_app_test : public ::testing::Test {
 public:
  // The record device's log of calls (empty without one), and clearing it.
  static std::vector<std::string> device_log();
  static void clear_device_log();

 protected:
  void SetUp() override;
  void TearDown() override;
  void make_device(int width, int height) { make_record_device(width, height); }
  bool logged(const std::string& text) const;
  // A picture file (BMP data, whatever the name says) of 0xAARRGGBB pixels in the working folder.
  static void write_picture(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb);

 private:
  std::string saved_log_;
};
