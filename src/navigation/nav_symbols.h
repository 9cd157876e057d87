// Symbols the navigation instruments' maps share.
#pragma once

class draw_2d;
struct navaid;

// A radio aid at (x, y) of a map, in white with its name: an ADF's two rings, a VOR's ring with
// eight ticks, an ILS's wedge along its course; other kinds draw nothing.
void draw_navaid_symbol(draw_2d& d, const navaid& n, float x, float y);
