/*
 * Checks the scene's sound calls by the text commands that a slot's buffer logs. The fixture
 * points the global proxy at this scene's slots, starts the sound manager and loads the sounds,
 * and puts the proxy back afterwards. A test first drains a slot's log, so that commands from
 * loading don't count, then acts through the proxy or the scene and compares what was added. The
 * volume settings are global too, so the tests that change them write values back at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/sound_manager.h"
#include "platform/music.h"
#include "platform/window.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The world context's sound calls reach this scene's slots.
class SceneSounds : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_slots_ = g_scene_proxie.scene_sounds;
    g_scene_proxie.scene_sounds = s().sounds.data();
    ASSERT_TRUE(g_sound_manager.init());
    write_scene_sounds();
    // Comes last, and must fill the loaded slots: commands() follows a slot's pointer without a
    // null check.
    s().load_sounds();
  }
  void TearDown() override {
    // Covers a music test that an ASSERT ended before its own stop.
    g_scene_proxie.stop_music();
    g_scene_proxie.scene_sounds = saved_slots_;
    scene_test::TearDown();
  }
  // The last commands the slot's sound received.
  std::vector<std::string> last_commands(int slot, std::size_t n) {
    // Goes through commands(), so it moves the slot's mark too. The min keeps the start inside the
    // vector: one new command and n = 2 give that one.
    std::vector<std::string> all = commands(slot);
    return std::vector<std::string>(all.end() - static_cast<long>(std::min(n, all.size())), all.end());
  }
  // Commands the slot's sound received since the last call.
  std::vector<std::string> commands(int slot) {
    const auto* log = s().sounds[static_cast<std::size_t>(slot)]->buffer->command_log();
    // With 5 entries logged and a mark of 3, entries 3 and 4 are returned and the mark becomes 5.
    // A new sound in the slot starts a new log, so the mark must then go back to 0 or it could lie
    // past the end.
    std::vector<std::string> out(log->begin() + static_cast<long>(seen_[slot]), log->end());
    seen_[slot] = log->size();
    return out;
  }

  std::size_t seen_[scene::sound_slots] = {};

 private:
  sound_buffer** saved_slots_ = nullptr;
};

TEST_F(SceneSounds, ModesPlayOnceRestartOrLoop) {
  struct row {
    int mode;
    std::vector<std::string> sent;
  } rows[] = {{0, {"play once"}}, {1, {"stop", "position 0", "play once"}}, {2, {"play loop"}}};
  commands(4);
  // The modes follow each other without a stop between, so mode 1 restarts a slot that mode 0 has
  // already started.
  for (const row& r : rows) {
    g_scene_proxie.play_scene_sound(4, r.mode);
    EXPECT_EQ(commands(4), r.sent) << r.mode;
  }
}

TEST_F(SceneSounds, IndexesOutsideTheTableAndEmptySlotsDoNothing) {
  for (int i = 0; i < scene::loaded_sounds; ++i) commands(i);
  for (int index : {-1, 12, 1000}) {
    g_scene_proxie.play_scene_sound(index, 0);
    g_scene_proxie.stop_scene_sound(index);
    g_scene_proxie.set_scene_sound_volume(index, -100);
  }
  g_scene_proxie.play_scene_sound(11, 0);  // slot 11 is empty until a file is played
  // Slot 11 is left out because it has no buffer whose log could be read.
  for (int i = 0; i < scene::loaded_sounds; ++i) EXPECT_TRUE(commands(i).empty()) << i;
}

TEST_F(SceneSounds, SoundSwitchedOffPlaysNothing) {
  commands(5);
  g_sound_manager.sound_on = false;
  for (int mode : {0, 1, 2}) g_scene_proxie.play_scene_sound(5, mode);
  EXPECT_TRUE(commands(5).empty());
}

TEST_F(SceneSounds, VolumesFollowTheSoundSettings) {
  sound_manager& m = g_sound_manager;
  // Three different values, so that the logged number tells which setting a slot follows.
  m.volume_wind = -1100, m.volume_wave = -1200, m.volume_sounds = -1300;
  for (int i = 0; i < scene::loaded_sounds; ++i) commands(i);
  // Slot 6 has its own volume: this command must be the one entry in its log, which shows that
  // apply_sound_volumes() sent it nothing.
  g_scene_proxie.set_scene_sound_volume(6, -900);
  s().apply_sound_volumes();
  struct row {
    int slot;
    const char* volume;  // null: keeps its own
  } rows[] = {{0, "volume -1100"}, {1, "volume -1300"}, {2, "volume -1200"}, {3, "volume -1200"},
              {4, "volume -1300"}, {5, "volume -1300"}, {6, nullptr},        {7, "volume -1300"},
              {8, "volume -1300"}, {9, nullptr},        {10, nullptr}};
  for (const row& r : rows) {
    std::vector<std::string> c = commands(r.slot);
    if (r.slot == 6) ASSERT_EQ(c, std::vector<std::string>{"volume -900"});
    else if (r.volume) EXPECT_EQ(c, std::vector<std::string>{r.volume}) << r.slot;
    else EXPECT_TRUE(c.empty()) << r.slot;
  }
  m.volume_wind = -1500, m.volume_wave = -1000, m.volume_sounds = 0;
}

TEST_F(SceneSounds, StopAllSoundsStopsThePlayingOnes) {
  g_scene_proxie.play_scene_sound(0, 2);
  g_scene_proxie.play_scene_sound(4, 0);
  // Drained after the play commands, so that a stop is all that can follow.
  commands(0), commands(4), commands(7);
  s().stop_all_sounds();
  EXPECT_EQ(commands(0), std::vector<std::string>{"stop"});
  EXPECT_EQ(commands(4), std::vector<std::string>{"stop"});
  EXPECT_TRUE(commands(7).empty());  // never played
}

// The scene's volume settings and its stop reach every slot of every loaded vehicle.
TEST_F(SceneSounds, VolumesAndTheStopReachTheVehiclesSlots) {
  vehicle boat;
  // Slot 0 follows the wind volume, slot 3 the engine volume, and slot 12 has the sounds volume
  // alone.
  for (int i : {0, 3, 12}) {
    boat.sounds[i] = new sound_buffer;
    boat.sounds[i]->buffer = platform::audio_source::create(platform::wave_format{}, 64);
  }
  s().vehicles[0] = &boat;
  s().vehicle_count = 1;
  sound_manager& m = g_sound_manager;
  m.volume_wind = -1100, m.volume_engine = -1400, m.volume_sounds = -1300;
  s().apply_sound_volumes();
  g_sound_manager.play_looping(boat.sounds[3]);
  s().stop_all_sounds();
  // The boat is a local, so the scene's table must let go of it before the test returns.
  s().vehicles[0] = nullptr;
  s().vehicle_count = 0;
  auto log = [&](int i) { return *boat.sounds[i]->buffer->command_log(); };
  // The sounds volume first, then the slot's own.
  EXPECT_EQ(log(0), (std::vector<std::string>{"volume -1300", "volume -1100"}));
  EXPECT_EQ(log(3), (std::vector<std::string>{"volume -1300", "volume -1400", "play loop", "stop"}));
  EXPECT_EQ(log(12), std::vector<std::string>{"volume -1300"});
  m.volume_wind = -1500, m.volume_engine = -500, m.volume_sounds = 0;
}

TEST_F(SceneSounds, SoundFilesShareSlotElevenOneAfterTheOther) {
  tree.file("voice/one.wav", silent_wave());
  tree.file("voice/two.wav", silent_wave());
  // Set before the file is played, since the new sound must get its volume before it starts.
  g_sound_manager.volume_sounds = -700;
  g_scene_proxie.play_sound_file("voice\\one.wav");
  ASSERT_NE(s().sounds[11], nullptr);
  EXPECT_EQ(last_commands(11, 2), (std::vector<std::string>{"volume -700", "play once"}));
  g_scene_proxie.play_sound_file("voice\\two.wav");
  ASSERT_NE(s().sounds[11], nullptr);
  seen_[11] = 0;  // a new sound in the slot
  EXPECT_EQ(last_commands(11, 2), (std::vector<std::string>{"volume -700", "play once"}));
  // A file that cannot be loaded leaves the slot empty.
  g_scene_proxie.play_sound_file("voice\\three.wav");
  EXPECT_EQ(s().sounds[11], nullptr);
  g_sound_manager.volume_sounds = 0;
}

TEST_F(SceneSounds, MusicFileLoopsUntilStopped) {
  tree.file("music/ocean_waves.mp3", "x");
  g_scene_proxie.play_music_file("music\\ocean_waves.mp3", true);
  ASSERT_TRUE(platform::music_is_playing());
  // The track's end starts it again: no notice reaches the window, and it plays on.
  platform::music_track_finished();
  platform::message m;
  EXPECT_FALSE(platform::peek_message(m));
  EXPECT_TRUE(platform::music_is_playing());
  g_scene_proxie.stop_music();
  // Stopping closes the track, beyond merely ending playback.
  EXPECT_FALSE(platform::music_is_open());
}

}  // namespace
