// orderLines against a plain reference of the order: random lines from a small alphabet of the
// bytes that matter, every column and predicate and direction, and a table of edges. Each line
// lives in an allocation of its own size, so AddressSanitizer sees any read past a line's end.
#include "module/sort/order_lines.h"
#include "module/sort/sort_options.h"
#include "tests/ordering_fixture.h"
#include "testsupport/sort_reference.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

TEST(OrderReference, RandomLinesComeOutInTheReferenceOrder) {
  unsigned seed = 1;
  for (std::size_t count : {2, 3, 7, 31, 32, 33, 64, 200, 1000, 4000}) {
    LineMaker maker(seed++);
    LineSet set;
    while (set.lines().size() < count) set.add(maker.next(set.lines()));
    expectReferenceOrder(set.lines(),
                         std::to_string(count) + " random lines, seed " + std::to_string(seed - 1));
  }
}

TEST(OrderReference, ThePredicatesAgreeWithTheReference) {
  LineMaker maker(99);
  LineSet set;
  while (set.lines().size() < 400) set.add(maker.next(set.lines()));
  const std::vector<Line> &lines = set.lines();
  for (std::uint32_t column : {0u, 3u, 8u, 11u, 5000u}) {
    sortOptions = {false, true, column};
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const Line a = lines[i];
      const Line b = lines[(i * 7919) % lines.size()];
      EXPECT_EQ(lessCaseSensitive(a, b), referenceLess(a, b, {column, true}))
          << visible(a) << " vs " << visible(b) << " from column " << column;
      EXPECT_EQ(lessIgnoringCase(a, b), referenceLess(a, b, {column, false}))
          << visible(a) << " vs " << visible(b) << " from column " << column;
    }
  }
}

std::string repeated(std::size_t count, char byte) { return std::string(count, byte); }

struct EdgeCase {
  const char *name;
  std::vector<std::string> lines;
};

std::vector<std::string> nestedPrefixes(std::size_t longest, bool shuffled) {
  std::vector<std::string> lines;
  for (std::size_t length = 1; length <= longest; ++length) lines.push_back(repeated(length, 'a'));
  if (shuffled) std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
  return lines;
}

std::vector<std::string> casedCopies(std::string_view line, std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    std::string copy(line);
    for (std::size_t j = 0; j < copy.size(); ++j)
      if ((i >> (j % 16)) & 1) copy[j] = static_cast<char>(copy[j] ^ 0x20);
    lines.push_back(copy);
  }
  return lines;
}

// Every line begins with the same 44 bytes (some in other case); `odd` is one more line that
// shares only a part of them, or ends inside them.
std::vector<std::string> sharedPrefixLines(const std::string &odd) {
  const std::string prefix = "/srv/projects/sort/build/output/2026-12-14/";
  std::vector<std::string> lines;
  std::mt19937 random(11);
  for (int i = 0; i < 200; ++i) {
    std::string line = prefix + repeated(random() % 12, static_cast<char>('a' + random() % 3));
    if (i % 7 == 0) line[5] = static_cast<char>(line[5] ^ 0x20);
    lines.push_back(line);
  }
  lines.push_back(prefix);
  if (!odd.empty()) lines.insert(lines.begin() + 100, prefix.substr(0, 20) + odd + "tail");
  return lines;
}

TEST(OrderReference, EdgesComeOutInTheReferenceOrder) {
  const std::string zeros("\0\0\0\0\0\0\0\0", 8);
  const EdgeCase edges[] = {
      {"no lines", {}},
      {"one line", {"only"}},
      {"one empty line", {""}},
      {"all equal", std::vector<std::string>(100, "same line")},
      {"all empty", std::vector<std::string>(100, "")},
      {"all equal ignoring case, long", casedCopies(repeated(150, 'q') + "tail", 300)},
      {"exactly 8 and 16 bytes",
       {"abcdefgh", "abcdefghABCDEFGH", "ABCDEFGH", "abcdefgh", "abcdefghabcdefgh", "abcdefg",
        "abcdefghi", "ABCDEFGHabcdefgh", "abcdefgh", "abcdefghABCDEFGh"}},
      {"zero bytes at every place of a key",
       {zeros, "a" + zeros, "ab" + zeros + "x", std::string("abcdefg\0z", 9),
        std::string("abcdefgh\0y", 10), "abcdefgh", "abcdefg", "", std::string("\0", 1)}},
      {"nested prefixes, in order", nestedPrefixes(600, false)},
      {"in order but for the last line", {"apple", "Apple", "banana", "cherry", "date", "BANANA"}},
      {"nested prefixes, shuffled", nestedPrefixes(3000, true)},
      {"nested prefixes, reversed",
       [] {
         std::vector<std::string> lines = nestedPrefixes(700, false);
         std::reverse(lines.begin(), lines.end());
         return lines;
       }()},
      {"long shared prefix, then one differing byte",
       [] {
         std::vector<std::string> lines;
         for (int i = 0; i < 500; ++i)
           lines.push_back(repeated(100 + i % 37, 'p') + static_cast<char>('A' + (i * 7) % 58));
         return lines;
       }()},
      {"high bytes against letters", {"\xFF", "\x80", "z", "Z", "\x7F", "\xC9t", "\xE9t", "{"}},
      {"one prefix shared by every line", sharedPrefixLines(std::string())},
      {"nested prefixes in a group small enough for two-byte passes, long lines",
       [] {
         std::vector<std::string> lines;
         for (std::size_t length = 1000; length > 0; --length)
           lines.push_back(repeated(4 * length, 'n'));
         return lines;
       }()},
      {"nested prefixes, some cut short by a zero byte",
       [] {
         std::vector<std::string> lines = nestedPrefixes(900, true);
         for (std::size_t i = 0; i < lines.size(); i += 3)
           lines[i] += std::string("\0", 1) + static_cast<char>('a' + i % 7);
         return lines;
       }()},
      // Each pass on two bytes peels off one prefix, four passes in a row, and then most of the
      // group is lines equal up to a zero byte: what follows it must not order them.
      {"nested prefixes two bytes apart, then lines equal up to a zero byte",
       [] {
         std::vector<std::string> lines;
         for (int i = 0; i < 100; ++i)
           lines.push_back(std::string("aaaaaaa\0#", 9) + std::to_string(999 - i));
         for (const char *line : {"aaaaa", "aaa", "a", "aaaaaaaa"}) lines.push_back(line);
         return lines;
       }()},
      {"a zero byte inside the bytes every line shares",
       {std::string("abc\0xyz", 7), std::string("abc\0xyq", 7), std::string("ABC\0xya", 7),
        std::string("abc\0xy", 6), std::string("abc\0xyb", 7)}},
      {"a shared prefix cut short by a zero byte", sharedPrefixLines(std::string("\0", 1))},
      {"a shared prefix cut short by a line's end", sharedPrefixLines("/srv/data/")},
  };
  for (const EdgeCase &edge : edges) {
    LineSet set;
    for (const std::string &line : edge.lines) set.add(line);
    expectReferenceOrder(set.lines(), edge.name);
  }
}

// Long equal stretches are compared in chunks that grow and then halve, and the prefix that all
// lines share is found from the first line on: a first line as long as any, then lines that agree
// with it up to every place a chunk or a half may end, the first of them differing first.
TEST(OrderReference, LongLinesThatDifferFirstAtEachPlaceFarIn) {
  const auto differingAt = [](std::size_t at, char byte) {
    std::string line = repeated(300, 'q');
    line[at] = byte;
    return line;
  };
  for (std::size_t at = 60; at < 260; ++at) {
    LineSet set;
    set.add(repeated(300, 'q'));
    set.add(differingAt(at, 'a'));
    set.add(differingAt(at + 40, 'z'));
    expectReferenceOrder(set.lines(), "differing first at " + std::to_string(at), {0, 3});
  }
}

TEST(OrderReference, NoLoadReadsPastTheLastLineOfOneBuffer) {
  // Lines of every length up to 17 packed back to back, the last one ending where the buffer
  // ends, as a sort run's lines do: only AddressSanitizer can see a read past it.
  for (std::size_t last = 0; last <= 17; ++last) {
    std::string text;
    std::vector<std::size_t> lengths;
    for (std::size_t length = 17; length > 0; --length) {
      text += repeated(length, static_cast<char>('a' + length % 3));
      lengths.push_back(length);
    }
    text += repeated(last, 'b');
    lengths.push_back(last);
    const std::unique_ptr<char[]> buffer(new char[text.size()]);
    std::copy(text.begin(), text.end(), buffer.get());
    std::vector<Line> lines;
    std::size_t at = 0;
    for (std::size_t length : lengths) {
      lines.emplace_back(buffer.get() + at, length);
      at += length;
    }
    expectReferenceOrder(lines, "last line of " + std::to_string(last) + " bytes");
  }
}

#if defined(__linux__) && UINTPTR_MAX > UINT32_MAX
TEST(OrderReference, LinesFarApartInMemoryComeOutInTheReferenceOrder) {
  // The fast ordering counts where lines start in 32 bits, from the lowest one; lines more than
  // 4 GiB apart take another way, which must give the same order.
  constexpr std::size_t span = (std::size_t{5} << 30);
  constexpr std::size_t page = 4096;
  void *reserved =
      mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  char *low = static_cast<char *>(reserved);
  char *high = low + span - page;
  ASSERT_EQ(mprotect(low, page, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(high, page, PROT_READ | PROT_WRITE), 0);
  LineMaker maker(17);
  std::vector<Line> lines;
  std::size_t used[2] = {};
  while (lines.size() < 100) {
    const std::string line = maker.next(lines).substr(0, 30);
    const int side = static_cast<int>(lines.size() % 2);
    char *at = (side == 0 ? low : high) + used[side];
    std::copy(line.begin(), line.end(), at);
    used[side] += line.size();
    lines.emplace_back(at, line.size());
  }
  expectReferenceOrder(lines, "lines 5 GiB apart");
  munmap(reserved, span);
}
#endif

TEST(OrderReference, TheCheckerRejectsAWrongOrder) {
  LineSet set;
  for (const char *line : {"b", "A", "a", "B"}) set.add(line);
  const std::vector<Line> &input = set.lines();
  // Ignoring case, A and a are equal and must keep their order: swapping them is the fault that
  // a sort with a flipped comparison or without stability makes.
  std::vector<Line> wrong = {input[2], input[1], input[0], input[3]};
  EXPECT_NE(orderFault(input, wrong, {0, false, true}), "");
  // The same text from other views of it is still wrong: the lines must be the input's own.
  const std::string copy = "A";
  std::vector<Line> copied = {copy, input[2], input[0], input[3]};
  EXPECT_NE(orderFault(input, copied, {0, false, true}), "");
  std::vector<Line> right = {input[1], input[2], input[0], input[3]};
  EXPECT_EQ(orderFault(input, right, {0, false, true}), "");
  EXPECT_NE(orderFault(input, right, {0, false, false}), "");
}

} // namespace
