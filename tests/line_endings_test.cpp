// Counting, splitting and joining, which read the text eight bytes and more at a time, against
// plain byte-by-byte references (the split is the reference's own): every line length around
// those widths, every delimiter and terminator. Text and lines sit in allocations of their exact
// size, so AddressSanitizer sees any read or write past them.
#include "module/sort/byte_words.h"
#include "module/sort/line_endings.h"
#include "tests/guarded_bytes.h"
#include "testsupport/sort_reference.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

// The reference's lines of `text`, their bytes alone.
std::vector<std::string> referenceSplit(const std::string &text, char delimiter) {
  std::vector<std::string> lines;
  for (const ReferenceLine &line : referenceLines(text, delimiter)) lines.push_back(line.bytes);
  return lines;
}

// A text of lines of random lengths up to 70 bytes, ended by LF, CR LF or CR at random, with
// zero bytes and high bytes among the letters; sometimes without a last line end.
std::string randomText(std::mt19937 &random) {
  const auto pick = [&random](int bound) {
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
  };
  // 0x8A and 0x8D differ from LF and CR in their high bit alone, which word arithmetic must see.
  static const char bytes[] = {'a',    'b',    'Z',    ' ',  '\0', '\x80',
                               '\xFF', '\x8A', '\x8D', '\t', '\r', '\n'};
  std::string text;
  const int lines = pick(60);
  for (int line = 0; line < lines; ++line) {
    const int length = pick(71);
    for (int i = 0; i < length; ++i) text += bytes[pick(pick(4) == 0 ? 12 : 10)];
    text += pick(3) == 0 ? "\r\n" : pick(2) == 0 ? "\n" : "\r";
  }
  if (pick(2) == 0) text += "tail";
  return text;
}

std::vector<std::string> asStrings(const std::vector<Line> &lines) {
  return std::vector<std::string>(lines.begin(), lines.end());
}

TEST(LineEndings, SplitsAsTheByteByByteReference) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomText(random);
    const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), exact.get());
    for (char delimiter : {'\n', '\r'}) {
      const auto delimiters =
          static_cast<std::size_t>(std::count(text.begin(), text.end(), delimiter));
      const std::vector<Line> lines = splitLines({exact.get(), text.size()}, delimiter, delimiters);
      EXPECT_EQ(asStrings(lines), referenceSplit(text, delimiter)) << visible(text);
      // Told too few delimiters, the list grows rather than losing lines.
      const std::vector<Line> grown = splitLines({exact.get(), text.size()}, delimiter, 0);
      EXPECT_EQ(asStrings(grown), referenceSplit(text, delimiter)) << visible(text);
    }
    const LineEnding ending = detectLineEnding(text);
    EXPECT_EQ(ending.delimiters,
              static_cast<std::size_t>(std::count(text.begin(), text.end(), ending.delimiter)))
        << visible(text);
  }
  // Told of more delimiters than a size can count lines, it runs out of memory before it splits,
  // rather than reserve room for the wrapped count and grow the list line by line.
  EXPECT_THROW(splitLines("a\nb\n", '\n', SIZE_MAX), std::bad_alloc);
}

// The count runs 16 bytes at a time in byte-wide counters that are summed before they can wrap:
// texts where every block, or every 16th byte, is a line end, on both sides of that many blocks.
TEST(LineEndings, CountsLineEndsAcrossEveryCounterLimit) {
  for (std::size_t blocks : {bytewords::laneBlocks - 1, bytewords::laneBlocks,
                             bytewords::laneBlocks + 1, 2 * bytewords::laneBlocks + 1}) {
    for (std::size_t extra : {0, 1, 15}) {
      const std::size_t size = blocks * bytewords::blockSize + extra;
      std::string dense(size, '\n');
      std::string sparse(size, 'x');
      for (std::size_t i = 3; i < size; i += bytewords::blockSize) sparse[i] = '\r';
      const auto count = [](const std::string &text, char byte) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
      };
      const LineEnding denseEnding = detectLineEnding(dense);
      EXPECT_EQ(denseEnding.delimiter, '\n') << size << " LFs";
      EXPECT_EQ(denseEnding.terminator, "\n") << size << " LFs";
      EXPECT_EQ(denseEnding.delimiters, size) << size << " LFs";
      const LineEnding sparseEnding = detectLineEnding(sparse);
      EXPECT_EQ(sparseEnding.delimiter, '\r') << size << " bytes, a CR in every block";
      EXPECT_EQ(sparseEnding.delimiters, count(sparse, '\r'))
          << size << " bytes, a CR in every block";
    }
  }
}

TEST(LineEndings, JoinsEveryLengthExactlyAtTheEndOfItsText) {
  // Each line alone in a text of its exact size, joined into exactly the room it needs: chunks
  // rarely fit, so nearly every length takes the exact copies, and AddressSanitizer sees any byte
  // read or written too many.
  for (std::string terminator : {"", "\n", "\r", "\r\n"})
    for (std::size_t length = 0; length <= 200; ++length) {
      const std::unique_ptr<char[]> text(new char[length]);
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (length + i) % 26);
      const std::vector<Line> lines = {Line(text.get(), length)};
      const std::string expected = std::string(lines[0]) + terminator;
      EXPECT_EQ(joinedLength(lines, terminator), expected.size());
      const std::unique_ptr<char[]> out(new char[expected.size()]);
      joinLinesInto(lines, terminator, out.get(), expected.size(), lines[0]);
      EXPECT_EQ(visible({out.get(), expected.size()}), visible(expected)) << length << " bytes";
    }
}

TEST(LineEndings, JoinsWithinTheTextAsTheByteByByteReference) {
  // The lines of one text, the last one ending where the text does, joined out of order into just
  // the room needed and a little more: AddressSanitizer sees any read past the text or write past
  // the room.
  std::mt19937 random(3);
  for (std::string terminator : {"", "\n", "\r", "\r\n"}) {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (std::size_t length = 0; length <= 200; ++length) {
      if (!text.empty()) text += '\n';
      places.emplace_back(text.size(), length);
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (length + i) % 26);
    }
    const std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    std::vector<Line> lines;
    for (auto [start, length] : places) lines.emplace_back(exact.get() + start, length);
    std::shuffle(lines.begin(), lines.end(), random);
    std::string expected;
    for (Line line : lines) expected.append(line).append(terminator);
    for (std::size_t extra : {0, 1, 40}) {
      const std::size_t room = expected.size() + extra;
      const std::unique_ptr<char[]> out(new char[room]);
      joinLinesInto(lines, terminator, out.get(), room, {exact.get(), text.size()});
      EXPECT_EQ(visible({out.get(), expected.size()}), visible(expected))
          << "room for " << extra << " more";
    }
  }
}

// The joined length of lines near 2 GiB each, on a 32-bit system's sizes (std::uint32_t) and on
// this system's: every LF of such a text becoming CR LF, or two such lines, pass 2^32 - 1; so does
// one line of 4 GiB, which a 32-bit size would wrap to nothing before any sum. The lines view
// address space that is reserved and never readable, since only their lengths count.
TEST(LineEndings, AJoinedLengthPastA32BitSizeIsNoSize) {
  constexpr std::size_t half = std::size_t{1} << 31;
  constexpr std::size_t whole = std::size_t{1} << 32;
  void *const space =
      mmap(nullptr, whole, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(space, MAP_FAILED);
  const auto *base = static_cast<const char *>(space);
  const struct {
    std::size_t first, second;
    const char *terminator;
    bool fits32;
  } cases[] = {
      {half - 1, half - 2, "\n", true}, // 2^32 - 1 exactly
      {half - 1, half - 1, "\n", false},  {half - 2, half - 2, "\r\n", false},
      {half - 3, half - 3, "\r\n", true}, {half, half, "", false},
      {whole - 1, 0, "", true},           {whole, 0, "", false},
      {whole - 1, 0, "\n", false},
  };
  for (const auto &c : cases) {
    const std::vector<Line> lines = {Line(base, c.first), Line(base, c.second)};
    const std::uint64_t length = std::uint64_t{c.first} + c.second + 2 * std::strlen(c.terminator);
    const auto narrow = c.fits32 ? std::optional(static_cast<std::uint32_t>(length)) : std::nullopt;
    EXPECT_EQ(joinedLengthIn<std::uint32_t>(lines, c.terminator), narrow)
        << c.first << " + " << c.second;
    EXPECT_EQ(joinedLengthIn<std::uint64_t>(lines, c.terminator), length);
  }
  munmap(space, whole);
}

// The longest line last, joined into exactly the room the lines need, which ends at a guard page:
// a chunk or a line end written one byte too far faults in any build. The line lies early in its
// text, with room to read whole chunks after it, or at the text's very end, where there is none.
TEST(LineEndings, JoinsTheLongestLineLastIntoExactlyItsRoom) {
  for (std::string terminator : {"", "\n", "\r", "\r\n"})
    for (bool atTextEnd : {false, true})
      for (std::size_t length = 0; length <= 200; ++length) {
        std::string longest;
        for (std::size_t i = 0; i < length; ++i) longest += static_cast<char>('a' + i % 26);
        const std::string shortLine = "z";
        const std::string text = atTextEnd
                                     ? shortLine + "\n" + longest
                                     : longest + "\n" + shortLine + "\n" + std::string(256, '.');
        GuardedBytes guardedText(text);
        const char *const longestAt = guardedText.data() + (atTextEnd ? shortLine.size() + 1 : 0);
        const char *const shortAt = guardedText.data() + (atTextEnd ? 0 : length + 1);
        const std::vector<Line> lines = {Line(shortAt, shortLine.size()), Line(longestAt, length)};
        const std::string expected = shortLine + terminator + longest + terminator;
        ASSERT_EQ(joinedLength(lines, terminator), expected.size());
        GuardedBytes out(expected.size());
        joinLinesInto(lines, terminator, out.data(), out.size(), guardedText.view());
        EXPECT_EQ(visible(out.view()), visible(expected))
            << length << " bytes" << (atTextEnd ? " at the text's end" : "");
      }
}

} // namespace
