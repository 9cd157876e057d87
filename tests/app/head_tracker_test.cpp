/*
 * Drives the input manager's head tracker support through a fake client placed in the global table
 * of entry points. The fake notes the calls it gets as text, so a test can compare the whole start
 * and stop sequence, and it supplies the angles a poll reads. The table and the fake's state are
 * static: install resets them before a test, and the fixture empties the table afterwards so that
 * the next test begins without a client.
 */
#include "app/head_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/input_manager.h"

namespace {

// A stand-in client that records the calls it receives.
struct fake_client {
  // Static because the entry points below are lambdas without captures and have no object to
  // record into.
  static inline std::vector<std::string> calls;
  static inline int start_result = 0;
  static inline trackir_data data{};

  // Also clears what an earlier test left, so a test must set start_result or data after this
  // call, not before.
  static void install() {
    calls.clear();
    start_result = 0;
    data = trackir_data{};
    trackir_entry_points& e = trackir_client();
    e.get_signature = [](trackir_signature*) { return 0; };
    e.register_window = [](std::intptr_t) { return note("register window"); };
    e.unregister_window = [] { return note("unregister window"); };
    e.register_profile_id = [](std::uint16_t id) { return note("profile " + std::to_string(id)); };
    // The version is packed in two bytes: 0x0502 is 5 in the high byte and 02 in the low one,
    // shown as 5.02. This call isn't noted, so it doesn't appear in the expected sequences.
    e.query_version = [](std::uint16_t* v) {
      *v = 0x0502;
      return 0;
    };
    e.request_data = [](std::uint16_t mask) { return note("request " + std::to_string(mask)); };
    e.get_data = [](trackir_data* out) {
      *out = data;
      return note("data");
    };
    e.stop_cursor = [] { return note("stop cursor"); };
    // The attempt is noted even when start_result makes it fail.
    e.start_transmission = [] {
      note("start transmission");
      return start_result;
    };
    e.stop_transmission = [] { return note("stop transmission"); };
  }
  // Returns 0, the success value, so an entry point can record and succeed in one expression.
  static int note(std::string s) {
    calls.push_back(std::move(s));
    return 0;
  }
};

class HeadTracker : public ::testing::Test {
 protected:
  void TearDown() override { trackir_client() = trackir_entry_points{}; }
};

TEST_F(HeadTracker, WithoutAClientNothingIsBound) {
  trackir_signature sig{};
  trackir_data d{};
  std::uint16_t v = 0;
  // With an empty table each wrapper reports that it isn't bound instead of calling through a
  // missing function.
  for (int r : {trackir_get_signature(&sig), trackir_register_window(0), trackir_unregister_window(),
                trackir_register_profile_id(5101), trackir_query_version(&v), trackir_request_data(6),
                trackir_get_data(&d), trackir_stop_cursor(), trackir_start_transmission(), trackir_stop_transmission()})
    EXPECT_EQ(r, trackir_not_bound);

  auto im = std::make_unique<input_manager>();
  EXPECT_EQ(im->start_trackir(), trackir_no_location);
  EXPECT_FALSE(im->head_tracking_active);
  EXPECT_TRUE(im->head_tracker_version.empty());
  // Stopping is harmless when nothing was started.
  EXPECT_EQ(im->stop_trackir(), 0);
}

TEST_F(HeadTracker, AClientIsStartedReadAndStopped) {
  fake_client::install();
  auto im = std::make_unique<input_manager>();
  EXPECT_EQ(im->start_trackir(), 0);
  EXPECT_TRUE(im->head_tracking_active);
  EXPECT_EQ(im->head_tracker_version, "NaturalPoint TrackIR version 5.02");
  // The comparison covers the order too: the window is registered first, and transmission starts
  // only after profile, data request and cursor are settled.
  EXPECT_EQ(fake_client::calls, (std::vector<std::string>{"register window", "profile 5101", "request 6",
                                                          "stop cursor", "start transmission"}));

  // The tracker sets the view outright, only while enabled and the camera sits in a vehicle.
  fake_client::data.yaw = 1000;
  fake_client::data.pitch = 500;
  // Both start at 1, a value the tracker data wouldn't give, so an untouched variable is
  // recognisable.
  float pitch = 1, heading = 1;
  im->poll_joysticks(&pitch, &heading, false);
  EXPECT_EQ(heading, 1.0f);
  im->head_tracking_enabled = false;
  im->poll_joysticks(&pitch, &heading, true);
  EXPECT_EQ(heading, 1.0f);
  im->head_tracking_enabled = true;
  im->poll_joysticks(&pitch, &heading, true);
  // A yaw of 1000 gives 0.19, which is 0.00019 per unit; pitch uses the same factor with the sign
  // turned, so 500 gives -0.095. Adding to the old value would have given 1.19.
  EXPECT_FLOAT_EQ(heading, 0.19f);
  EXPECT_FLOAT_EQ(pitch, -0.095f);

  // The polls above noted their data reads, which would otherwise stand before the stop sequence.
  fake_client::calls.clear();
  im->stop_trackir();
  EXPECT_EQ(fake_client::calls, (std::vector<std::string>{"stop transmission", "unregister window"}));
}

TEST_F(HeadTracker, AFailedStartLeavesTrackingOff) {
  fake_client::install();
  fake_client::start_result = 1;
  auto im = std::make_unique<input_manager>();
  im->start_trackir();
  EXPECT_FALSE(im->head_tracking_active);
  float pitch = 1, heading = 1;
  // Read directly, past poll_joysticks, to show that the reader itself respects the failed start.
  // It takes heading first, the other way round from poll_joysticks.
  im->read_trackir(&heading, &pitch);
  EXPECT_EQ(heading, 1.0f);
}

}  // namespace
