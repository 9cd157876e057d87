/*
 * Forwards head-tracker calls through one shared table of function pointers and runs the tracker's
 * start, read and stop for input_manager. Each wrapper looks up its pointer at call time and
 * answers trackir_not_bound while it is empty, so callers need no null tests. start_trackir must
 * succeed before read_trackir or stop_trackir does anything, because both test
 * head_tracking_active, which it sets as its last step.
 */
#include "app/head_tracker.h"

#include <cstdio>

#include "app/d3d_app.h"
#include "app/input_manager.h"

trackir_entry_points& trackir_client() {
  static trackir_entry_points e;
  return e;
}

int load_trackir_client() {
  // A client stays loaded until the program ends.
  if (trackir_client().get_signature) return trackir_ok;
  // The client announces its folder only in the tracker maker's Windows registry entry, and no
  // client library exists for this system: the location is always missing.
  return trackir_no_location;
}

int trackir_get_signature(trackir_signature* out) {
  auto f = trackir_client().get_signature;
  return f ? f(out) : trackir_not_bound;
}
int trackir_register_window(std::intptr_t window) {
  auto f = trackir_client().register_window;
  return f ? f(window) : trackir_not_bound;
}
int trackir_unregister_window() {
  auto f = trackir_client().unregister_window;
  return f ? f() : trackir_not_bound;
}
int trackir_register_profile_id(std::uint16_t id) {
  auto f = trackir_client().register_profile_id;
  return f ? f(id) : trackir_not_bound;
}
int trackir_query_version(std::uint16_t* version) {
  auto f = trackir_client().query_version;
  return f ? f(version) : trackir_not_bound;
}
int trackir_request_data(std::uint16_t mask) {
  auto f = trackir_client().request_data;
  return f ? f(mask) : trackir_not_bound;
}
int trackir_get_data(trackir_data* out) {
  auto f = trackir_client().get_data;
  return f ? f(out) : trackir_not_bound;
}
int trackir_stop_cursor() {
  auto f = trackir_client().stop_cursor;
  return f ? f() : trackir_not_bound;
}
int trackir_start_transmission() {
  auto f = trackir_client().start_transmission;
  return f ? f() : trackir_not_bound;
}
int trackir_stop_transmission() {
  auto f = trackir_client().stop_transmission;
  return f ? f() : trackir_not_bound;
}

int input_manager::start_trackir() {
  head_tracking_active = false;
  int r = load_trackir_client();
  if (r != trackir_ok) return r;
  r = trackir_register_window(reinterpret_cast<std::intptr_t>(g_app.main_window));
  if (r != trackir_ok) return r;
  std::uint16_t version = 0;
  // The version is optional: when the query fails, the start goes on and head_tracker_version
  // keeps its old text. The high byte prints before the point and the low byte after it, so 0x0512
  // gives 5.18.
  if (trackir_query_version(&version) == trackir_ok) {
    char text[120];
    std::snprintf(text, sizeof text, "NaturalPoint TrackIR version %d.%02d", version >> 8, version & 0xFF);
    head_tracker_version = text;
  }
  trackir_register_profile_id(trackir_profile_id);
  trackir_request_data(trackir_data_mask);
  r = trackir_stop_cursor();
  // Transmission is tried only once the cursor call has succeeded; either failure leaves
  // head_tracking_active false and is returned.
  if (r == trackir_ok) r = trackir_start_transmission();
  if (r == trackir_ok) head_tracking_active = true;
  return r;
}

int input_manager::stop_trackir() {
  if (!head_tracking_active) return 0;
  trackir_stop_transmission();
  head_tracking_active = false;
  return trackir_unregister_window();
}

void input_manager::read_trackir(float* view_heading, float* view_pitch) {
  if (!head_tracking_active || !view_heading || !view_pitch) return;
  trackir_data d{};
  // A failed read leaves both angles as the caller had them; a good one overwrites them rather
  // than adding to them.
  if (trackir_get_data(&d) != trackir_ok) return;
  *view_heading = 0.00019f * d.yaw;
  *view_pitch = -0.00019f * d.pitch;
}
