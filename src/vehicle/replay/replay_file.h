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

// The name of the vehicle that recorded the replay file at `path` (a program path): its first 40
// bytes up to their first end of text. Empty, with a log line naming `path` and the reason, when
// the file cannot be opened, is shorter than the name field, or the field holds no end of text
// or no name that could be a vehicle folder.
std::string replay_vehicle_name(const std::string& path);
