/*
 * Maps a result code to printable text: named codes give constant strings, others are formatted in
 * hexadecimal.
 */
#include "platform/gfx/result.h"

#include <cstdio>

namespace gfx {

const char* result_name(result r) {
  switch (r) {
    case ok: return "GFX_OK";
    case ok_false: return "GFX_OK_FALSE";
    case fail: return "GFX_FAIL";
    case out_of_memory: return "GFX_OUT_OF_MEMORY";
    case invalid_arg: return "GFX_INVALID_ARGUMENT";
    case not_implemented: return "GFX_NOT_IMPLEMENTED";
    case invalid_call: return "GFX_INVALID_CALL";
    case not_available: return "GFX_NOT_AVAILABLE";
    case device_lost: return "GFX_DEVICE_LOST";
    case device_not_reset: return "GFX_DEVICE_NOT_RESET";
    case out_of_video_memory: return "GFX_OUT_OF_VIDEO_MEMORY";
    case not_found: return "GFX_NOT_FOUND";
    case invalid_data: return "GFX_INVALID_DATA";
    case file_not_found: return "GFX_FILE_NOT_FOUND";
    case shader_compile_failed: return "GFX_SHADER_COMPILE_FAILED";
    default: break;
  }
  // Each thread has its own buffer, and its next unnamed code overwrites the text, so a caller
  // that keeps it must copy it. Code 2 gives "GFX_RESULT_0x00000002", 21 characters, well inside
  // the 40.
  static thread_local char text[40];
  std::snprintf(text, sizeof text, "GFX_RESULT_0x%08X", static_cast<unsigned>(r));
  return text;
}

}  // namespace gfx
