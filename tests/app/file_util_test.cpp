/*
 * Exercises the file helper on real files in temporary trees: finding resources under names with
 * backslashes and any letter case, refusing names that leave the program folder, moving, picking
 * and scrambling files, and turning text and web pages into plain text. Most name functions take a
 * string by reference and rewrite it, so the tests check both the result and the name left behind.
 * The helper follows the current scenery and vehicle folders through strings the fixture owns.
 * Refusals and damage are recognised by their log entries, and web fetches talk to a local server.
 */
#include "app/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/window.h"
#include "app/d3d_app.h"
#include "support/app_fixture.h"
#include "support/loopback_server.h"
#include "support/temp_tree.h"

namespace {

// Gives each test an own tree and helper. The log is saved and put back but not cleared, so a test
// that needs to prove the absence of a message over several cases clears it itself.
class file_util_test : public ::testing::Test {
 protected:
  void SetUp() override { saved_log_ = g_app.log_text; }
  void TearDown() override { g_app.log_text = saved_log_; }
  bool logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }

  temp_tree tree_;
  struct folders {
    std::string scenery_name, vehicle_folder;
  };
  // Must be declared before files_, whose initialiser reads through it. The helper sees later
  // assignments to these strings, which is how tests switch scenery or vehicle without building a
  // new helper.
  std::unique_ptr<folders> world_ = std::make_unique<folders>();
  file_util files_{world_->scenery_name, world_->vehicle_folder};
  std::string saved_log_;
};

TEST_F(file_util_test, ABoundedReadOfALongerFileSaysSoOnceNamingTheFile) {
  tree_.file("fits.txt", "0123");
  tree_.file("longer.txt", "0123456789");
  std::string text;
  // A file of exactly the limit, 4 bytes, is read whole and counts as fitting, so nothing is
  // logged.
  ASSERT_TRUE(read_file_bounded(tree_.root() + "/fits.txt", 4, text));
  EXPECT_EQ(text, "0123");
  EXPECT_FALSE(logged("fits.txt"));
  ASSERT_TRUE(read_file_bounded(tree_.root() + "/longer.txt", 4, text));
  EXPECT_EQ(text, "0123");
  EXPECT_TRUE(logged("longer.txt is longer than the 4 bytes a file of its kind can need; only those are read"))
      << g_app.log_text;
  EXPECT_FALSE(read_file_bounded(tree_.root() + "/missing.txt", 4, text));
  // The text still held "0123" from the read before; a failed read empties it rather than leaving
  // old content.
  EXPECT_EQ(text, "");
}

TEST_F(file_util_test, FileExistsTriesTheAlternativeExtensionsAndKeepsTheLastTried) {
  tree_.file("models/tree.xx");
  tree_.file("Textures/Sand.JPG");
  struct row {
    const char* name;
    const char* alt1;
    const char* alt2;
    bool found;
    const char* after;
  } rows[] = {
      {"models\\tree.x", ".xx", nullptr, true, "models\\tree.xx"},
      {"MODELS\\TREE.XX", nullptr, nullptr, true, "MODELS\\TREE.XX"},
      {"models\\*.xx", nullptr, nullptr, true, "models\\*.xx"},
      {"textures\\sand.bmp", ".jpg", ".dds", true, "textures\\sand.jpg"},
      {"models\\rock.x", ".xx", ".dds", false, "models\\rock.dds"},
      {"models\\rock", ".xx", ".dds", false, "models\\rock"},
      {"models\\rock.x", nullptr, nullptr, false, "models\\rock.x"},
  };
  for (const auto& r : rows) {
    std::string name = r.name;
    EXPECT_EQ(files_.file_exists(name, r.alt1, r.alt2), r.found) << r.name;
    EXPECT_EQ(name, r.after) << r.name;
  }
}

// The rows fix the search order: the scenery folder, then common, graphics and sounds. The exact
// extension is tried in all of these before .xx, so graphics/tree.x beats scenery/Bay/tree.xx. A
// name with a folder that isn't found is tried again without it, and then the name itself loses
// the folder, as objects\tree.x becomes tree.x. The music folder isn't searched.
TEST_F(file_util_test, ResourcesResolveInTheirFoldersInOrder) {
  world_->scenery_name = "Bay";
  struct row {
    std::vector<const char*> files;
    const char* name;
    bool found;
    const char* path;
    const char* name_after;
  } rows[] = {
      {{"scenery/Bay/tree.x", "common/tree.x", "graphics/tree.x"}, "tree.x", true, "scenery\\Bay\\tree.x", "tree.x"},
      {{"common/tree.x", "graphics/tree.x", "sounds/tree.x"}, "tree.x", true, "common\\tree.x", "tree.x"},
      {{"graphics/tree.x", "scenery/Bay/tree.xx"}, "tree.x", true, "graphics\\tree.x", "tree.x"},
      {{"common/tree.xx", "graphics/tree.xx"}, "tree.x", true, "common\\tree.xx", "tree.x"},
      {{"common/Tree.X"}, "tree.x", true, "common\\Tree.X", "tree.x"},
      {{"sounds/tree.x"}, "tree.x", true, "sounds\\tree.x", "tree.x"},
      {{"scenery/Bay/objects/tree.x", "common/tree.x"}, "objects\\tree.x", true, "scenery\\Bay\\objects\\tree.x",
       "objects\\tree.x"},
      {{"common/tree.x"}, "objects\\tree.x", true, "common\\tree.x", "tree.x"},
      {{"music/tree.x"}, "tree.x", false, "tree.x", "tree.x"},
  };
  for (const auto& r : rows) {
    // It hides nothing of tree_, but files left from an earlier row would win the search and spoil
    // the order being checked.
    temp_tree tree;  // a fresh tree for each case
    for (const char* f : r.files) tree.file(f);
    std::string path, name = r.name;
    EXPECT_EQ(files_.resolve_resource(path, name), r.found) << r.path;
    // Checked for failures as well: when nothing is found the path is simply the name.
    EXPECT_EQ(path, r.path);
    EXPECT_EQ(name, r.name_after);
  }
}

TEST_F(file_util_test, FolderLookUpsAndWildcardCompletion) {
  tree_.file("scenery/Bay/b.hdr");
  tree_.file("scenery/Bay/A.HDR");
  tree_.file("common/anchor.x");

  std::string name = "anchor.x";
  // The folders are tried in the order given; graphics holds no such file, so the match comes from
  // common and the folder is put before the name.
  EXPECT_TRUE(files_.find_in_folders(name, "graphics", "common"));
  EXPECT_EQ(name, "common\\anchor.x");
  name = "buoy.x";
  EXPECT_FALSE(files_.find_in_folders(name, "graphics", "common"));
  EXPECT_EQ(name, "buoy.x");

  std::string pattern = "scenery\\bay\\*.hdr";
  EXPECT_TRUE(files_.complete_wildcard(pattern));
  // The folder part keeps the caller's spelling while the file name comes from disk. A.HDR wins
  // although b.hdr was created first, so the order of creation doesn't decide.
  EXPECT_EQ(pattern, "scenery\\bay\\A.HDR");
  pattern = "scenery\\bay\\*.bin";
  EXPECT_FALSE(files_.complete_wildcard(pattern));
  EXPECT_EQ(pattern, "scenery\\bay\\*.bin");

  EXPECT_TRUE(files_.is_directory("Scenery\\BAY"));
  EXPECT_FALSE(files_.is_directory("common\\anchor.x"));
}

// The name is lower-cased and left so even when no variant exists. The mark comes back only with a
// hit: Trees\Pine.X gives trees\pine_n.x for night, but trees\pine.x for broken, as that tree has
// no _b file.
TEST_F(file_util_test, BrokenAndNightVariantsAreLowerCasedNamesWithAMarkBeforeTheFirstDot) {
  tree_.file("trees/pine_n.x");
  tree_.file("ships/hulk_b.x");
  struct row {
    bool night;
    const char* name;
    bool found;
    const char* after;
  } rows[] = {
      {true, "Trees\\Pine.X", true, "trees\\pine_n.x"},
      {true, "Trees\\Oak.X", false, "trees\\oak.x"},
      {false, "Ships\\Hulk.X", true, "ships\\hulk_b.x"},
      {false, "Trees\\Pine.X", false, "trees\\pine.x"},
      {false, "Ships\\Hulk", false, "ships\\hulk"},
  };
  for (const auto& r : rows) {
    std::string name = r.name;
    EXPECT_EQ(r.night ? files_.find_n_variant(name) : files_.find_broken_variant(name), r.found) << r.name;
    EXPECT_EQ(name, r.after);
  }
}

// Only the folder in the name has to exist in the vehicle folder, not the file: gauge.x has no
// folder of its own and is redirected although no such file lies directly in Sloop. Sloop holds no
// common folder and Cub doesn't exist, so those names stay.
TEST_F(file_util_test, NamesGoIntoTheVehicleFolderWhenItHoldsTheirFolder) {
  tree_.file("vehicles/Sloop/panel/gauge.x");
  struct row {
    const char* vehicle;
    const char* name;
    const char* after;
  } rows[] = {
      {"vehicles\\Sloop", "panel\\gauge.x", "vehicles\\Sloop\\panel\\gauge.x"},
      {"vehicles\\Sloop", "gauge.x", "vehicles\\Sloop\\gauge.x"},
      {"vehicles\\Sloop", "panel", "vehicles\\Sloop\\panel"},
      {"vehicles\\Sloop", "common\\anchor.x", "common\\anchor.x"},
      {"vehicles\\Cub", "panel\\gauge.x", "panel\\gauge.x"},
      {"", "panel\\gauge.x", "panel\\gauge.x"},
  };
  for (const auto& r : rows) {
    world_->vehicle_folder = r.vehicle;
    std::string name = r.name;
    // The return value tells whether the name was changed, so the expected result is derived from
    // comparing the two columns.
    EXPECT_EQ(files_.redirect_to_vehicle_folder(name), std::string(r.after) != r.name) << r.vehicle << " " << r.name;
    EXPECT_EQ(name, r.after);
  }
}

// The rule looks at path components, not at the characters: a..b.x is an ordinary name, while a
// component of two dots is refused even where it would end up inside the program folder, as in
// common\.. here.
TEST_F(file_util_test, NamesThatLeaveTheProgramFolderAreRefusedAndLogged) {
  tree_.file("prog/common/a..b.x");
  tree_.file("secret.txt");
  // With prog as the program folder, ..\secret.txt names a file that really exists, so a false
  // result comes from the refusal and not from a missing file.
  ASSERT_EQ(::chdir("prog"), 0);  // the tree is restored from its root

  struct row {
    const char* name;
    bool allowed;
  } rows[] = {
      {"..\\secret.txt", false},     {"common\\..\\..\\secret.txt", false}, {"common/../../secret.txt", false},
      {"\\etc\\passwd", false},      {"/etc/passwd", false},                {"C:\\secret.txt", false},
      {"common\\a..b.x", true},      {"common\\..", false},
  };
  for (const auto& r : rows) {
    // One refusal left in the log would make the check below fail for the next allowed row.
    g_app.log_text.clear();
    std::string name = r.name;
    EXPECT_EQ(files_.file_exists(name), r.allowed) << r.name;
    EXPECT_EQ(logged("Refused the file name"), !r.allowed) << r.name;
  }
  std::string path, name = "..\\secret.txt";
  EXPECT_FALSE(files_.resolve_resource(path, name));
  EXPECT_FALSE(files_.resolve_for_writing("..\\escape.txt"));
  EXPECT_FALSE(files_.append_line("..\\escape.txt", "x"));
  // From prog the name ..\escape.txt would land at the root of the tree, which is where this
  // looks.
  EXPECT_FALSE(tree_.exists("escape.txt"));
}

// Links inside a scenery or vehicle folder (which come from other people) may point anywhere in
// the program folder or within their own folder; one that leads outside both is refused like "..".
// A scenery folder the user keeps elsewhere and links in is the user's choice.
TEST_F(file_util_test, LinksInsideContentFoldersThatLeadOutsideAreRefused) {
  tree_.file("secret/passwd", "root");
  tree_.file("store/Far/elev.hdr", "far");
  tree_.file("prog/common/box.x", "box");
  tree_.file("prog/scenery/Bay/own.txt", "own");
  tree_.file("prog/vehicles/Boat/boat.cfg", "cfg");
  tree_.folder("prog/scenery/Bay/maps");
  const std::string root = tree_.root();
  // The assertion sits in a lambda, so on failure it leaves only the lambda; the test is marked
  // failed but runs on.
  auto link = [&](const std::string& target, const std::string& at) {
    ASSERT_EQ(::symlink(target.c_str(), (root + "/" + at).c_str()), 0) << at;
  };
  link(root + "/secret", "prog/scenery/Bay/textures");
  link(root + "/secret/passwd", "prog/scenery/Bay/passwd.txt");
  // A relative target counts from the link's own folder: four steps up from maps pass Bay, scenery
  // and prog and reach the root of the tree.
  link("../../../../secret/passwd", "prog/scenery/Bay/maps/up.txt");
  link(root + "/secret", "prog/vehicles/Boat/sounds");
  // Two steps up from Bay is prog, so this link leaves the scenery folder but not the program
  // folder.
  link("../../common/box.x", "prog/scenery/Bay/box.x");
  link(root + "/store/Far", "prog/scenery/Far");
  link(root + "/secret/passwd", "prog/common/passwd.txt");
  ASSERT_EQ(::chdir("prog"), 0);  // the tree is restored from its root
  // The links were made by direct system calls, so listings taken earlier must not be used for the
  // look-ups that follow.
  platform::forget_listings();

  struct row {
    const char* name;
    bool allowed;
  } rows[] = {
      {"scenery\\Bay\\textures\\passwd", false}, {"scenery\\Bay\\passwd.txt", false},
      {"scenery\\bay\\maps\\up.txt", false},     {"vehicles\\Boat\\sounds\\passwd", false},
      {"scenery\\Bay\\own.txt", true},           {"scenery\\Bay\\box.x", true},
      {"scenery\\Far\\elev.hdr", true},          {"vehicles\\Boat\\boat.cfg", true},
      // Outside the content folders the program's own links are the user's.
      {"common\\passwd.txt", true},
  };
  for (const auto& r : rows) {
    g_app.log_text.clear();
    EXPECT_EQ(files_.resolve(r.name).has_value(), r.allowed) << r.name;
    EXPECT_EQ(logged("Refused the file name"), !r.allowed) << r.name;
  }
  // Writing through such a link, into it or to a file still to be made there, is refused too.
  for (const char* name : {"scenery\\Bay\\passwd.txt", "scenery\\Bay\\textures\\new.txt", "vehicles\\Boat\\sounds\\x"})
    EXPECT_FALSE(files_.resolve_for_writing(name)) << name;
  EXPECT_FALSE(files_.append_line("scenery\\Bay\\passwd.txt", "x"));
  // Appending through the link would have changed the target, so the target's content is checked
  // and not just the return value.
  EXPECT_EQ(tree_.read("secret/passwd"), "root");
  // The counterpart to the refusals: maps is a real folder, so a file that doesn't exist yet may
  // be made there.
  EXPECT_TRUE(files_.resolve_for_writing("scenery\\Bay\\maps\\new.txt"));
}

// Sloop and sloop count as the same folder, so its files are merged one by one: hull.x moves,
// while vehicle.cfg meets an existing file and stays behind with a log entry. Skiff has no
// counterpart, moves completely and leaves no empty folder.
TEST_F(file_util_test, FolderMoveMergesAndNeverOverwrites) {
  tree_.file("boats/Sloop/vehicle.cfg", "old layout");
  tree_.file("boats/Sloop/hull.x", "hull");
  tree_.file("boats/Skiff/vehicle.cfg", "skiff");
  tree_.file("vehicles/sloop/vehicle.cfg", "kept");

  files_.move_folder("boats", "vehicles");
  EXPECT_EQ(tree_.read("vehicles/sloop/vehicle.cfg"), "kept");
  EXPECT_EQ(tree_.read("vehicles/sloop/hull.x"), "hull");
  EXPECT_EQ(tree_.read("vehicles/Skiff/vehicle.cfg"), "skiff");
  // The file that could not move stays, and so do its folders.
  EXPECT_EQ(tree_.read("boats/Sloop/vehicle.cfg"), "old layout");
  EXPECT_FALSE(tree_.exists("boats/Skiff"));
  EXPECT_TRUE(logged("already exists"));

  files_.move_folder("missing", "elsewhere");
  // A missing source must not leave a newly made, empty destination.
  EXPECT_FALSE(tree_.exists("elsewhere"));
}

// Three names are usable, in the order A.mp3, b.mp3, intro.mp3. The first tick, 5, gives 5 modulo
// 3 = 2 and so intro.mp3; after that a counter advances by one for each pick and wraps round to
// A.mp3.
TEST_F(file_util_test, RandomPicksRotateOverUsableFileNames) {
  tree_.file("music/b.mp3");
  tree_.file("music/A.mp3");
  tree_.file("music/intro.mp3");
  tree_.file("music/xy");                    // too short
  tree_.folder("music/more.mp3");            // a folder
  tree_.file("music/" + std::string(64, 'l') + ".mp3");  // too long
  std::int32_t tick = 5;
  // Replacing the clock makes the picks predictable. The lambda refers to the local variable, so
  // changing tick is enough to move time.
  files_.clock_source = [&] { return tick; };

  std::string picks;
  for (int i = 0; i < 4; ++i) {
    // Built anew in each round, because a pick overwrites the pattern with the bare file name,
    // without its folder.
    std::string pattern = "music\\*.*";
    ASSERT_TRUE(files_.pick_random_file(pattern));
    picks += pattern + " ";
    tick += 100;  // the counter was set once, from the first tick
  }
  EXPECT_EQ(picks, "intro.mp3 A.mp3 b.mp3 intro.mp3 ");

  struct row {
    std::int32_t tick;
    const char* pick;
  } rows[] = {{0, "A.mp3"}, {1, "b.mp3"}, {2, "A.mp3"}};
  // Leaving out intro.mp3 leaves two names, and here the current tick decides each time: 0 gives
  // A.mp3, 1 gives b.mp3 and 2 wraps to A.mp3.
  for (const auto& r : rows) {
    tick = r.tick;
    std::string pattern = "music\\*.*";
    ASSERT_TRUE(files_.pick_random_file_except(pattern, "intro.mp3"));
    EXPECT_EQ(pattern, r.pick);
  }
  std::string pattern = "music\\*.wav";
  EXPECT_FALSE(files_.pick_random_file(pattern));
  // Without a match the caller gets the pattern back unchanged.
  EXPECT_EQ(pattern, "music\\*.wav");
}

TEST_F(file_util_test, SmallTextFileOperations) {
  EXPECT_FALSE(files_.append_line("lists\\done.txt", "x"));  // the folder is not created
  tree_.folder("lists");
  ASSERT_TRUE(files_.append_line("lists\\done.txt", "first"));
  ASSERT_TRUE(files_.append_line("LISTS\\DONE.TXT", "second"));
  // Each line ends in a carriage return and line feed. Both calls reached one file although their
  // letter case differs; otherwise the second line would be in another file.
  EXPECT_EQ(tree_.read("lists/done.txt"), "first\r\nsecond\r\n");
  EXPECT_TRUE(files_.file_contains("lists\\done.txt", "seco"));
  EXPECT_FALSE(files_.file_contains("lists\\done.txt", "third"));

  // Only the first 255 lines are searched.
  std::string text;
  for (int i = 0; i < 255; ++i) text += "line\n";
  tree_.file("lists/long.txt", text + "needle\n");
  EXPECT_FALSE(files_.file_contains("lists\\long.txt", "needle"));

  tree_.file("lists/gone.txt");
  files_.delete_file("lists\\GONE.txt");
  EXPECT_FALSE(tree_.exists("lists/gone.txt"));
}

TEST_F(file_util_test, TabsExpandToStopsEverySixteenColumns) {
  tree_.file("help.txt", "abc\tX\n0123456789abcdef\tY\r\n\tZ");
  std::string out;
  ASSERT_TRUE(files_.read_text_tabbed("help.txt", out, 1000));
  // After abc the column is 3, so the tab becomes 13 spaces to reach 16. The second line's tab
  // comes at column 16 and the third's at column 0, both already stops, so they add nothing. The
  // carriage return is dropped.
  EXPECT_EQ(out, "abc" + std::string(13, ' ') + "X\n0123456789abcdefY\r\nZ");  // a tab at a stop is dropped
  ASSERT_TRUE(files_.read_text_tabbed("help.txt", out, 10));
  EXPECT_EQ(out, "abc     ");  // size - 2 characters, even inside a tab
  EXPECT_FALSE(files_.read_text_tabbed("missing.txt", out, 10));
  EXPECT_TRUE(out.empty());
}

// The length bounds how much text is looked at, so abcdef with 3 gives 3. A last line without a
// line feed counts, and a zero byte ends the text: in the row holding one, only ab is measured.
TEST(FileText, LongestLineAndCharacterReplacement) {
  struct line_row {
    std::string text;
    std::size_t length;
    // Expected length of the longest line, without its line feed.
    int longest;
  } lines[] = {
      {"ab\ncdef\ng", 100, 4}, {"a\nbcd", 100, 3}, {"abcdef", 3, 3}, {std::string("ab\0cdefgh", 9), 9, 2}, {"", 5, 0},
  };
  for (const auto& r : lines) EXPECT_EQ(file_util::longest_line(r.text, r.length), r.longest) << r.text;

  struct replace_row {
    const char* text;
    // The number of characters looked at, not of replacements: with 2 only "a/" is covered, so the
    // second slash of a/b/c stays.
    int count;
    const char* after;
  } replaces[] = {
      {"a/b/c", 5, "a\\b\\c"},
      {"a/b/c", 2, "a\\b/c"},
      {"a/\xE9/b", 5, "a\\\xE9/b"},  // stops at the first byte of 128 or more
      {"a/", 10, "a\\"},              // and at the terminator
  };
  for (const auto& r : replaces) {
    // Zero-filled and larger than the rows' texts, as the replacement works in place and needs a
    // writable, terminated buffer.
    char buf[16] = {};
    std::strcpy(buf, r.text);
    EXPECT_STREQ(file_util::replace_char(buf, '/', '\\', r.count), r.after) << r.text;
  }
}

// Each model goes through a full round: written, scrambled to a second file, restored to a
// temporary file and compared with the start. The models differ in kind because text and binary
// content must both survive.
TEST_F(file_util_test, ScrambledModelsRestoreByteForByte) {
  std::string text_model = "xof 0303txt 0032\r\n";
  while (text_model.size() < 600) text_model += "Frame Body { FrameTransformMatrix { 1.0, 0.0; } }\r\n";
  std::string binary_model = "xof 0303bin 0032";
  // As 7 is odd, the products run through all 256 byte values within 256 steps, so 600 steps
  // include zero bytes and bytes of 255.
  for (int i = 0; i < 600; ++i) binary_model.push_back(static_cast<char>(i * 7));
  // A binary model whose first 256 bytes look like text and that holds bytes of 255 later.
  std::string text_like_binary = std::string(300, 'a') + std::string("\xFF\xFF\x01\xFF", 4);

  for (const auto& model : {text_model, binary_model, text_like_binary, std::string()}) {
    tree_.file("models/m.x", model);
    ASSERT_TRUE(files_.scramble_model_file("models\\m.x", "models\\m.xx"));
    std::string stored = tree_.read("models/m.xx");
    // The scrambled form is one byte longer than the model, for text and binary alike.
    ASSERT_EQ(stored.size(), model.size() + 1);
    // For an empty model both prefixes would be equal, so the check that the start is unreadable
    // makes sense only with content.
    if (!model.empty()) {
      EXPECT_NE(stored.substr(0, 16), model.substr(0, 16));
    }

    std::string restored_path;
    {
      // The inner block limits the holder's life; the path is copied out so that the file's
      // removal can be checked after the block ends.
      temporary_file restored = files_.unscramble_model_file("MODELS\\M.XX");
      ASSERT_TRUE(restored);
      restored_path = restored.path();
      EXPECT_EQ(restored_path.find(tree_.root()), std::string::npos);  // not beside the content
      struct stat st;
      ASSERT_EQ(::stat(restored_path.c_str(), &st), 0);
      // Only the owner may read and write the restored copy.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      std::string data;
      ASSERT_TRUE(platform::read_file(restored_path, data));
      EXPECT_EQ(data, model);
    }
    struct stat st;
    EXPECT_NE(::stat(restored_path.c_str(), &st), 0);  // removed with its holder
  }
}

TEST_F(file_util_test, DamagedOrMissingScrambledModelRestoresNothing) {
  std::string stored = file_util::scramble("xof 0303txt 0032\r\nFrame {}\r\n");
  // Cutting one byte off the end is enough to count as damage, and then no file is handed out, not
  // even a partial one.
  tree_.file("models/cut.xx", stored.substr(0, stored.size() - 1));
  EXPECT_FALSE(files_.unscramble_model_file("models\\cut.xx"));
  EXPECT_TRUE(logged("Damaged scrambled model models\\cut.xx"));
  EXPECT_FALSE(files_.unscramble_model_file("models\\missing.xx"));
  EXPECT_FALSE(files_.scramble_model_file("models\\missing.x", "models\\missing.xx"));
  // A missing source is noticed before the target is made.
  EXPECT_FALSE(tree_.exists("models/missing.xx"));
}

// Tags vanish, and a line feed in the text becomes a blank. A tag of one character, like <p>,
// gives two line feeds, while <br> with two characters gives none and joins its neighbours. The
// limit ends the text early: with 0 the output stops after the second break and loses c, with 1 it
// keeps it.
TEST(WebText, TagsDropLineFeedsBlankAndShortTagsBreakLines) {
  struct row {
    const char* page;
    int line_limit;
    bool ok;
    const char* text;
  } rows[] = {
      {"a<p>b<p>c", 0, true, "a\n\nb\n\n"},
      {"a<p>b<p>c", 1, true, "a\n\nb\n\nc"},
      {"<html><em>bold</em> text</html>", 0, true, "bold text"},
      {"one\ntwo<br>three", 5, true, "one twothree"},
      {"x<a\nhref=\"y\">link</a>", 0, true, "xlink"},
      {"<\n>z", 0, true, "\n\nz"},  // a line feed in a tag still counts as a character
      {"a > b", 0, true, "a > b"},
      {"text <!DOCTYPE html> more", 9, false, ""},
  };
  for (const auto& r : rows) {
    // A previous value in the output shows whether a conversion, failed ones included, replaces it
    // instead of adding to it.
    std::string out = "stale";
    EXPECT_EQ(file_util::convert_web_text(r.page, out, r.line_limit), r.ok) << r.page;
    EXPECT_EQ(out, r.text) << r.page;
  }
}

TEST_F(file_util_test, WebPageIsFetchedWithTheProgramsAgentAndConverted) {
  std::string body = "<h1>Weather</h1>wind 12<p>rain";
  loopback_server server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body);
  // Stays in scope for the whole fetch; a proxy configured on the machine could otherwise take the
  // request away from the local server.
  no_proxy_for_loopback direct;
  std::string out;
  bool fetched = files_.fetch_url_text(server.address() + "/now", out, 8192, 10);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(out, "Weatherwind 12\n\nrain");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // request begins with that line.
  EXPECT_EQ(server.request().rfind("GET /now HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(server.request().find("\r\nUser-Agent: InetURL/1.0\r\n"), std::string::npos);
}

TEST_F(file_util_test, AServerThatAcceptsAndNeverAnswersGivesNoPageAfterTheTimeLimit) {
  loopback_server server("", true);  // takes the request and never answers
  no_proxy_for_loopback direct;
  // A short limit keeps the test quick; without a total limit a silent server would hold the call.
  files_.web_total_timeout_ms = 300;
  std::string out = "stale";
  bool fetched = files_.fetch_url_text(server.address() + "/", out, 100, 10);
  EXPECT_FALSE(fetched);
  EXPECT_TRUE(out.empty());
}

TEST_F(file_util_test, WebReaderRefusesOtherSchemes) {
  // The file exists and is readable, so the failure below is due to the scheme.
  tree_.file("page.html", "secret");
  std::string out;
  EXPECT_FALSE(files_.fetch_url_text("file://" + tree_.root() + "/page.html", out, 100, 10));
  EXPECT_TRUE(out.empty());
}

class clipboard_test : public null_window_test {};

TEST_F(clipboard_test, TextGoesToTheClipboard) {
  // Named variables rather than temporaries, since the helper goes on using the strings it is
  // given.
  const std::string scenery, vehicle;
  file_util files(scenery, vehicle);
  EXPECT_TRUE(files.copy_to_clipboard("12.5 East 45.25 North"));
  EXPECT_EQ(platform::clipboard_text(), "12.5 East 45.25 North");
  platform::set_clipboard_text("");
}

}  // namespace
