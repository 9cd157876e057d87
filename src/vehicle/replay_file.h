// The replay file's bytes taken into a vehicle without the file system, as load_replay takes a
// file it has read: the fuzz target and the tests of odd contents use it.
#pragma once
#include <string>
#include <string_view>

class vehicle;

// Checks the bytes whole; when they hold a replay of this vehicle, replaces its histories and
// plays it from the first record, looping, with `path` as its replay_file. Otherwise false with
// a log line naming `path` and the reason, and the vehicle keeps what it had.
bool take_replay_file(vehicle& v, std::string_view data, const std::string& path);
