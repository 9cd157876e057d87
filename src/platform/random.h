// The program's random numbers: a linear congruential generator with results 0..32767, the
// range its formulas were written for. Same seed, same sequence, on every platform.
#pragma once
#include <cstdint>

class random15 {
 public:
  static constexpr int max_value = 0x7FFF;

  constexpr random15() = default;
  constexpr explicit random15(std::uint32_t seed) : state_(seed) {}

  constexpr void seed(std::uint32_t seed) { state_ = seed; }
  // 0..max_value.
  constexpr int next() {
    state_ = state_ * 214013u + 2531011u;  // wraps modulo 2^32
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  // seed(state()) resumes the sequence from here.
  constexpr std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 1;
};

// The shared generator. Not thread-safe by design: only the main thread draws from it, which
// keeps sequences reproducible.
int rand15();
void seed_rand15(std::uint32_t seed);
// Where the shared generator stands: seed_rand15(rand15_state()) resumes it from there.
std::uint32_t rand15_state();
