// The ordering tests' lines and their check.
#include "tests/ordering_fixture.h"

#include "module/sort/sort_options.h"
#include "testsupport/sort_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

// Sorts a copy, so the untouched input stays available for orderFault to compare against; an empty
// string means the order matches the reference.
std::string orderAndCheck(const std::vector<Line> &input, std::uint32_t column, bool caseSensitive,
                          bool ascending) {
  // The middle option is set only for a column other than 0.
  sortOptions = {caseSensitive, column != 0, column};
  std::vector<Line> lines = input;
  orderLines(lines, ascending);
  return orderFault(input, lines, {column, caseSensitive, ascending});
}

void expectReferenceOrder(const std::vector<Line> &input, const std::string &name,
                          std::initializer_list<std::uint32_t> columns) {
  // With the default five columns this makes 5 × 2 × 2 = 20 sorts of the same input.
  for (std::uint32_t column : columns)
    for (bool caseSensitive : {true, false})
      for (bool ascending : {true, false})
        EXPECT_EQ(orderAndCheck(input, column, caseSensitive, ascending), "")
            << name << ", column " << column << (caseSensitive ? ", case" : ", no case")
            << (ascending ? ", ascending" : ", descending");
}

void LineSet::add(std::string_view bytes) {
  // An empty line still gets a one-byte block so it has a real pointer, but its view keeps length
  // 0, so that byte is never part of the line.
  auto &storage = storage_.emplace_back(new char[bytes.empty() ? 1 : bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), storage.get());
  lines_.emplace_back(storage.get(), bytes.size());
}

// Three 300-byte bases built from the alphabet's first four bytes; cases 2 and 3 of next cut
// prefixes from them, so lines share long stretches.
LineMaker::LineMaker(unsigned seed) : random_(seed) {
  for (int base = 0; base < 3; ++base) bases_.push_back(randomBytes(300, 4));
}

std::string LineMaker::next(const std::vector<Line> &earlier) {
  switch (pick(6)) {
  case 0:
    return randomBytes(pick(12), 12);
  case 1:
    return randomBytes(pick(20), 60);
  case 2: {
    const std::string &base = bases_[pick(bases_.size())];
    return base.substr(0, pick(base.size() + 1)) + randomBytes(pick(3), 12);
  }
  case 3:
    // Cuts at a multiple of 8 or one byte past it, for example pick(30) = 3 and pick(2) = 1 give
    // 25 bytes.
    return bases_[pick(bases_.size())].substr(0, 8 * pick(30) + pick(2));
  case 4: {
    // With no earlier lines to copy, this case yields an empty line.
    if (earlier.empty()) return {};
    std::string line(earlier[pick(earlier.size())]);
    for (char &byte : line)
      if (pick(3) == 0 && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')))
        byte ^= 0x20;
    return line;
  }
  default:
    return pick(4) == 0 ? std::string() : randomBytes(1 + pick(3), 3);
  }
}

// The bound must be at least 1; the result lies in 0 to bound - 1.
std::size_t LineMaker::pick(std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

std::string LineMaker::randomBytes(std::size_t length, std::size_t variety) {
  // The explicit length 23 keeps the embedded zero byte; a `variety` of v draws only from the
  // first v bytes, for example 4 gives just a, A, b and B.
  static const std::string alphabet = std::string("aAbBzZyY[\\]^_`{|}~\0\x80\xC9\xE9\xFF", 23) +
                                      "cdefghijklmnopqrstuvwxCDEFGHIJKLMNOPQRSTUVWX";
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i)
    bytes += alphabet[pick(std::min(variety, alphabet.size()))];
  return bytes;
}
