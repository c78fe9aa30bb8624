// Where a byte occurs in eight bytes of text, found for all eight at once: the word arithmetic that
// the module's passes over a text and the in-memory edit control's search for line ends share.
#pragma once

#include <cstdint>

namespace bytewords {

// The high bit of every byte of `word` that equals `byte`, and no other bit. Exact: adding 0x7F to
// the low seven bits of a byte carries into its high bit unless they are all zero, so no byte's
// match depends on its neighbours.
inline std::uint64_t matches(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t diff = word ^ (0x0101010101010101u * byte);
  return ~(((diff & low7) + low7) | diff | low7);
}

} // namespace bytewords
