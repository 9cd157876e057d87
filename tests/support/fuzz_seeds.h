// The seed files of a fuzz target's corpus folder (fuzz/corpus/<target>), in name order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct fuzz_seed {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<fuzz_seed> fuzz_seeds(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(QUELMAR_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / target;
  std::vector<fs::path> paths;
  std::error_code ec;
  // With the error code overload, a missing folder gives an end iterator instead of an exception,
  // so a target without a corpus yields an empty list.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) paths.push_back(e.path());
  // Directory iteration has no specified order; all paths share one folder, so sorting them orders
  // the seeds by file name.
  std::sort(paths.begin(), paths.end());
  std::vector<fuzz_seed> seeds;
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    seeds.push_back({p.filename().string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  return seeds;
}
