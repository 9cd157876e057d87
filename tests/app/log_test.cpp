#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/file_io.h"
#include "app/d3d_app.h"

namespace {

struct quiet_app : d3d_app {
  quiet_app() { log_file_name.clear(); }
};

TEST(Log, LineThatWouldFillTheLogIsDroppedWholeAndShorterOnesStillFit) {
  quiet_app app;
  app.log_text.assign(63990, 'x');
  app.log_message("%s", "0123456789012345678");  // 19 characters + line end = 20
  EXPECT_EQ(app.log_text.size(), 63990u);
  app.log_message("%s", "abcd");  // 5 with the line end
  EXPECT_EQ(app.log_text.size(), 63995u);
  EXPECT_EQ(app.log_text.substr(63990), "abcd\n");
  // 63995 + 5 reaches the limit: dropped.
  app.log_message("%s", "wxyz");
  EXPECT_EQ(app.log_text.size(), 63995u);
}

TEST(Log, FormatsIntegersAndTextAndCutsOverlongLines) {
  quiet_app app;
  app.log_message("Texture memory = %d MB", 256);
  app.log_message("Adapter is %s", "Test");
  EXPECT_EQ(app.log_text, "Texture memory = 256 MB\nAdapter is Test\n");

  app.log_text.clear();
  app.log_message("%s", std::string(1000, 'a').c_str());
  ASSERT_EQ(app.log_text.size(), 255u);  // a 256-character buffer with its line end
  EXPECT_EQ(app.log_text.back(), '\n');
}

TEST(Log, CheckResultPassesOnlyZeroAndLogsNameFileAndLine) {
  struct row {
    std::int32_t code;
    bool ok;
    const char* line;
  } rows[] = {
      {gfx::ok, true, ""},
      {gfx::ok_false, false, "GFX_OK_FALSE mesh.cpp line 12\n"},
      {gfx::invalid_call, false, "GFX_INVALID_CALL mesh.cpp line 12\n"},
      {gfx::fail, false, "GFX_FAIL mesh.cpp line 12\n"},
      {static_cast<std::int32_t>(0x80001234), false, "GFX_RESULT_0x80001234 mesh.cpp line 12\n"},
  };
  for (const auto& r : rows) {
    quiet_app app;
    EXPECT_EQ(app.check_result(r.code, "mesh.cpp", 12), r.ok) << r.line;
    EXPECT_EQ(app.log_text, r.line);
  }
}

TEST(Log, SaveWritesTheWholeLogAndTheDestructorSavesIt) {
  std::string path = ::testing::TempDir() + "quelmar_log_test.txt";
  std::remove(path.c_str());
  {
    d3d_app app;
    app.log_file_name = path;
    app.log_message("first");
    app.log_message("second %d", 2);
  }
  std::string text;
  ASSERT_TRUE(platform::read_file(path, text));
  EXPECT_EQ(text, "first\nsecond 2\n");
  std::remove(path.c_str());
}

}  // namespace
