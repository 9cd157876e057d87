// The HUD's nose cross and its repaint pace, the attitude indicator's pace, and the chat line
// worked through the main window's keys: what it sends and shows, its 127-character limit, an
// empty line, reopening, and a line that crosses a real session on 127.0.0.1 to another copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "dialogs/instruments/hud_cross.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "support/enet_peer.h"
#include "world/status_pictures.h"

namespace hud_and_chat_test {

// Follows keys and clock ticks through the HUD, attitude and chat windows to what they paint, send
// and show. The fixture swaps the two painters for counters and the session's transmit hook for
// one that keeps each message's bytes, so most tests need no network. Keys typed into the chat
// field end, on Enter, as one entry in that list and one status line. The last test drops the hook
// and joins two sessions inside the same process. The constant is the number of degrees in a
// radian, so dividing by it gives radians.
constexpr float deg = 57.29578f;

TEST(HudCross, StandsAtTheNoseAndFollowingTheCameraOnlyOutsideThePicture) {
  mat4 p = mat4::identity();
  p.m[0][0] = 1.5f;
  p.m[1][1] = 2.0f;
  // Expected places are the tangents of the angles times the projection's diagonal: 20 degrees
  // sideways gives 1.5 * tan 20 = 0.546, and 30 degrees down gives 2 * tan 30 = 1.155. The square
  // ends at 1, so while following the camera the first is hidden and the second drawn.
  const struct {
    float heading_deg, pitch_deg;
    bool follows, drawn;
    float x, y;
  } cases[] = {
      {0, 0, false, true, 0, 0},                    // straight ahead: the centre
      {0, 0, true, false, 0, 0},                    // following the camera, inside: none
      {20, 0, true, false, 0.5459553f, 0},          // still inside
      {40, 0, true, true, 1.2586500f, 0},           // left the square sideways
      {0, -30, true, true, 0, 1.1547005f},          // looking down: the nose above, outside
      {10, 5, false, true, 0.2644958f, -0.1749773f},
  };
  for (const auto& c : cases) {
    // Both start at 9, far from every expected place, so a cross reported as drawn but never
    // written fails below.
    float x = 9, y = 9;
    const bool drawn = dialogs::hud_cross(c.heading_deg / deg, c.pitch_deg / deg, 1, p, c.follows, x, y);
    EXPECT_EQ(drawn, c.drawn) << c.heading_deg << " " << c.pitch_deg;
    if (!drawn) continue;
    EXPECT_NEAR(x, c.x, 1e-4f);
    EXPECT_NEAR(y, c.y, 1e-4f);
  }
}

class InstrumentWindows : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    saved_pictures_ = g_status_pictures;
    g_status_pictures.draw_hud_status = [this] { ++hud_paints; };
    g_status_pictures.draw_attitude_status = [this] { ++attitude_paints; };
    // Copies the whole array, bytes after the terminator included, because TearDown copies the
    // same number of bytes back.
    saved_name_.assign(g_net_session.own_name, sizeof g_net_session.own_name);
    std::snprintf(g_net_session.own_name, sizeof g_net_session.own_name, "%s", "Arne");
    saved_status_ = g_scene_proxie.status_text;
    g_net_session.active = g_net_session.connected = true;
    // Stands in for the network: the bytes are kept for sent_lines(), and each message must be
    // addressed to all players.
    g_net_session.transmit = [this](std::span<const std::uint8_t> m, int destination, bool) {
      sent.emplace_back(m.begin(), m.end());
      EXPECT_EQ(destination, net_session::all_players);
    };
  }
  void TearDown() override {
    // The counting painters capture this fixture, so they must be gone before it is destroyed.
    g_status_pictures = saved_pictures_;
    std::memcpy(g_net_session.own_name, saved_name_.data(), sizeof g_net_session.own_name);
    g_scene_proxie.status_text = saved_status_;
    vehicle_editor_test::TearDown();
  }
  static void type(const std::string& text) {
    // The cast keeps characters above 127 from reaching key() as negative numbers.
    for (char c : text) key(static_cast<unsigned char>(c));
  }
  // The text of each chat message sent.
  std::vector<std::string> sent_lines() const {
    std::vector<std::string> out;
    for (const auto& m : sent) {
      // decode_text gives a variant; a message of another kind yields null here, which fails the
      // test but is then skipped instead of dereferenced.
      const auto d = net::decode_text(m);
      const auto* t = std::get_if<net::text_message>(&d);
      EXPECT_NE(t, nullptr);
      // The header's type is read from the first two bytes, low byte first.
      EXPECT_EQ(net::header_type(static_cast<std::uint32_t>(m[0] | m[1] << 8)), net::chat);
      if (t) out.emplace_back(t->text);
    }
    return out;
  }
  static gui_window* chat() { return window(chat_input_window_proc); }
  // As the Network menu's Chat opens it: the window, then the keyboard to its field.
  static void open_chat() {
    g_gui.open_child(chat_input_window_proc, 0);
    if (gui_window* w = chat()) w->take_text_entry();
  }

  int hud_paints = 0, attitude_paints = 0;
  std::vector<std::vector<std::uint8_t>> sent;

 private:
  status_picture_painters saved_pictures_;
  std::string saved_name_, saved_status_;
};

TEST_F(InstrumentWindows, PicturesArePaintedAtMostEveryThirtyMilliseconds) {
  gui_window* hud = open(hud_window_proc);
  gui_window* attitude = open(attitude_indicator_window_proc);
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(attitude, nullptr);
  EXPECT_STREQ(attitude->find_rect(kind_title_bar)->text, "Attitude Indicator");
  // A repaint is due once 30 ms have passed since the last one: 1029 is one too early, 1030 is
  // just enough, 1031 comes 1 ms after a paint and 1075 comes 45 ms after it.
  for (std::int32_t t : {1000, 1010, 1029, 1030, 1031, 1075}) {
    g_scene_proxie.now_ms = t;
    g_gui.tick();
  }
  EXPECT_EQ(hud_paints, 3);  // 1000, 1030, 1075
  EXPECT_EQ(attitude_paints, 3);
}

TEST_F(InstrumentWindows, ChatSendsTheLineAndShowsItUnderTheOwnName) {
  open_chat();
  gui_window* w = chat();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(g_editing);
  EXPECT_EQ(g_edit_window, w);
  // The percent signs must arrive unchanged, which would fail if the line were ever used as a
  // format string.
  type("Fair winds %s %n");
  key(13);
  EXPECT_EQ(sent_lines(), std::vector<std::string>{"Fair winds %s %n"});
  EXPECT_EQ(g_scene_proxie.status_text, "Arne (me) - Fair winds %s %n");
  EXPECT_FALSE(w->open);
  EXPECT_FALSE(g_editing);
}

TEST_F(InstrumentWindows, AnEmptyLineIsSentAndALongOneIsCut) {
  // 127 characters pass whole and 200 lose their last 73, which pins the limit from both sides.
  const struct {
    std::string typed, arrives;
  } cases[] = {{"", ""}, {std::string(200, 'x'), std::string(127, 'x')}, {std::string(127, 'y'), std::string(127, 'y')}};
  for (const auto& c : cases) {
    sent.clear();
    open_chat();
    type(c.typed);
    key(13);
    // Comparing with a list of one line also proves that the empty line went out as a message, not
    // as nothing.
    ASSERT_EQ(sent_lines(), std::vector<std::string>{c.arrives}) << c.typed.size();
    EXPECT_EQ(g_scene_proxie.status_text, "Arne (me) - " + c.arrives);
  }
}

TEST_F(InstrumentWindows, ReopenedChatHasAnEmptyFieldWithTheKeyboard) {
  open_chat();
  type("half a thought");
  // Closed without Enter, then opened again.
  EXPECT_FALSE(g_gui.toggle_child(chat_input_window_proc));
  EXPECT_FALSE(g_editing && g_edit_window == chat());
  open_chat();
  gui_window* w = chat();
  ASSERT_TRUE(w->open);
  EXPECT_TRUE(g_editing);
  EXPECT_EQ(g_edit_window, w);
  // Text left from the first opening would make the line sent below "half a thoughtok".
  EXPECT_STREQ(w->find_rect(kind_edit_field)->text, "");
  type("ok");
  key(13);
  EXPECT_EQ(sent_lines(), std::vector<std::string>{"ok"});
}

// The chat line leaves through the program's own session over ENet and reaches another copy as
// a chat message with its text.
TEST_F(InstrumentWindows, ALineTypedCrossesARealSessionToTheOtherCopy) {
  g_net_session.transmit = nullptr;
  // Undoes the connection SetUp only pretended, so that open() below starts from a closed session.
  g_net_session.active = g_net_session.connected = false;
  net_session other;
  std::snprintf(other.own_name, sizeof other.own_name, "%s", "Hanna");
  std::vector<std::string> arrived;
  other.links.receive_game_message = [&](std::uint32_t header, int) {
    if (net::header_type(header) != net::chat) return true;
    const auto d = net::decode_text(other.buffer(net::chat));
    if (const auto* t = std::get_if<net::text_message>(&d)) arrived.emplace_back(t->text);
    return true;
  };
  other.close_quiet_ms = 200;
  other.close_limit_ms = 1000;
  // Port "0" lets the system pick a free port; bound_port() tells which one the second session has
  // to join.
  ASSERT_TRUE(other.open(true, other.own_name, nullptr, "0"));
  net_session& mine = g_net_session;
  const auto saved_feedback = mine.feedback;
  const auto saved_links = mine.links;
  mine.links = {};
  mine.close_quiet_ms = 200;
  mine.close_limit_ms = 1000;
  const std::string port = std::to_string(other.bound_port());
  ASSERT_TRUE(mine.open(false, "Arne", "127.0.0.1", port.c_str()));
  // Both ends live on this one thread, so each wait has to service both or the handshake and the
  // message would stall.
  auto pump = [&] {
    other.service();
    mine.service();
  };
  ASSERT_TRUE(poll_until([&] { return mine.connected && other.player_count == 2; }, pump, 5000));

  open_chat();
  type("Fair winds");
  key(13);
  EXPECT_TRUE(poll_until([&] { return !arrived.empty(); }, pump, 5000));
  EXPECT_EQ(arrived, std::vector<std::string>{"Fair winds"});
  // Both sessions are closed while the locals captured by the receiving lambda still exist.
  mine.close();
  other.close();
  mine.feedback = saved_feedback;
  mine.links = saved_links;
}

}  // namespace hud_and_chat_test
