// Sums and products of sizes that say when they wrap. A size past what its type holds is one no
// allocation could give, so callers take an empty answer as running out of memory, before
// anything is written; a wrapped size would instead allocate too little and write past its end.
#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <optional>

// `Size` is std::size_t but in the tests, which take a 32-bit system's sizes as std::uint32_t.
template <std::unsigned_integral Size>
constexpr std::optional<Size> sizeSum(Size a, Size b) {
  Size sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

template <std::unsigned_integral Size>
constexpr std::optional<Size> sizeProduct(Size a, Size b) {
  Size product;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// The size itself, or std::bad_alloc where no size could be given, for the places that allocate.
inline std::size_t sizeOrOutOfMemory(std::optional<std::size_t> size) {
  if (!size) throw std::bad_alloc();
  return *size;
}
