// Tests of the animated model nodes: the scene-graph fixture with a recording device created the way the
// program creates its device, a temporary working folder for model files, and the log restored.
#pragma once
#include <string>

#include "platform/gfx/device.h"
#include "support/scene_graph_fixture.h"
#include "support/temp_tree.h"

class animated_model_test : public scene_graph_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  gfx::record_log& record() { return dynamic_cast<gfx::record_log&>(*g_app_device()); }
  // Log lines equal to `line`.
  int count(const std::string& line);
  // Log lines that start with `prefix`.
  int count_prefix(const std::string& prefix);
  bool logged(const std::string& text) const;

  temp_tree tree;

 private:
  static gfx::device* g_app_device();
  std::string saved_log_;
};
