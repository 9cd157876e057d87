/*
 * Routes every caller through one shared generator, so a reseed affects all later draws.
 */
#include "platform/random.h"

namespace {
random15 shared_generator;
}

int rand15() { return shared_generator.next(); }

void seed_rand15(std::uint32_t seed) { shared_generator.seed(seed); }

std::uint32_t rand15_state() { return shared_generator.state(); }
