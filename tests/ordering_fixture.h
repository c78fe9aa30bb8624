// The lines the ordering tests feed orderLines, and the check of its result against the reference
// order: lines that own exactly their bytes, so that AddressSanitizer sees any read past a line's
// end, and random lines from a small alphabet of the bytes that matter.
#pragma once

#include "module/sort/order_lines.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// orderLines on a copy of `input` with these options, held to the reference.
std::string orderAndCheck(const std::vector<Line> &input, std::uint32_t column, bool caseSensitive,
                          bool ascending);

// orderAndCheck from each column, with and without case, both ways; a failure names `name`.
void expectReferenceOrder(const std::vector<Line> &input, const std::string &name,
                          std::initializer_list<std::uint32_t> columns = {0, 3, 8, 11, 5000});

// Lines that each own exactly their bytes.
class LineSet {
public:
  void add(std::string_view bytes);
  const std::vector<Line> &lines() const { return lines_; }

private:
  std::vector<std::unique_ptr<char[]>> storage_;
  std::vector<Line> lines_;
};

// Letters of both cases, the bytes between and after them, zero bytes, high bytes and empty lines,
// with long shared prefixes and case variants of earlier lines so that ties and deep groups occur.
class LineMaker {
public:
  explicit LineMaker(unsigned seed);

  std::string next(const std::vector<Line> &earlier);
  std::size_t pick(std::size_t bound);
  // `variety` bounds how many distinct bytes appear, so that prefixes repeat.
  std::string randomBytes(std::size_t length, std::size_t variety);

private:
  std::mt19937 random_;
  std::vector<std::string> bases_;
};
