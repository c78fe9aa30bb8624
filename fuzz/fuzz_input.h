// Reading a fuzzer's input: a few leading bytes of settings, then the rest as data. Reads past the
// end give zeros, so every input is usable.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FuzzInput {
public:
  FuzzInput(const std::uint8_t *data, std::size_t size)
      : bytes_(reinterpret_cast<const char *>(data), size) {}

  std::uint8_t byte() {
    if (next_ >= bytes_.size()) return 0;
    return static_cast<std::uint8_t>(bytes_[next_++]);
  }
  std::uint16_t word() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }
  std::uint32_t quad() {
    const std::uint32_t low = word();
    return low | std::uint32_t{word()} << 16;
  }
  bool bit(std::uint8_t flags, int which) const { return (flags >> which) & 1; }
  // Everything not read yet.
  std::string_view rest() {
    const std::string_view rest = bytes_.substr(std::min(next_, bytes_.size()));
    next_ = bytes_.size();
    return rest;
  }
  bool empty() const { return next_ >= bytes_.size(); }

private:
  std::string_view bytes_;
  std::size_t next_ = 0;
};

// Stops the fuzzer with the problems found; libFuzzer keeps the input that did it.
[[noreturn]] void reportProblems(const char *what, std::string_view input,
                                 const std::vector<std::string> &problems);
