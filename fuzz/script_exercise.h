// What the vehicle script fuzz target runs on one input, shared with the corpus test: the bytes
// are loaded as a script file, and what comes out must be a script the executor can run safely:
// counts within the record, known opcodes, finite parameters, print commands naming stored texts.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vehicle/script.h"

namespace script_fuzz {

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  auto s = std::make_unique<script>();
  s->load_text("fuzz.txt", std::string(bytes.begin(), bytes.end()));
  if (s->command_count < 0 || s->command_count > script::max_commands) std::abort();
  if (s->print_count < 0 || s->print_count > script::max_prints) std::abort();
  for (int i = 0; i < s->print_count; ++i)
    if (!std::memchr(s->print_texts[i], 0, script::text_size)) std::abort();
  for (int i = 0; i < script::max_commands; ++i) {
    const std::uint32_t op = s->opcodes[i];
    if (i < s->command_count ? op < 1 || op > script::last_opcode : op != 0) std::abort();
    for (float p : s->params[i])
      if (!std::isfinite(p) || std::fabs(p) > 1e7f) std::abort();
    if (op == script::op_print && !(s->params[i][0] >= 0 && s->params[i][0] < static_cast<float>(s->print_count)))
      std::abort();
  }
}

}  // namespace script_fuzz
