/*
 * Builds a silent WAV file in memory, its header numbers written lowest byte first by put16 and
 * put32.
 */
#include "support/wave_file.h"

namespace {
void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
}  // namespace

std::string wave_file(unsigned bytes) {
  std::string fmt, out = "RIFF";
  put16(fmt, 1);
  put16(fmt, 1);
  put32(fmt, 22050);
  put32(fmt, 44100);
  put16(fmt, 2);
  put16(fmt, 16);
  // Counts what follows this field: 36 + bytes, so 100 bytes of samples give 136.
  put32(out, static_cast<unsigned>(4 + 8 + fmt.size() + 8 + bytes));
  out += "WAVEfmt ";
  put32(out, static_cast<unsigned>(fmt.size()));
  out += fmt + "data";
  put32(out, bytes);
  return out + std::string(bytes, '\0');
}
