// A terrain of the test's own: a square grid of cells with heights from a function, and land of
// one colour on the GL device.
#pragma once
#include <cstdint>
#include <functional>

class terrain;

// n x n cells of `cell` metres, texture 0 everywhere, the height of each from height(row, col)
// (metres, whole).
void set_test_grid(terrain& t, int n, float cell, const std::function<int(int row, int col)>& height);
// Every level's land texture a volume of one texel in that colour (ARGB) on g_app.device.
void set_solid_land(terrain& t, std::uint32_t argb);
