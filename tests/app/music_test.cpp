/*
 * Checks when music raises a notice in the main window's message queue: a track that runs out by
 * itself raises one, and an end brought about by stop, close or opening another track raises none.
 * On the null back end the tests call music_track_finished themselves to report an end. The
 * fixture creates the window before it starts the manager, and notices() empties the queue, so a
 * count covers what came since the last one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "platform/music.h"
#include "platform/window.h"
#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "support/app_fixture.h"
#include "support/temp_tree.h"

using namespace platform;

namespace {

// A short silent PCM wave file the mixer can decode.
std::string silent_wave() {
  std::string s = "RIFF";
  auto put32 = [&](unsigned v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  const unsigned bytes = 22050 * 2;  // a second of 16-bit mono
  // The RIFF size counts what follows it: 4 bytes of form name, 24 of format chunk and 8 of data
  // header make 36, plus the samples.
  put32(36 + bytes);
  s += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  // Bytes per second: 22050 samples of 2 bytes.
  put32(44100);
  put16(2);
  put16(16);
  s += "data";
  put32(bytes);
  s += std::string(bytes, '\0');
  return s;
}

class Music : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    register_window_class("music test", default_window_proc, 0);
    g_app.main_window = create_window("music test", "music test", 0, 0, 0, 100, 100);
    tree.file("music/a.wav", silent_wave());
    tree.file("music/b.wav", silent_wave());
    sm.audio_backend = audio_backend::null;
    sm.music_backend = music_backend::null;
    sm.init();
  }
  void TearDown() override {
    sm.release();
    null_window_test::TearDown();
  }

  // Music notices waiting in the queue.
  int notices() {
    int n = 0;
    message m;
    while (peek_message(m))
      if (m.id == msg::music_notify && m.window == g_app.main_window && m.wparam == music_successful) ++n;
    return n;
  }

  temp_tree tree;
  sound_manager sm;
  std::string track_a = "music\\a.wav", track_b = "music\\B.wav";
};

TEST_F(Music, VolumeIsClampedToTheScale) {
  sm.open_music(track_a);
  // Outside 0 to 1000 the nearer end is sent.
  struct row {
    int asked, sent;
  } rows[] = {{1500, 1000}, {-20, 0}, {500, 500}, {1000, 1000}, {0, 0}};
  for (const row& r : rows) {
    sm.set_music_volume(r.asked);
    EXPECT_EQ(music_volume(), r.sent) << r.asked;
  }
}

TEST_F(Music, OnlyAnEndOfItsOwnIsReported) {
  sm.open_music(track_a);
  sm.play_music();
  EXPECT_TRUE(music_is_playing());
  music_track_finished();
  EXPECT_EQ(notices(), 1);
  EXPECT_FALSE(music_is_playing());
  music_track_finished();  // a second report of the same end
  EXPECT_EQ(notices(), 0);

  // Ends the program causes: stop, close, another track.
  sm.play_music();
  sm.stop_music();
  music_track_finished();
  EXPECT_EQ(notices(), 0);

  sm.play_music();
  sm.close_music();
  music_track_finished();
  EXPECT_EQ(notices(), 0);
  EXPECT_FALSE(music_is_open());

  sm.open_music(track_a);
  sm.play_music();
  sm.open_music(track_b);
  // Opening a second track drops the first; the path also shows that B.wav was matched to b.wav on
  // disk.
  EXPECT_EQ(music_path(), "music/b.wav");
  music_track_finished();
  EXPECT_EQ(notices(), 0);

  sm.play_music();  // played again after a stop: reported again
  music_track_finished();
  EXPECT_EQ(notices(), 1);
}

TEST_F(Music, NothingOpenIsQuietlyIgnored) {
  sm.stop_music();
  sm.close_music();
  sm.play_music();
  // A failed open leaves nothing open, so the play and the reported end after it have no effect.
  sm.open_music("music\\missing.mp3");
  EXPECT_FALSE(music_is_open());
  sm.play_music();
  music_track_finished();
  EXPECT_EQ(notices(), 0);
}

TEST_F(Music, MixerStopIsNotReported) {
  // The back end is taken up by init, so the manager is shut down and started again.
  sm.release();
  sm.music_backend = music_backend::mixer;  // the test environment's dummy audio driver
  sm.init();
  ASSERT_EQ(current_music_backend(), music_backend::mixer);
  sm.open_music(track_a);
  ASSERT_TRUE(music_is_open());
  sm.set_music_volume(300);
  sm.play_music();
  EXPECT_TRUE(music_is_playing());
  sm.stop_music();  // the mixer reports this halt to its end hook
  EXPECT_FALSE(music_is_playing());
  sm.close_music();
  EXPECT_EQ(notices(), 0);
}

}  // namespace
