// Eight bytes of text as one word, for the passes over a whole range: where a byte occurs in it,
// found for all eight bytes at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

namespace bytewords {

inline std::uint64_t load(const char *bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// The high bit of every byte of `word` that equals `byte`, and no other bit.
inline std::uint64_t matches(std::uint64_t word, char byte) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t diff = word ^ (0x0101010101010101u * static_cast<unsigned char>(byte));
  return ~(((diff & low7) + low7) | diff | low7);
}

inline std::size_t count(std::uint64_t matched) {
  return static_cast<std::size_t>(((matched >> 7) * 0x0101010101010101u) >> 56);
}

// The offset in its word of the first match.
inline std::size_t first(std::uint64_t matched) {
  return static_cast<std::size_t>(std::countr_zero(matched)) / 8;
}

} // namespace bytewords
