// Three copies in one session over ENet on 127.0.0.1 (the host Hanna and the clients Arne and
// Bea), each with a scene of its own whose vehicles load by name (the host lacks the tanker's
// folder), linked to the world's side of the messages as the program links them. Through a table
// of sequences (additions crossing each other, removals of vehicles that a user drives, an
// addition the host can't load, a burst past the host's limit), each copy's vehicles end, within
// a second of frames, as the host's list has them, in its order. And a vehicle has one driver:
// the first to take it; the others aboard follow that driver's states and are told so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "scene/scene.h"
#include "scene/scene_messages.h"
#include "support/scene_fixture.h"
#include "support/session_copies.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int frame_ms = 20;

// The world's values the suite sets: how places map, the installed folders and the clock.
auto world_values() {
  scene_proxie& p = g_scene_proxie;
  return std::tie(p.grid_to_geo_query, p.geo_to_world_query, p.vehicle_index_count, p.now_ms);
}
template <typename... T>
std::tuple<T...> copy_of(const std::tuple<T&...>& values) {
  return values;
}
using world_copy = decltype(copy_of(world_values()));

class SessionVehicleLists : public session_copies {
 protected:
  static void SetUpTestSuite() {
    for (auto& w : worlds_) w = std::make_unique<scene>().release();
  }
  static void TearDownTestSuite() {
    for (auto& w : worlds_) {
      delete w;
      w = nullptr;
    }
    relink_program_scene();
  }
  void SetUp() override {
    session_copies::SetUp();
    saved_ = world_values();
    // Every copy maps places by degrees alone, and takes any folder its loader knows.
    world_values() = std::make_tuple(nullptr, nullptr, 0, 100000);
    const char* names[] = {"Hanna", "Arne", "Bea"};
    for (int i = 0; i < 3; ++i) {
      scene& w = *worlds_[i];
      w.remove_all_vehicles();
      w.vehicle_links = {};
      w.vehicle_links.load = [i](vehicle& v, const char* folder, int slot) {
        const std::set<std::string> known = {"launch", "sloop", "car", "trainer", "tanker"};
        if (!known.count(folder) || (i == 0 && std::string(folder) == "tanker")) return false;
        std::snprintf(v.name, sizeof v.name, "%s", folder);
        v.vehicle_index = slot;
        give_frames(v);
        return true;
      };
      w.vehicle_links.set_user_controlled = [](vehicle& v, bool on) { v.user_controlled = on ? 1 : 0; };
      copy& c = make(names[i]);
      net_session& n = *c.s;
      c.s->links.receive_game_message = [&c, &n, &w](std::uint32_t header, int sender) {
        c.received.push_back(net::header_type(header));
        return scene_messages::receive(w, n, header, sender);
      };
      c.s->links.on_vehicle_state = [&c, &n, &w](int sender) {
        c.states_from.push_back(sender);
        return scene_messages::on_vehicle_state(w, n, n.players[sender], sender);
      };
      c.s->links.send_game_message = [&n, &w](int type, int to) { scene_messages::send(w, n, type, to); };
      c.s->links.release_player_vehicles = [&n, &w](int player) {
        scene_messages::release_player_vehicles(w, n, player);
      };
    }
    for (const char* v : {"launch", "sloop", "car"}) ASSERT_TRUE(worlds_[0]->add_vehicle(v));
    const std::uint16_t port = host(copies[0]);
    joined(copies[0], copies[1], port);
    joined(copies[0], copies[2], port);
    ASSERT_TRUE(settle()) << lists();
  }
  void TearDown() override {
    for (copy& c : copies) c.s.reset();
    for (auto& w : worlds_) {
      w->remove_all_vehicles();
      w->vehicle_links = {};
    }
    world_values() = saved_;
    session_copies::TearDown();
  }

  static scene& world(int i) { return *worlds_[i]; }
  static std::vector<std::string> names(int i) {
    std::vector<std::string> out;
    for (int k = 0; k < world(i).vehicle_count; ++k) out.emplace_back(world(i).vehicles[static_cast<std::size_t>(k)]->name);
    return out;
  }
  std::string lists() const {
    std::string out;
    for (int i = 0; i < 3; ++i) {
      out += copies[static_cast<std::size_t>(i)].s->own_name;
      for (const std::string& n : names(i)) out += " " + n;
      out += "\n";
    }
    return out;
  }
  // One frame of every copy on the session clock.
  void frame() {
    clock += frame_ms;
    g_scene_proxie.now_ms += frame_ms;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Frames for at most a second until `done`.
  bool frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 / frame_ms; ++i) {
      frame();
      if (done()) return true;
    }
    return done();
  }
  bool settle() {
    return frames_until([] { return names(1) == names(0) && names(2) == names(0); });
  }

  // What a user does in a copy, as the vehicle windows do it: the vehicle added or removed here,
  // then announced.
  void add(int i, const char* folder) {
    ASSERT_TRUE(world(i).add_vehicle(folder)) << folder;
    scene_messages::send(world(i), *copies[static_cast<std::size_t>(i)].s, net::vehicle_added, net_session::all_players);
  }
  void remove(int i, int slot) {
    net_session& n = *copies[static_cast<std::size_t>(i)].s;
    net::encode_vehicle_removed(slot, n.buffer(net::vehicle_removed));
    scene_messages::send(world(i), n, net::vehicle_removed, net_session::all_players);
    world(i).remove_vehicle(slot);
  }
  void board(int i, int slot) {
    vehicle* v = world(i).vehicles[static_cast<std::size_t>(slot)];
    world(i).current_vehicle = v;
    v->user_controlled = 1;
  }
  // A record of the vehicle in `slot` from the copy whose user drives it, as its frames send them.
  void drive(int i, int slot) {
    replay_record r;
    r.time = record_time_ += 100;
    net_session& n = *copies[static_cast<std::size_t>(i)].s;
    net::encode_vehicle_state(slot, r, n.buffer(net::vehicle_state));
    n.send_message(net::vehicle_state, net_session::all_players);
  }
  // The peer id of player `who` as copy `i`'s table has it.
  std::int32_t peer_of(int i, int who) const { return copies[static_cast<std::size_t>(i)].s->players[who].peer_id(); }
  const vehicle& at(int i, int slot) const { return *world(i).vehicles[static_cast<std::size_t>(slot)]; }

 private:
  static scene* worlds_[3];
  world_copy saved_;
  std::int32_t record_time_ = 1000;
};
scene* SessionVehicleLists::worlds_[3] = {};

TEST_F(SessionVehicleLists, EveryCopyEndsWithTheHostsListWhateverTheHostRefuses) {
  copy& bea = copies[2];
  board(0, 0);  // Hanna drives the launch
  const struct sequence {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> host_list;
  } sequences[] = {
      {"three copies add at once",
       [&] {
         add(0, "trainer");
         add(1, "car");
         add(2, "sloop");
       },
       {"launch", "sloop", "car", "trainer", "car", "sloop"}},
      {"a client removes the launch that the host's user drives", [&] { remove(1, 0); },
       {"launch", "sloop", "car", "trainer", "car", "sloop"}},
      {"a client removes the car that the other client's user drives",
       [&] {
         board(2, 2);
         ASSERT_TRUE(frames_until([&] {
           drive(2, 2);
           return at(0, 2).net_peer == peer_of(0, 2);
         }));
         remove(1, 2);
       },
       {"launch", "sloop", "car", "trainer", "car", "sloop"}},
      {"the host removes the car that a client's user drives", [&] { remove(0, 2); },
       {"launch", "sloop", "sloop", "trainer", "car"}},
      {"a client adds a vehicle whose folder the host lacks", [&] { add(1, "tanker"); },
       {"launch", "sloop", "sloop", "trainer", "car"}},
      {"a client adds ten vehicles in one frame, two past the host's limit",
       [&] {
         for (int k = 0; k < 10; ++k) add(1, "car");
       },
       {"launch", "sloop", "sloop", "trainer", "car", "car", "car", "car", "car", "car", "car", "car", "car"}},
  };
  for (const sequence& s : sequences) {
    SCOPED_TRACE(s.what);
    // Each a second after the last: the host's count of a player's changes starts again.
    clock += 1000;
    s.act();
    EXPECT_TRUE(settle()) << lists();
    EXPECT_EQ(names(0), s.host_list) << lists();
    // And no later message changes them.
    for (int k = 0; k < 10; ++k) frame();
    EXPECT_EQ(names(1), names(0)) << lists();
    EXPECT_EQ(names(2), names(0)) << lists();
  }
  EXPECT_TRUE(bea.shown("Hanna removed car, the vehicle you were aboard"));
  EXPECT_EQ(world(2).current_vehicle, nullptr);
  EXPECT_TRUE(copies[1].shown("The host did not take the vehicle you added [tanker]"));
  EXPECT_TRUE(copies[1].shown("The host did not take 2 of the vehicles you added, [car] the first"));
  EXPECT_EQ(at(0, 0).net_peer, 0) << "the host's user still drives the launch";
}

// Both the host's user and a client's start aboard the launch: the host's user took it first, so
// the client's copy follows the host's states and its user is told; the client's states go no
// further than the host. Two clients aboard the sloop: the first whose states reach the host
// drives it, the other follows.
TEST_F(SessionVehicleLists, AVehicleHasOneDriverTheFirstToTakeItAndTheOthersAboardRideAlong) {
  copy &arne = copies[1], &bea = copies[2];
  board(0, 0);
  board(1, 0);
  // States travel unreliably, as each record of a driven vehicle does: they go on every frame.
  ASSERT_TRUE(frames_until([&] {
    drive(0, 0);
    drive(1, 0);
    return at(1, 0).net_peer != 0 && at(2, 0).net_peer != 0;
  }));
  for (int k = 0; k < 5; ++k) {
    drive(0, 0);
    drive(1, 0);
    frame();
  }
  EXPECT_EQ(at(0, 0).net_peer, 0) << "Arne's states took the host's launch";
  EXPECT_EQ(at(1, 0).net_peer, peer_of(1, 0)) << "Arne's launch does not follow Hanna's";
  EXPECT_EQ(at(2, 0).net_peer, peer_of(2, 0)) << "Bea's launch follows another than Hanna";
  EXPECT_TRUE(arne.shown("Hanna drives launch: you ride along until you take another vehicle"));
  EXPECT_EQ(std::count(bea.states_from.begin(), bea.states_from.end(), 1), 0) << "Arne's states reached Bea";
  EXPECT_NE(g_app.log_text.find("Game message 17 from player 1 refused: a state for the vehicle driven here"),
            std::string::npos)
      << g_app.log_text;

  frame();  // the last of them reaches the host
  clock += 60001;  // past the refusals' one line a minute
  board(1, 1);
  board(2, 1);
  ASSERT_TRUE(frames_until([&] {
    drive(2, 1);
    return at(0, 1).net_peer == peer_of(0, 2) && at(1, 1).net_peer != 0;
  }));
  for (int k = 0; k < 5; ++k) {
    drive(1, 1);
    drive(2, 1);
    frame();
  }
  EXPECT_EQ(at(0, 1).net_peer, peer_of(0, 2)) << "the host gave Bea's sloop to Arne";
  EXPECT_EQ(at(1, 1).net_peer, peer_of(1, 2)) << "Arne's sloop does not follow Bea's";
  EXPECT_EQ(at(2, 1).net_peer, 0) << "Bea's sloop follows another";
  EXPECT_TRUE(arne.shown("Bea drives sloop: you ride along until you take another vehicle"));
  EXPECT_FALSE(bea.shown("Arne drives sloop: you ride along until you take another vehicle"));
  EXPECT_NE(g_app.log_text.find("Game message 17 from player 1 refused: a state for a vehicle another player drives"),
            std::string::npos)
      << g_app.log_text;
}

}  // namespace
