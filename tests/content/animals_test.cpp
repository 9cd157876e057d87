// The generated animal types: animal.cfg keys parse with values that make each creature keep
// its element (air, water, ground), the description follows an "@", the morph pair's shapes
// match vertex for vertex, and the call and the preview are files the program can use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "content/content_files.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"

using namespace content_test;

namespace {

const std::set<std::string> animal_keys = {"[fps]", "[min_vel]", "[max_vel]", "[homing_constant]", "[min_angle_flap]",
                                           "[min_alt]", "[max_alt]", "[rmax]", "[rmin]", "[scale]", "[change_time]",
                                           "[loiter_prob]", "[night]"};

// Words in pairs, the value first, up to the "@" that begins the description.
std::map<std::string, double> animal_values(const std::string& text, std::string& description) {
  std::map<std::string, double> out;
  std::vector<std::string> w = words_of(text);
  std::size_t i = 0;
  for (; i + 1 < w.size() && w[i] != "@"; i += 2) out[w[i + 1]] = std::atof(w[i].c_str());
  description = text.substr(std::min(text.size(), text.find('@') + 1));
  return out;
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | b[at + std::size_t(k)];
  return v;
}

}  // namespace

TEST(ContentAnimals, ConfigurationKeepsEachInItsElement) {
  enum class kind { flying, underwater, ground };
  struct row {
    const char* name;
    kind k;
    const char* model;
  };
  const row rows[] = {{"gull", kind::flying, "animal_s.x"},
                      {"soaring_gull", kind::flying, "animal_s.x"},
                      {"fish_school", kind::underwater, "animal1.x"},
                      {"goat", kind::ground, "animal_a.x"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string folder = std::string("animals/") + r.name + "/";
    std::string description;
    std::map<std::string, double> v = animal_values(read_text(folder + "animal.cfg"), description);
    for (const auto& [key, value] : v) EXPECT_TRUE(animal_keys.count(key)) << key;
    EXPECT_EQ(v.size(), animal_keys.size()) << "every key given";
    EXPECT_GT(words_of(description).size(), 3u) << "a description after the @";
    EXPECT_LE(v["[min_vel]"], v["[max_vel]"]);
    EXPECT_GT(v["[max_vel]"], 0);
    EXPECT_LE(v["[min_alt]"], v["[max_alt]"]);
    EXPECT_GT(v["[rmax]"], v["[rmin]"]);
    EXPECT_GT(v["[fps]"], 0);
    EXPECT_GT(v["[scale]"], 0);
    switch (r.k) {
      case kind::flying: EXPECT_GT(v["[min_alt]"], 0); break;
      case kind::underwater: EXPECT_LT(v["[max_alt]"], 0); break;
      case kind::ground: EXPECT_TRUE(v["[min_alt]"] == 0 && v["[max_alt]"] == 0); break;
    }
    // The model the loader looks for first is there; the picture and the call are whole files.
    EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path(folder + r.model)));
    picture preview;
    ASSERT_TRUE(load_picture(folder + "animal.jpg", preview));
    EXPECT_GE(preview.width, 128);
    EXPECT_GE(preview.height, 96);
    std::vector<std::uint8_t> wav;
    ASSERT_TRUE(read_bytes(folder + "animal.wav", wav));
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le(wav, 20, 2), 1u) << "PCM";
    EXPECT_EQ(le(wav, 22, 2), 1u) << "mono, as a 3D sound buffer takes it";
    EXPECT_EQ(le(wav, 24, 4), 22050u);
    EXPECT_EQ(le(wav, 34, 2), 16u);
    EXPECT_EQ(le(wav, 40, 4) + 44, wav.size()) << "the data chunk fills the file";
    EXPECT_GT(le(wav, 40, 4), 22050u) << "at least half a second";
  }
}

TEST(ContentAnimals, MorphShapesMatchVertexForVertex) {
  gfx::mesh_data a, b;
  std::string error;
  ASSERT_TRUE(gfx::load_mesh_file(runtime_path("animals/fish_school/animal1.x"), a, error)) << error;
  ASSERT_TRUE(gfx::load_mesh_file(runtime_path("animals/fish_school/animal2.x"), b, error)) << error;
  ASSERT_EQ(a.vertex_count(), b.vertex_count());
  ASSERT_EQ(a.face_count(), b.face_count());
  // The school is the same in both; only the tails beat, so vertices move by centimetres at most.
  int moved = 0;
  for (std::uint32_t i = 0; i < a.vertex_count(); ++i) {
    vec3 p = a.read3(i, gfx::vertex_usage::position), q = b.read3(i, gfx::vertex_usage::position);
    float d = length(p - q);
    EXPECT_LT(d, 0.2f);
    moved += d > 0.005f;
  }
  EXPECT_GT(moved, int(a.vertex_count() / 10));
}
