// Writes a generated document to standard output or a file, for the comparison script:
//   make_lines KIND COUNT [SEED] > FILE
#include "bench/bench_data.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_lines KIND COUNT [SEED]\n");
    return 2;
  }
  try {
    const DataKind kind = kindNamed(argv[1]);
    const std::size_t count = std::stoull(argv[2]);
    const std::uint64_t seed = argc == 4 ? std::stoull(argv[3]) : 1;
    const std::string text = makeDocument(kind, count, seed);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout)) {
      std::perror("make_lines: write");
      return 1;
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "make_lines: %s\n", error.what());
    return 2;
  }
  return 0;
}
