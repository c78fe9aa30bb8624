// The first key of a list whose lines share bytes at fixed places after their common prefix, as
// log lines share the colons and the dot of a timestamp: the key leaves those bytes out and holds
// the next eight that differ, so that far fewer lines tie on it and need their text read again,
// each time from anywhere in a long text.
#pragma once

#include "module/sort/line_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace linekeys {

// Where the first key's bytes lie, counted from the shared prefix of all compared parts: the
// places within a window of 16 bytes where lines differ, then the bytes after the window, eight
// in all. Every other place of the window before the last of them holds the same byte (after
// folding) in every line that reaches it.
struct KeyShape {
  static constexpr std::size_t window = 16;
  std::size_t depth = 0;
  std::uint8_t places[lastKeyByte + 1] = {};
  std::uint64_t sameMask[2] = {}; // 0xFF in each byte of the window that the key leaves out
  std::uint64_t sameBytes[2] = {};

  // The plain key: the eight compared bytes from `depth` on.
  static KeyShape plainAt(std::size_t depth) {
    KeyShape shape;
    shape.depth = depth;
    for (std::uint8_t place = 0; place <= lastKeyByte; ++place) shape.places[place] = place;
    return shape;
  }

  // Whether the key leaves anything out; a shape that does not is the plain key at `depth`.
  bool leavesOut() const { return places[lastKeyByte] != lastKeyByte; }
  // The compared bytes that lines agree in once their keys agree up to key byte `keyByte`.
  std::size_t agreedAfter(int keyByte) const { return depth + places[keyByte] + 1; }
};

// The 24 compared bytes of a line from `depth` on, folded where the order folds, with the line's
// end and everything from its first zero byte on read as zeros. Answers where the part ends
// within them (24 when it goes on).
template <bool Fold>
std::size_t windowOf(Line line, std::size_t column, std::size_t depth, std::uint64_t (&words)[3]) {
  const std::size_t length = partLength(line, column);
  const unsigned char *part = partStart(line, column);
  std::size_t end = 3 * 8;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t at = depth + 8 * k;
    words[k] = 0;
    if (end < 3 * 8 || at >= length) {
      end = std::min(end, 8 * k);
      continue;
    }
    // Bytes past the line's end load as zeros, so they end the part as a zero byte does.
    std::uint64_t word = loadUpTo8(part + at, std::min<std::size_t>(length - at, 8));
    if constexpr (Fold) word = foldWord(word);
    words[k] = cutAtZero(word);
    if (firstZeroByte(word) < 8) end = 8 * k + static_cast<std::size_t>(firstZeroByte(word));
  }
  return end;
}

// A shape from a few lines spread over the list; the key maker checks every line against it. A
// place is left out only where every sampled line reaches it and holds the same byte there.
template <bool Fold>
KeyShape shapeFromSample(const std::vector<Line> &lines, std::size_t column, std::size_t depth) {
  constexpr std::size_t samples = 64;
  std::uint64_t first[3] = {};
  std::uint64_t differs[2] = {};
  std::size_t reached = KeyShape::window;
  const std::size_t step = std::max<std::size_t>(1, lines.size() / samples);
  for (std::size_t i = 0; i < lines.size(); i += step) {
    std::uint64_t words[3];
    reached = std::min(reached, windowOf<Fold>(lines[i], column, depth, words));
    if (i == 0) std::copy(std::begin(words), std::end(words), std::begin(first));
    for (std::size_t k = 0; k < 2; ++k) differs[k] |= words[k] ^ first[k];
  }
  KeyShape shape = KeyShape::plainAt(depth);
  std::size_t next = 0;
  const auto same = [&](std::size_t place) {
    return place < reached && ((differs[place / 8] >> (8 * (place % 8))) & 0xFF) == 0;
  };
  for (std::size_t place = 0; next < 8; ++place)
    if (!same(place)) shape.places[next++] = static_cast<std::uint8_t>(place);
  for (std::size_t place = 0; place < shape.places[lastKeyByte]; ++place) {
    if (!same(place)) continue;
    shape.sameMask[place / 8] |= std::uint64_t{0xFF} << (8 * (place % 8));
    shape.sameBytes[place / 8] |= first[place / 8] & (std::uint64_t{0xFF} << (8 * (place % 8)));
  }
  return shape;
}

// The first key of a line by its shape; false when the line does not fit the shape: it holds
// another byte at a place the shape leaves out, or it ends at such a place, where its key could
// not tell it from a line that ends a little later.
template <bool Fold>
bool gatheredKey(Line line, std::size_t column, const KeyShape &shape, Key &key) {
  std::uint64_t words[3];
  const std::size_t end = windowOf<Fold>(line, column, shape.depth, words);
  const bool endsLeftOut =
      end < std::min<std::size_t>(shape.places[lastKeyByte], KeyShape::window) &&
      (shape.sameMask[end / 8] >> (8 * (end % 8)) & 0xFF) != 0;
  if (endsLeftOut) return false;
  for (std::size_t k = 0; k < 2; ++k) {
    const std::uint64_t reaches = end >= 8 * (k + 1) ? ~std::uint64_t{0}
                                  : end <= 8 * k     ? 0
                                                 : ~std::uint64_t{0} >> (64 - 8 * (end - 8 * k));
    if (((words[k] ^ shape.sameBytes[k]) & shape.sameMask[k] & reaches) != 0) return false;
  }
  key = 0;
  for (std::uint8_t place : shape.places)
    key = key << 8 | ((words[place / 8] >> (8 * (place % 8))) & 0xFF);
  return true;
}

} // namespace linekeys
