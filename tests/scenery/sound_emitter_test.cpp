// The sound emitter on the null audio output: heard only within 15 radii of the camera, placed
// relative to the camera, its minimum distance following its radius, the one-shot explosion,
// sound switched off, a missing file, and the release of its buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/audio.h"
#include "scenery/scenery_world.h"
#include "scenery/sound_emitter.h"
#include "support/temp_tree.h"
#include "support/wave_file.h"

namespace {

class SoundEmitter : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    ASSERT_TRUE(sound_.ready());
    tree_.file("sounds/surf.wav", wave_file(4000));
    tree_.file("sounds/explode.wav", wave_file(4000));
    saved_camera_ = g_scene_proxie.main_camera;
    g_scene_proxie.main_camera = &camera_;
    look_from({0, 0, 0});
  }
  void TearDown() override {
    root_.release_children();
    g_scene_proxie.main_camera = saved_camera_;
    g_app.log_text = saved_log_;
  }
  // The camera node and the world's camera at `eye`, looking north.
  void look_from(const vec3& eye) {
    world_.place_camera(eye, 0);
    camera_.set_position(eye.x, eye.y, eye.z);
  }
  static const std::vector<std::string>& log_of(const sound& s) { return *s.buffer->buffer->command_log(); }
  static bool playing(const sound& s) { return s.buffer->buffer->is_playing(); }

  null_sound_output sound_;
  scenery_world world_;
  temp_tree tree_;
  frame root_, camera_;

 private:
  std::string saved_log_;
  frame* saved_camera_ = nullptr;
};

TEST_F(SoundEmitter, ALoopOfRadiusTenIsHeardWithin150Metres) {
  sound* s = nullptr;
  ASSERT_TRUE(create_sound(&root_, s));
  EXPECT_TRUE(s->owned);
  EXPECT_EQ(s->type, frame::type_sound);
  ASSERT_TRUE(s->load("sounds\\surf.wav"));
  EXPECT_EQ(s->name, "sounds\\surf.wav");
  s->scale(10, 10, 10);
  s->compute_radius();
  ASSERT_FLOAT_EQ(s->radius, 10);
  EXPECT_FALSE(playing(*s));  // a loop waits for its first step

  struct step {
    float z;
    bool heard;
  };
  for (const step& st : {step{100, true}, step{149, true}, step{151, false}, step{300, false}, step{20, true}}) {
    look_from({0, 0, st.z});
    s->frame_move();
    EXPECT_EQ(playing(*s), st.heard) << "camera " << st.z << " m away";
  }
  // Placed relative to the camera: 20 m behind it (the camera looks north from z = 20).
  g_sound_manager.listener->commit_deferred_settings();
  float x = 0, y = 0, z = 0;
  s->buffer->buffer->position(x, y, z);
  EXPECT_FLOAT_EQ(z, -20);
  EXPECT_EQ(log_of(*s).back(), "play loop");
  // A hidden emitter falls silent.
  s->enabled = false;
  s->frame_move();
  EXPECT_FALSE(playing(*s));
}

TEST_F(SoundEmitter, TheMinimumDistanceFollowsTheRadius) {
  sound* s = nullptr;
  ASSERT_TRUE(create_sound(&root_, s));
  ASSERT_TRUE(s->load("sounds\\surf.wav"));
  platform::audio_listener* l = g_sound_manager.listener;
  l->commit_deferred_settings();
  EXPECT_FLOAT_EQ(s->buffer->buffer->min_distance(), 1);
  s->scale(4, 4, 4);
  s->compute_radius();
  l->commit_deferred_settings();
  EXPECT_FLOAT_EQ(s->buffer->buffer->min_distance(), 4);
}

TEST_F(SoundEmitter, AnExplosionOfSizeTwoBangsOnceAndStopsBeyond150Metres) {
  sound* s = attach_explosion_sound(root_, 2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->parent, &root_);
  EXPECT_FALSE(s->looping);
  EXPECT_FLOAT_EQ(s->radius, 10);
  ASSERT_NE(s->buffer, nullptr);
  EXPECT_TRUE(playing(*s));  // at once
  EXPECT_NE(std::find(log_of(*s).begin(), log_of(*s).end(), "play once"), log_of(*s).end());
  look_from({0, 0, 100});
  s->frame_move();
  EXPECT_TRUE(playing(*s));
  look_from({0, 0, 160});
  s->frame_move();
  EXPECT_FALSE(playing(*s));
  look_from({0, 0, 10});
  s->frame_move();
  EXPECT_FALSE(playing(*s));  // a one-shot does not start again
}

TEST_F(SoundEmitter, SoundOffNoDeviceOrAMissingFileLeavesASilentNode) {
  sound* s = nullptr;
  ASSERT_TRUE(create_sound(&root_, s));
  g_sound_manager.sound_on = false;
  EXPECT_FALSE(s->load("sounds\\surf.wav"));
  EXPECT_EQ(s->buffer, nullptr);
  EXPECT_EQ(s->name, "sound");
  s->frame_move();
  g_sound_manager.sound_on = true;
  // Sound on without a device (none could be opened): nothing to load into, and no line each time.
  g_sound_manager.ready = false;
  EXPECT_FALSE(s->load("sounds\\surf.wav"));
  EXPECT_EQ(s->buffer, nullptr);
  EXPECT_EQ(g_app.log_text.find("Failed to load"), std::string::npos);
  g_sound_manager.ready = true;
  EXPECT_FALSE(s->load("sounds\\none.wav"));
  EXPECT_EQ(s->buffer, nullptr);
  EXPECT_EQ(s->buffer_3d, nullptr);
  s->frame_move();  // nothing to play or stop
  s->stop_sounds();
  s->apply_sound_volume();
}

TEST_F(SoundEmitter, TheBufferIsReleasedEvenWithSoundSwitchedOff) {
  // The sound's release goes by the buffer: with the switch off since the load, a release by the
  // switch would leave the buffer behind (the leak checker reports it).
  auto s = std::make_unique<sound>();
  ASSERT_TRUE(s->load("sounds\\surf.wav"));
  g_sound_manager.sound_on = false;
  s.reset();
  g_sound_manager.sound_on = true;
}

TEST_F(SoundEmitter, TheRayTestHitsWithinTheRadius) {
  sound* s = nullptr;
  ASSERT_TRUE(create_sound(&root_, s));
  s->set_position(0, 0, 30);
  frame* hit = nullptr;
  float distance = 0;
  EXPECT_TRUE(s->hit_ray({0, 0, 1}, {0.5f, 0, 0}, hit, distance));
  EXPECT_EQ(hit, s);
  hit = nullptr;
  EXPECT_FALSE(s->hit_ray({0, 0, 1}, {2, 0, 0}, hit, distance));
  EXPECT_EQ(hit, nullptr);
  g_scene_proxie.pick_nearest = true;
  g_scene_proxie.pick_distance = 100;
  EXPECT_FALSE(s->hit_ray({0, 0, 1}, {0.5f, 0, 0}, hit, distance));
  EXPECT_EQ(hit, s);
  EXPECT_NEAR(g_scene_proxie.pick_distance, 30, 0.01f);
}

}  // namespace
