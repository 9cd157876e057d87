// Copies of the program's session in one test, each its own net_session on 127.0.0.1 with a
// frame clock the test moves: what each shows on the status line, the sounds it plays, the
// types it hands to the world (in order), the senders of the vehicle states it takes, and the
// players whose vehicles it releases. The player table messages (20 to 23) are applied through
// the world's own code, the rest only recorded. The sessions close quickly: a short quiet spell
// ends a close's drain.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"
#include "support/enet_peer.h"

class session_copies : public ::testing::Test {
 protected:
  struct copy {
    std::unique_ptr<net_session> s = std::make_unique<net_session>();
    std::vector<std::string> status;
    std::vector<int> sounds, received, states_from, released;
    bool shown(const std::string& text) const {
      for (const auto& t : status)
        if (t == text) return true;
      return false;
    }
    std::string name(int i) const { return s->players[i].name; }
  };

  void SetUp() override {
    saved_log_ = g_app.log_text;
    saved_idle_ = g_app.idle;
    g_app.idle = false;
  }
  void TearDown() override {
    for (copy& c : copies) c.s.reset();
    g_app.log_text = saved_log_;
    g_app.idle = saved_idle_;
  }

  copy& make(const char* name = nullptr) {
    copy& c = copies.emplace_back();
    net_session& s = *c.s;
    if (name) std::snprintf(s.own_name, sizeof s.own_name, "%s", name);
    s.feedback.status = [&c](const std::string& t) { c.status.push_back(t); };
    s.feedback.sound = [&c](int i) { c.sounds.push_back(i); };
    s.feedback.clock = [this] { return clock; };
    s.links.receive_game_message = [&c](std::uint32_t header, int sender) {
      const int type = net::header_type(header);
      c.received.push_back(type);
      return type < net::player_name || type > net::player_table || scene_messages::receive(g_scene, *c.s, header, sender);
    };
    s.links.on_vehicle_state = [&c](int sender) {
      c.states_from.push_back(sender);
      return true;
    };
    s.links.release_player_vehicles = [&c](int player) { c.released.push_back(player); };
    s.close_quiet_ms = 200;
    s.close_limit_ms = 1000;
    return c;
  }
  // Hosts on a port the system picks; the port.
  std::uint16_t host(copy& c) {
    EXPECT_TRUE(c.s->open(true, c.s->own_name, nullptr, "0")) << g_app.log_text;
    return c.s->bound_port();
  }
  bool join(copy& c, std::uint16_t port) {
    return c.s->open(false, c.s->own_name, "127.0.0.1", std::to_string(port).c_str());
  }
  void pump() {
    for (copy& c : copies)
      if (c.s) c.s->service();
    for (enet_peer* p : raw) p->pump();
  }
  bool poll(const std::function<bool()>& done, int ms = 5000) { return poll_until(done, [this] { pump(); }, ms); }
  // A client joined and its name reached the host.
  void joined(copy& host_copy, copy& c, std::uint16_t port) {
    ASSERT_TRUE(join(c, port));
    const std::string name = c.s->own_name;
    ASSERT_TRUE(poll([&] {
      if (!c.s->connected || c.received.empty() || c.received.back() != net::route) return false;
      for (int i = 1; i < host_copy.s->player_count; ++i)
        if (host_copy.name(i) == name) return true;
      return false;
    })) << name << " did not join";
  }
  // A host (the first name) and a client for each other name, joined in order, until every
  // table holds every player; the host's port.
  std::uint16_t session_of(std::initializer_list<const char*> names) {
    copy& h = make(*names.begin());
    const std::uint16_t port = host(h);
    for (auto n = names.begin() + 1; n != names.end(); ++n) joined(h, make(*n), port);
    const int count = static_cast<int>(names.size());
    EXPECT_TRUE(poll([&] {
      for (const copy& c : copies) {
        if (c.s->player_count != count) return false;
        int i = 0;
        for (const char* name : names)
          if (c.name(i++) != name) return false;
      }
      return true;
    })) << "the tables did not settle";
    return port;
  }
  // The number of refusal lines in the log so far.
  static int refusals() {
    int n = 0;
    for (std::size_t at = 0; (at = g_app.log_text.find("refused", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  std::int32_t clock = 100000;
  std::deque<copy> copies;
  std::vector<enet_peer*> raw;

 private:
  std::string saved_log_;
  bool saved_idle_ = false;
};
