// The program wires its parts together once, at start: the world context's queries, passes and
// services, the scene's step tables, the navigation links, the input targets and the session's
// links. Tests put recorders or empty entries there; whatever a test or a suite changed goes back
// after it, so that no later test meets another's wiring (main.cpp restores it around each one).
// The links its classes declare are read from their headers at configure time: a new one is put
// back without being named here.
#pragma once
#include <memory>

struct program_links_copy;

class program_links {
 public:
  program_links();  // the links as they are now
  ~program_links();
  program_links(const program_links&) = delete;
  program_links& operator=(const program_links&) = delete;
  void restore() const;

 private:
  std::unique_ptr<program_links_copy> saved_;
};
