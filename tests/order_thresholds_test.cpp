// orderLines on both sides of every size at which the fast ordering changes its way of working:
// list and group lengths (insertion, two-byte passes, the wide first pass), groups whose lines
// agree up to a zero byte or up to the last byte of a key, runs of passes that split off almost
// nothing before merging takes over, and lists that are in order already. Each case is held to the
// plain reference of the order.
#include "module/sort/code_paths.h"
#include "module/sort/order_lines.h"
#include "module/sort/radix_limits.h"
#include "module/sort/sort_options.h"
#include "tests/guarded_bytes.h"
#include "tests/ordering_fixture.h"
#include "testsupport/sort_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using radixlimits::insertionLimit;
using radixlimits::pairLimit;
using radixlimits::poorPassLimit;
using radixlimits::wideLimit;

#if defined(SORT_PORTABLE_PATHS)
static_assert(!sse2Blocks && !recordsInTheLineList, "this program runs the 32-bit build's paths");
#else
// Half the working memory of a sort rests on this: the rows below take their sizes from the flag.
static_assert(recordsInTheLineList == (sizeof(void *) == 8), "64-bit lists hold the records");
#endif

std::vector<std::size_t> around(std::size_t limit) { return {limit - 1, limit, limit + 1}; }

// Views of `lines` copied one after another into `text`: one text, so that every record's offset
// reaches its line in any build (lines allocated one by one may lie further apart than the
// records' 32-bit offsets reach, as under AddressSanitizer, and the list would take the plain
// sort).
template <class Lines>
std::vector<Line> inOneText(const Lines &lines, std::string &text) {
  for (const auto &line : lines) text.append(line);
  std::vector<Line> views;
  for (std::size_t at = 0; const auto &line : lines) {
    views.emplace_back(text.data() + at, line.size());
    at += line.size();
  }
  return views;
}

// Three bytes in front of every line: from column 3 the lines sort by the shape built here, from
// column 0 by those bytes first, so that both columns meet every group.
std::string behindColumn(LineMaker &maker, const std::string &line) {
  return maker.randomBytes(3, 5) + line;
}

void expectReferenceOrderOf(const std::vector<std::string> &lines, const std::string &name) {
  LineSet set;
  for (const std::string &line : lines) set.add(line);
  expectReferenceOrder(set.lines(), name, {0, 3});
}

std::string tag(std::size_t group) {
  return {static_cast<char>('A' + group % 26), static_cast<char>('a' + group / 26 % 26)};
}

// Lines that agree in their tag and `stem`, then vary: by random tails, or, with `cutByZero`, only
// behind a zero byte, so that they are equal lines that a sort may not tell apart by what follows.
std::vector<std::string> group(LineMaker &maker, std::size_t index, std::size_t size,
                               const std::string &stem, bool cutByZero) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < size; ++i) {
    std::string tail = maker.randomBytes(maker.pick(10), 4);
    if (cutByZero) tail = std::string(1, '\0') + maker.randomBytes(1 + maker.pick(6), 8);
    lines.push_back(behindColumn(maker, tag(index) + stem + tail));
  }
  return lines;
}

// The wide limit itself and one more are in GroupsBehindTheWideFirstPass.
TEST(OrderThresholds, ListsOfEveryLengthThatChangesThePath) {
  LineMaker maker(41);
  std::vector<std::size_t> counts = around(insertionLimit);
  for (std::size_t count : around(pairLimit)) counts.push_back(count);
  counts.push_back(wideLimit - 1);
  for (std::size_t count : counts) {
    LineSet set;
    while (set.lines().size() < count) set.add(maker.next(set.lines()));
    expectReferenceOrder(set.lines(), std::to_string(count) + " random lines", {0, 3});
  }
}

// Groups just below and above the insertion and two-byte limits, one behind the other, each with
// a stem of 0 to 9 bytes, so that the byte on which a group splits falls at every place of a key
// (the last one among them, where two-byte passes cannot go).
std::vector<std::string> groupsAroundLimits(LineMaker &maker, bool cutByZero) {
  std::vector<std::string> lines;
  std::size_t next = 0;
  for (std::size_t limit : {insertionLimit, pairLimit})
    for (std::size_t size : around(limit))
      for (std::size_t stem = 0; stem < 10; stem += limit == pairLimit ? 3 : 1) {
        const std::vector<std::string> made =
            group(maker, next++, size, maker.randomBytes(stem, 6), cutByZero);
        lines.insert(lines.end(), made.begin(), made.end());
      }
  std::shuffle(lines.begin(), lines.end(), std::mt19937(3));
  return lines;
}

TEST(OrderThresholds, GroupsOfEveryLengthThatChangesThePath) {
  LineMaker maker(43);
  expectReferenceOrderOf(groupsAroundLimits(maker, false), "groups with random tails");
  expectReferenceOrderOf(groupsAroundLimits(maker, true), "groups equal up to a zero byte");
}

// The wide first pass sorts by two bytes at once and hands each pair's lines on: pairs holding a
// group of every length around the limits, lines that end or meet a zero byte within the pair,
// and random lines to bring the list to the wide limit and one more.
TEST(OrderThresholds, GroupsBehindTheWideFirstPass) {
  for (std::size_t count : {wideLimit, wideLimit + 1}) {
    LineMaker maker(47);
    std::vector<std::string> lines = groupsAroundLimits(maker, false);
    const std::vector<std::string> cut = groupsAroundLimits(maker, true);
    lines.insert(lines.end(), cut.begin(), cut.end());
    // Parts that end, or meet a zero byte, within the pair: equal lines, whatever follows.
    const std::string endings[] = {"", "A", std::string(1, '\0'), std::string("A\0", 2)};
    for (const std::string &ending : endings)
      for (std::size_t i = 0; i < insertionLimit + 2; ++i) {
        const bool zero = ending.find('\0') != std::string::npos;
        lines.push_back(behindColumn(maker, ending + (zero ? maker.randomBytes(3, 8) : "")));
      }
    std::vector<Line> earlier;
    while (lines.size() < count) lines.push_back(maker.next(earlier));
    lines.resize(count);
    std::shuffle(lines.begin(), lines.end(), std::mt19937(5));
    expectReferenceOrderOf(lines, std::to_string(count) + " lines in wide groups");
  }
}

// A group whose passes each split off one line: `peels` lines that are prefixes of all the
// others, `spacing` bytes apart from `offset` on, then the rest splitting in two. One byte a pass
// in a long group and two in a short one, so spacings of 1 and 2 make every peel one poor pass.
std::vector<std::string> peelingGroup(LineMaker &maker, std::size_t size, std::size_t peels,
                                      std::size_t spacing, std::size_t offset) {
  const std::string stem = maker.randomBytes(offset + peels * spacing, 6);
  std::vector<std::string> lines;
  for (std::size_t j = 0; j < peels; ++j) lines.push_back(stem.substr(0, offset + j * spacing));
  while (lines.size() < size)
    lines.push_back(stem + (lines.size() % 2 ? "x" : "Y") + maker.randomBytes(maker.pick(6), 4));
  std::shuffle(lines.begin(), lines.end(), std::mt19937(static_cast<unsigned>(size + offset)));
  for (std::string &line : lines) line = behindColumn(maker, line);
  return lines;
}

TEST(OrderThresholds, PassesThatSplitOffAlmostNothingUpToAndBeyondTheMergeLimit) {
  LineMaker maker(53);
  struct Way {
    std::size_t size;
    std::size_t spacing;
  };
  for (const Way way : {Way{pairLimit / 5, 2}, Way{pairLimit + pairLimit / 2, 1}})
    for (std::size_t peels : around(static_cast<std::size_t>(poorPassLimit)))
      for (std::size_t offset = 0; offset <= 8; ++offset)
        expectReferenceOrderOf(peelingGroup(maker, way.size, peels, way.spacing, offset),
                               std::to_string(peels) + " peels " + std::to_string(way.spacing) +
                                   " bytes apart from byte " + std::to_string(offset) + " of " +
                                   std::to_string(way.size) + " lines");
}

// The merge that takes over from poor passes reads the records of its group and no others. Nested
// prefixes two bytes apart peel one line off a pass until merging takes over, and what is left,
// the longest lines, is the last group of the records; the working memory ends at a guard page
// (right after them where the list holds the second array), so one record too many faults at
// once. No zero bytes, so that the merge goes by its counts alone.
TEST(OrderThresholds, AMergedGroupAtTheEndOfTheRecordsReadsNoRecordPastIt) {
  const std::string stem = "stemlineWITHaLONGsharedPREFIXofBYTES";
  std::vector<std::string> made;
  for (std::size_t j = 0; j <= 3 * poorPassLimit; ++j) made.push_back(stem.substr(0, 8 + 2 * j));
  for (std::size_t i = 0; made.size() < 3 * insertionLimit; ++i)
    made.push_back(stem + (i % 2 ? "x" : "Y") +
                   std::string(1 + i % 7, static_cast<char>('a' + i % 5)));
  std::shuffle(made.begin(), made.end(), std::mt19937(71));
  std::string text;
  const std::vector<Line> given = inOneText(made, text);
  for (bool caseSensitive : {true, false}) {
    GuardedBytes scratch(*orderingBytes(given.size()));
    sortOptions = {caseSensitive, false, 0};
    std::vector<Line> lines = given;
    orderLines(lines, true, {reinterpret_cast<unsigned char *>(scratch.data()), scratch.size()});
    EXPECT_EQ(orderFault(given, lines, {0, caseSensitive, true}), "")
        << (caseSensitive ? "case" : "no case");
  }
}

// Lists in order, which are left as they are, and lists one swap away from it, which are not.
TEST(OrderThresholds, ListsInOrderAlreadyAndOneSwapAway) {
  LineMaker maker(59);
  std::vector<std::string> random;
  LineSet made;
  while (made.lines().size() < 600) made.add(maker.next(made.lines()));
  for (Line line : made.lines()) random.emplace_back(line);
  std::vector<std::string> caseVariants;
  for (std::size_t i = 0; i < 300; ++i)
    caseVariants.push_back(std::string(1, "aA"[i % 2]) + std::string(1, "bB"[i / 2 % 2]) +
                           std::string(i % 3, '\0') + "z");
  for (const auto &[name, lines] :
       {std::pair{"random lines", random},
        std::pair{"lines that differ in case and behind zero bytes", caseVariants}})
    for (bool foldCase : {false, true}) {
      std::vector<std::string> inOrder = lines;
      std::stable_sort(inOrder.begin(), inOrder.end(),
                       [&](const std::string &a, const std::string &b) {
                         return referenceLess(a, b, {0, !foldCase});
                       });
      const std::string how =
          std::string(name) + (foldCase ? " in order without case" : " in order with case");
      expectReferenceOrderOf(inOrder, how);
      for (std::size_t at : {std::size_t{0}, inOrder.size() / 2, inOrder.size() - 2}) {
        std::vector<std::string> swapped = inOrder;
        std::swap(swapped[at], swapped[at + 1]);
        expectReferenceOrderOf(swapped, how + ", lines " + std::to_string(at) + " and " +
                                            std::to_string(at + 1) + " swapped");
      }
    }
}

// Lines shaped like log lines: one date, then a time whose colons and dot stand at fixed places,
// bytes that every line shares and that the first key leaves out, then a tail. Few distinct times,
// so that many lines tie on the first key; the tails nest, end early and hold zero bytes.
std::string logLine(LineMaker &maker, bool zedCase) {
  const auto digit = [&](std::size_t bound) { return static_cast<char>('0' + maker.pick(bound)); };
  std::string line = "2026-12-14T1";
  line += {digit(2), ':', '0', digit(3), ':', digit(2), digit(4), '.', digit(3), digit(10)};
  line += zedCase && maker.pick(2) ? "z " : "Z ";
  switch (maker.pick(4)) {
  case 0:
    return line + std::string(maker.pick(12), 'n');
  case 1:
    return line + maker.randomBytes(maker.pick(6), 4) + std::string(1, '\0') + "after";
  default:
    return line + maker.randomBytes(maker.pick(20), 8);
  }
}

// What is wrong with some lines of a list, if anything: a line that holds another byte where all
// the others share one, or that ends there, does not fit the key that leaves those bytes out.
struct Misfits {
  const char *name;
  std::vector<std::string> lines;
};

TEST(OrderThresholds, ListsWhoseLinesShareBytesAtFixedPlaces) {
  const Misfits misfits[] = {
      {"every line fits", {}},
      {"a line with another byte where the others share a colon", {"2026-12-14T10-03:12.34Z x"}},
      {"a line that ends at a shared colon", {"2026-12-14T10:03"}},
      {"a line with a zero byte at a shared colon", {std::string("2026-12-14T10:03\0:12", 20)}},
      {"a line that ends at a byte that differs", {"2026-12-14T10:03:1"}},
      // Both end within the shared "Z " and agree before: the longer one must come second.
      {"two lines that end at different shared bytes",
       {"2026-12-14T10:03:12.34Z", "2026-12-14T10:03:12.34"}},
      // The shorter ends where the others hold the dot, the longer just past it, at a byte that
      // differs: their keys agree, and only the shorter one's misfit puts it first.
      {"a line that ends at the shared dot, after one that holds it",
       {"2026-12-14T10:03:12.", "2026-12-14T10:03:12"}},
  };
  for (std::size_t count : {insertionLimit + 8, pairLimit - 100, 3 * pairLimit, wideLimit})
    for (const Misfits &misfit : misfits)
      for (bool zedCase : {false, true}) {
        // The wide pass counts its buckets from the first keys, made twice when a line misfits.
        if (count == wideLimit && (&misfit - misfits > 1 || !zedCase)) continue;
        LineMaker maker(61);
        std::vector<std::string> lines;
        while (lines.size() < count) lines.push_back(behindColumn(maker, logLine(maker, zedCase)));
        // From the second line on: no sample of the list meets them, only the check of every line.
        for (std::size_t i = 0; i < misfit.lines.size(); ++i)
          lines[1 + i] = behindColumn(maker, misfit.lines[i]);
        expectReferenceOrderOf(lines, std::to_string(count) + " log lines, " + misfit.name +
                                          (zedCase ? ", the Z in either case" : ""));
      }
}

// The working memory of a list, on a 32-bit system's sizes (std::uint32_t) at the count where it
// first passes 2^32 - 1 and on both sides of it, and on this system's: a size that wraps would
// allocate a block far too small, and the records would be written past its end.
TEST(OrderThresholds, WorkingMemoryPastA32BitSizeIsNoSize) {
  // Bytes a line in this layout, and the counts that the wide first pass adds.
  constexpr std::uint64_t perLine = recordsInTheLineList ? 16 : 32;
  constexpr std::uint64_t counts = std::uint64_t{1} << 18;
  constexpr std::uint64_t lastThatFits = (UINT32_MAX - counts) / perLine;
  // The counts come with 2^17 lines, the size the benchmarks' notes give for the block, and not
  // with one line fewer: written out here, as the rows at the limit move with the limit itself.
  constexpr std::uint64_t countsFrom = std::uint64_t{1} << 17;
  // 2^27 lines of 32 bytes wrap to nothing at all; of 16 bytes, 2^28 lines do.
  const std::uint64_t lineCounts[] = {2,
                                      wideLimit - 1,
                                      wideLimit,
                                      lastThatFits,
                                      lastThatFits + 1,
                                      std::uint64_t{1} << 27,
                                      std::uint64_t{1} << 28,
                                      UINT32_MAX};
  for (const std::uint64_t count : lineCounts) {
    const std::uint64_t bytes = perLine * count + (count >= countsFrom ? counts : 0);
    const auto narrow =
        count <= lastThatFits ? std::optional(static_cast<std::uint32_t>(bytes)) : std::nullopt;
    EXPECT_EQ(radixOrderBytes(static_cast<std::uint32_t>(count)), narrow) << count << " lines";
    EXPECT_EQ(radixOrderBytes(count), std::optional<std::uint64_t>(bytes)) << count;
  }
  EXPECT_FALSE(radixOrderBytes(UINT64_MAX / perLine + 1)) << "a 64-bit size wraps as well";
}

#if defined(SORT_PORTABLE_PATHS)
// Where a view is smaller than a record, as on 32-bit systems, the line list cannot hold the
// second array of records, and the passes must move them through the second half of the working
// memory. Views here are as large as records, so only that half shows where they went.
TEST(OrderThresholds, TheSecondArrayLiesInTheWorkingMemoryWhereTheListCannotHoldIt) {
  LineMaker maker(67);
  LineSet set;
  while (set.lines().size() < 200) set.add(maker.next(set.lines()));
  std::string text;
  std::vector<Line> lines = inOneText(set.lines(), text);
  const std::vector<Line> given = lines;
  const std::size_t bytes = *orderingBytes(lines.size());
  ASSERT_EQ(bytes, 2 * sizeof(linekeys::Record) * lines.size());
  std::vector<unsigned char> scratch(bytes, 0xA5);
  sortOptions = {true, false, 0};
  orderLines(lines, true, scratch);
  EXPECT_EQ(orderFault(given, lines, {0, true, true}), "");
  EXPECT_TRUE(std::any_of(scratch.begin() + bytes / 2, scratch.end(), [](unsigned char byte) {
    return byte != 0xA5;
  })) << "no record passed through the second half";
}
#endif

} // namespace
