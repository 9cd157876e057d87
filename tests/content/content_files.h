// Reading the laid-out runtime folder from the content tests.
#pragma once
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/dds.h"

namespace content_test {

inline std::string runtime_path(const std::string& relative) {
  return std::string(QUELMAR_RUNTIME_DIR) + "/" + relative;
}

inline bool read_bytes(const std::string& relative, std::vector<std::uint8_t>& out) {
  std::ifstream in(runtime_path(relative), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

inline std::string read_text(const std::string& relative) {
  std::vector<std::uint8_t> b;
  if (!read_bytes(relative, b)) return {};
  return std::string(b.begin(), b.end());
}

// Lines without their ends; LF and CRLF alike.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

struct picture {
  int width = 0, height = 0, comp = 0;  // comp: channels as stored in the file
  std::vector<std::uint8_t> px;         // top row first, comp bytes a texel
  int at(int x, int y, int c = 0) const { return px[(std::size_t(y) * width + x) * comp + c]; }
};

inline bool load_picture(const std::string& relative, picture& out) {
  std::vector<std::uint8_t> bytes;
  if (!read_bytes(relative, bytes)) return false;
  int w = 0, h = 0, comp = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 0);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.comp = comp;
  out.px.assign(data, data + std::size_t(w) * h * comp);
  stbi_image_free(data);
  return true;
}

// Levels of a full mip chain for a w x h picture.
inline int full_chain(int w, int h) {
  int n = 1;
  for (int m = std::max(w, h); m > 1; m >>= 1) ++n;
  return n;
}

// A DDS file of the runtime folder read with our reader; a failure is reported with its reason.
inline bool read_dds_file(const std::string& relative, gfx::dds_image& img) {
  std::vector<std::uint8_t> bytes;
  if (!read_bytes(relative, bytes)) {
    ADD_FAILURE() << "missing " << relative;
    return false;
  }
  std::string error;
  bool ok = gfx::read_dds(bytes, img, error);
  EXPECT_TRUE(ok) << relative << ": " << error;
  return ok;
}

}  // namespace content_test
