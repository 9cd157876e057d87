// A panel factory that records what a vehicle asks of it: every panel made keeps its placement,
// the parent it was loaded into, the world's surface_panel flag at the load, and a real binding
// table. Destroyed panels stay readable (marked) until the recorder goes; the program's factory
// is put back then.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "panels/panel_bindings.h"
#include "vehicle/panel/vehicle_panel.h"

struct recorded_panel {
  panel_bindings bindings;  // first, as in the panel record
  std::string name;
  panel_placement at;  // its name pointer is the caller's: read `name`
  frame* parent = nullptr;
  bool loaded = false;
  bool marine = false;
  bool destroyed = false;
};

class panel_factory_recorder {
 public:
  panel_factory_recorder();
  ~panel_factory_recorder();
  panel_factory_recorder(const panel_factory_recorder&) = delete;
  panel_factory_recorder& operator=(const panel_factory_recorder&) = delete;

  static recorded_panel& of(panel* p) { return *reinterpret_cast<recorded_panel*>(p); }
  int destroyed() const;

  std::vector<std::unique_ptr<recorded_panel>> made;

 private:
  panel_factory saved_;
};
