// Result codes of the graphics and file layers: 0 is success, anything else a failure
// (the program treats a non-zero success code as a failure too).
#pragma once
#include <cstdint>

namespace gfx {

using result = std::int32_t;

constexpr result ok = 0;
constexpr result ok_false = 1;  // a success code that is not 0
constexpr result fail = static_cast<result>(0x80004005);
constexpr result out_of_memory = static_cast<result>(0x8007000E);
constexpr result invalid_arg = static_cast<result>(0x80070057);
constexpr result not_implemented = static_cast<result>(0x80004001);
constexpr result invalid_call = static_cast<result>(0x8876086C);
constexpr result not_available = static_cast<result>(0x8876086A);
constexpr result device_lost = static_cast<result>(0x88760868);
constexpr result device_not_reset = static_cast<result>(0x88760869);
constexpr result out_of_video_memory = static_cast<result>(0x8876017C);
constexpr result not_found = static_cast<result>(0x88760866);
constexpr result invalid_data = static_cast<result>(0x88760B59);
constexpr result file_not_found = static_cast<result>(0x80070002);
constexpr result shader_compile_failed = static_cast<result>(0x88760B5A);

// Symbolic name of a code; "UNKNOWN_RESULT_0x%08X" style text for others (returned in a static buffer).
const char* result_name(result r);

}  // namespace gfx
