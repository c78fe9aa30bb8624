// Generated documents for the benchmarks and the comparison script: the kinds of input that shape
// a line sort's cost, the same bytes for the same kind, count and seed on every machine.
#pragma once

#include "module/sort/order_lines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DataKind {
  words,      // 1 to 6 random words of 2 to 12 letters, one in five capitalised
  logs,       // log lines of about 100 bytes, timestamps a few milliseconds apart, shuffled
  prefixed,   // the same after a 44-byte path that every line shares
  duplicates, // 300 distinct lines of words, repeated at random
  allEqual,   // one line of words, repeated
  sorted,     // words in ascending byte order
  reversed,   // words in descending byte order
  nested,     // runs of one letter of 1 to 4096 bytes: each line a prefix of every longer one
};

std::string_view kindName(DataKind kind);
// Throws std::invalid_argument for a name that is no kind.
DataKind kindNamed(std::string_view name);
const std::vector<DataKind> &allKinds();

// `count` lines, each followed by LF.
std::string makeDocument(DataKind kind, std::size_t count, std::uint64_t seed = 1);

// A document with its lines cut out, as the sort command cuts them. Nested prefixes are views into
// one shared run of letters instead, so ten million of them fit in memory.
struct Corpus {
  std::string text;
  std::vector<Line> lines;
};
Corpus makeCorpus(DataKind kind, std::size_t count, std::uint64_t seed = 1);
