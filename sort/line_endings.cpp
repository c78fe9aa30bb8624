// Line-ending detection, splitting and joining.
#include "sort/line_endings.h"

#include "sort/byte_words.h"
#include "sort/fresh_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

LineEnding detectLineEnding(std::string_view text) {
  const bool hasCr = text.find('\r') != std::string_view::npos;
  const bool hasLf = text.find('\n') != std::string_view::npos;
  const std::string_view terminator = hasCr && hasLf ? "\r\n" : hasCr ? "\r" : hasLf ? "\n" : "";
  return {hasLf ? '\n' : '\r', terminator};
}

namespace {

std::size_t countOf(std::string_view text, char byte) {
  std::size_t found = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8)
    found += bytewords::count(bytewords::matches(bytewords::load(text.data() + i), byte));
  return found + static_cast<std::size_t>(std::count(text.begin() + i, text.end(), byte));
}

} // namespace

std::vector<Line> splitLines(std::string_view text, char delimiter) {
  std::vector<Line> lines;
  // Counting first sizes the list once, so it never holds two copies while growing.
  lines.reserve(countOf(text, delimiter) + 1);
  adviseHugePages(lines.data(), lines.capacity() * sizeof(Line));
  std::size_t start = 0;
  const auto cutAt = [&](std::size_t end) {
    Line line = text.substr(start, end - start);
    if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  };
  // Eight bytes at a time, each word giving the places of its delimiters at once.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8)
    for (std::uint64_t found = bytewords::matches(bytewords::load(text.data() + i), delimiter);
         found != 0; found &= found - 1)
      cutAt(i + bytewords::first(found));
  for (; i < text.size(); ++i)
    if (text[i] == delimiter) cutAt(i);
  if (start < text.size()) cutAt(text.size());
  return lines;
}

std::size_t joinedLength(const std::vector<Line> &lines, std::string_view terminator) {
  std::size_t length = 0;
  for (Line line : lines) length += line.size() + terminator.size();
  return length;
}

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
  } else if (length >= 4) {
    copyEnds(std::uint32_t{});
  } else if (length > 0) {
    out[0] = in[0];
    out[length / 2] = in[length / 2];
    out[length - 1] = in[length - 1];
  }
}

} // namespace

void joinLinesInto(const std::vector<Line> &lines, std::string_view terminator, char *out) {
  // Sorted lines lie all over the text buffer: asking for the next ones early keeps several
  // reads in flight instead of waiting for each.
  constexpr std::size_t ahead = 32;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + ahead < lines.size()) __builtin_prefetch(lines[i + ahead].data());
    const Line line = lines[i];
    copyLine(out, line.data(), line.size());
    out += line.size();
    for (char byte : terminator) *out++ = byte;
  }
}

std::string joinLines(const std::vector<Line> &lines, std::string_view terminator) {
  const std::size_t length = joinedLength(lines, terminator);
  std::string joined;
  joined.reserve(length);
  adviseHugePages(joined.data(), length);
  joined.resize(length);
  joinLinesInto(lines, terminator, joined.data());
  return joined;
}
