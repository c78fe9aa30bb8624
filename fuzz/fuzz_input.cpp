// Reporting what a fuzzer found.
#include "fuzz/fuzz_input.h"

#include "testsupport/visible_bytes.h"

#include <cstdio>
#include <cstdlib>

void reportProblems(const char *what, std::string_view input,
                    const std::vector<std::string> &problems) {
  // The input goes through visible first, so that unprintable bytes still show in the report.
  std::fprintf(stderr, "%s went wrong for the input %s:\n", what, visible(input).c_str());
  for (const std::string &problem : problems) std::fprintf(stderr, "  %s\n", problem.c_str());
  // Aborting makes libFuzzer count this input as a crash.
  std::abort();
}
