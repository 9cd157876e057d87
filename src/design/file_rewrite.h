// Files rewritten whole off the frame, one set at a time: the bytes are formed on the calling
// thread and handed over, so the worker never reads what the frame goes on editing. Shut-down
// (the destructor) waits for a running rewrite.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/background_task.h"

class file_rewrite {
 public:
  struct file {
    std::string path;  // native path
    std::string bytes;
  };

  // Starts writing the files in order, each by an atomic replace; false (nothing started) while
  // an earlier set runs or its answer is untaken.
  bool start(std::vector<file> files);
  bool running() const { return task_.pending(); }
  // Waits for the running set: whether every file was written; nothing when none was started.
  std::optional<bool> wait();
  // The finished set's answer, once; nothing while it runs or when none was started.
  std::optional<bool> take();

 private:
  platform::background_task task_;
};
