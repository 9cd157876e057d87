/*
 * Gives the generators repeatable randomness and output of whole files. The rng steps through a
 * seeded sequence, so its results depend on the order of calls, while the lattice noise hashes
 * only coordinates and seed and can be evaluated in any order. Pictures and sounds are encoded
 * completely in memory before write_file puts them on disk. DDS output first goes through
 * argb_mip_chain, which lays the levels end to end, largest first.
 */
#include "tool_support.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/gfx/dds.h"

namespace tool {

// The state only ever grows by a constant, wrapping at 64 bits; the mixing works on a copy.
// Changing any constant or shift changes all content drawn from a given seed.
std::uint64_t rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Dropping 11 bits leaves 53, which a double holds exactly, so the largest result stays just below
// 1.
double rng::uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

double rng::gauss() {
  // The Box-Muller transform takes the logarithm of u1, so zero is raised to 1e-12, which limits
  // results to about 7.4 either way. Each call uses up two draws.
  double u1 = std::max(uniform(), 1e-12), u2 = uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B1u ^ std::uint32_t(x) * 0x85EBCA77u ^ std::uint32_t(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

double hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) { return hash3(x, y, seed) * (1.0 / 4294967296.0); }

namespace {
int wrap(int v, int period) {
  if (period <= 0) return v;
  // The remainder takes the sign of v, so with period 4 a v of -1 gives -1 and is moved up to 3.
  int m = v % period;
  return m < 0 ? m + period : m;
}
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
}  // namespace

double value_noise(double x, double y, int period, std::uint32_t seed) {
  // Floor rather than truncation keeps cells even below zero: x = -0.25 lies in cell -1 at
  // fraction 0.75. Both neighbours are wrapped, so with period 4 the cell from 3 to 4 blends back
  // into column 0 and the pattern tiles.
  double fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  double tx = fade(x - fx), ty = fade(y - fy);
  int x0 = wrap(ix, period), x1 = wrap(ix + 1, period), y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
  double a = hash01(x0, y0, seed), b = hash01(x1, y0, seed), c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
  return 2.0 * lerp(lerp(a, b, tx), lerp(c, d, tx), ty) - 1.0;
}

// Dividing by the summed amplitudes keeps the result in [-1, 1] for a gain that is not negative;
// three octaves at gain 0.5 divide by 1.75. At least one octave is needed, since none would give 0
// / 0. The seed moves with each octave so that the layers do not share lattice values.
double fbm(double x, double y, int octaves, int period, std::uint32_t seed, double gain) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * value_noise(x, y, period, seed + std::uint32_t(o) * 1013u);
    norm += amp;
    amp *= gain;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
  }
  return sum / norm;
}

// The result lies in [0, 1] and peaks where the noise crosses zero. Squaring narrows the ridges:
// noise of 0.5 contributes 0.25 of the octave's amplitude. At least one octave is needed here too.
double ridged(double x, double y, int octaves, int period, std::uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    double n = 1.0 - std::fabs(value_noise(x, y, period, seed + std::uint32_t(o) * 7919u));
    sum += amp * n * n;
    norm += amp;
    amp *= 0.5;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
  }
  return sum / norm;
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// The edges must differ. With e0 above e1 the ramp falls instead of rising.
double smoothstep(double e0, double e1, double v) {
  double t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
double lerp(double a, double b, double t) { return a + (b - a) * t; }
std::uint8_t to_byte(double v01) { return static_cast<std::uint8_t>(std::lround(clamp01(v01) * 255.0)); }

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // An error here is not checked, because a missing folder shows up when the temporary file fails
  // to open.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Closing flushes the buffered bytes, so a full disk may only show at this point. The target
    // has not been touched yet.
    if (!out) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

bool write_text(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

namespace {
// The encoder may deliver its output in several pieces, so each call appends to the vector passed
// as context.
void append_to_vector(void* context, void* data, int size) {
  auto* v = static_cast<std::vector<std::uint8_t>*>(context);
  auto* p = static_cast<const std::uint8_t*>(data);
  v->insert(v->end(), p, p + size);
}
}  // namespace

bool write_jpg(const std::string& path, int width, int height, int comp, const std::vector<std::uint8_t>& pixels,
               int quality) {
  // The encoder gets only a pointer and trusts the dimensions, so a buffer of another size would
  // be misread or overrun.
  if (pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(comp)) return false;
  std::vector<std::uint8_t> out;
  if (!stbi_write_jpg_to_func(append_to_vector, &out, width, height, comp, pixels.data(), quality)) return false;
  return write_file(path, out);
}

bool write_png(const std::string& path, int width, int height, int comp, const std::vector<std::uint8_t>& pixels) {
  if (pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(comp)) return false;
  std::vector<std::uint8_t> out;
  if (!stbi_write_png_to_func(append_to_vector, &out, width, height, comp, pixels.data(), width * comp)) return false;
  return write_file(path, out);
}

bool write_bmp(const std::string& path, int width, int height, int comp, const std::vector<std::uint8_t>& pixels) {
  if (pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(comp)) return false;
  std::vector<std::uint8_t> out;
  if (!stbi_write_bmp_to_func(append_to_vector, &out, width, height, comp, pixels.data())) return false;
  return write_file(path, out);
}

// The sample count covers all channels together, and the byte total plus 36 must fit in 32 bits.
// The RIFF size leaves out its own 8 leading bytes: 100 samples make 200 data bytes, a RIFF size
// of 236 and a file of 244 bytes.
std::vector<std::uint8_t> wav_bytes(const std::vector<float>& samples, int rate, int channels) {
  const std::uint32_t data = std::uint32_t(samples.size() * 2);
  std::vector<std::uint8_t> b(44 + std::size_t(data));
  std::size_t at = 0;
  auto put16 = [&](std::uint32_t v) {
    b[at++] = std::uint8_t(v);
    b[at++] = std::uint8_t(v >> 8);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b[at++] = std::uint8_t(t[i]);
  };
  tag("RIFF");
  put32(36 + data);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(std::uint32_t(channels));
  put32(std::uint32_t(rate));
  put32(std::uint32_t(rate * channels * 2));
  put16(std::uint32_t(channels * 2));
  put16(16);
  tag("data");
  put32(data);
  for (float s : samples) {
    // Clamping keeps loud samples from wrapping round: 1.5 becomes 32767, and -1 becomes -32767.
    long v = std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0);
    put16(std::uint32_t(std::uint16_t(std::int16_t(v))));
  }
  return b;
}

bool write_wav(const std::string& path, const std::vector<float>& samples, int rate, int channels) {
  return write_file(path, wav_bytes(samples, rate, channels));
}

// Counts halvings of the longer side down to 1, rounding down: 256 x 64 gives 9 levels.
int full_mip_count(int width, int height) {
  int n = 1;
  for (int m = std::max(width, height); m > 1; m >>= 1) ++n;
  return n;
}

std::vector<std::uint8_t> argb_mip_chain(const std::vector<std::uint32_t>& argb, int width, int height, int levels) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint32_t> level = argb;
  int w = width, h = height;
  for (int l = 0; l < levels; ++l) {
    for (std::uint32_t p : level)
      for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(p >> (8 * i)));  // B, G, R, A in memory
    // Leaves before shrinking, so no level is computed that would not be stored.
    if (l + 1 == levels) break;
    int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<std::uint32_t> next(std::size_t(nw) * std::size_t(nh));
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        std::uint32_t sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp matters once a side has shrunk to 1: its only row or column is then read
            // twice, and the divisor stays 4.
            int sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
            std::uint32_t p = level[std::size_t(sy) * std::size_t(w) + std::size_t(sx)];
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
            ++n;
          }
        std::uint32_t p = 0;
        // Adding half the divisor rounds to nearest: channel values 10, 10, 11, 11 sum to 42, and
        // (42 + 2) / 4 gives 11.
        for (int c = 0; c < 4; ++c) p |= ((sum[c] + std::uint32_t(n / 2)) / std::uint32_t(n)) << (8 * c);
        next[std::size_t(y) * std::size_t(nw) + std::size_t(x)] = p;
      }
    level.swap(next);
    w = nw;
    h = nh;
  }
  return out;
}

bool write_argb_dds(const std::string& path, const std::vector<std::uint32_t>& argb, int width, int height) {
  gfx::dds_image img;
  img.fmt = gfx::format::a8r8g8b8;
  img.width = width;
  img.height = height;
  img.mip_levels = full_mip_count(width, height);
  img.faces.push_back(argb_mip_chain(argb, width, height, img.mip_levels));
  std::vector<std::uint8_t> bytes = gfx::write_dds(img);
  // An empty result counts as a failure, so no empty file is written.
  return !bytes.empty() && write_file(path, bytes);
}

bool write_cube_dds(const std::string& path, const std::vector<std::vector<std::uint32_t>>& faces, int size) {
  if (faces.size() != 6) return false;
  gfx::dds_image img;
  // This format also takes four bytes a pixel, so the same mip chain layout serves; the top byte
  // is not used as alpha.
  img.fmt = gfx::format::x8r8g8b8;
  img.width = img.height = size;
  img.cube = true;
  img.mip_levels = full_mip_count(size, size);
  for (const auto& f : faces) img.faces.push_back(argb_mip_chain(f, size, size, img.mip_levels));
  std::vector<std::uint8_t> bytes = gfx::write_dds(img);
  return !bytes.empty() && write_file(path, bytes);
}

std::uint32_t argb(double a, double r, double g, double b) {
  // Each byte is widened before the shift, since it would otherwise become a signed int and 255 <<
  // 24 would not fit. Opaque half red, (1, 0.5, 0, 0), gives 0xFF800000.
  return std::uint32_t(to_byte(a)) << 24 | std::uint32_t(to_byte(r)) << 16 | std::uint32_t(to_byte(g)) << 8 |
         std::uint32_t(to_byte(b));
}

int fail(const std::string& what) {
  std::fprintf(stderr, "content generator: cannot write %s\n", what.c_str());
  return 1;
}

}  // namespace tool
