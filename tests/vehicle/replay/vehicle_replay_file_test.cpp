// The replay record's bytes, the replay file (save, load, the files it refuses), clearing and
// trimming the histories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "app/d3d_app.h"
#include "platform/byte_order.h"
#include "support/vehicle_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Each case sets one field of a default record and expects all other bytes to be zero, which
// catches both a wrong offset and a write that spills into a neighbour. As an example of the byte
// order, 1.0f is 0x3f800000 and is stored as 00 00 80 3f.
TEST(ReplayRecord, EachFieldLandsAtItsOffsetLittleEndian) {
  const struct {
    const char* field;
    std::function<void(replay_record&)> set;
    std::size_t offset;
    bytes expected;
  } cases[] = {
      {"time", [](replay_record& r) { r.time = 0x01020304; }, 0, {4, 3, 2, 1}},
      {"negative time", [](replay_record& r) { r.time = -2; }, 0, {0xfe, 0xff, 0xff, 0xff}},
      {"heading", [](replay_record& r) { r.heading = 1; }, 4, {0, 0, 0x80, 0x3f}},
      {"roll", [](replay_record& r) { r.roll = -2; }, 12, {0, 0, 0, 0xc0}},
      {"sideslip", [](replay_record& r) { r.sideslip = 1; }, 20, {0, 0, 0x80, 0x3f}},
      {"velocity z", [](replay_record& r) { r.velocity.z = 1; }, 32, {0, 0, 0x80, 0x3f}},
      {"position x", [](replay_record& r) { r.position.x = 1; }, 36, {0, 0, 0x80, 0x3f}},
      {"position z", [](replay_record& r) { r.position.z = 0.5f; }, 44, {0, 0, 0, 0x3f}},
      {"throttle", [](replay_record& r) { r.throttle = 1; }, 60, {0, 0, 0x80, 0x3f}},
      {"fuel", [](replay_record& r) { r.fuel = 1; }, 88, {0, 0, 0x80, 0x3f}},
      {"stern_thruster", [](replay_record& r) { r.stern_thruster = 1; }, 100, {0, 0, 0x80, 0x3f}},
      {"engine_on", [](replay_record& r) { r.engine_on = 1; }, 104, {1}},
      {"horn", [](replay_record& r) { r.horn = 1; }, 107, {1}},
      {"in_water", [](replay_record& r) { r.in_water = 1; }, 110, {1}},
      {"fired", [](replay_record& r) { r.fired = 1; }, 114, {1}},
      {"flaps", [](replay_record& r) { r.flaps = 3; }, 116, {3, 0, 0, 0}},
      {"spoilers", [](replay_record& r) { r.spoilers = 5; }, 120, {5, 0, 0, 0}},
      {"wpt_index", [](replay_record& r) { r.wpt_index = 0x0102; }, 124, {2, 1, 0, 0}},
      {"station_selected", [](replay_record& r) { r.station_selected = -1; }, 128, {0xff, 0xff, 0xff, 0xff}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    replay_record r;
    c.set(r);
    // The filler is not zero, so a byte the encoder skips would show up as 0xaa.
    bytes out(replay_record_bytes, 0xaa);
    encode_replay_record(r, out.data());
    bytes expected(replay_record_bytes, 0);
    std::copy(c.expected.begin(), c.expected.end(), expected.begin() + c.offset);
    EXPECT_EQ(out, expected);
    // Decoding and encoding again must give the same bytes; a different filler keeps a skipped
    // byte from matching by chance.
    const replay_record back = decode_replay_record(out.data());
    bytes again(replay_record_bytes, 0x55);
    encode_replay_record(back, again.data());
    EXPECT_EQ(again, expected);
  }
}

// The byte is ignored in both directions: 0x77 in memory is written as 0, and 0x99 in the buffer
// is decoded as 0.
TEST(ReplayRecord, Byte115IsWrittenZeroAndNeverRead) {
  replay_record r;
  r.unused = 0x77;
  bytes out(replay_record_bytes, 0xaa);
  encode_replay_record(r, out.data());
  EXPECT_EQ(out[115], 0);
  out[115] = 0x99;
  EXPECT_EQ(decode_replay_record(out.data()).unused, 0);
}

// Three plain floats, including the first and the last in the record's layout, stand for the rest,
// and position is tried apart because it is a vector. One bad value is enough to fail the whole
// record.
TEST(ReplayRecord, AFloatThatIsNoNumberMakesTheRecordUnfinite) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  replay_record r;
  EXPECT_TRUE(replay_record_finite(r));
  for (float f : bad) {
    for (float replay_record::*field : {&replay_record::heading, &replay_record::stern_thruster, &replay_record::trim}) {
      replay_record x;
      x.*field = f;
      EXPECT_FALSE(replay_record_finite(x));
    }
    replay_record p;
    p.position.y = f;
    EXPECT_FALSE(replay_record_finite(p));
  }
}

// Gives each test a vehicle, a file tree with a replays folder and a grid query that divides by
// 100. The base class is set up first because tree() comes from it, and it is torn down last.
class VehicleReplayFile : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    tree().folder("replays");
    saved_query_ = g_scene_proxie.grid_to_geo_query;
    g_scene_proxie.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / 100;
      *north = z / 100;
    };
  }
  void TearDown() override {
    g_scene_proxie.grid_to_geo_query = saved_query_;
    vehicle_files_test::TearDown();
  }

  // n records along the x axis 10 m apart, 2n track points 5 m apart and n long-track points
  // at the records' places.
  static void fill(vehicle& r, int n) {
    // The counts are set directly and the entries written below them, so no timers or clock are
    // involved.
    r.replay_count = n;
    r.track_count = 2 * n;
    r.long_track_count = n;
    for (int i = 0; i < n; ++i) {
      replay_record& x = r.replay[i];
      // Times start at 1000 and not 0, so a playback clock taken from the first record can be told
      // from a cleared one.
      x.time = 1000 + 200 * i;
      x.position = {10.0f * i, 2, 0};
      x.heading = 0.1f * i;
      x.flaps = i;
      x.horn = i % 2;
      // This is the record's x of 10 * i divided by 100, the same result the fixture's query
      // gives, so record i and long-track point i are the same place.
      r.long_track[i] = {0.1f * i, 0, 0};
    }
    for (int i = 0; i < 2 * n; ++i) r.track[i] = {5.0f * i, 3, 0};
  }
  // What a test compares: the counts, flags, position and every entry.
  static std::string state(const vehicle& r) {
    // Everything goes into one string, so a single comparison shows whether a refused load touched
    // anything. The timers are left out, as are the y and z of track points and entries beyond the
    // counts.
    std::string s = std::to_string(r.replay_count) + "/" + std::to_string(r.track_count) + "/" +
                    std::to_string(r.long_track_count) + " flags " + std::to_string(r.replay_playing) +
                    std::to_string(r.replay_loaded) + std::to_string(r.replay_loop) + " at " +
                    std::to_string(r.replay_index) + " clock " + std::to_string(r.replay_clock) + " file " +
                    r.replay_file;
    bytes b(replay_record_bytes);
    for (int i = 0; i < r.replay_count; ++i) {
      // Records are compared as encoded bytes, which covers all their stored fields.
      encode_replay_record(r.replay[i], b.data());
      s.append(b.begin(), b.end());
    }
    for (int i = 0; i < r.track_count; ++i) s += " " + std::to_string(r.track[i].x);
    for (int i = 0; i < r.long_track_count; ++i) s += " " + std::to_string(r.long_track[i].x);
    return s;
  }
  // Overwrites the vehicle's histories with n filled records, saves them and returns the file's
  // content. Tests that need a different state must set it after this call.
  std::string saved(int n) {
    fill(*v, n);
    EXPECT_TRUE(v->save_replay("replays/a.rep"));
    return tree().read("replays/a.rep");
  }

 private:
  std::function<void(float, float, float*, float*)> saved_query_;
};

// The layout is a 40-byte name, then a count and its entries for the records, the track and the
// long track. The fixed part is 40 + 3 * 4 = 52 bytes; three records add 396, six track points 72
// and three long-track points 36, which makes 556.
TEST_F(VehicleReplayFile, TheFileIsTheNameAndEachHistoryWithItsCount) {
  const std::string f = saved(3);
  ASSERT_EQ(f.size(), 52u + 132 * 3 + 12 * 6 + 12 * 3);
  const auto* b = reinterpret_cast<const std::uint8_t*>(f.data());
  EXPECT_EQ(std::string(f.data(), 40), std::string("tug") + std::string(37, '\0'));
  EXPECT_EQ(platform::load_le_i32(b + 40), 3);
  EXPECT_EQ(platform::load_le_i32(b + 44), 1000);  // the first record's time
  EXPECT_EQ(platform::load_le_i32(b + 44 + 132 * 2), 1400);
  EXPECT_EQ(platform::load_le_i32(b + 44 + 132 * 3), 6);
  // The track's entries start at 48 + 396, after the name, two counts and the records; 12 bytes
  // further on is point 1, with x = 5.
  EXPECT_EQ(platform::load_le_float(b + 48 + 132 * 3 + 12), 5.0f);  // the second track point's x
  EXPECT_EQ(platform::load_le_float(b + 48 + 132 * 3 + 16), 3.0f);
  EXPECT_EQ(platform::load_le_i32(b + 48 + 132 * 3 + 12 * 6), 3);
  // The long track starts at 52 + 396 + 72, and 24 bytes skip two points to reach the third, at
  // 0.2.
  EXPECT_EQ(platform::load_le_float(b + 52 + 132 * 3 + 12 * 6 + 24), 0.2f);
}

// Three zero counts are a valid file. Loading it replaces the four filled records with none and
// still sets the three playback flags, while the clock stays 0 because there is no first record to
// take a time from.
TEST_F(VehicleReplayFile, AnEmptyReplayIs52BytesAndLoadsAsSuch) {
  ASSERT_TRUE(v->save_replay("replays/empty.rep"));
  EXPECT_EQ(tree().read("replays/empty.rep"), std::string("tug") + std::string(49, '\0'));
  fill(*v, 4);
  ASSERT_TRUE(v->load_replay("replays/empty.rep"));
  EXPECT_EQ(state(*v), "0/0/0 flags 111 at 0 clock 0 file replays/empty.rep");
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(VehicleReplayFile, SaveLoadSaveGivesTheSameBytesAndPlaysFromTheFirstRecord) {
  const std::string first = saved(50);
  const std::string before = state(*v);
  // The load goes into a fresh vehicle, so the entries can only have come from the file.
  fresh_vehicle();
  ASSERT_TRUE(v->load_replay("replays/a.rep"));
  EXPECT_EQ(v->replay_playing, 1);
  EXPECT_EQ(v->replay_loop, 1);
  EXPECT_EQ(v->replay_loaded, 1);
  EXPECT_EQ(v->replay_index, 0);
  // The playback clock starts at the first record's time, 1000, and not at zero.
  EXPECT_EQ(v->replay_clock, 1000);
  EXPECT_STREQ(v->replay_file, "replays/a.rep");
  ASSERT_TRUE(v->save_replay("replays/b.rep"));
  EXPECT_EQ(tree().read("replays/b.rep"), first);
  // Loading also sets the playback flags, clock and file name, which the saved vehicle did not
  // have. They are cleared here so that the comparison is left with the histories.
  v->replay_playing = v->replay_loaded = v->replay_loop = 0;
  v->replay_clock = 0;
  v->replay_file[0] = 0;
  EXPECT_EQ(state(*v), before);
}

// The file names the vehicle it was recorded for, and a difference in case alone, tug against Tug,
// is enough to refuse it.
TEST_F(VehicleReplayFile, AReplayOfAnotherVehicleIsRefusedAndTheOwnStays) {
  saved(3);
  fresh_vehicle();
  std::snprintf(v->name, sizeof v->name, "%s", "Tug");  // the comparison is exact
  // The vehicle gets two records against the file's three, so a partial load would change the
  // state.
  fill(*v, 2);
  const std::string own = state(*v);
  g_app.log_text.clear();
  EXPECT_FALSE(v->load_replay("replays/a.rep"));
  EXPECT_EQ(state(*v), own);
  EXPECT_NE(g_app.log_text.find("replays/a.rep not loaded: it was recorded for another vehicle"), std::string::npos)
      << g_app.log_text;
}

// Each case damages one place in a valid file and expects a refusal with its own reason, leaving
// the vehicle as it was. The loader therefore has to check the whole content before it replaces
// anything.
TEST_F(VehicleReplayFile, AHostileFileIsRefusedWithALineAndNothingChanges) {
  const std::string good = saved(3);  // 52 + 396 + 72 + 36 = 556 bytes
  // The offsets of the second and third counts: 44 + 396 = 440 for the track and 440 + 4 + 72 =
  // 516 for the long track.
  const std::size_t t_at = 44 + 132 * 3, l_at = t_at + 4 + 12 * 6;
  // Works on a copy of the good file, so the cases do not build on one another.
  auto with_int = [&good](std::size_t at, std::int32_t n) {
    std::string f = good;
    platform::store_le_i32(reinterpret_cast<std::uint8_t*>(f.data()) + at, n);
    return f;
  };
  auto with_float = [&good](std::size_t at, float x) {
    std::string f = good;
    platform::store_le_float(reinterpret_cast<std::uint8_t*>(f.data()) + at, x);
    return f;
  };
  std::string no_nul = good;
  // Fills the whole name field, which leaves no terminator within its 40 bytes.
  std::memset(no_nul.data(), 'a', 40);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Counts are held to 0..9600 and also to the bytes present: a record count of 4 needs 44 + 528 =
  // 572 bytes of a 556-byte file. Finite values can fail too, such as a position of 1e30, and a
  // single byte after the last history is refused.
  const struct {
    const char* what;
    std::string content;
    const char* reason;
  } cases[] = {
      {"empty", "", "shorter than its name field"},
      {"cut in the name", good.substr(0, 20), "shorter than its name field"},
      {"cut in N", good.substr(0, 42), "ends before a count"},
      {"cut in the records", good.substr(0, 44 + 132 * 2), "ends inside a history"},
      {"cut in T", good.substr(0, t_at + 2), "ends before a count"},
      {"cut in the track", good.substr(0, t_at + 4 + 12 * 5), "ends inside a history"},
      {"cut in L", good.substr(0, l_at), "ends before a count"},
      {"cut in the long track", good.substr(0, good.size() - 1), "ends inside a history"},
      {"N 9601", with_int(40, 9601), "count outside 0..9600"},
      {"N -1", with_int(40, -1), "count outside 0..9600"},
      {"T 9601", with_int(t_at, 9601), "count outside 0..9600"},
      {"L -1", with_int(l_at, -1), "count outside 0..9600"},
      {"N too large for the file", with_int(40, 4), "ends inside a history"},
      {"name without NUL", no_nul, "no end of text"},
      {"NaN heading", with_float(44 + 132 + 4, nan), "a record holds a value that is not a number"},
      {"infinite position", with_float(44 + 132 * 2 + 36, inf), "a record holds a value that is not a number"},
      {"NaN track point", with_float(t_at + 4 + 12 * 3 + 8, nan), "a track point is not a number"},
      {"infinite long-track point", with_float(l_at + 4, -inf), "a track point is not a number"},
      {"position 1e30", with_float(44 + 36, 1e30f), "place or speed is out of range"},
      {"velocity -2e4", with_float(44 + 132 + 28, -2e4f), "place or speed is out of range"},
      {"track point 1e30", with_float(t_at + 4, 1e30f), "a track point is not a number or out of range"},
      {"trailing bytes", good + "x", "bytes follow the last history"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree().file("replays/bad.rep", c.content);
    fresh_vehicle();
    fill(*v, 2);
    // The vehicle is in the middle of playing another replay, so a refusal that reset the flags,
    // index or file name would be noticed.
    v->replay_playing = 1;
    v->replay_index = 1;
    std::snprintf(v->replay_file, sizeof v->replay_file, "%s", "replays/old.rep");
    const std::string own = state(*v);
    g_app.log_text.clear();
    EXPECT_FALSE(v->load_replay("replays/bad.rep"));
    EXPECT_EQ(state(*v), own);
    // The line has to name the file as well as give the reason checked next.
    EXPECT_NE(g_app.log_text.find("Replay replays/bad.rep not loaded: "), std::string::npos) << g_app.log_text;
    EXPECT_NE(g_app.log_text.find(c.reason), std::string::npos) << g_app.log_text;
  }
}

// The long path has 8 + 72 + 4 = 84 characters, over the limit of 79 for the record's file name,
// and is refused for that even though no such file exists.
TEST_F(VehicleReplayFile, AFileThatCannotBeReadOrNamedIsRefused) {
  tree().folder("replays/folder.rep");
  const struct {
    const char* what;
    std::string path;
    const char* line;
  } cases[] = {
      {"missing", "replays/none.rep", "Replay replays/none.rep not loaded: it can't be opened"},
      {"a folder", "replays/folder.rep", "Replay replays/folder.rep not loaded: it can't be opened"},
      {"a path too long for the record", "replays/" + std::string(72, 'a') + ".rep", "is longer than 79 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill(*v, 2);
    const std::string own = state(*v);
    g_app.log_text.clear();
    EXPECT_FALSE(v->load_replay(c.path));
    EXPECT_EQ(state(*v), own);
    EXPECT_NE(g_app.log_text.find(c.line), std::string::npos) << g_app.log_text;
  }
}

// The two paths fail in different ways: one needs a folder where a plain file stands, the other is
// itself a folder. Neither failure may damage the blocking file or the histories in memory.
TEST_F(VehicleReplayFile, AFailedSaveReturnsFalseWithALineAndLeavesWhatWasThere) {
  tree().file("blocker", "mine");
  tree().folder("replays/folder.rep");
  fill(*v, 2);
  for (const char* path : {"blocker/a.rep", "replays/folder.rep"}) {
    SCOPED_TRACE(path);
    g_app.log_text.clear();
    EXPECT_FALSE(v->save_replay(path));
    EXPECT_NE(g_app.log_text.find(std::string("Replay ") + path + " cannot be written"), std::string::npos)
        << g_app.log_text;
  }
  EXPECT_EQ(tree().read("blocker"), "mine");
  EXPECT_EQ(v->replay_count, 2);
}

// Clearing resets the counts, flags, index, clock and timers; only the file name is kept.
TEST_F(VehicleReplayFile, ClearingEmptiesTheHistoriesAndKeepsTheFileName) {
  fill(*v, 5);
  v->replay_playing = v->replay_loaded = v->replay_loop = 1;
  v->replay_index = 3;
  v->replay_clock = 1700;
  // Timers left at 99 would hold back the first new entries, so clearing has to return them to 0.
  v->next_record_time = v->next_track_time = v->next_long_track_time = 99;
  std::snprintf(v->replay_file, sizeof v->replay_file, "%s", "replays/a.rep");
  v->clear_replay();
  EXPECT_EQ(state(*v), "0/0/0 flags 000 at 0 clock 0 file replays/a.rep");
  EXPECT_EQ(v->next_record_time + v->next_track_time + v->next_long_track_time, 0);
  bytes zero(replay_record_bytes, 0), b(replay_record_bytes);
  // The entries themselves are wiped, not just the counts: index 4 of the records and long track
  // and index 9 of the track were the last ones filled.
  encode_replay_record(v->replay[4], b.data());
  EXPECT_EQ(b, zero);
  EXPECT_EQ(v->track[9].x, 0.0f);
  EXPECT_EQ(v->long_track[4].x, 0.0f);
}

// Record 2 itself is kept whichever side is cut. Cutting before it leaves records 2 to 4, track
// points 4 to 9 and long-track points 2 to 4, and the index becomes 0. Cutting after it leaves
// records 0 to 2, track points 0 to 4 and long-track points 0 to 2, and the index stays 2.
TEST_F(VehicleReplayFile, TrimmingCutsEachHistoryAtThePlaybackPosition) {
  // Record 2 stands at x 20: track point 4 (x 20) and long-track point 2 (0.2 degrees) are its
  // nearest.
  const struct {
    const char* what;
    bool before;
    int index;
    // When there is nothing to cut, or the index of 7 lies past the five records, the counts and
    // the index must all stay as they were.
    int count, track_count, long_count, index_after;
    float first_track_x;
  } cases[] = {
      {"before the third record", true, 2, 3, 6, 3, 0, 20},
      {"after the third record", false, 2, 3, 5, 3, 2, 0},
      {"before the first record: nothing", true, 0, 5, 10, 5, 0, 0},
      {"after the last record: nothing", false, 4, 5, 10, 5, 4, 0},
      {"a position past the records: nothing", false, 7, 5, 10, 5, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Trimming shortens the histories in place, so each case starts again from a new vehicle with
    // five records.
    fresh_vehicle();
    fill(*v, 5);
    v->replay_index = c.index;
    v->trim_replay(c.before);
    EXPECT_EQ(v->replay_count, c.count);
    EXPECT_EQ(v->track_count, c.track_count);
    EXPECT_EQ(v->long_track_count, c.long_count);
    EXPECT_EQ(v->replay_index, c.index_after);
    EXPECT_EQ(v->track[0].x, c.first_track_x);
    if (c.before && c.index > 0) {
      // The cut moves the kept entries to the front: for index 2 the first record's time is now
      // 1000 + 400 = 1400.
      EXPECT_EQ(v->replay[0].time, 1000 + 200 * c.index);
      EXPECT_FLOAT_EQ(v->long_track[0].x, 0.1f * c.index);
    }
  }
}

// An empty track has no nearest point, so its count must stay 0 and not become 1, while the
// records are still cut to 0 and 1.
TEST_F(VehicleReplayFile, TrimmingAfterLeavesAnEmptyTrackEmpty) {
  fill(*v, 5);
  v->track_count = v->long_track_count = 0;
  v->replay_index = 1;
  v->trim_replay(false);
  EXPECT_EQ(v->replay_count, 2);
  EXPECT_EQ(v->track_count, 0);
  EXPECT_EQ(v->long_track_count, 0);
  fresh_vehicle();
  v->trim_replay(true);  // no records: nothing
  EXPECT_EQ(v->replay_count, 0);
}

}  // namespace
