// The reference of the sort command and its checkers. Deliberately plain: keys are built as strings
// and ordered by index, lines are cut byte by byte, so that nothing here shares a shape with the
// module's ordering or its splitting.
#include "testsupport/sort_reference.h"

#include "testsupport/visible_bytes.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace {

bool contains(std::string_view text, char byte) {
  return text.find(byte) != std::string_view::npos;
}

// The bytes a line is ordered by, as unsigned values.
std::basic_string<unsigned char> keyOf(std::string_view line, const ReferenceOptions &options) {
  std::basic_string<unsigned char> key;
  // The key starts at the compare column, so a line no longer than it gets an empty key, less than
  // any other key; a zero byte ends it, so "ab\0z" and "ab" tie at column 0. With column 2 and
  // without case, "abcd" keys as "CD".
  for (std::size_t i = options.compareColumn; i < line.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte == 0) break;
    // Without case only a to z fold, to upper case: "ax" then sorts before "_x", since A is below
    // the underscore, while with case "_x" comes first.
    if (!options.caseSensitive && byte >= 'a' && byte <= 'z') byte = byte - 'a' + 'A';
    key.push_back(byte);
  }
  return key;
}

void addLine(std::vector<ReferenceLine> &lines, std::string line, std::size_t delimiters) {
  std::size_t ending = delimiters;
  // Only one CR or LF comes off and counts toward the ending: with LF as delimiter, the piece
  // "a\r" gives "a" with ending 2, and "a\r\r" gives "a\r" with ending 2.
  if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
    ++ending;
  }
  lines.push_back({std::move(line), ending});
}

std::string quoted(std::string_view bytes) {
  std::string shown = "\"";
  shown.append(visible(bytes));
  shown.push_back('"');
  return shown;
}

// Lines of one multiset that the other lacks, each as often as it is missing.
std::vector<std::string> missingFrom(const std::vector<std::string> &from,
                                     const std::vector<std::string> &in) {
  // Counts the lines of `in`, then takes one off for each line of `from`; each count that drops
  // below zero is one more missing copy. For from {a, a, b} and in {a}, the result is one a and
  // one b.
  std::map<std::string, long> counts;
  for (const std::string &line : in) ++counts[line];
  std::vector<std::string> missing;
  for (const std::string &line : from)
    if (--counts[line] < 0) missing.push_back(line);
  return missing;
}

} // namespace

std::vector<ReferenceLine> referenceLines(std::string_view text, char delimiter) {
  std::vector<ReferenceLine> lines;
  std::string line;
  for (char byte : text) {
    if (byte != delimiter) {
      line += byte;
      continue;
    }
    addLine(lines, line, 1);
    line.clear();
  }
  // A text ending in a delimiter has no empty last line: "a\n" gives one line, "a\n\n" gives "a"
  // and an empty one, and empty text gives none.
  if (!line.empty()) addLine(lines, line, 0);
  return lines;
}

ReferenceSplit referenceSplit(std::string_view copied) {
  ReferenceSplit split;
  const bool hasCr = contains(copied, '\r');
  const bool hasLf = contains(copied, '\n');
  // The search covers the byte behind the range too, so a stray CR or LF there still sets the
  // terminator: "\r\n" when both occur, the one that occurs when only one does, empty when neither
  // does.
  split.delimiter = hasLf ? '\n' : '\r';
  if (hasCr) split.terminator += '\r';
  if (hasLf) split.terminator += '\n';
  // The last byte is cut off before splitting: "b\r\na\r\n" plus the zero gives lines "b" and "a",
  // each with ending 2.
  split.lines =
      referenceLines(copied.substr(0, copied.empty() ? 0 : copied.size() - 1), split.delimiter);
  return split;
}

bool referenceLess(std::string_view a, std::string_view b, const ReferenceOptions &options) {
  return keyOf(a, options) < keyOf(b, options);
}

std::vector<std::size_t> referenceOrderIndices(const std::vector<std::string_view> &lines,
                                               const ReferenceOptions &options) {
  std::vector<std::basic_string<unsigned char>> keys;
  for (std::string_view line : lines) keys.push_back(keyOf(line, options));
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The index breaks ties, which is what makes the order stable.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
  });
  if (!options.ascending) std::reverse(order.begin(), order.end());
  return order;
}

std::vector<std::string> referenceOrder(const std::vector<std::string> &lines,
                                        const ReferenceOptions &options) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  std::vector<std::string> ordered;
  for (std::size_t index : referenceOrderIndices(views, options)) ordered.push_back(lines[index]);
  return ordered;
}

std::string orderFault(const std::vector<std::string_view> &input,
                       const std::vector<std::string_view> &output,
                       const ReferenceOptions &options) {
  if (output.size() != input.size())
    return std::to_string(input.size()) + " lines went in, " + std::to_string(output.size()) +
           " came out";
  const std::vector<std::size_t> expected = referenceOrderIndices(input, options);
  for (std::size_t i = 0; i < output.size(); ++i) {
    const std::string_view want = input[expected[i]];
    // Identity, not equal text: with two lines "x", ascending wants input 0 first, so an output
    // that puts input 1 first is reported at place 0 though the text matches.
    if (output[i].data() == want.data() && output[i].size() == want.size()) continue;
    return "place " + std::to_string(i) + " holds " + quoted(output[i]) +
           " where the reference puts line " + std::to_string(expected[i]) + ", " + quoted(want);
  }
  return {};
}

std::string referenceSortedRange(std::string_view copied, const ReferenceOptions &options) {
  const ReferenceSplit split = referenceSplit(copied);
  std::vector<std::string> lines;
  for (const ReferenceLine &line : split.lines) lines.push_back(line.bytes);
  std::string joined;
  // Every line gets the terminator, the last one too even where it had no line end: "b\na" plus
  // the zero becomes "a\nb\n", one byte longer.
  for (const std::string &line : referenceOrder(lines, options)) {
    joined.append(line);
    joined.append(split.terminator);
  }
  return joined;
}

namespace {

// The range's bytes and the zero a control writes behind them: the buffer a run sorts.
std::string copiedRange(const SortRunRecord &run) {
  std::string copied(
      std::string_view(run.before).substr(run.rangeStart, run.rangeEnd - run.rangeStart));
  // The zero's place is the byte that referenceSplit searches and then cuts off.
  copied.push_back('\0');
  return copied;
}

} // namespace

std::string referenceSortedDocument(const SortRunRecord &run) {
  const std::string_view before = run.before;
  return std::string(before.substr(0, run.rangeStart)) +
         referenceSortedRange(copiedRange(run), run.options) +
         std::string(before.substr(run.rangeEnd));
}

std::vector<std::string> checkSortRun(const SortRunRecord &run, std::string_view after) {
  std::vector<std::string> problems;
  const std::string_view before = run.before;
  // This check comes first because the substr calls below throw on a start past the end.
  if (run.rangeStart > run.rangeEnd || run.rangeEnd > before.size())
    return {"the range [" + std::to_string(run.rangeStart) + ", " + std::to_string(run.rangeEnd) +
            ") does not lie in the document"};
  const std::size_t outside = before.size() - (run.rangeEnd - run.rangeStart);
  // From here on, after holds at least the outside bytes, so the prefix and suffix cuts and
  // replaced below stay inside it.
  if (after.size() < outside)
    return {"the document shrank to " + std::to_string(after.size()) +
            " bytes, fewer than the text outside the range"};
  const std::size_t suffix = before.size() - run.rangeEnd;
  if (after.substr(0, run.rangeStart) != before.substr(0, run.rangeStart))
    problems.push_back("the text before the range changed");
  if (after.substr(after.size() - suffix) != before.substr(run.rangeEnd))
    problems.push_back("the text after the range changed");
  const std::string_view replaced =
      after.substr(run.rangeStart, after.size() - suffix - run.rangeStart);

  const ReferenceSplit split = referenceSplit(copiedRange(run));
  std::vector<std::string> expectedLines;
  long long lengthChange = 0;
  for (const ReferenceLine &line : split.lines) {
    expectedLines.push_back(line.bytes);
    // Each line gains the terminator and loses the ending it had: for "b\na" plus the zero,
    // endings 1 and 0 under terminator "\n" give +1.
    lengthChange +=
        static_cast<long long>(split.terminator.size()) - static_cast<long long>(line.endingLength);
  }

  // The result's lines, read back by the terminator it must have written after each of them.
  std::vector<std::string> lines;
  // Without a CR or LF in the copied bytes nothing was split, so the whole replaced text is one
  // line.
  if (split.terminator.empty()) {
    if (!replaced.empty()) lines.emplace_back(replaced);
  } else {
    // The terminator's last byte is always the delimiter; what precedes it, "\r" for "\r\n" and
    // nothing for a single byte, must end each line.
    const std::string_view beforeDelimiter =
        std::string_view(split.terminator).substr(0, split.terminator.size() - 1);
    std::size_t start = 0;
    while (start < replaced.size()) {
      const std::size_t end = replaced.find(split.delimiter, start);
      std::string_view line = replaced.substr(start, end - start);
      // A piece after the last delimiter is reported but still counted, so the lost and added
      // lines below stay in step.
      if (end == std::string_view::npos) {
        problems.push_back("the last line " + quoted(line) + " has no line end");
        lines.emplace_back(line);
        break;
      }
      if (line.size() >= beforeDelimiter.size() &&
          line.substr(line.size() - beforeDelimiter.size()) == beforeDelimiter)
        line.remove_suffix(beforeDelimiter.size());
      else
        problems.push_back("line " + quoted(line) + " does not end with " +
                           quoted(split.terminator));
      lines.emplace_back(line);
      start = end + 1;
    }
  }

  // Lines are compared as multisets in both directions, so a changed line shows as one lost and
  // one appeared.
  const std::vector<std::string> lost = missingFrom(expectedLines, lines);
  const std::vector<std::string> added = missingFrom(lines, expectedLines);
  for (const std::string &line : lost) problems.push_back("line " + quoted(line) + " was lost");
  for (const std::string &line : added) problems.push_back("line " + quoted(line) + " appeared");
  // Order is judged only when the multisets match, which makes lines as long as expected; only the
  // first misplaced line is reported.
  if (lost.empty() && added.empty()) {
    const std::vector<std::string> expected = referenceOrder(expectedLines, run.options);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (lines[i] == expected[i]) continue;
      problems.push_back("out of order from place " + std::to_string(i) + ": " + quoted(lines[i]) +
                         " where " + quoted(expected[i]) + " belongs");
      break;
    }
  }
  // The length follows from the line ends alone: a 10-byte document whose range is "b\na" must
  // come out 11 bytes long.
  const long long allowed = static_cast<long long>(before.size()) + lengthChange;
  if (static_cast<long long>(after.size()) != allowed)
    problems.push_back("the document is " + std::to_string(after.size()) +
                       " bytes long, the line ends allow " + std::to_string(allowed));
  return problems;
}
