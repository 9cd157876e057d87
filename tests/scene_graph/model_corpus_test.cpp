// The fuzz target's seed corpus, replayed through the same entry points under the sanitizers:
// the reader and the platform loaders, then the model nodes' whole load path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/model_exercise.h"
#include "../../fuzz/xfile_exercise.h"
#include "app/d3d_app.h"
#include "support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus_folder() { return fs::path(QUELMAR_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / "xfile"; }

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using ModelCorpus = model_test;

TEST_F(ModelCorpus, EverySeedLoadsThroughTheFuzzEntryPoints) {
  std::vector<fs::path> seeds;
  for (const auto& e : fs::directory_iterator(corpus_folder()))
    if (e.is_regular_file()) seeds.push_back(e.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_FALSE(seeds.empty()) << corpus_folder();
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    const auto bytes = bytes_of(seed);
    // Each seed is a good file, so that mutations start from the paths a real model takes.
    gfx::x_document doc;
    std::string error;
    ASSERT_TRUE(gfx::read_x(bytes, doc, error)) << error;
    xfuzz::exercise(bytes);
    xfuzz::exercise_models(bytes);
    hierarchy h;
    EXPECT_TRUE(h.load("fuzz.x")) << g_app.log_text;
    EXPECT_GT(h.radius, 0.0f);
  }
}

}  // namespace
