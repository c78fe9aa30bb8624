// Line ordering: the two predicates byte by byte, and orderLines' stability and reversal.
#include "module/sort/case_fold.h"
#include "module/sort/order_lines.h"
#include "module/sort/sort_options.h"
#include "tests/test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Column 0 means the whole line, so the column flag is set only for a nonzero column. The Line
// views point into the input strings while orderLines sorts them in place.
Lines ordered(const Lines &input, std::uint32_t column, bool caseSensitive, bool ascending) {
  sortOptions = {caseSensitive, column != 0, column};
  std::vector<Line> lines(input.begin(), input.end());
  orderLines(lines, ascending);
  return Lines(lines.begin(), lines.end());
}

struct OrderCase {
  const char *name;
  Lines input;
  std::uint32_t column;
  bool caseSensitive;
  bool ascending;
  Lines expected;
};

// Ignoring case, letters compare as upper case, so '[' and '_' move after every letter. Ascending
// gives "Cherry" before "[x]", whereas with case "[x]" falls between "Cherry" and "apple".
const Lines fruit = {"banana", "Cherry", "apple", "_tmp", "Apple", "[x]", "apple pie", ""};
const Lines numbered = {"03 pear", "01 Plum", "02 apple", "7", "04 Apple"};
// Ignoring case, the ties keep their input order ascending ("A" before "a", "b" before "B").
// Descending is the exact reverse of that, ties included.
const Lines ties = {"b", "A", "a", "B"};
// Each pair differs only after its zero byte, so the stable order keeps "99" ahead of "11" even
// though "11" is the smaller by bytes.
const Lines sharedColons = {"1:23:45\00099"s, "1:23:45\00011"s, "2:34:5678", "0:12:3456"};

// In the column-1 cases, the keys are "b", "", "a", "2" and "". The empty keys of "1" and "" tie,
// so those two lines keep their input order.
const OrderCase orderCases[] = {
    {"fruit, case, ascending",
     fruit,
     0,
     true,
     true,
     {"", "Apple", "Cherry", "[x]", "_tmp", "apple", "apple pie", "banana"}},
    {"fruit, case, descending",
     fruit,
     0,
     true,
     false,
     {"banana", "apple pie", "apple", "_tmp", "[x]", "Cherry", "Apple", ""}},
    {"fruit, no case, ascending",
     fruit,
     0,
     false,
     true,
     {"", "apple", "Apple", "apple pie", "banana", "Cherry", "[x]", "_tmp"}},
    {"fruit, no case, descending",
     fruit,
     0,
     false,
     false,
     {"_tmp", "[x]", "Cherry", "banana", "apple pie", "Apple", "apple", ""}},
    {"column 3, case, ascending",
     numbered,
     3,
     true,
     true,
     {"7", "04 Apple", "01 Plum", "02 apple", "03 pear"}},
    {"column 3, no case, ascending",
     numbered,
     3,
     false,
     true,
     {"7", "02 apple", "04 Apple", "03 pear", "01 Plum"}},
    {"column 3, no case, descending",
     numbered,
     3,
     false,
     false,
     {"01 Plum", "03 pear", "04 Apple", "02 apple", "7"}},
    {"ties, case, ascending", ties, 0, true, true, {"A", "B", "a", "b"}},
    {"ties, case, descending", ties, 0, true, false, {"b", "a", "B", "A"}},
    {"ties, no case, ascending", ties, 0, false, true, {"A", "a", "b", "B"}},
    {"ties, no case, descending", ties, 0, false, false, {"B", "b", "a", "A"}},
    {"no lines", {}, 0, false, false, {}},
    {"one line", {"x"}, 0, true, false, {"x"}},
    {"all equal ignoring case keep order",
     {"apple", "APPLE", "Apple"},
     0,
     false,
     true,
     {"apple", "APPLE", "Apple"}},
    {"all equal ignoring case reversed",
     {"apple", "APPLE", "Apple"},
     0,
     false,
     false,
     {"Apple", "APPLE", "apple"}},
    {"lines ending before the column come first, in order",
     {"xb", "1", "ya", "22", ""},
     1,
     true,
     true,
     {"1", "", "22", "ya", "xb"}},
    {"lines ending before the column come last, reversed",
     {"xb", "1", "ya", "22", ""},
     1,
     true,
     false,
     {"xb", "ya", "22", "", "1"}},
    // Lines that share bytes at fixed places, as timestamps share their colons, get a first key
    // without them: a zero byte ends a line's part there, and the bytes after it must not count.
    {"equal up to a zero byte, among lines sharing colons",
     sharedColons,
     0,
     true,
     true,
     {"0:12:3456", "1:23:45\00099"s, "1:23:45\00011"s, "2:34:5678"}},
    {"equal up to a zero byte, among lines sharing colons, reversed",
     sharedColons,
     0,
     false,
     false,
     {"2:34:5678", "1:23:45\00011"s, "1:23:45\00099"s, "0:12:3456"}},
};

TEST(OrderLines, GivesTheOrderOfEachCase) {
  for (const OrderCase &c : orderCases)
    EXPECT_EQ(ordered(c.input, c.column, c.caseSensitive, c.ascending), c.expected) << c.name;
}

// How a sorts against b: -1 before, 0 equal, 1 after.
struct PredicateCase {
  std::string a;
  std::string b;
  // This is the byte offset where the comparison starts. A line shorter than it compares as empty,
  // which is why "ab" equals "abc" from column 3 but comes before "abcd".
  std::uint32_t column;
  int withCase;
  int ignoringCase;
};

// Bytes compare unsigned and without any numeric reading, so "x=100" comes before "x=9", and tab
// comes before space. A zero byte ends the compared part: "ab\0" equals "ab". Zero bytes before
// the column do not end the line, so "\0\0b" still compares "b" against "a". High bytes are not
// folded together, so 0xC9 stays before 0xE9 when case is ignored.
const PredicateCase predicateCases[] = {
    {"apple", "apple pie", 0, -1, -1},
    {"a", "a\t", 0, -1, -1},
    {"a\t", "a ", 0, -1, -1},
    {"a ", "ab", 0, -1, -1},
    {"x=10", "x=100", 0, -1, -1},
    {"x=100", "x=9", 0, -1, -1},
    {"Zebra", "apple", 0, -1, 1},
    {"apple", "APPLE", 0, 1, 0},
    {"[x]", "apple", 0, -1, 1},
    {"Zz", "[", 0, -1, -1},
    {"`", "a", 0, -1, 1},
    {"{", "z", 0, 1, 1},
    {"~", "Z", 0, 1, 1},
    {"|", "A", 0, 1, 1},
    {"9", "A", 0, -1, -1},
    {" ", "a", 0, -1, -1},
    {"\x7F", "\x80", 0, -1, -1},
    {"z", "\x80", 0, -1, -1},
    {"\xC9t\xC9", "\xE9t\xE9", 0, -1, -1},
    {std::string("ab\0x", 4), std::string("ab\0y", 4), 0, 0, 0},
    {std::string("ab\0", 3), "ab", 0, 0, 0},
    {std::string("a\0", 2), "a\x01", 0, -1, -1},
    {"zzb", "aaa", 2, 1, 1},
    {std::string("\0\0b", 3), "xxa", 2, 1, 1},
    {"\tabcA", "1234b", 4, -1, -1},
    {"ab", "abc", 3, 0, 0},
    {"ab", "abcd", 3, -1, -1},
    {"abcd", "xyzD", 3, 1, 0},
};

// Both directions are asked. A pair where both orders hold would break the strict ordering a sort
// relies on, so it fails the test and still reports -1.
int relation(bool (*less)(Line, Line), const std::string &a, const std::string &b) {
  const bool before = less(a, b);
  const bool after = less(b, a);
  EXPECT_FALSE(before && after) << "both orders hold for " << visible(a) << " and " << visible(b);
  return before ? -1 : after ? 1 : 0;
}

TEST(OrderLines, PredicatesCompareBytesFromTheColumn) {
  for (const PredicateCase &c : predicateCases) {
    // The case flag is left false because each predicate is called directly, and only the column
    // is read from the options here.
    sortOptions = {false, false, c.column};
    EXPECT_EQ(relation(lessCaseSensitive, c.a, c.b), c.withCase)
        << visible(c.a) << " vs " << visible(c.b) << " from column " << c.column;
    EXPECT_EQ(relation(lessIgnoringCase, c.a, c.b), c.ignoringCase)
        << visible(c.a) << " vs " << visible(c.b) << " from column " << c.column;
  }
}

// The word-wide fold used for keys must be the table's rule in every byte of a word, whatever the
// bytes beside it: its carries may not cross from one byte into the next.
TEST(OrderLines, FoldsAWordAsTheTableFoldsEachByte) {
  // Every byte value is placed in every lane, next to all-zero, all-one and mixed neighbours, so a
  // carry leaking into an adjacent byte shows up in some lane.
  for (int lane = 0; lane < 8; ++lane)
    for (int byte = 0; byte < 256; ++byte)
      for (std::uint64_t beside : {std::uint64_t{0}, ~std::uint64_t{0}, 0x6061627A7B7F8040u}) {
        const int shift = 8 * lane;
        // This clears the lane in the neighbour word and puts the byte there. For example, lane 2
        // means shift 16 and replaces bits 16 to 23.
        const std::uint64_t word =
            (beside & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t(byte) << shift);
        std::uint64_t expected = 0;
        // The expected word applies foldTable to each of the eight bytes separately and
        // reassembles them in their own lanes.
        for (int i = 0; i < 8; ++i)
          expected |= std::uint64_t{foldTable[(word >> (8 * i)) & 0xFF]} << (8 * i);
        EXPECT_EQ(foldWord(word), expected) << "byte " << byte << " in lane " << lane;
      }
}

TEST(OrderLines, NoLineIsLessThanItself) {
  // Column 0 is set here because the cases' own columns are not needed to check that no line is
  // less than itself.
  sortOptions = {false, false, 0};
  for (const PredicateCase &c : predicateCases) {
    // Irreflexivity is checked on every predicate case, including lines with zero bytes and empty
    // parts.
    EXPECT_FALSE(lessCaseSensitive(c.a, c.a)) << visible(c.a);
    EXPECT_FALSE(lessIgnoringCase(c.a, c.a)) << visible(c.a);
  }
}

} // namespace
