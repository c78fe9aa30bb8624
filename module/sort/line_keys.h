// Lines read eight compared bytes at a time: the sort keys of the fast ordering and the byte-wise
// comparisons it falls back on, both agreeing exactly with lessCaseSensitive / lessIgnoringCase.
#pragma once

#include "module/sort/byte_words.h"
#include "module/sort/case_fold.h"
#include "module/sort/line.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "words are loaded little-endian and byte-swapped into keys");

namespace linekeys {

using bytewords::loadUpTo8;

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highBits = 0x8080808080808080u;

inline std::uint64_t byteSwap(std::uint64_t word) { return __builtin_bswap64(word); }

// Where the first zero byte of `word` is, from 0 to 7, or 8 when it has none. The borrow trick
// flags the lowest zero byte exactly; false flags only ever appear above it.
inline int firstZeroByte(std::uint64_t word) {
  const std::uint64_t zeros = (word - ones) & ~word & highBits;
  return zeros == 0 ? 8 : std::countr_zero(zeros) / 8;
}

// The word with its first zero byte and everything above it cleared.
inline std::uint64_t cutAtZero(std::uint64_t word) {
  const int kept = firstZeroByte(word);
  if (kept == 8) return word;
  return kept == 0 ? 0 : word & (~std::uint64_t{0} >> (64 - 8 * kept));
}

// A sort key: eight compared bytes, big-endian so that integer order is byte order, zero past the
// compared part's end. No compared byte is zero, so a zero lowest byte means the part has ended
// and two equal such keys belong to equal lines.
using Key = std::uint64_t;
// Its bytes, from 0, the most significant, to lastKeyByte, the least.
inline constexpr int lastKeyByte = sizeof(Key) - 1;
// The pair of its first two bytes, which the widest counting pass sorts on at once.
inline constexpr std::size_t pairCount = std::size_t{1} << 16;
inline std::size_t firstPair(Key key) { return static_cast<std::size_t>(key >> 48); }

inline bool endsWithin(Key key) { return (key & 0xFF) == 0; }

// What the sort moves: a line, as where it starts and how long it is, and eight bytes of working
// data, its key while the radix sort runs. Sixteen bytes, as a line's view is on 64-bit systems,
// so that the sorted records give the lines back in one pass, without looking anything up.
struct Record {
  Key key;
  std::uint32_t offset; // from the lowest line start of the list
  std::uint32_t length;

  // The merge sort keeps two counts in the key's place.
  std::uint32_t low() const { return static_cast<std::uint32_t>(key); }
  std::uint32_t high() const { return static_cast<std::uint32_t>(key >> 32); }
  void setHalves(std::uint32_t low, std::uint32_t high) { key = low | (std::uint64_t{high} << 32); }
};
static_assert(sizeof(Record) == 16);

// The lines of a list of records: their offsets count from the address `origin`.
struct LineText {
  std::uintptr_t origin;

  Line line(const Record &record) const {
    return Line(reinterpret_cast<const char *>(origin + record.offset), record.length);
  }
};

// A line's compared part, before any cut at a zero byte.
inline const unsigned char *partStart(Line line, std::size_t column) {
  return reinterpret_cast<const unsigned char *>(line.data()) + std::min(column, line.size());
}
inline std::size_t partLength(Line line, std::size_t column) {
  return line.size() - std::min(column, line.size());
}

// The length of a line's compared part, cut at its first zero byte; known to hold no zero
// byte before `from`.
inline std::size_t comparedLength(Line line, std::size_t column, std::size_t from) {
  const std::size_t length = partLength(line, column);
  if (from >= length) return length;
  const unsigned char *part = partStart(line, column);
  const void *zero = std::memchr(part + from, 0, length - from);
  return zero ? static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - part) : length;
}

template <bool Fold>
Key keyAt(Line line, std::size_t column, std::size_t depth) {
  const std::size_t length = partLength(line, column);
  if (depth >= length) return 0;
  std::uint64_t word =
      loadUpTo8(partStart(line, column) + depth, std::min<std::size_t>(length - depth, 8));
  if constexpr (Fold) word = foldWord(word);
  return byteSwap(cutAtZero(word));
}

// Whether a sorts before b, both known equal in their first `depth` compared bytes.
template <bool Fold>
bool lessFrom(Line a, Line b, std::size_t column, std::size_t depth) {
  for (;; depth += 8) {
    const Key x = keyAt<Fold>(a, column, depth);
    const Key y = keyAt<Fold>(b, column, depth);
    if (x != y) return x < y;
    if (endsWithin(x)) return false;
  }
}

// The length of the common prefix of two byte runs of at least `length` bytes each, from `from`
// on; the bytes may not hold a zero byte there.
template <bool Fold>
std::size_t commonPrefix(const unsigned char *a, const unsigned char *b, std::size_t from,
                         std::size_t length) {
  std::size_t at = from;
  if constexpr (!Fold) {
    // Long equal stretches go by at the speed of the C library's memcmp: in growing chunks until
    // one differs, then halving that chunk down to a few words.
    constexpr std::size_t words = 64;
    std::size_t chunk = words;
    for (; at + chunk <= length && std::memcmp(a + at, b + at, chunk) == 0; chunk *= 2) at += chunk;
    for (std::size_t span = std::min(chunk, length - at); span > words;) {
      const std::size_t half = span / 2;
      if (std::memcmp(a + at, b + at, half) == 0) {
        at += half;
        span -= half;
      } else {
        span = half;
      }
    }
  }
  for (; at + 8 <= length; at += 8) {
    std::uint64_t x = loadUpTo8(a + at, 8);
    std::uint64_t y = loadUpTo8(b + at, 8);
    if constexpr (Fold) {
      x = foldWord(x);
      y = foldWord(y);
    }
    if (x != y) return at + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
  }
  if (at == length) return at;
  std::uint64_t x = loadUpTo8(a + at, length - at);
  std::uint64_t y = loadUpTo8(b + at, length - at);
  if constexpr (Fold) {
    x = foldWord(x);
    y = foldWord(y);
  }
  if (x == y) return length;
  return at + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
}

} // namespace linekeys
