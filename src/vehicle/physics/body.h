// The body scene node (type 15): a frame that owns an element tree and moves by it. Every frame
// the node hands its matrix to the root, steps the tree in the program's physics world and takes
// the root's matrix back; no vehicle uses one.
#pragma once
#include "platform/gfx/result.h"
#include "scene_graph/frame.h"

class element;

class body : public frame {
 public:
  // With a root element of kind `body`; no root when that allocation fails.
  body();
  // Deletes the element tree, then releases the children.
  ~body() override;

  // Steps the tree unless the simulation is paused (or no physics world is set), then the
  // node's own per-frame behaviours and its children.
  void frame_move() override;
  // A mesh child loaded from the model file, the root named after the file, and eight "box_point"
  // elements at the corners of the node's box; false (and no points) when the model does not load.
  bool load_box_model(const char* file_name);

  element* root = nullptr;
};

gfx::result new_body(body*& out);
gfx::result create_body(frame* parent, body*& out);
