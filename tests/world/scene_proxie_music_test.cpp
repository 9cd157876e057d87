/*
 * Checks how the world starts, replaces and withholds music, using the null output and a temporary
 * folder of tracks. The end of a track arrives as a message for g_app.main_window, so the fixture
 * creates a window, and the tests take the message from the queue themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "platform/music.h"
#include "app/d3d_app.h"
#include "program/program.h"
#include "app/sound_manager.h"
#include "support/app_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

// Runs in a folder of its own with a "music" folder, on the null music output.
class WorldMusic : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    register_window_class("world music test", default_window_proc, 0);
    g_app.main_window = create_window("world music test", "world music test", 0, 0, 0, 100, 100);
    for (const char* name : {"music/track one.ogg", "music/intro.mp3", "music/ab"}) tree.file(name);
    saved_sound_on = g_sound_manager.sound_on;
    saved_music_on = g_sound_manager.music_on;
    saved_volume = g_sound_manager.volume_music;
    // Both null back ends are chosen before init(), so that it starts with them.
    g_sound_manager.audio_backend = audio_backend::null;
    g_sound_manager.music_backend = music_backend::null;
    g_sound_manager.init();
    g_sound_manager.volume_music = 700;
  }
  // The sound manager is released while the null back ends are still selected; restore() then
  // selects the usual ones.
  void TearDown() override {
    g_sound_manager.release();
    restore();
    null_window_test::TearDown();
  }
  void restore() {
    g_sound_manager.sound_on = saved_sound_on;
    g_sound_manager.music_on = saved_music_on;
    g_sound_manager.volume_music = saved_volume;
    g_sound_manager.audio_backend = audio_backend::openal;
    g_sound_manager.music_backend = music_backend::mixer;
  }

  bool saved_sound_on = true, saved_music_on = true;
  int saved_volume = 500;
  temp_tree tree;
};

TEST_F(WorldMusic, StartMusicPlaysATrackOtherThanTheIntro) {
  g_scene_proxie.start_music();
  EXPECT_EQ(music_path(), "music/track one.ogg");
  EXPECT_TRUE(music_is_playing());
  EXPECT_EQ(music_volume(), 700);

  // Its end reaches the main window, whose procedure starts the next track.
  music_track_finished();
  message m;
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.id, msg::music_notify);
  sound_manager& s = g_sound_manager;
  // Closing the track first means that music playing afterwards can only have been started by the
  // window procedure.
  s.close_music();
  main_wnd_proc(g_app.main_window, m.id, m.wparam, m.lparam);
  EXPECT_TRUE(music_is_playing());

  s.close_music();
  // An aborted track must not lead to the next one, unlike a finished one.
  main_wnd_proc(g_app.main_window, msg::music_notify, music_aborted, 0);
  EXPECT_FALSE(music_is_open());
}

TEST_F(WorldMusic, NothingPlaysWithSoundOrMusicOff) {
  // Either flag alone is enough to silence both ways of starting music.
  for (auto flags : {std::pair{false, true}, std::pair{true, false}}) {
    g_sound_manager.sound_on = flags.first;
    g_sound_manager.music_on = flags.second;
    g_scene_proxie.start_music();
    g_scene_proxie.play_music_file("music\\intro.mp3", false);
    EXPECT_FALSE(music_is_open());
  }
}

TEST_F(WorldMusic, AGivenFileReplacesTheTrack) {
  g_scene_proxie.start_music();
  // The path is given with a backslash and reported with a forward slash.
  g_scene_proxie.play_music_file("music\\intro.mp3", false);
  EXPECT_EQ(music_path(), "music/intro.mp3");
  EXPECT_TRUE(music_is_playing());
  music_track_finished();
  message m;
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.id, msg::music_notify);
  EXPECT_FALSE(peek_message(m));  // the replaced track's end is not reported
}

}  // namespace
