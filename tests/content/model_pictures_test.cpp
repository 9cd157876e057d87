// The pictures of the bundled components and sample vehicles, drawn at build time by the
// program's own picture routine: one for every model, 256 x 256, the model on the sky-blue
// background rather than an empty picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "platform/gfx/image.h"

namespace model_pictures_test {

namespace fs = std::filesystem;

// Every model a picture belongs to: the components' .x files and each vehicle folder's vehicle.x.
std::vector<fs::path> bundled_models() {
  std::vector<fs::path> out;
  const fs::path root(QUELMAR_RUNTIME_DIR);
  for (const fs::directory_entry& e : fs::directory_iterator(root / "components"))
    if (e.path().extension() == ".x") out.push_back(e.path());
  for (const fs::directory_entry& e : fs::directory_iterator(root / "vehicles"))
    if (fs::exists(e.path() / "vehicle.x")) out.push_back(e.path() / "vehicle.x");
  return out;
}

bool near_background(std::uint32_t argb) {
  constexpr std::uint32_t sky = 0xFF4080FF;
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((argb >> shift) & 255) - static_cast<int>((sky >> shift) & 255)) > 24) return false;
  return true;
}

TEST(ModelPictures, EveryBundledModelHasItsPictureDrawn) {
  const std::vector<fs::path> models = bundled_models();
  ASSERT_GE(models.size(), 11u + 12u) << "the eleven components and twelve sample vehicles";
  for (const fs::path& model : models) {
    fs::path picture = model;
    picture.replace_extension(".jpg");
    SCOPED_TRACE(picture.string());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(content_test::read_bytes(fs::relative(picture, QUELMAR_RUNTIME_DIR).string(), bytes));
    std::vector<std::uint32_t> argb;
    gfx::image_info info;
    std::string error;
    ASSERT_TRUE(gfx::decode_image({bytes.data(), bytes.size()}, argb, info, error)) << error;
    ASSERT_EQ(info.width, 256);
    ASSERT_EQ(info.height, 256);
    EXPECT_TRUE(near_background(argb.front())) << "the sky-blue background in the corner";
    std::size_t model_pixels = 0;
    for (std::uint32_t p : argb) model_pixels += near_background(p) ? 0 : 1;
    EXPECT_GT(model_pixels, argb.size() / 100) << "the model drawn";
  }
}

}  // namespace model_pictures_test
