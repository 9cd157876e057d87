/*
 * Checks the binary interface of animal plug-ins by loading sample libraries into this process and
 * calling their exports directly. Each entry point is looked up by name and takes one
 * animal_plugin_state block: the caller fills in the inputs, update writes the step, and storage
 * inside the block carries the plug-in's own data between calls. Fields are mostly reached by raw
 * byte offset, so a member that moves fails here even though its name still compiles.
 */
#include "scenery/animal_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/dynlib.h"
#include "support/temp_tree.h"

namespace {

std::string plugin_path(const char* name) { return std::string(QUELMAR_TEST_ANIMALS) + "/" + name + "/animal.so"; }

// The offset is in bytes. Copying avoids the aliasing and alignment rules that reading through a
// cast float pointer could break.
float float_at(const animal_plugin_state& s, std::size_t offset) {
  float v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&s) + offset, sizeof v);
  return v;
}
void put_float(animal_plugin_state& s, std::size_t offset, float v) {
  std::memcpy(reinterpret_cast<unsigned char*>(&s) + offset, &v, sizeof v);
}
unsigned char byte_at(const animal_plugin_state& s, std::size_t offset) {
  return reinterpret_cast<const unsigned char*>(&s)[offset];
}

TEST(AnimalPluginInterface, ASamplePluginBuiltFromCSeesTheBlockAtItsOffsets) {
  // The sample notes its calls in the working folder: this test's own.
  const temp_tree here;
  std::string error;
  const auto lib = platform::dynlib::open(plugin_path("sample"), &error);
  ASSERT_TRUE(lib) << error;
  // These pointers hold only while the library stays loaded, so lib is kept until the end of the
  // test.
  const auto create = reinterpret_cast<animal_plugin_entry>(lib->symbol(ANIMAL_PLUGIN_CREATE));
  const auto update = reinterpret_cast<animal_plugin_entry>(lib->symbol(ANIMAL_PLUGIN_UPDATE));
  const auto remove = reinterpret_cast<animal_plugin_entry>(lib->symbol(ANIMAL_PLUGIN_DELETE));
  using counts_fn = void (*)(int*, int*, int*, const void**);
  const auto counts = reinterpret_cast<counts_fn>(lib->symbol("sample_counts"));
  ASSERT_TRUE(create && update && remove && counts);

  auto block = std::make_unique<animal_plugin_state>();
  std::memset(block.get(), 0, sizeof *block);
  create(block.get());
  // The host's side, written by raw offset: position, frame time and animation time.
  put_float(*block, 44, 10);
  put_float(*block, 48, 2);
  put_float(*block, 0, 0.25f);
  put_float(*block, 72, 1);
  for (int step = 1; step <= 3; ++step) {
    // Cleared before each update, so a hide flag found afterwards was set by that step.
    block->hide = 0;
    update(block.get());
    EXPECT_EQ(byte_at(*block, 76), step == 2 ? 1 : 0) << step;
    EXPECT_EQ(byte_at(*block, 77), step == 3 ? 1 : 0) << step;
    EXPECT_EQ(block->behaviour, step % 3);
  }
  // Each of the three updates adds 1 to the float at 44: 10 + 3 = 13.
  EXPECT_FLOAT_EQ(float_at(*block, 44), 13);
  EXPECT_FLOAT_EQ(float_at(*block, 48), 2);
  EXPECT_FLOAT_EQ(float_at(*block, 56), 0.25f);
  EXPECT_FLOAT_EQ(float_at(*block, 60), 0.5f);
  EXPECT_FLOAT_EQ(float_at(*block, 64), -0.125f);
  // The frame time is added once per update: 1 + 3 x 0.25 = 1.75.
  EXPECT_FLOAT_EQ(float_at(*block, 72), 1.75f);
  // The plug-in's own storage holds its step count.
  std::int32_t steps = 0;
  std::memcpy(&steps, reinterpret_cast<const unsigned char*>(block.get()) + 124, sizeof steps);
  EXPECT_EQ(steps, 3);

  // The block itself still belongs to the unique_ptr, so its address can be compared below.
  remove(block.get());
  int created = 0, updated = 0, deleted = 0;
  const void* last = nullptr;
  counts(&created, &updated, &deleted, &last);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(updated, 3);
  EXPECT_EQ(deleted, 1);
  // Delete gets the block, so a plug-in can free what it keeps per animal.
  EXPECT_EQ(last, block.get());
}

// Opening succeeds although an export is missing; the gap shows only as a null symbol, so a host
// has to look up each name before it uses the library.
TEST(AnimalPluginInterface, APluginWithoutDeleteLacksThatExport) {
  const auto lib = platform::dynlib::open(plugin_path("no_delete"));
  ASSERT_TRUE(lib);
  EXPECT_NE(lib->symbol(ANIMAL_PLUGIN_CREATE), nullptr);
  EXPECT_NE(lib->symbol(ANIMAL_PLUGIN_UPDATE), nullptr);
  EXPECT_EQ(lib->symbol(ANIMAL_PLUGIN_DELETE), nullptr);
}

}  // namespace
