// Files rewritten whole off the frame, one set at a time. Built alone under ThreadSanitizer too:
// the texture rules' Save hands its bytes over here, and two quick saves must start one rewrite
// while the frame goes on changing its own copy; the vegetation's Save waits for a running one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "design/file_rewrite.h"
#include "platform/file_io.h"

namespace file_rewrite_test {

namespace fs = std::filesystem;

class FileRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quelmar_file_rewrite_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string path(const char* name) const { return (folder / name).string(); }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path folder;
};

// Big enough that the first rewrite is still writing when the second Save comes.
std::string big_text(char c) { return std::string(1u << 20, c); }

TEST_F(FileRewrite, TwoQuickSavesStartOneRewriteAndTheFrameKeepsEditingItsOwnCopy) {
  file_rewrite rewrite;
  std::string rules = big_text('a'), map = "BM map";
  ASSERT_TRUE(rewrite.start({{path("scenery.txt"), rules}, {path("txt.bmp"), map}}));
  EXPECT_TRUE(rewrite.running());
  // The second Save, and an edit of the tables the first was formed from.
  EXPECT_FALSE(rewrite.start({{path("scenery.txt"), big_text('b')}}));
  rules.assign(rules.size(), 'c');
  const std::optional<bool> written = rewrite.wait();
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(*written);
  EXPECT_EQ(read(path("scenery.txt")), big_text('a'));
  EXPECT_EQ(read(path("txt.bmp")), "BM map");
  EXPECT_FALSE(rewrite.take().has_value()) << "one rewrite only";
  EXPECT_FALSE(rewrite.running());
  // Once taken, the next Save starts again.
  ASSERT_TRUE(rewrite.start({{path("scenery.txt"), "next"}}));
  std::optional<bool> next;
  while (!(next = rewrite.take())) {
  }
  EXPECT_TRUE(*next);
  EXPECT_EQ(read(path("scenery.txt")), "next");
}

// The vegetation's Save writes scenery.txt on the frame: it waits for the texture rules' rewrite
// first, so its own file is the one left and the rewrite's answer is still there to take.
TEST_F(FileRewrite, ASaveOnTheFrameAfterWaitingIsTheFileLeft) {
  file_rewrite rewrite;
  ASSERT_TRUE(rewrite.start({{path("scenery.txt"), big_text('t')}, {path("txt.bmp"), big_text('m')}}));
  const std::optional<bool> written = rewrite.wait();
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(*written);
  EXPECT_FALSE(rewrite.running());
  ASSERT_TRUE(platform::write_file_atomic(path("scenery.txt"), "vegetation"));
  EXPECT_EQ(read(path("scenery.txt")), "vegetation");
  EXPECT_EQ(read(path("txt.bmp")), big_text('m'));
  // Waiting took the answer: the window's next look finds none and a new Save starts.
  EXPECT_FALSE(rewrite.take().has_value());
  EXPECT_TRUE(rewrite.start({{path("scenery.txt"), "again"}}));
  EXPECT_EQ(rewrite.wait(), std::optional<bool>(true));
}

TEST_F(FileRewrite, AFileThatCannotBeWrittenFailsTheSetAndTheOthersAreStillWritten) {
  file_rewrite rewrite;
  ASSERT_TRUE(rewrite.start({{path("missing/scenery.txt"), "rules"}, {path("txt.bmp"), "map"}}));
  const std::optional<bool> written = rewrite.wait();
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(*written);
  EXPECT_EQ(read(path("txt.bmp")), "map");
  EXPECT_FALSE(rewrite.wait().has_value()) << "nothing started since";
}

TEST_F(FileRewrite, ShutDownWaitsForTheRunningRewrite) {
  {
    file_rewrite rewrite;
    ASSERT_TRUE(rewrite.start({{path("scenery.txt"), big_text('z')}}));
  }
  EXPECT_EQ(read(path("scenery.txt")), big_text('z'));
}

}  // namespace file_rewrite_test
