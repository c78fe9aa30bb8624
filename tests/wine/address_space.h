// The address space of this process, taken away in reservations so that whatever runs next meets
// the end of memory where a real host on a full machine would: only so many bytes left.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

// What VirtualAlloc would still reserve, in pieces of 64 KiB and more: their sum and the largest.
// Measured by reserving it all, largest piece first, and releasing it again; allocates nothing.
// (VirtualQuery cannot tell: under Wine it reports as reserved the areas Wine keeps back for
// allocations of its own choosing.)
struct FreeSpace {
  std::size_t total = 0;
  std::size_t largest = 0;
};
FreeSpace freeSpace();

// Reservations that leave only `bytes` of the address space free, as one block at the top of the
// largest free piece when it is large enough. Released by release() and by the destructor.
// Reserving allocates nothing once it has begun.
class AddressSpaceHold {
public:
  explicit AddressSpaceHold(std::size_t bytes);
  ~AddressSpaceHold();
  AddressSpaceHold(const AddressSpaceHold &) = delete;
  AddressSpaceHold &operator=(const AddressSpaceHold &) = delete;

  void release();

private:
  std::vector<void *> pieces_;
};
