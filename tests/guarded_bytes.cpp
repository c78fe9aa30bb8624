// Bytes before a guard page.
#include "tests/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

GuardedBytes::GuardedBytes(std::size_t size) : size_(size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages. For example, size 5 with 4096-byte pages gives 4096 readable bytes
  // and an 8192-byte mapping, and the second page becomes the guard.
  const std::size_t readable = (size + page - 1) / page * page;
  mappingSize_ = readable + page;
  mapping_ =
      mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::bad_alloc();
  char *const guard = static_cast<char *>(mapping_) + readable;
  // A constructor that throws runs no destructor, so the mapping is released here first.
  if (mprotect(guard, page, PROT_NONE) != 0) {
    munmap(mapping_, mappingSize_);
    throw std::bad_alloc();
  }
  // The bytes end at the guard, so data_[size] is the first byte that faults.
  data_ = guard - size;
}

GuardedBytes::GuardedBytes(std::string_view bytes) : GuardedBytes(bytes.size()) {
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

GuardedBytes::~GuardedBytes() { munmap(mapping_, mappingSize_); }
