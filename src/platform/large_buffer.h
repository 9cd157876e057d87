// Memory for large buffers filled once and read straight through (a model file's text, its
// numbers). Touched 4 KiB at a time, each page costs a fault, and on a big load the faults cost
// more than the parse; blocks of 2 MiB and more ask the kernel for huge pages instead (where it
// grants them on request; elsewhere nothing changes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace platform {

void* allocate_large(std::size_t bytes);
void free_large(void* p) noexcept;

template <class T>
struct large_allocator {
  using value_type = T;
  large_allocator() = default;
  template <class U>
  large_allocator(const large_allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_large(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { free_large(p); }
  template <class U>
  bool operator==(const large_allocator<U>&) const noexcept {
    return true;
  }
};

using large_bytes = std::vector<std::uint8_t, large_allocator<std::uint8_t>>;

// The whole file, as read_file reads it (false when it cannot be opened or read, or is a folder).
bool read_file(const std::string& path, large_bytes& out);

}  // namespace platform
