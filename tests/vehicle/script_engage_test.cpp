/*
 * Checks which pairs of side ids script::ids_differ reports as different.
 */
#include <gtest/gtest.h>

#include "vehicle/script.h"

namespace {

TEST(ScriptEngage, SidesDifferUnlessBothAreTheSameSide) {
  struct row {
    int a, b;
    bool differ;
  };
  // Id 0 differs even from itself, while -1 matches -1.
  const row rows[] = {{0, 0, true}, {0, 2, true}, {2, 0, true}, {1, 2, true}, {2, 2, false}, {-1, -1, false}};
  for (const row& r : rows) EXPECT_EQ(script::ids_differ(r.a, r.b), r.differ) << r.a << " " << r.b;
}

}  // namespace
