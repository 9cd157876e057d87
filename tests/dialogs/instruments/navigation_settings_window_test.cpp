// The Navigation Settings window worked through the main window's mouse and keys over a navaid
// table of the test's own and receivers that take only their own kinds of navaid: the listed
// lines, the search, tuning (taken and refused), the DME readouts, Reset and Calibrate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "panels/panel.h"
#include "world/radio_panels.h"

namespace navigation_settings_test {

// Works the Navigation Settings window against a four-entry navaid table and a make-believe radio
// panel. A line picked in the list goes through a Select button to the panel's tune hook, which
// stores the table index in tuned_ or refuses it; the readouts are then read back through the
// other hooks. Table order matters, since list lines, tuned indices and expected results all use
// it. The table and the hooks are globals, saved in SetUp and restored in TearDown.
struct aid {
  int kind;
  const char* name;
  float frequency;
};
// Kinds show in the list as 1 ADF, 2 VOR and 3 ILS. SEAVOR carries "VOR" in its name so that a
// search by name can be told from one by kind.
const aid aids[] = {{2, "ALPHA", 112.0f}, {1, "NORTH", 375.0f}, {2, "SEAVOR", 9.5f}, {3, "RWY27", 110.3f}};

class NavigationSettings : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    scene_proxie& p = g_scene_proxie;
    saved_links_ = g_radio_panels;
    saved_count_ = p.navaid_count;
    // Saves just the entries the test overwrites; saved_aids_ must therefore have at least as many
    // places as aids.
    std::memcpy(saved_aids_, p.navaids, sizeof saved_aids_);
    p.navaid_count = static_cast<int>(std::size(aids));
    for (std::size_t i = 0; i < std::size(aids); ++i) {
      p.navaids[i] = {};
      p.navaids[i].kind = aids[i].kind;
      std::snprintf(p.navaids[i].name, sizeof p.navaids[i].name, "%s", aids[i].name);
      p.navaids[i].frequency = aids[i].frequency;
    }
    // One panel whose ADF takes ADF stations and whose NAV radios take VOR and ILS stations.
    radio_panel_links& r = g_radio_panels;
    r = {};
    r.vehicle_panel = [this] { return &panel_; };
    r.tune = [this](panel&, int index, int radio) {
      const int kind = g_scene_proxie.navaids[index].kind;
      // Refuses when exactly one side is ADF: a VOR into radio 1 compares true with false and
      // fails, while an ILS into radio 2 compares false with false and is taken.
      if ((radio == 1) != (kind == 1)) return false;
      tuned_[radio] = index;
      return true;
    };
    r.tuned_navaid = [this](panel&, int radio, int& index) {
      // The index is written even when it is -1; the return value tells whether it counts.
      index = tuned_[radio];
      return index >= 0;
    };
    r.navaid_distance = [this](panel&, int radio, float& metres) {
      metres = distance_[radio];
      return tuned_[radio] >= 0;
    };
    r.reset = [this](panel&) { tuned_[1] = tuned_[2] = tuned_[3] = -1; };
    r.calibrate = [this](panel&) { ++calibrated; };
  }
  void TearDown() override {
    g_radio_panels = saved_links_;
    g_scene_proxie.navaid_count = saved_count_;
    std::memcpy(g_scene_proxie.navaids, saved_aids_, sizeof saved_aids_);
    vehicle_editor_test::TearDown();
  }
  static gui_window* list_of(gui_window* w) { return w->child_at(1); }
  static gui_rect* field(gui_window* w) { return w->find_last_rect(kind_edit_field); }
  // The readouts in row order: ADF, NAV 1, NAV 2, DME 1, DME 2.
  static std::vector<std::string> readouts(gui_window* w) {
    lay_out_window(w);
    std::vector<std::string> out;
    // Rects are numbered from 1, so the loop runs up to and including rect_count.
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->kind == kind_drop_down_field) out.emplace_back(r->text ? r->text : "");
    return out;
  }
  // The "<< Select" button of a row: 0 ADF, 1 NAV 1, 2 NAV 2.
  static void select_into(gui_window* w, int row) {
    lay_out_window(w);
    int n = 0;
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->text && std::strcmp(r->text, "<< Select") == 0 && n++ == row)
        return click_at(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2));
    ADD_FAILURE() << "no row " << row;
  }
  void search(gui_window* w, const std::string& text) {
    type_into(w, field(w), text);
    // Enter is what starts the search.
    key(13);
  }

  panel panel_;
  // Indexed by radio: 1 ADF, 2 NAV 1, 3 NAV 2, with place 0 unused; -1 means nothing tuned.
  int tuned_[4] = {-1, -1, -1, -1};
  // 3704 metres are 2 * 1852, so DME 1 reads 2.0 nm once NAV 1 is tuned.
  float distance_[4] = {0, 0, 3704, 0};
  int calibrated = 0;

 private:
  radio_panel_links saved_links_;
  int saved_count_ = 0;
  navaid saved_aids_[4];
};

TEST_F(NavigationSettings, ListsEveryNavaidByKindNameAndPaddedFrequency) {
  gui_window* w = open(navigation_settings_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(lines(list_of(w)), (std::vector<std::string>{"VOR  ALPHA  112.00", "ADF  NORTH  375.00",
                                                          "VOR  SEAVOR  009.50", "ILS  RWY27  110.30"}));
  EXPECT_EQ(readouts(w), (std::vector<std::string>{"000.00", "000.00", "000.00", "0.0 nm", "0.0 nm"}));
  EXPECT_STREQ(field(w)->text, "Type here to search");
}

TEST_F(NavigationSettings, SearchFindsNamesAndFrequenciesButNotTheKindWord) {
  gui_window* w = open(navigation_settings_window_proc);
  const struct {
    const char* typed;
    const char* upper;
    int line;
  } cases[] = {{"vor", "VOR", 2}, {"375", "375", 1}, {"009.5", "009.5", 2}, {"rwy", "RWY", 3}, {"zzz", "ZZZ", 3}};
  for (const auto& c : cases) {
    search(w, c.typed);
    EXPECT_STREQ(field(w)->text, c.upper);
    EXPECT_EQ(list_of(w)->selected_list_index(), c.line) << c.typed;
  }
}

TEST_F(NavigationSettings, TuningShowsTheFrequencyAndARefusedOneKeepsTheReadout) {
  gui_window* w = open(navigation_settings_window_proc);
  select_into(w, 1);  // nothing selected: nothing tuned
  EXPECT_EQ(tuned_[2], -1);
  click_line(list_of(w), 0);
  select_into(w, 1);
  click_line(list_of(w), 2);
  // The ADF still holds nothing here, so a wrongly accepted VOR would show up in its readout.
  select_into(w, 0);  // a VOR into the ADF: refused
  click_line(list_of(w), 1);
  select_into(w, 0);
  EXPECT_EQ(tuned_[1], 1);
  EXPECT_EQ(tuned_[2], 0);
  EXPECT_EQ(readouts(w), (std::vector<std::string>{"375.00", "112.00", "000.00", "2.0 nm", "0.0 nm"}));
  // Closed, NAV 2 tuned meanwhile (as a panel's knob does), reopened: it shows what the receivers hold.
  EXPECT_FALSE(g_gui.toggle_child(navigation_settings_window_proc));
  // Sets the receiver behind the window's back; only a fresh read on reopening can show 110.30.
  tuned_[3] = 3;
  EXPECT_TRUE(g_gui.toggle_child(navigation_settings_window_proc));
  EXPECT_EQ(readouts(w), (std::vector<std::string>{"375.00", "112.00", "110.30", "2.0 nm", "0.0 nm"}));
  press(w, "Reset");
  EXPECT_EQ(readouts(w), (std::vector<std::string>{"000.00", "000.00", "000.00", "0.0 nm", "0.0 nm"}));
  EXPECT_EQ(tuned_[1], -1);
  press(w, "Calibrate Gyro/ADF");
  EXPECT_EQ(calibrated, 1);
}

TEST_F(NavigationSettings, AScenerWithoutNavaidsOnlyResetsAndCalibrates) {
  // The entries stay in the table, so the window has to go by the count alone.
  g_scene_proxie.navaid_count = 0;
  gui_window* w = open(navigation_settings_window_proc);
  EXPECT_TRUE(lines(list_of(w)).empty());
  select_into(w, 2);
  search(w, "a");
  EXPECT_EQ(tuned_[3], -1);
  // -1 is the list's answer for no selection, and the search must not change it.
  EXPECT_EQ(list_of(w)->selected_list_index(), -1);
  press(w, "Calibrate Gyro/ADF");
  EXPECT_EQ(calibrated, 1);
}

}  // namespace navigation_settings_test
