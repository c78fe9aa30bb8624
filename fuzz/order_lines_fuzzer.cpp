// orderLines alone, on lines drawn from the input, held against the reference order by identity:
// every line must come out as the very view it went in as (nothing copied, changed, added or
// dropped), in the place the stable reference sort gives it.
//
// Input: flags (bit 0 ascending, bit 1 case counts), the compare column, a repeat count, then the
// lines, split at LF. Repeating the lines gives long runs of equal lines and many lines at once.
#include "fuzz/fuzz_input.h"
#include "module/sort/order_lines.h"
#include "module/sort/sort_options.h"
#include "testsupport/sort_reference.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t flags = input.byte();
  const std::uint8_t columnBits = input.byte();
  // Mostly small columns, where lines both reach and fall short of it; now and then a huge one.
  const std::uint32_t column = columnBits == 0xFF ? 0xFFFFFFFFu : columnBits % 24;
  const int repeats = input.byte() % 8 + 1;
  const std::string text(input.rest());

  std::vector<Line> lines;
  for (int copy = 0; copy < repeats; ++copy) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(Line(text).substr(start, end - start));
      start = end + 1;
    }
  }

  const ReferenceOptions options{column, input.bit(flags, 1), input.bit(flags, 0)};
  sortOptions = {options.caseSensitive, column != 0, column};
  const std::vector<Line> original = lines;
  orderLines(lines, options.ascending);

  std::vector<std::string> problems;
  const std::string fault = orderFault(original, lines, options);
  if (!fault.empty()) problems.push_back(fault);
  if (sortOptions.compareColumn != column) problems.push_back("the compare column changed");
  if (!problems.empty())
    reportProblems("ordering lines", {reinterpret_cast<const char *>(data), size}, problems);
  return 0;
}
