// The render targets of the navigation instruments' off-screen pictures, in the world context's
// render-target table: two of each, one for the instance of the main screen's windows and one for
// the cockpit's and the extra windows', at the first slot plus the instance (0 or 1). Each is a
// 1024 x 1024 A8R8G8B8 texture drawn through the shared instrument_rts.
#pragma once

namespace instrument_target {
enum : int {
  radar_picture = 8,   // 8, 9: the top-down silhouette the radar sweeps
  radar_display = 10,  // 10, 11: the composed radar image with its afterglow
  sonar_picture = 13,  // 13, 14
  chart_picture = 16,  // 16, 17: the chart plotter's 3D view
  // 22, 23: the radar image's other half of a pair. A sweep step reads one and draws the next
  // image into the other (GL cannot sample the target it draws into).
  radar_display_alt = 22,
};
constexpr int instances = 2;
}  // namespace instrument_target
