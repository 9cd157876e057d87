// Values of the program that tests change in passing: every key of the settings table (read from
// the table itself, so a new key is put back too) and the switches no key carries, the wind, the
// current and the gusts' drift, and the main window's mouse record with the GUI root's pointer.
// A test's leftovers there are not the next one's: gusts left on carry the next suite's vehicles,
// and a press time left ahead makes its first click a double click (test_state_listeners puts
// them back after every test).
#pragma once
#include <memory>

struct program_values_copy;

class program_values {
 public:
  program_values();  // the values as they are now
  ~program_values();
  program_values(const program_values&) = delete;
  program_values& operator=(const program_values&) = delete;
  void restore() const;

 private:
  std::unique_ptr<program_values_copy> saved_;
};
