// Older scenery and vehicle folders made by the tests: 8-bit bitmaps as paint programs write
// them, configuration files, and a fixture that runs the imports in a program folder of its own
// with the user's answer given, putting the indexes and the log back afterwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/app_fixture.h"
#include "support/temp_tree.h"

// An 8-bit bitmap with a grey palette; row y (0: the first stored) from pixel(x, y). Rows are
// stored bottom-up (top_down: the height is written negative), each padded to 4 bytes.
std::string bitmap8(int width, int height, const std::function<std::uint8_t(int x, int y)>& pixel,
                    bool top_down = false);
// A 1024 x 1024 bitmap whose rows, read one byte past their first pixel, give value(x, y) at
// source position x (x < 1023; position 1023 reads the next row's first pixel, 0 here).
std::string source_bitmap(const std::function<std::uint8_t(int x, int y)>& value);

// scenery.cfg and scenery.ini with their labels; `north_neg` is the north edge negated.
std::string scenery_cfg(float spacing, float step, float west, float north_neg);
std::string scenery_ini(float spacing, int divisor, float step, float west, float north_neg);
// north_neg for a scenery whose middle row (512 source rows south of the north edge) lies at
// `latitude`, in the import's own single precision.
float north_neg_for(float latitude, float spacing);

// Every file and folder under a folder of the tree ('/' separated, folders end in '/'), sorted.
std::vector<std::string> listing(const temp_tree& tree, const std::string& folder);
// The files under a folder with their contents, to tell that nothing changed.
std::vector<std::pair<std::string, std::string>> snapshot(const temp_tree& tree, const std::string& folder);

// While it lives, questions are answered as given and the world's scenery and vehicle index
// counts are kept to be put back.
class import_guard {
 public:
  explicit import_guard(bool ok = true);
  ~import_guard();
  import_guard(const import_guard&) = delete;
  import_guard& operator=(const import_guard&) = delete;

 private:
  int sceneries_ = 0, vehicles_ = 0;
};

// The imports run in a program folder of their own on the null window system, in a world whose
// depth off the land is the default one (a scenery loaded before sets its own).
class import_test : public null_window_test {
 protected:
  void SetUp() override;
  void TearDown() override;
  bool logged(const std::string& text) const;

  temp_tree tree;

 private:
  std::string saved_log_;
  float saved_depth_ = 0;
  std::unique_ptr<import_guard> guard_;
};
