#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

#include "platform/file_io.h"
#include "platform/large_buffer.h"

#include "support/temp_tree.h"

namespace {

std::vector<std::string> names(const std::vector<platform::dir_entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

TEST(Files, WildcardsMatchIgnoringCase) {
  struct row {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"*.hdr", "Elev.HDR", true},   {"*.hdr", "elev.bin", false}, {"tree?.x", "TREE1.X", true},
      {"tree?.x", "tree.x", false},  {"*.*", "noext", true},       {"*", "anything.at.all", true},
      {"a*b*c", "aXXbYYc", true},    {"a*b*c", "aXXbYY", false},   {"intro.mp3", "Intro.MP3", true},
      {"waves0??.jpg", "waves012.jpg", true},
  };
  for (const auto& r : rows) EXPECT_EQ(platform::wildcard_match(r.pattern, r.name), r.match) << r.pattern << " " << r.name;
}

TEST(Files, ProgramPathsFindEntriesWhateverTheirCase) {
  temp_tree tree;
  tree.file("Scenery/Bay/Elev.HDR");
  tree.file("common/a.txt");
  tree.file("common/A.txt");

  EXPECT_EQ(platform::find_path("scenery\\bay\\elev.hdr"), "Scenery/Bay/Elev.HDR");
  EXPECT_EQ(platform::find_path("SCENERY/BAY"), "Scenery/Bay");
  EXPECT_EQ(platform::find_path("scen*\\b?y\\*.hdr"), "Scenery/Bay/Elev.HDR");
  // The exact name wins over another one that differs only in case.
  EXPECT_EQ(platform::find_path("common\\A.txt"), "common/A.txt");
  EXPECT_FALSE(platform::find_path("scenery\\bay\\elev.bin"));
  EXPECT_FALSE(platform::find_path("nothing\\elev.hdr"));
  EXPECT_TRUE(platform::is_directory("scenery\\BAY"));
  EXPECT_FALSE(platform::is_directory("scenery\\bay\\elev.hdr"));
}

TEST(Files, ListingsAreSortedIgnoringCaseAndSkipDotEntries) {
  temp_tree tree;
  tree.file("scenery/c.HDR");
  tree.file("scenery/b.hdr");
  tree.file("scenery/A.hdr");
  tree.file("scenery/a.bin");
  tree.folder("scenery/Dock");

  EXPECT_EQ(names(platform::list_matches("scenery\\*.hdr")), (std::vector<std::string>{"A.hdr", "b.hdr", "c.HDR"}));
  auto all = platform::list_matches("SCENERY\\*");
  EXPECT_EQ(names(all), (std::vector<std::string>{"a.bin", "A.hdr", "b.hdr", "c.HDR", "Dock"}));
  EXPECT_TRUE(all.back().directory);
  EXPECT_FALSE(all.front().directory);
  EXPECT_EQ(platform::find_path("scenery\\*.hdr"), "scenery/A.hdr");
  EXPECT_TRUE(platform::list_matches("missing\\*").empty());
}

TEST(Files, CachedListingFollowsWritesAndOutsideChanges) {
  temp_tree tree;
  tree.file("music/a.mp3");
  ASSERT_EQ(platform::list_matches("music\\*").size(), 1u);

  ASSERT_TRUE(platform::write_whole_file("MUSIC\\b.mp3", "data"));
  EXPECT_EQ(names(platform::list_matches("music\\*")), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(tree.read("music/b.mp3"), "data");

  // Another program adds a file: the folder's modification time tells the cache.
  std::ofstream(tree.root() + "/music/c.mp3") << "x";
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "music", times, 0), 0);
  EXPECT_EQ(platform::list_matches("music\\*").size(), 3u);
}

TEST(Files, WritesReuseExistingNamesAndMovesNeverReplace) {
  temp_tree tree;
  tree.file("Situations/Old.TXT", "old");
  EXPECT_EQ(platform::path_for_writing("situations\\new.txt"), "Situations/new.txt");
  EXPECT_EQ(platform::path_for_writing("situations\\old.txt"), "Situations/Old.TXT");
  ASSERT_TRUE(platform::write_whole_file("situations\\old.txt", "new"));
  EXPECT_EQ(tree.read("Situations/Old.TXT"), "new");
  EXPECT_FALSE(tree.exists("Situations/old.txt"));

  // fopen over program paths: reading finds any case, writing lands beside the existing folder.
  std::FILE* f = platform::open_file("SITUATIONS\\old.txt", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(platform::open_file("situations\\none.txt", "rb"), nullptr);
  f = platform::open_file("situations\\Fresh.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(tree.exists("Situations/Fresh.txt"));
  EXPECT_EQ(platform::find_path("situations\\fresh.TXT"), "Situations/Fresh.txt");

  tree.file("a/one.txt", "1");
  tree.file("b/one.txt", "2");
  EXPECT_FALSE(platform::move_file_no_replace("a\\one.txt", "B\\ONE.TXT"));
  EXPECT_EQ(tree.read("a/one.txt"), "1");
  EXPECT_EQ(tree.read("b/one.txt"), "2");
  EXPECT_TRUE(platform::move_file_no_replace("a\\one.txt", "b\\two.txt"));
  EXPECT_FALSE(tree.exists("a/one.txt"));
  EXPECT_EQ(tree.read("b/two.txt"), "1");
}

// What the user set on a file survives its being rewritten.
TEST(AtomicWrite, KeepsReadOnlyFilesLinksAndPermissionsAndSyncsTheFolder) {
  temp_tree tree;
  tree.file("locked.ini", "mine");
  ASSERT_EQ(::chmod("locked.ini", 0444), 0);
  EXPECT_FALSE(platform::write_file_atomic("locked.ini", "theirs"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(tree.read("locked.ini"), "mine");
  struct stat st {};
  ASSERT_EQ(::stat("locked.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A link to a file kept elsewhere: the file it leads to gets the text, the link stays.
  tree.file("elsewhere/settings.ini", "old");
  ASSERT_EQ(::symlink("elsewhere/settings.ini", "qmr.ini"), 0);
  ASSERT_EQ(::symlink("qmr.ini", "second.ini"), 0);  // a link to the link
  ASSERT_TRUE(platform::write_file_atomic("second.ini", "new"));
  EXPECT_EQ(tree.read("elsewhere/settings.ini"), "new");
  ASSERT_EQ(::lstat("qmr.ini", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat("second.ini", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A link whose target is missing makes the target.
  ASSERT_EQ(::symlink("elsewhere/later.txt", "later.txt"), 0);
  ASSERT_TRUE(platform::write_file_atomic("later.txt", "made"));
  EXPECT_EQ(tree.read("elsewhere/later.txt"), "made");
  ASSERT_EQ(::symlink("loop_b", "loop_a"), 0);
  ASSERT_EQ(::symlink("loop_a", "loop_b"), 0);
  EXPECT_FALSE(platform::write_file_atomic("loop_a", "x"));

  // A private file stays private; a new one is an ordinary file.
  tree.file("private.txt", "a");
  ASSERT_EQ(::chmod("private.txt", 0600), 0);
  ASSERT_TRUE(platform::write_file_atomic("private.txt", "b"));
  ASSERT_EQ(::stat("private.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(platform::write_file_atomic("fresh.txt", "c"));
  ASSERT_EQ(::stat("fresh.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Each rename is followed by a sync of its folder; a refused write syncs nothing.
  const unsigned before = platform::folders_synced();
  ASSERT_TRUE(platform::write_file_atomic("fresh.txt", "d"));
  EXPECT_EQ(platform::folders_synced(), before + 1);
  EXPECT_FALSE(platform::write_file_atomic("locked.ini", "e"));
  EXPECT_EQ(platform::folders_synced(), before + 1);
  tree.folder("a_folder");
  EXPECT_FALSE(platform::write_file_atomic("a_folder", "f"));

  // No temporary is left behind by any of it.
  for (const auto& e : platform::list_matches("*"))
    EXPECT_EQ(e.name.find(platform::temporary_marker), std::string::npos) << e.name;
}

// Files written together: each staged beside its place touches nothing until committed; what is
// never committed leaves no trace, and a file that can't be staged is refused as a whole write.
TEST(AtomicWrite, StagedFilesChangeOnlyWhenCommitted) {
  temp_tree tree;
  tree.file("a.txt", "old a");
  platform::staged_file a = platform::stage_file("a.txt", "new a");
  platform::staged_file b = platform::stage_file("b.txt", "new b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(tree.read("a.txt"), "old a");
  EXPECT_FALSE(tree.exists("b.txt"));
  EXPECT_TRUE(platform::commit_staged_file(a));
  EXPECT_EQ(tree.read("a.txt"), "new a");
  platform::discard_staged_file(b);
  EXPECT_FALSE(tree.exists("b.txt"));
  EXPECT_FALSE(b);
  EXPECT_FALSE(platform::commit_staged_file(b));
  // Nothing of either is left beside them.
  int entries = 0;
  for (const auto& e : platform::list_matches("*")) entries += e.name != "a.txt";
  EXPECT_EQ(entries, 0);

  tree.file("locked.txt", "mine");
  ASSERT_EQ(::chmod("locked.txt", 0444), 0);
  EXPECT_FALSE(platform::stage_file("locked.txt", "theirs"));
  EXPECT_EQ(errno, EACCES);
  tree.folder("folder.txt");
  EXPECT_FALSE(platform::stage_file("folder.txt", "x"));
}

// The copies kept while a set of files is replaced together go the same way.
TEST(AtomicWrite, TemporariesOfAKilledWriteAreRemovedDownToTheGivenDepth) {
  temp_tree tree;
  const std::string marker = platform::temporary_marker;
  const std::string stale[] = {"qmr.ini" + marker + "a1B2c3", "situations/x.txt" + marker + "zzzzzz",
                               "scenery/Bay/locations.txt" + marker + "000000",
                               "scenery/Bay/map.bin" + marker + platform::kept_suffix};
  for (const std::string& f : stale) tree.file(f, "half");
  // Not such leftovers: other names, a folder, a link, and anything deeper than asked.
  const std::string kept[] = {"notes" + marker + "abc", "notes" + marker + "older", "notes.tmpabcdef", "scenery/Bay/a/deep.txt" + marker + "qwerty",
                              "qmr.ini"};
  for (const std::string& f : kept) tree.file(f, "keep");
  tree.folder("dir" + marker + "abcdef");
  // Out of reach but for the link, which is not followed.
  tree.file("a/b/c/y.txt" + marker + "abcdef", "theirs");
  ASSERT_EQ(::symlink((tree.root() + "/a/b/c").c_str(), "linked"), 0);
  ASSERT_EQ(::symlink("qmr.ini", ("link" + marker + "abcdef").c_str()), 0);

  EXPECT_EQ(platform::remove_stale_temporaries(".", 2), 4);
  for (const std::string& f : stale) EXPECT_FALSE(tree.exists(f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(tree.exists(f)) << f;
  EXPECT_TRUE(tree.exists("dir" + marker + "abcdef"));
  EXPECT_TRUE(tree.exists("a/b/c/y.txt" + marker + "abcdef"));
  struct stat st {};
  EXPECT_EQ(::lstat(("link" + marker + "abcdef").c_str(), &st), 0);
}

TEST(Files, PrivateTemporaryFileHoldsTheDataForItsOwnerOnly) {
  std::string path = platform::write_private_temporary("quelmar_test", ".tmp", std::string("a\0b", 3));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(platform::temporary_folder() + "/quelmar_test", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string data;
  ASSERT_TRUE(platform::read_whole_file(path, data));
  EXPECT_EQ(data, std::string("a\0b", 3));
  ::unlink(path.c_str());
}

TEST(Files, ABoundedReadTakesNoMoreThanItsLimitWhateverTheFileHolds) {
  temp_tree tree;
  tree.file("short.txt", "abc");
  tree.file("exact.txt", "abcdef");
  tree.file("long.txt", "abcdefg");
  tree.file("empty.txt", "");
  tree.file("sparse.bin", "head");
  tree.grow("sparse.bin", std::uintmax_t{8} << 30);  // a hole of 8 GB
  tree.folder("folder");
  using platform::read_extent;
  struct row {
    const char* name;
    std::size_t limit;
    read_extent extent;
    std::string text;
  } rows[] = {
      {"short.txt", 6, read_extent::whole, "abc"},  {"exact.txt", 6, read_extent::whole, "abcdef"},
      {"long.txt", 6, read_extent::cut, "abcdef"},  {"empty.txt", 6, read_extent::whole, ""},
      {"sparse.bin", 4, read_extent::cut, "head"},  {"sparse.bin", 6, read_extent::cut, std::string("head\0\0", 6)},
      {"long.txt", 0, read_extent::cut, ""},        {"missing.txt", 6, read_extent::failed, ""},
      {"folder", 6, read_extent::failed, ""},
  };
  for (const row& r : rows) {
    std::string out = "stale";
    EXPECT_EQ(platform::read_file_prefix(tree.root() + "/" + r.name, r.limit, out), r.extent) << r.name << " " << r.limit;
    EXPECT_EQ(out, r.text) << r.name << " " << r.limit;
  }
}

TEST(Files, ABoundedReadOfAStreamStopsAtItsLimit) {
  // A device that never ends is read only as far as the limit.
  std::string out;
  EXPECT_EQ(platform::read_file_prefix("/dev/zero", 10000, out), platform::read_extent::cut);
  EXPECT_EQ(out, std::string(10000, '\0'));
}

// The byte vector of a big load holds what the text read holds, for files on either side of the
// huge-page size and over many read pieces; a failed read leaves it empty.
TEST(Files, AWholeReadIntoLargeBytesHoldsWhatTheTextReadHolds) {
  temp_tree tree;
  std::string big(5u << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4099);
  tree.file("big.bin", big);
  tree.file("small.txt", "abc");
  tree.file("empty.txt", "");
  tree.folder("folder");
  struct row {
    const char* name;
    bool ok;
  } rows[] = {{"big.bin", true}, {"small.txt", true}, {"empty.txt", true}, {"missing.txt", false}, {"folder", false}};
  for (const row& r : rows) {
    const std::string path = tree.root() + "/" + r.name;
    platform::large_bytes bytes = {1, 2, 3};
    std::string text = "stale";
    EXPECT_EQ(platform::read_file(path, bytes), r.ok) << r.name;
    EXPECT_EQ(platform::read_file(path, text), r.ok) << r.name;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << r.name;
    if (!r.ok) { EXPECT_EQ(text, "") << r.name; }
  }
}

TEST(Files, LargeBlocksAreAlignedToTheHugePageAndSmallOnesAreUsable) {
  for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, (std::size_t{2} << 20) - 1,
                            std::size_t{2} << 20, (std::size_t{3} << 20) + 5}) {
    auto* p = static_cast<unsigned char*>(platform::allocate_large(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    if (bytes >= (std::size_t{2} << 20)) { EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t{2} << 20), 0u); }
    for (std::size_t i = 0; i < bytes; i += 4096) p[i] = 1;  // every page writable
    if (bytes) p[bytes - 1] = 1;
    platform::free_large(p);
  }
}

}  // namespace
