/*
 * Runs script commands one at a time against a script and a vehicle, calling the handlers directly
 * instead of playing frames. A test loads text, sets fields to values the command has to change or
 * leave alone, calls the handler, then checks the script's settings, the vehicle's switches and
 * how far current has moved. Fast-forwarding is tested as a replay that keeps script settings and
 * leaves out actions on the vehicle. The clock, the status line and the speech engine are globals
 * shared with other tests, so whoever changes them saves them first and puts them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "app/speech.h"
#include "platform/clock.h"
#include "platform/speech.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

class ScriptCommands : public ::testing::Test {
 protected:
  // Loads the text and runs its first command's handler.
  void run_first(const std::string& text) {
    // Loading comes first because the handlers read their arguments from the command at current,
    // which a fresh load puts at 0.
    s->load_text("test.txt", text);
    ASSERT_GT(s->command_count, 0) << text;
    switch (s->opcodes[0]) {
      case script::op_engage: s->do_engage(*v); break;
      case script::op_disengage: s->do_disengage(*v); break;
      case script::op_until: s->do_until(*v); break;
      case script::op_done: s->do_done(*v); break;
      case script::op_verbal: s->do_verbal(*v); break;
      default: FAIL() << text;
    }
    // A finished command moves current on by one and leaves state at 0, ready for the next command
    // to start.
    EXPECT_EQ(s->current, 1) << text;
    EXPECT_EQ(s->state, 0) << text;
  }
  // This can be const although it writes: the method may not change the pointer s, but the script
  // it points to is not const.
  void dirty_counters() const {
    s->elapsed = 5;
    s->distance = 6;
    s->kills = 7;
    s->shots = 8;
  }
  void expect_counters_clear(const char* text) const {
    EXPECT_EQ(s->elapsed, 0) << text;
    EXPECT_EQ(s->distance, 0) << text;
    EXPECT_EQ(s->kills, 0) << text;
    EXPECT_EQ(s->shots, 0) << text;
  }

  std::unique_ptr<script> s = std::make_unique<script>();
  std::unique_ptr<vehicle> v = std::make_unique<vehicle>();
};

TEST_F(ScriptCommands, EngageAndDisengageSetTheSearchInMetres) {
  // A pursuit is set beforehand so that the 0 checked below shows that engage drops it.
  v->engage_mode = 1;
  run_first("engage all air range 5 fire 2");
  EXPECT_TRUE(s->engage_on);
  EXPECT_EQ(s->engage_who, 2);
  EXPECT_EQ(s->engage_kind, 3);
  // Ranges are given in nautical miles and kept in metres: 5 * 1852 = 9260, and the fire range 2 *
  // 1852 = 3704.
  EXPECT_FLOAT_EQ(s->engage_range, 9260);
  EXPECT_FLOAT_EQ(s->fire_range, 3704);
  EXPECT_EQ(v->engage_mode, 0);

  // Without its words the search is unlimited and nothing is fired at.
  run_first("engage");
  EXPECT_TRUE(s->engage_on);
  EXPECT_EQ(s->engage_range, 0);
  EXPECT_EQ(s->fire_range, 0);

  run_first("engage me land range 1 fire 1");
  v->engage_mode = 1;
  v->station_selected = 2;
  // The loaded command is rewritten in place and current set back to 0, so disengage meets the
  // search that engage has just set, with no other load in between.
  s->opcodes[0] = script::op_disengage;
  s->current = 0;
  s->do_disengage(*v);
  EXPECT_FALSE(s->engage_on);
  EXPECT_EQ(s->engage_who, 0);
  EXPECT_EQ(s->engage_kind, 0);
  EXPECT_EQ(s->engage_range, 0);
  EXPECT_EQ(s->fire_range, 0);
  EXPECT_EQ(v->engage_mode, 0);
  EXPECT_EQ(v->station_selected, 0);
  EXPECT_EQ(s->current, 1);
}

TEST_F(ScriptCommands, UntilSetsOneLimitInSIUnitsAndClearsTheCounters) {
  struct row {
    const char* text;
    // Names the limit the text should set; null means that none may be set, as for "until 5",
    // which has a number but no kind.
    float script::*limit;
    float value;
  };
  // Distance turns from nautical miles into metres, time from minutes into seconds (2 * 60 = 120)
  // and altitude from feet into metres (3000 * 0.3048 = 914.4). Kills, fuel and engage are kept as
  // written.
  const row rows[] = {
      {"until distance 2", &script::until_distance, 3704},
      {"until time 2", &script::until_time, 120},
      {"until altitude 3000", &script::until_altitude, 914.4f},
      {"until kills 3", &script::until_kills, 3},
      {"until fuel 0.25", &script::until_fuel, 0.25f},
      {"until engage 1", &script::until_engage, 1},
      {"until 5", nullptr, 0},
  };
  float script::*const limits[] = {&script::until_distance, &script::until_time,  &script::until_altitude,
                                   &script::until_kills,    &script::until_fuel, &script::until_engage};
  for (const row& r : rows) {
    s->load_text("test.txt", r.text);
    dirty_counters();
    s->do_until(*v);
    EXPECT_EQ(s->current, 1) << r.text;
    // Checks all six limits for each row, so a value written to the wrong one or left over from
    // the row before fails. A null limit equals none of them, so that row expects six zeros.
    for (float script::*limit : limits)
      EXPECT_NEAR(s.get()->*limit, limit == r.limit ? r.value : 0, 1e-3f) << r.text;
    expect_counters_clear(r.text);
  }
}

TEST_F(ScriptCommands, DoneClearsEveryLimitAndThePursuit) {
  s->load_text("test.txt", "until time 2\nuntil kills 1\nuntil fuel 0.5\ndone");
  // Runs the three until commands and stops at index 3, the done, which the test then calls
  // itself. Limits add up: a later until leaves the earlier ones set.
  s->fast_forward(*v, 3);
  EXPECT_EQ(s->until_time, 120);
  EXPECT_EQ(s->until_kills, 1);
  v->engage_mode = 1;
  dirty_counters();
  s->do_done(*v);
  EXPECT_EQ(s->current, 4);
  EXPECT_EQ(s->until_time, 0);
  EXPECT_EQ(s->until_kills, 0);
  EXPECT_EQ(s->until_fuel, 0);
  EXPECT_EQ(v->engage_mode, 0);
  expect_counters_clear("done");
}

TEST_F(ScriptCommands, VerbalIsOnOnlyForOn) {
  // "none" counts as on because it contains "on"; a word with neither on nor off in it, such as
  // "loud", gives off.
  for (const auto& [text, on] : {std::pair{"verbal on", true}, {"verbal none", true}, {"verbal off", false},
                                 {"verbal loud", false}}) {
    s->verbal = !on;
    run_first(text);
    EXPECT_EQ(s->verbal, on) << text;
  }
}

TEST_F(ScriptCommands, SwitchCommandsSetTheirSwitchesOnlyForOn) {
  struct row {
    const char* text;
    void (script::*handler)(vehicle&);
    // One command may drive several fields: door and fold each have two, which must change
    // together.
    std::vector<std::uint8_t vehicle::*> switches;
  };
  const row rows[] = {
      {"engine", &script::do_engine, {&vehicle::engine_on}},
      {"gear", &script::do_gear, {&vehicle::gear_down}},
      {"door", &script::do_door, {&vehicle::doors_open, &vehicle::pdoors_open}},
      {"fold", &script::do_fold, {&vehicle::folding_on, &vehicle::sweeps_open}},
  };
  for (const row& r : rows) {
    for (const auto& [word, on] : {std::pair{"on", 1}, {"off", 0}, {"none", 1}, {"maybe", 0}}) {
      const std::string text = std::string(r.text) + " " + word;
      s->load_text("test.txt", text);
      // Each field starts at the opposite of the expected value, so a handler that leaves it alone
      // fails for on and for off.
      for (auto field : r.switches) v.get()->*field = static_cast<std::uint8_t>(1 - on);
      (s.get()->*r.handler)(*v);
      EXPECT_EQ(s->current, 1) << text;
      for (auto field : r.switches) EXPECT_EQ(v.get()->*field, on) << text;
    }
  }
}

TEST_F(ScriptCommands, HornSoundsForASecondAcrossTheClocksWrap) {
  const std::int32_t saved = g_scene_proxie.now_ms;
  // The second time is 400 ms short of the largest 31-bit value, so one second later the clock has
  // wrapped and horn_until is 599. The difference has to be taken with ticks_between; a plain
  // subtraction would be negative.
  for (const std::int32_t now : {5000, 0x7FFFFFFF - 400}) {
    g_scene_proxie.now_ms = now;
    s->load_text("test.txt", "horn");
    v->horn_on = 0;
    s->do_horn(*v);
    EXPECT_EQ(v->horn_on, 1);
    EXPECT_EQ(platform::ticks_between(now, v->horn_until), 1000) << now;
    EXPECT_GE(v->horn_until, 0) << now;
  }
  g_scene_proxie.now_ms = saved;
}

TEST_F(ScriptCommands, RestartGoesBackToTheFirstCommandAndKeepsTheStartPose) {
  s->load_text("test.txt", "engage all range 2\nuntil time 2\nverbal on\nhorn\nrestart");
  // Runs engage, until and verbal for their settings and passes the horn, leaving current at 4,
  // the restart.
  s->fast_forward(*v, 4);
  s->start_lon = 5;
  s->start_lat = 43;
  s->start_x = 100;
  s->start_heading = 1;
  s->first_step = false;
  s->turned = 3;
  s->target_lon = 6;
  s->held_heading = 2;
  s->kills = 2;
  s->state = 1;
  s->do_restart(*v);
  EXPECT_EQ(s->current, 0);
  EXPECT_EQ(s->state, 0);
  // Only part of the record is cleared: start_lon and start_lat go to 0, while start_x,
  // start_heading, first_step, verbal and turned keep their values.
  EXPECT_EQ(s->start_lon, 0);
  EXPECT_EQ(s->start_lat, 0);
  EXPECT_EQ(s->start_x, 100);
  EXPECT_EQ(s->start_heading, 1);
  EXPECT_FALSE(s->first_step);
  EXPECT_TRUE(s->verbal);
  EXPECT_EQ(s->turned, 3);
  EXPECT_FALSE(s->engage_on);
  EXPECT_EQ(s->engage_range, 0);
  EXPECT_EQ(s->until_time, 0);
  EXPECT_EQ(s->target_lon, 0);
  EXPECT_EQ(s->held_heading, 0);
  EXPECT_EQ(s->kills, 0);
}

TEST_F(ScriptCommands, FastForwardReplaysOnlyTheCommandsThatSetState) {
  // Every command before index 9; those that act on the vehicle must leave it as it was.
  s->load_text("test.txt",
               "engage all range 2\nlights on\nuntil time 2\nhorn\nverbal on\nprint hello\nengine on\n"
               "gear on\ndisengage\ndone\nstay");
  v->engage_mode = 1;
  v->station_selected = 3;
  // The index is exclusive: commands 0 to 7 are replayed and the disengage at 8 is not, so the
  // search stays on at 2 * 1852 = 3704 m.
  s->fast_forward(*v, 8);
  EXPECT_EQ(s->current, 8);
  EXPECT_TRUE(s->engage_on);
  EXPECT_FLOAT_EQ(s->engage_range, 3704);
  EXPECT_EQ(s->until_time, 120);
  EXPECT_TRUE(s->verbal);
  // Replaying engage drops the pursuit, but the selected station stays 3, since only disengage
  // sets it to 0.
  EXPECT_EQ(v->engage_mode, 0);
  EXPECT_EQ(v->station_selected, 3);
  EXPECT_EQ(v->horn_on, 0);
  EXPECT_EQ(v->engine_on, 0);
  EXPECT_EQ(v->cockpit_light, 0);
  EXPECT_STREQ(s->status, "");
  EXPECT_EQ(s->state, 0);

  // Backwards or in place changes nothing; beyond the end leaves the script finished.
  s->fast_forward(*v, 2);
  s->fast_forward(*v, 8);
  EXPECT_EQ(s->current, 8);
  EXPECT_TRUE(s->engage_on);
  // The target is held to the command count. On the way the disengage at 8 ends the search and
  // deselects the station, and the done at 9 clears the time limit.
  s->fast_forward(*v, 5000);
  EXPECT_EQ(s->current, s->command_count);
  EXPECT_FALSE(s->engage_on);
  EXPECT_EQ(v->station_selected, 0);
  EXPECT_EQ(s->until_time, 0);
}

// The status line and the voice: a null voice records what is spoken.
class ScriptStatus : public ScriptCommands {
 protected:
  void SetUp() override {
    // The null voices and the backend must be in place before init, and the log is emptied after
    // it, so that it holds only what the test itself speaks.
    platform::set_null_voices({{"en", "English"}});
    saved_backend_ = g_speech.backend;
    g_speech.backend = platform::speech_backend::null;
    ASSERT_TRUE(g_speech.init());
    platform::clear_null_speech_log();
    saved_status_ = g_scene_proxie.status_text;
    g_scene_proxie.status_text.clear();
    std::strcpy(v->name, "Sloop");
  }
  void TearDown() override {
    g_scene_proxie.status_text = saved_status_;
    // Speech is released while the null backend is still selected, and only then is the saved one
    // put back.
    g_speech.release();
    g_speech.backend = saved_backend_;
    platform::set_null_voices({});
    platform::clear_null_speech_log();
  }
  static std::vector<std::string> spoken() {
    std::vector<std::string> out;
    // The log can hold other events too; only "speak " entries count, with those six characters
    // cut off.
    for (const std::string& entry : platform::null_speech_log())
      if (entry.starts_with("speak ")) out.push_back(entry.substr(6));
    return out;
  }

 private:
  std::string saved_status_;
  platform::speech_backend saved_backend_{};
};

TEST_F(ScriptStatus, PrintShowsItsTextAsStoredWhateverVerbalIs) {
  s->load_text("test.txt", "print 100%s done %n %d\nprint second");
  s->do_print(*v);
  // The text keeps the space after "print", and its percent signs come through untouched, so it
  // must not be used as a format string.
  EXPECT_EQ(g_scene_proxie.status_text, " 100%s done %n %d");
  s->do_print(*v);
  EXPECT_EQ(g_scene_proxie.status_text, " second");
  EXPECT_EQ(s->current, 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{" 100%s done %n %d", " second"}));
  EXPECT_FALSE(s->verbal);
}

TEST_F(ScriptStatus, AVerbalScriptShowsAndSpeaksEachNewStatusOnce) {
  std::strcpy(s->status, "Downwind");
  s->print_status(*v);
  EXPECT_EQ(g_scene_proxie.status_text, "");  // not verbal
  EXPECT_TRUE(spoken().empty());

  s->verbal = true;
  s->print_status(*v);
  // The second call finds the status equal to shown_status and stays silent, which is why only two
  // lines are spoken in all.
  s->print_status(*v);
  EXPECT_EQ(g_scene_proxie.status_text, "Sloop : Downwind");
  std::strcpy(s->status, "Base %s%n");
  s->print_status(*v);
  EXPECT_EQ(g_scene_proxie.status_text, "Sloop : Base %s%n");
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Sloop : Downwind", "Sloop : Base %s%n"}));
  EXPECT_STREQ(s->shown_status, "Base %s%n");

  // A long name and status are cut to the status line's 127 characters.
  std::memset(v->name, 'n', sizeof v->name - 1);
  std::memset(s->status, 's', sizeof s->status - 1);
  s->print_status(*v);
  EXPECT_EQ(g_scene_proxie.status_text.size(), 127u);
  // The prefix compared is the name's sizeof - 1 characters, three for " : " and one of the
  // status, together sizeof + 3.
  EXPECT_EQ(g_scene_proxie.status_text.substr(0, sizeof v->name + 3), std::string(sizeof v->name - 1, 'n') + " : s");
}

}  // namespace
