// The text of a digital readout instrument, from its type and the bound values alone.
#pragma once
#include <cstddef>

#include "panels/panel_bindings.h"

// Room for any readout's text, terminator included.
inline constexpr std::size_t readout_text_size = 120;

// Writes the text a readout of `type` (101..122) shows into `out`; `hours` is the world's time of
// day. False, with `out` empty, for a type that shows no text (the heading tape among them).
bool readout_text(int type, const panel_bindings& values, float hours, char (&out)[readout_text_size]);
