// The reference run and its checker, which the fuzzers and the other reliability checks trust:
// the reference gives the documented orders, and the checker complains about every kind of wrong
// result fed to it.
#include "testsupport/sort_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

struct OrderCase {
  const char *name;
  Lines input;
  ReferenceOptions options;
  Lines expected;
};

const Lines fruit = {"banana", "Cherry", "apple", "_tmp", "Apple", "[x]", "apple pie", ""};

// The worked examples of the line ordering, written out by hand.
const OrderCase orderCases[] = {
    {"case counts",
     fruit,
     {0, true, true},
     {"", "Apple", "Cherry", "[x]", "_tmp", "apple", "apple pie", "banana"}},
    {"case ignored, descending",
     fruit,
     {0, false, false},
     {"_tmp", "[x]", "Cherry", "banana", "apple pie", "Apple", "apple", ""}},
    {"from column 3",
     {"03 pear", "01 Plum", "02 apple", "7", "04 Apple"},
     {3, false, true},
     {"7", "02 apple", "04 Apple", "03 pear", "01 Plum"}},
    {"ties reversed", {"b", "A", "a", "B"}, {0, false, false}, {"B", "b", "a", "A"}},
    {"a zero byte ends the comparison",
     {"x\0b"s, "x\0a"s, "x"},
     {0, true, true},
     {"x\0b"s, "x\0a"s, "x"}},
    {"high bytes unfolded", {"\xE9", "\xC9", "z"}, {0, false, true}, {"z", "\xC9", "\xE9"}},
};

TEST(Reference, GivesTheDocumentedOrders) {
  for (const OrderCase &c : orderCases)
    EXPECT_EQ(referenceOrder(c.input, c.options), c.expected) << c.name;
}

TEST(Reference, SplitsAndJoinsByTheRangesOwnLineEnds) {
  const struct {
    std::string range;
    std::string sorted;
  } cases[] = {
      {"b\n\na\n", "\na\nb\n"},         {"b\r\rc", "\rb\rc\r"}, {"b\r\nc\na", "a\r\nb\r\nc\r\n"},
      {"b\r\r\na\r\n", "a\r\nb\r\r\n"}, {"zyx", "zyx"},         {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(referenceSortedRange(c.range + '\0', {}), c.sorted) << c.range;
  // The byte behind the range is searched for line ends too.
  EXPECT_EQ(referenceSortedRange("b a\r", {}), "b a\r");
  EXPECT_EQ(referenceSortedRange("b\na\n\r", {}), "a\r\nb\r\n");
}

struct WrongResult {
  const char *name;
  std::string after;
  const char *complaint;
};

template <std::size_t count>
void expectComplaints(const SortRunRecord &run, const WrongResult (&wrongResults)[count]) {
  for (const WrongResult &wrong : wrongResults) {
    const std::vector<std::string> problems = checkSortRun(run, wrong.after);
    bool named = false;
    for (const std::string &problem : problems)
      named = named || problem.find(wrong.complaint) != std::string::npos;
    EXPECT_TRUE(named) << wrong.name << ": expected \"" << wrong.complaint << "\" among "
                       << ::testing::PrintToString(problems);
  }
}

TEST(Reference, CheckerComplainsAboutEveryWrongResult) {
  // Lines 2 to 5 of "top\nd\nb\n\nC\nc\nend" are sorted, case ignored, descending.
  const SortRunRecord run{"top\nd\nb\n\nC\nc\nend", 4, 13, {0, false, false}};
  ASSERT_EQ(checkSortRun(run, "top\nd\nc\nC\nb\n\nend"), std::vector<std::string>{});
  const WrongResult wrongResults[] = {
      {"untouched", "top\nd\nb\n\nC\nc\nend", "out of order"},
      {"ties kept in order, as a flipped predicate does", "top\nd\nC\nc\nb\n\nend", "out of order"},
      {"blank line dropped", "top\nd\nc\nC\nb\nend", "was lost"},
      {"line doubled", "top\nd\nd\nc\nC\nb\n\nend", "appeared"},
      {"line changed", "top\nD\nc\nC\nb\n\nend", "was lost"},
      {"text before changed", "toq\nd\nc\nC\nb\n\nend", "before the range"},
      {"text after changed", "top\nd\nc\nC\nb\n\nent", "after the range"},
      {"document cut short", "top", "shrank"},
  };
  expectComplaints(run, wrongResults);
}

TEST(Reference, CheckerHoldsTheTerminatorAndLengthRules) {
  // CR and LF both occur, so every line must come back ending with CR LF.
  const SortRunRecord run{"b\r\na\nc", 0, 6, {0, true, true}};
  ASSERT_EQ(checkSortRun(run, "a\r\nb\r\nc\r\n"), std::vector<std::string>{});
  const WrongResult wrongResults[] = {
      {"bare LF kept", "a\nb\r\nc\r\n", "does not end with"},
      {"terminator doubled", "a\r\nb\r\nc\r\n\r\n", "appeared"},
      {"final terminator missing", "a\r\nb\r\nc", "has no line end"},
      {"length off by a byte", "a\r\nb\r\nc\r\nx", "has no line end"},
  };
  expectComplaints(run, wrongResults);
  EXPECT_FALSE(checkSortRun({"x", 0, 2, {}}, "x").empty()) << "a range outside the document";
}

} // namespace
