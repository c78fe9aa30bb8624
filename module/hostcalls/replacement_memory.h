// Whether the edit control has the memory to replace a range, tried before the replacement starts.
// Scintilla deletes the range before it inserts the new bytes, and an allocation that fails in
// between leaves the range deleted and the document refusing every later change, its undo among
// them: so a run sends no replacement that the control has no room for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A replacement of `removed` bytes of a document of `document` bytes by `inserted` bytes in
// `lines` lines.
struct ReplacementSize {
  std::uint64_t document;
  std::uint64_t removed;
  std::uint64_t inserted;
  std::uint64_t lines;
};

// The blocks the control may allocate at once while it replaces, in bytes: the undo copies of the
// removed and the inserted text, and, where the text's buffer may have to grow (the whole
// document, whose buffers Scintilla frees and makes anew, or a text that grows), new text and
// style buffers with Scintilla's growth margin, and the line index.
std::vector<std::uint64_t> replacementBlocks(const ReplacementSize &size);

// Allocates every block at once and frees them again; false when any could not be had, or is
// past what this system addresses, which counts as running out of memory.
bool roomForReplacement(const ReplacementSize &size);
