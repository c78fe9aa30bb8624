// Bytes that end right before a page that can be neither read nor written, so that touching the
// byte after them faults at once, in any build. A std::string always has a zero byte after its
// end, which hides a read one byte too far from the tests and from the sanitizers alike.
#pragma once

#include <cstddef>
#include <string_view>

class GuardedBytes {
public:
  // `size` bytes, zeros at first.
  explicit GuardedBytes(std::size_t size);
  // A copy of `bytes`.
  explicit GuardedBytes(std::string_view bytes);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;

  char *data() { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

private:
  void *mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  char *data_ = nullptr;
  std::size_t size_ = 0;
};
