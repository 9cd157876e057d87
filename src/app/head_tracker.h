// The head tracker's client library: its entry points, bound by name when a client is loaded,
// and the wrappers the input object calls. No client library is published for this system, so
// nothing is ever bound here and every wrapper answers "not bound".
#pragma once
#include <cstdint>

struct trackir_signature {
  char library[200];
  char application[200];
};

struct trackir_data {
  std::uint16_t status;
  std::uint16_t frame_signature;
  std::uint32_t flags;
  float roll, pitch, yaw;
  float x, y, z;
  float further[16];  // the tracker maker's further values
};

// Results of the wrappers and of load_trackir_client.
constexpr int trackir_ok = 0;
constexpr int trackir_no_location = 1;
constexpr int trackir_not_bound = 4;
constexpr std::uint16_t trackir_profile_id = 5101;
constexpr std::uint16_t trackir_data_mask = 6;  // pitch and yaw

// Entry points of the client, empty until bound.
struct trackir_entry_points {
  int (*get_signature)(trackir_signature*) = nullptr;      // "NP_GetSignature"
  int (*register_window)(std::intptr_t) = nullptr;         // "NP_RegisterWindowHandle"
  int (*unregister_window)() = nullptr;                    // "NP_UnregisterWindowHandle"
  int (*register_profile_id)(std::uint16_t) = nullptr;     // "NP_RegisterProgramProfileID"
  int (*query_version)(std::uint16_t*) = nullptr;          // "NP_QueryVersion"
  int (*request_data)(std::uint16_t) = nullptr;            // "NP_RequestData"
  int (*get_data)(trackir_data*) = nullptr;                // "NP_GetData"
  int (*start_cursor)() = nullptr;                         // "NP_StartCursor"
  int (*stop_cursor)() = nullptr;                          // "NP_StopCursor"
  int (*recenter)() = nullptr;                             // "NP_ReCenter"
  int (*start_transmission)() = nullptr;                   // "NP_StartDataTransmission"
  int (*stop_transmission)() = nullptr;                    // "NP_StopDataTransmission"
};

// The bound entry points (tests stand a client in by filling them).
trackir_entry_points& trackir_client();

// Finds, loads and checks the client: 0 bound, 1 no client location, 4 not loadable or not genuine.
int load_trackir_client();

int trackir_get_signature(trackir_signature* out);
int trackir_register_window(std::intptr_t window);
int trackir_unregister_window();
int trackir_register_profile_id(std::uint16_t id);
int trackir_query_version(std::uint16_t* version);
int trackir_request_data(std::uint16_t mask);
int trackir_get_data(trackir_data* out);
int trackir_stop_cursor();
int trackir_start_transmission();
int trackir_stop_transmission();
