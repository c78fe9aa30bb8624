// Case folding, the one rule of the case-ignoring order: a to z count as A to Z, every other byte
// as itself, 0x80 to 0xFF included. Fixed, and depending on no locale, code page or setting.
#pragma once

#include <array>
#include <cstdint>

// The rule, byte by byte: the definition that everything else here is held to.
inline constexpr std::array<unsigned char, 256> foldTable = [] {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    table[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte);
  return table;
}();

inline unsigned char foldByte(unsigned char byte) { return foldTable[byte]; }

// foldByte on the eight bytes of a word at once: a byte with its high bit clear that lies from
// 'a' to 'z' loses 0x20, found for all eight by carries that stay within each byte.
inline std::uint64_t foldWord(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highBits = 0x8080808080808080u;
  const std::uint64_t low7 = word & ~highBits;
  const std::uint64_t atLeastA = low7 + ones * (0x80 - 'a');
  const std::uint64_t beyondZ = low7 + ones * (0x80 - 'z' - 1);
  const std::uint64_t lowerCase = atLeastA & ~beyondZ & ~word & highBits;
  return word - (lowerCase >> 2);
}
