// Reserving the address space piece by piece with VirtualAlloc.
#include "tests/wine/address_space.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::size_t granularity = std::size_t{1} << 16;
// More than a 32-bit process has: a large-address-aware one may have nearly 4 GiB.
constexpr std::size_t widest = ~std::size_t{0} / granularity * granularity;
// Pieces of a full reservation: each size from 64 KiB up to 2 GiB a few times over.
constexpr std::size_t mostPieces = 8192;

void *reserve(std::size_t bytes, void *at = nullptr) {
  return VirtualAlloc(at, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

void unreserve(void *piece) { VirtualFree(piece, 0, MEM_RELEASE); }

bool reservable(std::size_t bytes) {
  void *piece = reserve(bytes);
  if (piece) unreserve(piece);
  return piece != nullptr;
}

// The largest block VirtualAlloc reserves in one piece, to 64 KiB; bisected over whole units.
std::size_t largestReservable() {
  std::size_t low = 0, high = widest / granularity + 1; // low units fit, high do not
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    (reservable(middle * granularity) ? low : high) = middle;
  }
  return low * granularity;
}

// Reserves everything that is left, the largest pieces first, halving the size tried whenever a
// reservation fails; each piece goes to `keep` until it returns false.
template <class Keep>
void reserveEverything(Keep keep) {
  for (std::size_t size = largestReservable(); size >= granularity;) {
    void *piece = reserve(size);
    if (!piece) {
      size = size / 2 / granularity * granularity;
      continue;
    }
    if (!keep(piece)) return;
  }
}

} // namespace

FreeSpace freeSpace() {
  static std::array<void *, mostPieces> pieces;
  std::size_t count = 0;
  FreeSpace space;
  reserveEverything([&](void *piece) {
    MEMORY_BASIC_INFORMATION region;
    VirtualQuery(piece, &region, sizeof region);
    space.total += region.RegionSize;
    space.largest = std::max<std::size_t>(space.largest, region.RegionSize);
    pieces[count++] = piece;
    return count < pieces.size();
  });
  for (std::size_t i = 0; i < count; ++i) unreserve(pieces[i]);
  return space;
}

AddressSpaceHold::AddressSpaceHold(std::size_t bytes) {
  pieces_.reserve(mostPieces);
  // The block left free is held by a placeholder while the rest is taken.
  const std::size_t largest = largestReservable();
  void *placeholder = nullptr;
  if (largest > bytes) {
    auto *base = static_cast<char *>(reserve(largest));
    if (base) unreserve(base);
    if (base) placeholder = reserve(bytes, base + (largest - bytes));
    if (placeholder) pieces_.push_back(reserve(largest - bytes, base));
  }
  reserveEverything([this](void *piece) {
    pieces_.push_back(piece);
    return pieces_.size() < pieces_.capacity();
  });
  if (placeholder) unreserve(placeholder);
  pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), nullptr), pieces_.end());
}

AddressSpaceHold::~AddressSpaceHold() { release(); }

void AddressSpaceHold::release() {
  for (void *piece : pieces_) unreserve(piece);
  pieces_.clear();
}
