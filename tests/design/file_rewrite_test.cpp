// Files rewritten whole off the frame, one set at a time. Built alone under ThreadSanitizer too:
// the texture rules' Save hands its bytes over here, and two quick saves must start one rewrite
// while the frame goes on changing its own copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "design/file_rewrite.h"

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
