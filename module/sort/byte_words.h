// Eight bytes of text as one word, for the passes over a whole range: where a byte occurs in it,
// found for all eight bytes at once.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_matches.h"
#include "module/sort/code_paths.h"

#if defined(SORT_SSE2_BLOCKS)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

namespace bytewords {

inline std::uint64_t load(const char *bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline std::size_t count(std::uint64_t matched) {
  return static_cast<std::size_t>(((matched >> 7) * 0x0101010101010101u) >> 56);
}

// The `count` bytes at `bytes` (1 to 8) as a little-endian word, zero above them, in at most two
// loads whatever the count. Never reads outside those bytes: a line may end at the very end of its
// buffer.
inline std::uint64_t loadUpTo8(const void *at, std::size_t count) {
  assert(count >= 1 && "an empty load would read the byte before and after the line");
  const auto *bytes = static_cast<const unsigned char *>(at);
  std::uint64_t word;
  if (count >= 8) {
    std::memcpy(&word, bytes, 8);
    return word;
  }
  if (count >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + count - 4, 4);
    return low | (std::uint64_t{high} << (8 * (count - 4)));
  }
  // The first, middle and last byte cover every count from 1 to 3.
  return std::uint64_t{bytes[0]} | (std::uint64_t{bytes[count / 2]} << (8 * (count / 2))) |
         (std::uint64_t{bytes[count - 1]} << (8 * (count - 1)));
}

// Writes the low `count` bytes of `word` (1 to 7) the way loadUpTo8 reads them, touching nothing
// beyond them.
inline void storeUpTo7(void *at, std::uint64_t word, std::size_t count) {
  assert(count >= 1 && count <= 7 && "eight bytes or none would write outside the line");
  auto *bytes = static_cast<unsigned char *>(at);
  if (count >= 4) {
    const auto low = static_cast<std::uint32_t>(word);
    const auto high = static_cast<std::uint32_t>(word >> (8 * (count - 4)));
    std::memcpy(bytes, &low, 4);
    std::memcpy(bytes + count - 4, &high, 4);
    return;
  }
  bytes[0] = static_cast<unsigned char>(word);
  bytes[count / 2] = static_cast<unsigned char>(word >> (8 * (count / 2)));
  bytes[count - 1] = static_cast<unsigned char>(word >> (8 * (count - 1)));
}

// Sixteen bytes at a time where the processor compares them at once (every x86-64 one does);
// two words otherwise. Eight bytes at a time in plain arithmetic cost several times more than
// reading the text from memory.
constexpr std::size_t blockSize = 16;

// Bit i set where bytes[i] equals `byte`, for the 16 bytes at `bytes`.
inline std::uint32_t blockMatches(const char *bytes, char byte) {
#if defined(SORT_SSE2_BLOCKS)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))));
#else
  // The high bit of byte k moved to bit k.
  const auto gather = [](std::uint64_t matched) {
    return static_cast<std::uint32_t>(((matched >> 7) * 0x0102040810204080u) >> 56);
  };
  return gather(matches(load(bytes), byte)) | gather(matches(load(bytes + 8), byte)) << 8;
#endif
}

// How many blocks a byte-wide counter can take, one match each, before it would wrap.
constexpr std::size_t laneBlocks = 255;

// How many of the `size` bytes at `bytes` equal `a` and how many equal `b`, in one pass.
struct PairCount {
  std::size_t a = 0;
  std::size_t b = 0;
};

inline PairCount countBoth(const char *bytes, std::size_t size, char a, char b) {
  PairCount found;
  std::size_t i = 0;
#if defined(SORT_SSE2_BLOCKS)
  const __m128i aBytes = _mm_set1_epi8(a);
  const __m128i bBytes = _mm_set1_epi8(b);
  const __m128i zero = _mm_setzero_si128();
  // Each byte lane counts up to 255 matches before the lanes are summed.
  constexpr std::size_t laneLimit = laneBlocks * blockSize;
  while (i + blockSize <= size) {
    const std::size_t stop = std::min(size - blockSize + 1, i + laneLimit);
    __m128i aLanes = zero;
    __m128i bLanes = zero;
    for (; i < stop; i += blockSize) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
      aLanes = _mm_sub_epi8(aLanes, _mm_cmpeq_epi8(block, aBytes));
      bLanes = _mm_sub_epi8(bLanes, _mm_cmpeq_epi8(block, bBytes));
    }
    const auto total = [&zero](__m128i lanes) {
      const __m128i sums = _mm_sad_epu8(lanes, zero);
      return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) +
                                      _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    found.a += total(aLanes);
    found.b += total(bLanes);
  }
#else
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = load(bytes + i);
    found.a += count(matches(word, a));
    found.b += count(matches(word, b));
  }
#endif
  for (; i < size; ++i) {
    found.a += bytes[i] == a;
    found.b += bytes[i] == b;
  }
  return found;
}

} // namespace bytewords
