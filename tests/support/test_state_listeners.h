// Program state that no fixture owns but many tests move, put back after every test by listeners
// main.cpp appends: what one test left there is not the next one's to start from.
#pragma once
#include <gtest/gtest.h>

void append_test_state_listeners(::testing::TestEventListeners& listeners);
