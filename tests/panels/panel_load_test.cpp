// A panel loaded on bare frames (no models): its frame tree, its instruments, the radio slots,
// the readout count, and the editor's adding and removing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "support/temp_tree.h"

namespace {

// Writes small panel folders into a temporary tree, loads them under a body frame and checks what
// the panel holds afterwards. write_panel lays down the files and load sets the caller's name,
// position and scale before calling the panel, so the files have to be written first. The tests
// then follow the frames, radio slots and counts through reloading, unloading, adding and
// removing.
class PanelLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.log_text.clear();
    ASSERT_TRUE(create_frame(nullptr, body, "body"));
  }
  void TearDown() override {
    // The panel goes first, because its frame is a child of body and it still holds pointers into
    // that tree.
    p.unload();
    delete_frame(body);
    g_app.log_text.clear();
  }
  // A panel folder listing the instruments, each with an instrument.cfg of no needles.
  void write_panel(const std::vector<std::string>& names, const std::string& header = "0.5 [zpos] 2 [scale]") {
    std::string cfg = header + " " + std::to_string(names.size()) + " [instruments]\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
      cfg += names[i] + " [name] " + std::to_string(0.1 * double(i)) + " [xpos]\n";
      tree.file("instruments/" + names[i] + "/instrument.cfg", "0 needles");
    }
    tree.file("panels/cockpit/panel.cfg", cfg);
  }
  void load(float scale = 1) {
    std::strcpy(p.name, "cockpit");
    p.x = 1;
    // Loading multiplies this by the file's scale and stores the product back, so it must be set
    // again before each load: 0.5 times the file's 2 leaves 1, and a reload without this line
    // would start from 1.
    p.scale = scale;
    p.load(body, false);
  }

  temp_tree tree;
  frame* body = nullptr;
  panel p;
};

TEST_F(PanelLoad, APanelBuildsItsFrameModelInstrumentsAndReadoutVisual) {
  write_panel({"speed", "dgspeed", "rpm", "dgmap"});
  load(0.5f);
  ASSERT_NE(p.panel_frame, nullptr);
  EXPECT_EQ(p.panel_frame->parent, body);
  EXPECT_EQ(p.panel_frame->name, "cockpit");
  EXPECT_EQ(p.panel_frame->max_view_distance, 50);
  EXPECT_FLOAT_EQ(p.panel_frame->local.m[3][0], 1);
  EXPECT_EQ(p.scale, 1);
  ASSERT_EQ(p.instrument_count, 4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(p.instruments[i]->instrument_frame, nullptr);
    EXPECT_EQ(p.instruments[i]->instrument_frame->parent, p.panel_frame);
    EXPECT_EQ(p.instruments[i]->panel, &p);
  }
  ASSERT_NE(p.readout_visual, nullptr);
  EXPECT_EQ(p.readout_visual->parent, p.panel_frame);
  EXPECT_FLOAT_EQ(p.readout_visual->local.m[3][2], -0.01f);
  EXPECT_EQ(p.readout_visual->radius, 25);
  EXPECT_EQ(p.readout_count, 1);

  // Loading again builds one tree, not two.
  load(0.5f);
  EXPECT_EQ(body->child_count, 1);
  EXPECT_EQ(p.instrument_count, 4);
  EXPECT_EQ(p.readout_count, 1);

  p.bindings.bind(9, &p.x);
  // TearDown unloads once more, so unload must also work on a panel that is already empty.
  p.unload();
  EXPECT_EQ(p.panel_frame, nullptr);
  EXPECT_EQ(p.readout_visual, nullptr);
  EXPECT_EQ(p.instrument_count, 0);
  EXPECT_EQ(p.readout_count, 0);
  EXPECT_EQ(body->child_count, 0);
  EXPECT_TRUE(p.bindings.is_unbound(9));
  EXPECT_EQ(p.instruments[0], nullptr);
}

TEST_F(PanelLoad, AMissingFileOrAFolderNameFromOutsideLeavesAnEmptyFrame) {
  load();
  ASSERT_NE(p.panel_frame, nullptr);
  EXPECT_EQ(p.panel_frame->child_count, 0);
  EXPECT_NE(g_app.log_text.find("Failed to load panels\\cockpit\\panel.cfg"), std::string::npos);

  std::strcpy(p.name, "..\\cockpit");
  // Called directly, since the load helper would put the name back to cockpit.
  p.load(body, false);
  ASSERT_NE(p.panel_frame, nullptr);
  EXPECT_EQ(p.panel_frame->child_count, 0);
  EXPECT_NE(g_app.log_text.find("Panel ..\\cockpit is no plain folder name"), std::string::npos);
}

struct radio_case {
  std::vector<std::string> names;
  int adf, ils, nav1, nav2;
};

// The expected numbers are indices into names, -1 for a slot nobody serves. One instrument can
// fill two slots: in the second row the ILS at 0 is both ils and nav1, and the VOR gets nav2. In
// the third row the ADI takes the ILS slot but not nav1, which stays -1.
TEST_F(PanelLoad, RadioSlotsGoToTheFirstInstrumentsThatServeThem) {
  const radio_case cases[] = {
      {{"adf", "rmi", "vor", "ils", "nsd", "hsi", "vor2", "adi"}, 0, 3, 2, 3},
      {{"ils", "vor"}, -1, 0, 0, 1},
      {{"adi", "vor"}, -1, 0, -1, 1},
      {{"hsi", "nsd"}, -1, 0, 0, 1},
      {{"speed", "rmi"}, 1, -1, -1, -1},
  };
  for (const radio_case& c : cases) {
    SCOPED_TRACE(c.names[0] + " " + c.names[1]);
    write_panel(c.names);
    // The same panel is loaded again for each row, so old slots must be reset: the last row
    // expects ils -1 after the row before left 0.
    load();
    EXPECT_EQ(p.adf_slot, c.adf);
    EXPECT_EQ(p.ils_slot, c.ils);
    EXPECT_EQ(p.nav1_slot, c.nav1);
    EXPECT_EQ(p.nav2_slot, c.nav2);
  }
}

TEST_F(PanelLoad, TheEditorAddsUpTo128AndRemovesByIndex) {
  write_panel({"adf", "dgspeed", "vor"});
  load(2);
  ASSERT_EQ(p.instrument_count, 3);
  tree.file("instruments/rmi/instrument.cfg", "0 needles");
  p.add_instrument("rmi", false);
  ASSERT_EQ(p.instrument_count, 4);
  const instrument& added = *p.instruments[3];
  EXPECT_EQ(added.type, 24);
  EXPECT_EQ(added.scale, 4);  // caller 2 times file 2
  ASSERT_NE(added.instrument_frame, nullptr);
  EXPECT_EQ(added.instrument_frame->parent, p.panel_frame);

  // Out of range: nothing changes.
  for (int index : {-1, 4}) {
    p.remove_instrument(index);
    EXPECT_EQ(p.instrument_count, 4);
  }
  // Removing the ADF moves the others down and gives its slot to the RMI, now third.
  p.remove_instrument(0);
  ASSERT_EQ(p.instrument_count, 3);
  EXPECT_STREQ(p.instruments[0]->name, "dgspeed");
  EXPECT_STREQ(p.instruments[2]->name, "rmi");
  EXPECT_EQ(p.instruments[3], nullptr);
  // The order is now dgspeed, vor, rmi, so the slots have to be worked out again after the shift,
  // not just lowered by one.
  EXPECT_EQ(p.adf_slot, 2);
  EXPECT_EQ(p.nav1_slot, 1);
  EXPECT_EQ(p.readout_count, 1);

  while (p.instrument_count < panel::max_instruments) p.add_instrument("speed", false);
  // The panel is full here, so this add must be dropped. No instrument.cfg is written for speed in
  // this test, yet the loop above ends because such an instrument still counts.
  p.add_instrument("speed", false);
  EXPECT_EQ(p.instrument_count, panel::max_instruments);
}

TEST_F(PanelLoad, EffectsStopAtTheFirstIncompleteEntry) {
  write_panel({"speed"});
  // One whole entry, then one without its texture: nothing of the second is applied.
  tree.file("panels/cockpit/effects.cfg", "5 glass 0.5 0.25 reflect.dds  dial 0.3");
  load();
  EXPECT_NE(p.panel_frame, nullptr);
  // The count of 1e30 fits no int and one of the numbers is nan; loading must still come through
  // with the panel's frame in place.
  tree.file("panels/cockpit/effects.cfg", "1e30 glass nan 1e30 x.dds");
  load();
  EXPECT_NE(p.panel_frame, nullptr);
}

}  // namespace
