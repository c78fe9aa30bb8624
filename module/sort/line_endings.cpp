// Line-ending detection, splitting and joining.
#include "module/sort/line_endings.h"

#include "common/fresh_memory.h"
#include "module/sort/byte_words.h"
#include "module/sort/checked_size.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

LineEnding detectLineEnding(std::string_view text) {
  // One pass counts both bytes, so that splitting needs no pass of its own to size the list.
  const bytewords::PairCount counts = bytewords::countBoth(text.data(), text.size(), '\r', '\n');
  const bool hasCr = counts.a != 0;
  const bool hasLf = counts.b != 0;
  const std::string_view terminator = hasCr && hasLf ? "\r\n" : hasCr ? "\r" : hasLf ? "\n" : "";
  return {hasLf ? '\n' : '\r', terminator, hasLf ? counts.b : counts.a};
}

std::vector<Line> splitLines(std::string_view text, char delimiter, std::size_t delimiters) {
  std::vector<Line> lines;
  // Sized once, so the list never holds two copies while growing.
  lines.reserve(sizeOrOutOfMemory(sizeSum(delimiters, std::size_t{1})));
  adviseHugePages(lines.data(), lines.capacity() * sizeof(Line));
  const char *const data = text.data();
  std::size_t start = 0;
  const auto cutAt = [&](std::size_t end) {
    std::size_t length = end - start;
    if (length != 0 && (data[end - 1] == '\r' || data[end - 1] == '\n')) --length;
    lines.emplace_back(data + start, length);
    start = end + 1;
  };
  // Four blocks at a time, giving the places of their delimiters at once: the loop over them
  // mispredicts its end once for 64 bytes, where once a block meant about once a line.
  constexpr std::size_t span = 4 * bytewords::blockSize;
  std::size_t i = 0;
  for (; i + span <= text.size(); i += span) {
    std::uint64_t found = 0;
    for (std::size_t block = 0; block < 4; ++block)
      found |=
          std::uint64_t{bytewords::blockMatches(data + i + block * bytewords::blockSize, delimiter)}
          << (block * bytewords::blockSize);
    for (; found != 0; found &= found - 1)
      cutAt(i + static_cast<std::size_t>(std::countr_zero(found)));
  }
  for (; i + bytewords::blockSize <= text.size(); i += bytewords::blockSize)
    for (std::uint32_t found = bytewords::blockMatches(data + i, delimiter); found != 0;
         found &= found - 1)
      cutAt(i + static_cast<std::size_t>(std::countr_zero(found)));
  for (; i < text.size(); ++i)
    if (data[i] == delimiter) cutAt(i);
  if (start < text.size()) cutAt(text.size());
  return lines;
}

template <class Size>
std::optional<Size> joinedLengthIn(const std::vector<Line> &lines, std::string_view terminator) {
  std::optional<Size> length = 0;
  for (std::size_t i = 0; i < lines.size() && length; ++i) {
    const std::size_t line = lines[i].size() + terminator.size();
    if (line > std::numeric_limits<Size>::max()) return std::nullopt;
    length = sizeSum<Size>(*length, static_cast<Size>(line));
  }
  return length;
}
template std::optional<std::uint32_t> joinedLengthIn(const std::vector<Line> &, std::string_view);
template std::optional<std::uint64_t> joinedLengthIn(const std::vector<Line> &, std::string_view);

namespace {

// Copies `length` bytes with a few loads and stores for the common short line, where a call to
// memcpy would cost more than the copy. Reads and writes exactly the bytes named.
void copyLine(char *out, const char *in, std::size_t length) {
  const auto copyEnds = [&](auto word) {
    decltype(word) head;
    decltype(word) tail;
    std::memcpy(&head, in, sizeof word);
    std::memcpy(&tail, in + length - sizeof word, sizeof word);
    std::memcpy(out, &head, sizeof word);
    std::memcpy(out + length - sizeof word, &tail, sizeof word);
  };
  struct Bytes16 {
    unsigned char bytes[16];
  };
  if (length > 32) {
    std::memcpy(out, in, length);
  } else if (length >= 16) {
    copyEnds(Bytes16{});
  } else if (length >= 8) {
    copyEnds(std::uint64_t{});
  } else if (length > 0) {
    bytewords::storeUpTo7(out, bytewords::loadUpTo8(in, length), length);
  }
}

// Writes one line and its terminator exactly, and answers where the next one goes.
char *appendLine(char *out, Line line, std::string_view terminator) {
  copyLine(out, line.data(), line.size());
  out += line.size();
  for (char byte : terminator) *out++ = byte;
  return out;
}

} // namespace

void joinLinesInto(const std::vector<Line> &lines, std::string_view terminator, char *out,
                   std::size_t room, std::string_view text) {
  // Whole chunks, read and written past a line's end where the text and the room allow: the next
  // line and terminator overwrite what a chunk wrote too far, and the chunk costs no branch on
  // the line's length as an exact copy does.
  constexpr std::size_t chunk = 32;
  constexpr std::size_t ahead = 32;
  const char *const textEnd = text.data() + text.size();
  const char *const outEnd = out + room;
  assert(joinedLength(lines, terminator) && room >= *joinedLength(lines, terminator) &&
         "the room holds every line and its terminator");
  char ending[2] = {};
  std::copy(terminator.begin(), terminator.end(), ending);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + ahead < lines.size()) {
      // A line may run into the next cache line, and a chunk read past its end does.
      const char *next = lines[i + ahead].data();
      __builtin_prefetch(next);
      __builtin_prefetch(next + 2 * chunk - 1);
    }
    const Line line = lines[i];
    const char *in = line.data();
    const std::size_t length = line.size();
    const std::size_t reach =
        length <= 2 * chunk ? 2 * chunk : (length + chunk - 1) / chunk * chunk;
    if (static_cast<std::size_t>(textEnd - in) >= reach &&
        static_cast<std::size_t>(outEnd - out) >= reach + sizeof ending) {
      std::memcpy(out, in, 2 * chunk);
      for (std::size_t at = 2 * chunk; at < length; at += chunk)
        std::memcpy(out + at, in + at, chunk);
      out += length;
      std::memcpy(out, ending, sizeof ending);
      out += terminator.size();
      continue;
    }
    out = appendLine(out, line, terminator);
  }
}
