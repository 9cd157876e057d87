// WAV files for the sound tests.
#pragma once
#include <string>

// A RIFF WAVE file of `bytes` bytes of silent 16-bit mono samples at 22050 Hz.
std::string wave_file(unsigned bytes);
