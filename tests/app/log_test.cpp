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

std::string file_text(const std::string& path) {
  std::string text;
  platform::read_file(path, text);
  return text;
}

// From the moment it is opened the file holds every line as soon as it is logged (a run that
// is killed keeps them), within the same cap as the log in memory; the last run's file goes.
TEST(Log, TheOpenedFileGrowsLineByLineWithinTheCap) {
  const std::string path = ::testing::TempDir() + "quelmar_log_stream_test.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("the last run\n", f);
    std::fclose(f);
  }
  {
    d3d_app app;
    app.log_file_name = path;
    app.log_message("before %d", 1);
    ASSERT_TRUE(app.open_log_file());
    EXPECT_EQ(file_text(path), "before 1\n");
    app.log_message("after");
    EXPECT_EQ(file_text(path), "before 1\nafter\n");
    // The cap holds for the file too: a line that would reach it is dropped there as well.
    app.log_text.resize(63990, 'x');
    ASSERT_TRUE(app.open_log_file());  // a reopened file starts over with the log so far
    app.log_message("%s", "0123456789012345678");
    app.log_message("%s", "abcd");
    const std::string text = file_text(path);
    EXPECT_EQ(text.size(), 63995u);
    EXPECT_EQ(text.substr(63990), "abcd\n");
    EXPECT_EQ(text, app.log_text);
    EXPECT_TRUE(app.unwritten_files.empty());
  }
  // At the end nothing more is written over what was there.
  EXPECT_EQ(file_text(path).size(), 63995u);
  std::remove(path.c_str());
}

TEST(Log, AFileThatCannotBeWrittenIsReportedOnce) {
  d3d_app app;
  app.log_file_name = ::testing::TempDir() + "no_such_folder/Logfile.txt";
  EXPECT_FALSE(app.open_log_file());
  EXPECT_FALSE(app.open_log_file());
  ASSERT_EQ(app.unwritten_files.size(), 1u);
  EXPECT_EQ(app.unwritten_files[0], app.log_file_name);
  EXPECT_NE(app.log_text.find("could not be written: No such file or directory"), std::string::npos);
  app.log_file_name.clear();
}

// A file of the program that could not be written is named to the user, on the terminal and in
// the notice on the screen, as the user finds it ("situations/# Last Position.txt"); the program
// keeps its own name for it.
TEST(Log, AnUnwrittenFileIsNamedAsTheUserFindsIt) {
  d3d_app app;
  app.title = "quelmar";
  testing::internal::CaptureStderr();
  app.report_unwritten("situations\\# Last Position.txt", "Is a directory; the position is not kept");
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal,
            "quelmar: situations/# Last Position.txt could not be written: Is a directory; the position is not kept\n");
  EXPECT_EQ(app.notice_for_user,
            "situations/# Last Position.txt could not be written: Is a directory; the position is not kept\n");
  ASSERT_EQ(app.unwritten_files.size(), 1u);
  EXPECT_EQ(app.unwritten_files[0], "situations\\# Last Position.txt");
}

}  // namespace
