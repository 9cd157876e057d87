// Helpers shared by the content generators: deterministic noise, picture, sound and DDS output.
// Everything here is a pure function of its arguments, so every build writes the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// A small seeded generator (splitmix64); never the C library's rand().
class rng {
 public:
  explicit rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();                          // [0, 1)
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double gauss();                            // mean 0, deviation 1
 private:
  std::uint64_t state_;
};

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed);
double hash01(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Value noise in [-1, 1] over a lattice that repeats every `period` cells on both axes
// (period 0: no repetition).
double value_noise(double x, double y, int period, std::uint32_t seed);
// Sum of octaves; each doubles the frequency and the period, so a tiling base stays tiling.
double fbm(double x, double y, int octaves, int period, std::uint32_t seed, double gain = 0.5);
// 1 - |noise| summed: sharp ridges and cracks.
double ridged(double x, double y, int octaves, int period, std::uint32_t seed);

double clamp01(double v);
double smoothstep(double e0, double e1, double v);
double lerp(double a, double b, double t);
std::uint8_t to_byte(double v01);

// Writes a whole file (creating its folder): a temporary file renamed over the target.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool write_text(const std::string& path, const std::string& text);

// Pictures: `pixels` holds width x height x comp bytes, top row first.
bool write_jpg(const std::string& path, int width, int height, int comp, const std::vector<std::uint8_t>& pixels,
               int quality = 90);
bool write_png(const std::string& path, int width, int height, int comp, const std::vector<std::uint8_t>& pixels);
// An uncompressed BMP: 24 bits a pixel for comp 3.
bool write_bmp(const std::string& path, int width, int height, int comp, const std::vector<std::uint8_t>& pixels);

// 16-bit PCM WAV; samples in [-1, 1], interleaved when channels is 2.
std::vector<std::uint8_t> wav_bytes(const std::vector<float>& samples, int rate, int channels);
bool write_wav(const std::string& path, const std::vector<float>& samples, int rate, int channels);

// An ARGB picture (0xAARRGGBB, top row first) and its box-filtered mip chain, as stored in a
// DDS face.
std::vector<std::uint8_t> argb_mip_chain(const std::vector<std::uint32_t>& argb, int width, int height, int levels);
int full_mip_count(int width, int height);
// A 2D A8R8G8B8 DDS file with a full mip chain.
bool write_argb_dds(const std::string& path, const std::vector<std::uint32_t>& argb, int width, int height);
// A cube map, faces +X, -X, +Y, -Y, +Z, -Z, each size x size, with a full mip chain.
bool write_cube_dds(const std::string& path, const std::vector<std::vector<std::uint32_t>>& faces, int size);

std::uint32_t argb(double a, double r, double g, double b);  // components in [0, 1]

// Reports a failed write and gives the process exit code.
int fail(const std::string& what);

}  // namespace tool
