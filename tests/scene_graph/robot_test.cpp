/*
 * Runs short robot scripts against a scene node, one frame_move() at a time, and checks where the
 * node ends up, which state the robot is in and what was logged. The fixture writes the script
 * into a temporary tree, hangs a robot under the node and loads the script. The tests then count
 * frames by hand, because even an instant command takes a frame of its own. Frame time, floating
 * origin and ground heights come from g_scene_proxie, messages go to g_app.log_text and sounds
 * come from g_sound_manager, so a test sets these globals before it runs the frames that depend on
 * them.
 */
#include "scene_graph/robot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene_graph/shierarchy.h"
#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "support/scene_graph_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// A short 8-bit mono wave file.
std::string wave_file() {
  // Wave files are little-endian, so the low byte goes first: 8000 (0x1F40) becomes 40 1F 00 00.
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  // PCM, one channel, 8000 samples and 8000 bytes a second, one byte a sample frame, eight bits:
  // 2+2+4+4+2+2 makes the 16 bytes that the chunk header announces.
  const std::string fmt = u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
  // Unsigned 8-bit samples are silent at 0x80, not at 0.
  const std::string data(16, '\x80');
  const std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32(16) + data;
  // The RIFF size counts what follows the size field: 4 for WAVE and 24 for either chunk with its
  // header, 52 here.
  return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

// The sound backends are saved when the fixture is constructed, before a test body can change
// them. The log is saved and emptied in SetUp(), so a test finds its own messages there.
class Robot : public scene_graph_test {
 protected:
  void SetUp() override {
    scene_graph_test::SetUp();
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    g_scene_proxie.frame_seconds = 0.125f;  // whole binary fractions keep the sums exact
  }
  void TearDown() override {
    // The robots under parent go before the sound manager whose buffers they use, and the manager
    // is released before its backend settings change.
    parent.release_children();
    if (g_sound_manager.ready) g_sound_manager.release();
    g_sound_manager.audio_backend = saved_audio_;
    g_sound_manager.music_backend = saved_music_;
    g_app.log_text = saved_log_;
    scene_graph_test::TearDown();
  }
  // A robot under `node` (the model "models\boat.x") running the script.
  robot* attach(frame& node, const std::string& script) {
    // The script is found by the model's name: boat.txt beside boat.x.
    tree.file("models/boat.txt", script);
    node.set_name("models\\boat.x");
    auto* r = new robot;
    r->set_name(node.name.c_str());
    // The test never deletes the robot; owned leaves that to the node it is attached to.
    r->owned = true;
    // The robot needs its node before the script is loaded: when attach() returns, start already
    // holds the node's position.
    node.attach(r);
    r->load_script();
    return r;
  }
  robot* attach(const std::string& script) { return attach(parent, script); }
  static void run(robot& r, int frames) {
    // Only the robot is moved on. The node's own frame_move() is not called, so a change in its
    // placement comes from the script.
    for (int i = 0; i < frames; ++i) r.frame_move();
  }
  bool logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }

  temp_tree tree;
  frame parent;
  std::string saved_log_;
  platform::audio_backend saved_audio_ = g_sound_manager.audio_backend;
  platform::music_backend saved_music_ = g_sound_manager.music_backend;
};

}  // namespace

TEST_F(Robot, AFourLineScriptMovesWaitsAndLoops) {
  robot& r = *attach("set_speed 5\nmove 0 0 50 0\nwait 2\ngoto 0\n");
  ASSERT_EQ(r.line_count, 4);
  // One frame for each instant command: the speed, then the move starts.
  run(r, 2);
  EXPECT_FLOAT_EQ(r.speed, 5);
  EXPECT_EQ(r.state, 1);
  EXPECT_FLOAT_EQ(parent.get_z(), 0);
  // 50 m in 10 s of frames (80 of 1/8 s), along the node's own forward axis.
  run(r, 80);
  EXPECT_FLOAT_EQ(parent.get_z(), 50);
  EXPECT_EQ(r.state, 1);
  // The frame that passes the duration still moves, then the robot reads on.
  run(r, 1);
  // 81 steps of 5 m/s * 0.125 s = 0.625 m. The duration has to be passed, not just reached, so a
  // move can overshoot.
  EXPECT_FLOAT_EQ(parent.get_z(), 50.625f);
  EXPECT_TRUE(r.idle);
  // The wait: 2 s, standing.
  run(r, 1);
  EXPECT_EQ(r.state, 2);
  // 16 frames are exactly 2 s, which is not yet past the wait; the 17th ends it.
  run(r, 16);
  EXPECT_EQ(r.state, 2);
  run(r, 1);
  EXPECT_TRUE(r.idle);
  EXPECT_FLOAT_EQ(parent.get_z(), 50.625f);
  // goto 0, then the same again from where it stands.
  run(r, 1);
  EXPECT_EQ(r.line, 0);
  // Three frames for the speed, the start of the move and one step of 0.625 m: 50.625 + 0.625 =
  // 51.25.
  run(r, 3);
  EXPECT_FLOAT_EQ(parent.get_z(), 51.25f);
  EXPECT_FLOAT_EQ(parent.get_x(), 0);
}

TEST_F(Robot, LinesAreBoundedAndBadOnesAreRefused) {
  struct script_case {
    const char* what;
    std::string script;
    int frames;
    float speed;
    const char* log;  // a line the log must hold, or null for none
  };
  // A robot starts at speed 10, so an expected 10 means that no set_speed took effect. For the
  // length limit, "set_speed 4" has 11 characters: with 107 spaces the line is 118 long and fits,
  // with 120 it is 131 and is refused.
  const script_case cases[] = {
      {"a last line without a line feed never runs", "set_speed 5\nset_speed 7", 5, 5, nullptr},
      {"CR LF line ends", "set_speed 6\r\n", 1, 6, nullptr},
      {"unknown lines are skipped", "hello there\nset_speed 3\n", 2, 3, nullptr},
      {"a missing number refuses the line", "set_speed\n", 1, 10, "missing or bad value"},
      {"a word is no number", "set_speed fast\n", 1, 10, "missing or bad value"},
      {"a move needs all four numbers", "move 0 0 5\nset_speed 2\n", 2, 2, "missing or bad value"},
      {"a wait needs its time", "wait\nset_speed 2\n", 2, 2, "missing or bad value"},
      {"a line longer than the buffer is refused", "set_speed 4" + std::string(120, ' ') + "\nset_speed 8\n", 2, 8,
       "longer than 119"},
      {"a line that just fits runs", "set_speed 4" + std::string(107, ' ') + "\n", 1, 4, nullptr},
      {"goto past the end ends the script", "goto 99\nset_speed 2\n", 3, 10, nullptr},
      {"a negative goto is refused", "goto -1\nset_speed 2\n", 2, 2, "missing or bad value"},
      {"a move of no length is skipped", "move 0 0 0 1.5\nset_speed 2\n", 2, 2, nullptr},
      {"a file larger than any script is not read", "set_speed 2\n" + std::string(robot::max_script_bytes, '\n'), 1,
       10, "too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    frame node;
    robot& r = *attach(node, c.script);
    run(r, c.frames);
    EXPECT_FLOAT_EQ(r.speed, c.speed);
    EXPECT_EQ(r.state, 0);
    // Checked both ways, so a case without an expected message also fails when something is
    // logged.
    EXPECT_EQ(g_app.log_text.empty(), c.log == nullptr);
    if (c.log) {
      EXPECT_TRUE(logged(c.log));
    }
    // Meant for the move of no length: spreading its turn of 1.5 over a duration of 0 would make
    // the heading infinite.
    EXPECT_TRUE(std::isfinite(node.get_heading()));
  }
}

TEST_F(Robot, ShortMovesAndTurns) {
  // Half a metre at 10 m/s lasts 0.05 s at 5 m/s: a quarter metre.
  robot& r = *attach("move 0 0 0.5 0\n");
  g_scene_proxie.frame_seconds = 0.01f;
  // The first frame starts the move, the second makes one step of 5 m/s * 0.01 s.
  run(r, 2);
  EXPECT_FLOAT_EQ(r.duration, 0.05f);
  EXPECT_NEAR(parent.get_z(), 0.05f, 1e-6f);
  // Summing 0.01 in floats may land on either side of 0.05, so the move may take a step more or
  // less; the tolerance below allows for one.
  run(r, 10);
  EXPECT_TRUE(r.idle);
  EXPECT_NEAR(parent.get_z(), 0.25f, 0.05f + 1e-5f);  // within one frame's step

  // A turn spreads over the move: a quarter turn over 10 m at 10 m/s.
  frame boat;
  robot& t = *attach(boat, "move 0 0 10 1.5707963\n");
  g_scene_proxie.frame_seconds = 0.25f;
  // One frame to start, then four of 0.25 s for the 1 s move, each adding a quarter of the turn.
  run(t, 1 + 4);
  EXPECT_NEAR(boat.get_heading(), 1.5707963f, 1e-4f);
  EXPECT_GT(boat.get_x(), 1.0f);  // the path bends towards the new heading
}

TEST_F(Robot, GroundModesPlaceTheNodeWhileItMoves) {
  g_scene_proxie.water_query = [](float, float) { return 2.5f; };
  g_scene_proxie.terrain_query = [](float, float) { return 7.0f; };
  bool objects = true;
  // Captures the flag by reference, so the cases below can switch objects off. Returning false
  // means no object here, and on_ground then falls back to the terrain height of 7.
  g_scene_proxie.object_height_query = [&](float, float, float& ground, const float*) {
    if (!objects) return false;
    ground = 9;
    return true;
  };
  struct mode_case {
    const char* line;
    bool objects;
    float y;
  };
  const mode_case cases[] = {
      {"on_air", true, 1}, {"on_road", true, 1}, {"on_water", true, 2.5f}, {"on_ground", false, 7}, {"on_ground", true, 9},
  };
  for (const auto& c : cases) {
    frame node;
    node.set_position(0, 1, 0);
    objects = c.objects;
    robot& r = *attach(node, std::string(c.line) + "\nmove 0 0 10 0\n");
    // One frame for the mode line, one to start the move and one that moves and places the node.
    run(r, 3);
    EXPECT_FLOAT_EQ(node.get_y(), c.y) << c.line;
    EXPECT_GT(node.get_z(), 0) << c.line;
  }
}

TEST_F(Robot, PositionsCountFromTheStartWhateverTheOrigin) {
  g_scene_proxie.origin_x = 1000;
  parent.set_position(10, 0, 20);
  robot& r = *attach("set_position 5 0 5 1.5707963\n");
  EXPECT_TRUE(near3(r.start, {1010, 0, 20}));
  // The floating origin moves on before the line runs.
  g_scene_proxie.origin_x = 1500;
  run(r, 1);
  // The script's offsets count from start in world coordinates: 1010 + 5 - 1500 = -485 in x, 20 +
  // 5 = 25 in z.
  EXPECT_TRUE(near3(parent.get_position(), {-485, 0, 25}));
  EXPECT_NEAR(parent.get_heading(), 1.5707963f, 1e-5f);
}

TEST_F(Robot, AnimationCommandsReachAKeyFramedParentOnly) {
  SHierarchy model;
  model.trigger_distance = 50;
  robot& r = *attach(model, "set_fps 20\nset_frame 300\n");
  run(r, 1);
  EXPECT_FLOAT_EQ(r.fps, 20);
  EXPECT_FLOAT_EQ(model.anim_speed, 20);
  EXPECT_FLOAT_EQ(model.trigger_distance, 0);
  // Set again to show that set_frame clears the trigger distance by itself, not just after
  // set_fps.
  model.trigger_distance = 50;
  run(r, 1);
  EXPECT_FLOAT_EQ(model.anim_time, 300);
  EXPECT_FLOAT_EQ(model.trigger_distance, 0);
  // r must not be used after this.
  model.release_children();

  // Under a plain frame the command still sets the robot's own fps, but there is no animation to
  // pass it on to.
  robot& plain = *attach("set_fps 20\n");
  run(plain, 1);
  EXPECT_FLOAT_EQ(plain.fps, 20);
}

TEST_F(Robot, SoundsLoadOnceAndPlayByTheirCommand) {
  g_sound_manager.audio_backend = platform::audio_backend::null;
  g_sound_manager.music_backend = platform::music_backend::null;
  ASSERT_TRUE(g_sound_manager.init());
  tree.file("sounds/horn.wav", wave_file());
  robot& r = *attach("play\nset_sound horn.wav\nset_sound HORN.WAV\nplay_loop\nstop\nplay\n");
  run(r, 1);  // nothing to play yet
  EXPECT_EQ(r.sound, nullptr);
  run(r, 1);
  ASSERT_NE(r.sound, nullptr);
  ASSERT_NE(r.sound_3d, nullptr);
  sound_buffer* first = r.sound;
  run(r, 1);
  EXPECT_EQ(r.sound, first);  // the same name again loads nothing
  run(r, 3);
  const auto& calls = *r.sound->buffer->command_log();
  std::vector<std::string> plays;
  // The buffer logs other calls too, so only plays and stops are kept for comparing the order.
  for (const auto& c : calls)
    if (c.rfind("play", 0) == 0 || c == "stop") plays.push_back(c);
  EXPECT_EQ(plays, (std::vector<std::string>{"play loop", "stop", "play once"}));
  // The minimum distance is set as a deferred setting and shows on the buffer once the listener
  // commits it.
  g_sound_manager.listener->commit_deferred_settings();
  EXPECT_FLOAT_EQ(r.sound->buffer->min_distance(), 100);
}

TEST_F(Robot, SoundsBesideTheModelComeFirstAndMissingOnesStaySilent) {
  g_sound_manager.audio_backend = platform::audio_backend::null;
  g_sound_manager.music_backend = platform::music_backend::null;
  ASSERT_TRUE(g_sound_manager.init());
  tree.file("models/bell.wav", wave_file());
  robot& r = *attach("");
  EXPECT_TRUE(r.load_sound("bell.wav"));
  EXPECT_FALSE(r.load_sound("none.wav"));
  // The name is kept even though the load failed.
  EXPECT_EQ(r.sound_name, "none.wav");
  // Not a wave file: logged by the loader.
  tree.file("models/bad.wav", "RIFF");
  EXPECT_FALSE(r.load_sound("bad.wav"));
  EXPECT_TRUE(logged("Failed to load models\\bad.wav"));
  // The failed load also leaves nothing of bell.wav, which had loaded before.
  EXPECT_EQ(r.sound, nullptr);
  EXPECT_EQ(r.sound_3d, nullptr);
}
