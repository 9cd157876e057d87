// The wave worker's protocol: hand-over, holds, pauses, the application's menu pause and stop.
// Built alone (with the wave module only) under ThreadSanitizer too, so every test here also
// checks that the main thread and the worker never touch the field at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "environment/sea_waves.h"

namespace {

// Waits without sleeping; a broken protocol shows as a test timeout.
template <class F>
void spin_until(F done) {
  while (!done()) std::this_thread::yield();
}

void fill_tables(wave_field& f, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int i = 0; i < wave_field::table; ++i) {
    for (int j = 0; j < wave_field::table; ++j) {
      f.set_h0(i, j, {d(gen), d(gen)});
      f.set_omega(i, j, static_cast<float>(1 + d(gen)));
    }
  }
}

wave_inputs inputs_at(float t) {
  wave_inputs in;
  in.wave_time = t;
  in.cell_size = 0.5f;
  in.swelling = 0.5f;
  in.wind_speed = 8;
  in.frame_seconds = 0.02f;
  return in;
}

class WaveWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(field.make_plan());
    fill_tables(field, 7);
  }
  // Takes the ready frame, asks for the next one at `t` and waits for it.
  void next_frame(float t) {
    ASSERT_TRUE(worker.take_frame(inputs_at(t)));
    spin_until([&] { return worker.frame_ready(); });
  }
  // The published heights equal those of a frame computed here from the same tables at `t`.
  void expect_published_frame_at(float t) {
    wave_field ref;
    ASSERT_TRUE(ref.make_plan());
    fill_tables(ref, 7);
    ref.synthesize(inputs_at(t));
    ref.publish();
    for (int j = 0; j < wave_field::n; j += 9)
      for (int i = 0; i < wave_field::n; i += 7)
        ASSERT_EQ(field.grid_height(i, j), ref.grid_height(i, j)) << i << "," << j;
  }

  wave_field field;
  wave_worker worker{field};
};

TEST_F(WaveWorker, FirstFrameCountsAsReadyAndEachTakeBuysOneFrame) {
  worker.start();
  EXPECT_TRUE(worker.frame_ready());
  EXPECT_EQ(worker.frames_done(), 0u);
  next_frame(1.5f);
  EXPECT_EQ(worker.frames_done(), 1u);
  // The height grid is published with the take, not when the worker finishes.
  EXPECT_EQ(field.grid_height(5, 5), 0.0f);
  ASSERT_TRUE(worker.take_frame(inputs_at(2.5f)));
  expect_published_frame_at(1.5f);
  spin_until([&] { return worker.frame_ready(); });
  ASSERT_TRUE(worker.take_frame(inputs_at(3.5f)));
  expect_published_frame_at(2.5f);
  spin_until([&] { return worker.frame_ready(); });
  worker.stop();
  EXPECT_EQ(worker.frames_done(), 3u);
}

// The worker's frame is for the next frame: it steps back for the drawing threads.
TEST_F(WaveWorker, RunsBelowTheDrawingThreadsPriority) {
  worker.start();
  auto worker_nice = [] {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name != "sea waves") continue;
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      std::string field;
      for (int k = 0; k < 17; ++k) rest >> field;  // the nice value is the 17th after the name
      return std::stoi(field);
    }
    return -100;
  };
  int nice = worker_nice();
  for (int k = 0; k < 2000 && nice < 10; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    nice = worker_nice();
  }
  EXPECT_GE(nice, 10);
  worker.stop();
}

TEST_F(WaveWorker, TakeWithoutAReadyFrameDoesNothing) {
  std::atomic<bool> release{false};
  worker.in_frame_hook = [&] { spin_until([&] { return release.load(); }); };
  worker.start();
  ASSERT_TRUE(worker.take_frame(inputs_at(1)));
  // The frame is in flight or about to start: a second take finds nothing ready.
  EXPECT_FALSE(worker.take_frame(inputs_at(2)));
  release = true;
  spin_until([&] { return worker.frame_ready(); });
  worker.in_frame_hook = nullptr;
  ASSERT_TRUE(worker.take_frame(inputs_at(3)));
  expect_published_frame_at(1);
}

TEST_F(WaveWorker, HoldWaitsForTheFrameInFlightAndStartsNone) {
  std::vector<std::string> order;  // written by the worker and the holder, in turn
  std::atomic<bool> in_frame{false};
  worker.in_frame_hook = [&] {
    in_frame = true;
    // Finish only once the holder is waiting: the hold must not slip in mid-frame.
    spin_until([&] { return worker.holds_requested() > 0; });
    order.push_back("frame done");
  };
  worker.start();
  ASSERT_TRUE(worker.take_frame(inputs_at(1)));
  spin_until([&] { return in_frame.load(); });
  {
    wave_worker::hold held(worker);
    order.push_back("held");
    worker.in_frame_hook = nullptr;
    // Rewriting the tables under the hold while a next frame is asked for: the worker starts
    // none until the hold ends (a race here is what ThreadSanitizer reports).
    ASSERT_TRUE(worker.take_frame(inputs_at(2)));
    fill_tables(field, 7);
    EXPECT_FALSE(worker.frame_ready());
    EXPECT_EQ(worker.frames_done(), 1u);
  }
  spin_until([&] { return worker.frame_ready(); });
  EXPECT_EQ(order, (std::vector<std::string>{"frame done", "held"}));
  EXPECT_EQ(worker.frames_done(), 2u);
}

TEST_F(WaveWorker, MainThreadPauseComputesNothingUntilResumed) {
  worker.start();
  worker.pause();
  EXPECT_TRUE(worker.paused());
  ASSERT_TRUE(worker.take_frame(inputs_at(4)));
  // Paused, the field is the main thread's: it computes a frame itself.
  field.synthesize(inputs_at(3));
  field.publish();
  expect_published_frame_at(3);
  EXPECT_EQ(worker.frames_done(), 0u);
  worker.resume();
  spin_until([&] { return worker.frame_ready(); });
  EXPECT_EQ(worker.frames_done(), 1u);
  worker.take_frame(inputs_at(5));
  expect_published_frame_at(4);
}

TEST_F(WaveWorker, MenuModePausesAtAFrameBoundaryAndResumeIsNeverLost) {
  worker.start();
  next_frame(1);
  worker.set_app_inactive(true);
  spin_until([&] { return worker.paused(); });
  ASSERT_TRUE(worker.take_frame(inputs_at(2)));
  EXPECT_FALSE(worker.frame_ready());
  worker.set_app_inactive(false);
  worker.resume();
  spin_until([&] { return worker.frame_ready(); });
  // Menu on and off again and again, with the resume racing the worker's own pause.
  for (int k = 0; k < 200; ++k) {
    worker.set_app_inactive(true);
    worker.set_app_inactive(false);
    worker.resume();
    next_frame(static_cast<float>(k));
  }
  EXPECT_FALSE(worker.paused());
  EXPECT_EQ(worker.frames_done(), 202u);
}

// The sea's hand-over: whichever thread computed the waves, the height grid published with a
// refill of the mesh is the grid of the waves the mesh was made from.
class WaveHandOver : public WaveWorker {
 protected:
  // The heights the mesh took at its last refill.
  void refill() {
    mesh.clear();
    for (int j = 0; j < wave_field::n; j += 5)
      for (int i = 0; i < wave_field::n; i += 3) mesh.push_back(static_cast<float>(field.height(i, j)));
    ++refills;
  }
  void expect_grid_is_the_meshs() const {
    std::size_t k = 0;
    for (int j = 0; j < wave_field::n; j += 5)
      for (int i = 0; i < wave_field::n; i += 3, ++k)
        ASSERT_EQ(field.grid_height(i, j), mesh[k]) << i << "," << j;
  }
  bool step(bool run_worker, float t) {
    return worker.hand_over(run_worker, true, false, inputs_at(t), [this] { refill(); });
  }
  std::vector<float> mesh;
  int refills = 0;
};

TEST_F(WaveHandOver, AfterMainThreadFramesTheFirstHandOverShowsTheMeshsGrid) {
  worker.start();
  next_frame(1);  // the worker's frame waits to be taken
  // The worker switched off for two frames: the main thread computes them.
  for (float t : {2.0f, 3.0f}) {
    ASSERT_TRUE(step(false, t));
    expect_grid_is_the_meshs();
  }
  EXPECT_EQ(worker.frames_done(), 1u);
  // Switched on again: the waiting frame is handed over with the mesh made from the newest waves.
  ASSERT_TRUE(step(true, 4));
  expect_grid_is_the_meshs();
  expect_published_frame_at(3);
  spin_until([&] { return worker.frame_ready(); });
  ASSERT_TRUE(step(true, 5));
  expect_grid_is_the_meshs();
  expect_published_frame_at(4);
}

TEST_F(WaveHandOver, SwitchingTheWorkerOnAndOffKeepsGridAndMeshTogether) {
  worker.start();
  float t = 0;
  for (int k = 0; k < 60; ++k) {
    const bool run = (k / 4) % 2 == 0;
    t += 0.25f;
    // Running, a hand-over finds a frame only once the worker has finished it.
    spin_until([&] { return step(run, t); });
    expect_grid_is_the_meshs();
  }
  EXPECT_EQ(refills, 60);
  // With the waves off nothing is computed or taken, and the worker pauses when asked.
  EXPECT_FALSE(worker.hand_over(false, false, false, inputs_at(t), [this] { refill(); }));
  EXPECT_TRUE(worker.paused());
  EXPECT_EQ(refills, 60);
}

struct stop_case {
  const char* name;
  bool paused;
  bool frame_asked;
  bool app_inactive;
};
void PrintTo(const stop_case& c, std::ostream* os) { *os << c.name; }

class WaveWorkerStop : public WaveWorker, public ::testing::WithParamInterface<stop_case> {};

TEST_P(WaveWorkerStop, StopJoinsFromEveryStateAndTwiceIsHarmless) {
  const stop_case& c = GetParam();
  worker.start();
  if (c.app_inactive) {
    worker.set_app_inactive(true);
    spin_until([&] { return worker.paused(); });
  }
  if (c.paused) worker.pause();
  if (c.frame_asked) worker.take_frame(inputs_at(1));
  worker.stop();
  EXPECT_FALSE(worker.started());
  worker.stop();
  EXPECT_FALSE(worker.started());
  // Joined: the field is the main thread's alone again.
  field.synthesize(inputs_at(2));
}

INSTANTIATE_TEST_SUITE_P(States, WaveWorkerStop,
                         ::testing::Values(stop_case{"Waiting", false, false, false},
                                           stop_case{"Computing", false, true, false},
                                           stop_case{"Paused", true, true, false},
                                           stop_case{"MenuPaused", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveWorkerLifetime, NeverStartedStopsAndDestroysQuietly) {
  wave_field field;
  wave_worker worker(field);
  worker.stop();
  EXPECT_FALSE(worker.started());
  wave_worker::hold held(worker);  // nothing to wait for
}

}  // namespace
