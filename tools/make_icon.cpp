// Draws the 32x32 program icon (a sail over a blue sea) as a 32-bit BMP.
#include <cstdint>
#include <cstdio>
#include <vector>

// Both helpers append the low byte first, the order BMP fields need whatever the host's own byte
// order.
static void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(v & 255); b.push_back(v >> 8); }
static void put32(std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 255); }

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const int n = 32;
  std::vector<uint32_t> px(n * n, 0);  // ARGB, row 0 = top
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint32_t c = 0;
      // The first match wins, so the mast hides the hull where they cross. The sail widens
      // downwards: row 6 gives 2 * 12 / 16 = 1 column, row 20 gives 12.
      if (y >= 24) c = 0xFF1E5AA8;                                       // sea
      else if (x >= 15 && x <= 16 && y >= 3) c = 0xFF5A3A1E;             // mast
      else if (x > 16 && y >= 4 && y <= 20 && (x - 16) <= (y - 4) * 12 / 16) c = 0xFFF4F4F0;  // sail
      else if (y >= 21 && y <= 23 && x >= 6 && x <= 26) c = 0xFFB03020;  // hull
      px[y * n + x] = c;
    }
  std::vector<uint8_t> b;
  b.push_back('B'); b.push_back('M');
  // File size is 54 header bytes plus 4096 of pixels, 4150; pixels start at 54.
  put32(b, 14 + 40 + n * n * 4); put32(b, 0); put32(b, 14 + 40);
  put32(b, 40); put32(b, n); put32(b, n); put16(b, 1); put16(b, 32); put32(b, 0);
  put32(b, n * n * 4); put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);
  // Four-byte pixels keep rows 4-byte aligned, so no padding is written.
  for (int y = n - 1; y >= 0; --y)  // bottom-up rows
    for (int x = 0; x < n; ++x) put32(b, px[y * n + x]);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose comes first so that it runs even after a short write, and its own flush failure counts
  // too.
  return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
