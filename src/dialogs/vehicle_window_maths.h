// Small sums the vehicle windows share.
#pragma once

#include "panels/shown_value.h"
#include "vehicle/element.h"

namespace dialogs {

// A value counted in whole steps: a value three quarters of a step or more beyond a whole number
// of steps counts one step more (with a step of 1 it makes a readout's integer the same way).
// A value that is not finite or lies beyond int counts 0.
inline int whole_steps(float value, float step) {
  return shown_value::whole(static_cast<double>(value / step + 0.25f * sign_of(value)));
}

}  // namespace dialogs
