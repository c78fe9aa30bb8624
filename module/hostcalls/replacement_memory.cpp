// The memory an edit control needs to replace a range, tried before the replacement.
#include "module/hostcalls/replacement_memory.h"

#include <memory>
#include <new>

namespace {

// Scintilla's buffers grow by up to a sixth of their length beyond what they must hold; a
// quarter leaves room for its growth step doubling once more.
std::uint64_t withGrowth(std::uint64_t bytes) { return bytes + bytes / 4; }

// Each line takes a position in the line index, and the index is copied whole when it grows.
constexpr std::uint64_t lineIndexBytesPerLine = 4 * sizeof(void *);

} // namespace

std::vector<std::uint64_t> replacementBlocks(const ReplacementSize &size) {
  // Positions are below 2^31, so none of these sums or products wraps in 64 bits.
  std::vector<std::uint64_t> blocks;
  if (size.removed > 0) blocks.push_back(size.removed);
  if (size.inserted > 0) blocks.push_back(size.inserted);
  const bool wholeDocument = size.removed > 0 && size.removed == size.document;
  if (!wholeDocument && size.inserted <= size.removed) return blocks;
  const std::uint64_t newLength = size.document - size.removed + size.inserted;
  blocks.push_back(withGrowth(newLength)); // the text
  blocks.push_back(withGrowth(newLength)); // its styles
  blocks.push_back(size.lines * lineIndexBytesPerLine);
  return blocks;
}

bool roomForReplacement(const ReplacementSize &size) {
  const std::vector<std::uint64_t> blocks = replacementBlocks(size);
  std::vector<std::unique_ptr<unsigned char[]>> held;
  held.reserve(blocks.size());
  for (const std::uint64_t bytes : blocks) {
    if (bytes > SIZE_MAX) return false;
    // Never touched, so on a system that maps memory lazily this costs address space alone.
    held.emplace_back(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
    if (!held.back()) return false;
  }
  return true;
}
