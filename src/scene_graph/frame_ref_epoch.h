// How many nodes have emptied their weak references since start-up. A holder of many references
// (the design lists) learns from an unchanged number that none of its own went, without reading
// them all.
#pragma once
#include <cstdint>

std::uint64_t frame_refs_emptied();
