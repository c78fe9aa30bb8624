// Running GNU sort over batches of documents, and shrinking what it disagrees with.
#include "tests/reliability/gnu_sort.h"

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "testsupport/in_process_host.h"
#include "testsupport/shrink_case.h"
#include "testsupport/visible_bytes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>

// The child's environment is built from this process's own.
extern char **environ;

namespace {

// Splits on LF and drops the LF itself. A final LF adds no empty line, so "a\nb" and "a\nb\n" both
// give {"a","b"}, "a\n\nb" gives {"a","","b"} and an empty text gives no lines. CR bytes stay in
// the lines.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Puts an LF after each line, and after the last one only when lastEnded is true. So {"a","b"}
// gives "a\nb\n", or "a\nb" with false, and no lines give "".
std::string joined(const std::vector<std::string> &lines, bool lastEnded = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (lastEnded || i + 1 < lines.size()) text += '\n';
  }
  return text;
}

std::string readFile(const std::filesystem::path &path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A temporary file that is removed again.
struct TemporaryFile {
  TemporaryFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sort-gnu-XXXXXX").string();
    // mkstemp replaces the X's in place, so the pattern must be a writable buffer. The file exists
    // once this returns.
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) throw std::runtime_error("cannot make a temporary file");
    // Only the path is kept; the file itself stays for writing and reading by path.
    close(descriptor);
    path = pattern;
  }
  ~TemporaryFile() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

// `LC_ALL=C sort -s [-f] -t separator -k1,1 -k2.column+1 input`, run directly, no shell between.
std::string runGnuSort(const std::string &input, char separator, const SortRequest &request) {
  TemporaryFile in;
  TemporaryFile out;
  // The temporary stream is flushed and closed at the end of this statement, before sort reads the
  // file.
  std::ofstream(in.path, std::ios::binary) << input;
  const std::string separatorArgument(1, separator);
  // GNU sort counts characters from 1 and the request counts columns from 0, so column 3 becomes
  // "-k2.4". With no end given, the key runs to the end of the line.
  const std::string key = "-k2." + std::to_string(request.column + 1);
  // -s keeps lines with equal keys in input order. -k1,1 sorts by document number first, so each
  // document's lines stay together.
  std::vector<std::string> arguments = {"sort", "-s", "-t", separatorArgument, "-k1,1", key};
  // -f, folding case, goes straight after the program name.
  if (!request.caseSensitive) arguments.insert(arguments.begin() + 1, "-f");
  arguments.push_back(in.path.string());
  std::vector<char *> argv;
  // argv points into the strings of arguments, which must outlive the spawn.
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Every LC_ and LANG variable is dropped, so LC_ALL=C alone sets the locale and sort compares
  // plain bytes.
  std::vector<std::string> environment = {"LC_ALL=C"};
  for (char **variable = environ; *variable; ++variable)
    if (std::string_view(*variable).substr(0, 3) != "LC_" &&
        std::string_view(*variable).substr(0, 5) != "LANG=")
      environment.emplace_back(*variable);
  std::vector<char *> envp;
  for (std::string &variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes to the second file. The file exists already, so O_TRUNC needs
  // no O_CREAT.
  posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t child = 0;
  // posix_spawnp looks "sort" up on PATH.
  const int spawned = posix_spawnp(&child, "sort", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // A failed spawn or wait, a death by signal and a nonzero exit all throw, so partial output is
  // never read.
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("GNU sort could not be run");
  return readFile(out.path);
}

// The document number takes exactly eight digits, as "%08zu" writes any index below 100000000.
constexpr std::size_t idWidth = 8;
constexpr std::size_t shrunkMismatches = 3;

// Bytes that may separate the document number from a line: not the line end, not a digit.
bool separatorCandidate(int byte) {
  // NUL cannot travel in an argv string, and a digit could be read as part of the eight-digit
  // number.
  return byte != 0 && byte != '\n' && byte != '\r' && !(byte >= '0' && byte <= '9');
}

// GNU sort's ascending result for each document; all must share the request and leave `separator`
// out of their text.
std::vector<std::string> gnuSortEach(const std::vector<const std::string *> &documents,
                                     char separator, const SortRequest &request) {
  // Each line is prefixed with its document's number and the separator: line "ba" of document 3
  // with separator '!' becomes "00000003!ba\n".
  std::string input;
  char id[24];
  for (std::size_t i = 0; i < documents.size(); ++i) {
    std::snprintf(id, sizeof id, "%08zu", i);
    for (const std::string &line : linesOf(*documents[i]))
      input.append(id).append(1, separator).append(line).append(1, '\n');
  }
  std::vector<std::string> sorted(documents.size());
  for (const std::string &line : linesOf(runGnuSort(input, separator, request))) {
    // The first eight characters give the document index; at() throws if sort returned a number
    // outside the batch.
    const std::size_t which = std::stoul(line.substr(0, idWidth));
    // The number and the separator are stripped and an LF is appended, so every line of a result
    // ends with LF and a document with no lines gives "".
    sorted.at(which).append(line.substr(idWidth + 1)).append(1, '\n');
  }
  return sorted;
}

using ByteSet = std::array<bool, 256>;

void addBytes(ByteSet &used, const std::string &text) {
  for (unsigned char byte : text) used[byte] = true;
}

// A separator none of the bytes in `used` is, or nothing.
std::optional<char> freeSeparator(const ByteSet &used) {
  // Scans upward from byte 1, so a document that does not use byte 1 gets byte 1.
  for (int byte = 1; byte < 256; ++byte)
    if (separatorCandidate(byte) && !used[byte]) return static_cast<char>(byte);
  return std::nullopt;
}

// What is wrong with the sorter's results against GNU sort's, or nothing.
std::optional<std::string> judge(const std::string &document, const SortRequest &request,
                                 const DocumentSorter &sorter, const std::string &gnuSorted) {
  const std::optional<std::string> ascending = sorter(document, request, true);
  const std::optional<std::string> descending = sorter(document, request, false);
  // A sorter with no result for the request, as sortWithModule when no position has the column,
  // counts as agreement.
  if (!ascending || !descending) return std::nullopt;
  if (*ascending != gnuSorted)
    return "ascending gives " + visible(*ascending) + ", GNU sort " + visible(gnuSorted);
  // Descending is judged against the exact reverse of ascending rather than against GNU sort, so
  // equal lines must come out in reverse input order. The expected text ends with an LF because
  // joined defaults to lastEnded.
  std::vector<std::string> reversed = linesOf(*ascending);
  std::reverse(reversed.begin(), reversed.end());
  if (*descending != joined(reversed))
    return "descending gives " + visible(*descending) + ", not the reverse of " +
           visible(*ascending);
  return std::nullopt;
}

std::optional<std::string> judgeAlone(const std::string &document, const SortRequest &request,
                                      const DocumentSorter &sorter) {
  ByteSet used{};
  addBytes(used, document);
  const std::optional<char> separator = freeSeparator(used);
  if (!separator) throw std::runtime_error("a document uses every byte");
  // One document alone, in its own sort process.
  const std::string gnuSorted = gnuSortEach({&document}, *separator, request)[0];
  return judge(document, request, sorter, gnuSorted);
}

// Lowers the column, drops whole lines, then single bytes, as long as the mismatch stays.
Mismatch shrink(Mismatch mismatch, const DocumentSorter &sorter) {
  constexpr std::size_t columnCuts = 3;
  // One candidate per column cut, per line and per byte: "ab\nc\n" at column 4 gives 3 + 2 + 5 =
  // 10.
  const auto count = [](const Mismatch &current) {
    return columnCuts + linesOf(current.document).size() + current.document.size();
  };
  const auto candidate = [](const Mismatch &current, std::size_t i) -> std::optional<Mismatch> {
    Mismatch variant = current;
    if (i < columnCuts) {
      const std::uint32_t column = current.request.column;
      // For column 0, column - 1 wraps to the largest value. The check below rejects it, like any
      // cut that does not lower the column.
      const std::uint32_t lower[columnCuts] = {0u, column / 2, column - 1};
      if (lower[i] >= column) return std::nullopt;
      variant.request.column = lower[i];
      return variant;
    }
    std::vector<std::string> lines = linesOf(current.document);
    if (i - columnCuts < lines.size()) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i - columnCuts));
      // The shorter document keeps whether the original ended with an LF.
      variant.document = joined(lines, current.document.back() == '\n');
      return variant;
    }
    // The remaining indices pick one byte to delete.
    variant.document.erase(i - columnCuts - lines.size(), 1);
    return variant;
  };
  const auto retry = [&sorter](Mismatch variant) -> std::optional<Mismatch> {
    // A variant without any LF is never kept.
    if (variant.document.find('\n') == std::string::npos) return std::nullopt;
    // A variant is kept only while it still disagrees, and it then carries its own new
    // description.
    std::optional<std::string> what = judgeAlone(variant.document, variant.request, sorter);
    if (!what) return std::nullopt;
    variant.what = *what;
    return variant;
  };
  return shrinkFailingCase(std::move(mismatch), count, candidate, retry);
}

} // namespace

std::optional<std::string> sortWithModule(const std::string &document, const SortRequest &request,
                                          bool ascending) {
  standinSetRecording(false);
  standinReset();
  MemoryEditControl control;
  const InProcessHost host(createEditWindow(control), nullptr);
  // Bytes are taken as single-byte text, as generateCases does, so columns agree with the ones it
  // chose.
  control.setUtf8(false);
  control.setText(document);
  sortOptions = {request.caseSensitive, request.column != 0, 0};
  if (request.column != 0) {
    MemoryEditControl::Position caret = 0;
    while (caret <= control.length() && control.column(caret) != request.column) ++caret;
    if (caret > control.length()) return std::nullopt;
    control.setSelection(caret, caret);
  }
  // The module's sort runs over the window the host holds, which wraps this control.
  sortLines(ascending);
  return std::string(control.text());
}

std::vector<Mismatch> compareWithGnuSort(const std::vector<DifferentialCase> &cases,
                                         const DocumentSorter &sorter) {
  // Documents that share a request go to one sort process, as long as some byte is left to
  // separate the document number from the line.
  std::map<std::pair<bool, std::uint32_t>, std::vector<const DifferentialCase *>> groups;
  // One GNU sort run takes one set of options, so documents are grouped by case sensitivity and
  // column.
  for (const DifferentialCase &c : cases)
    groups[{c.request.caseSensitive, c.request.column}].push_back(&c);
  std::vector<Mismatch> mismatches;
  for (auto &[key, group] : groups) {
    // Documents that leave the same byte free go together, so that few batches run out of bytes.
    std::map<const DifferentialCase *, char> firstFree;
    for (const DifferentialCase *c : group) {
      ByteSet used{};
      addBytes(used, c->document);
      // '\0' stands for a document that leaves no byte free.
      firstFree[c] = freeSeparator(used).value_or('\0');
    }
    // The stable sort keeps the original order among documents with the same first free byte.
    std::stable_sort(group.begin(), group.end(),
                     [&](const DifferentialCase *a, const DifferentialCase *b) {
                       return firstFree[a] < firstFree[b];
                     });
    std::size_t next = 0;
    while (next < group.size()) {
      ByteSet used{};
      std::vector<const std::string *> batch;
      std::size_t end = next;
      // Documents join the batch in order until adding the next one would leave no separator for
      // the whole batch.
      for (; end < group.size(); ++end) {
        ByteSet with = used;
        addBytes(with, group[end]->document);
        if (!freeSeparator(with)) break;
        used = with;
        batch.push_back(&group[end]->document);
      }
      // Only when a single document uses up every candidate byte by itself does the batch stay
      // empty.
      if (batch.empty()) throw std::runtime_error("a document uses every byte");
      const std::vector<std::string> gnuSorted =
          gnuSortEach(batch, *freeSeparator(used), group[next]->request);
      for (std::size_t i = 0; i < batch.size(); ++i) {
        // Batch entries are consecutive from next, so batch[i] belongs to group[next + i].
        const DifferentialCase &c = *group[next + i];
        std::optional<std::string> what = judge(c.document, c.request, sorter, gnuSorted[i]);
        if (!what) continue;
        Mismatch mismatch{c.document, c.request, *what, false};
        // Shrinking takes a sort process per try, so only the first few are shrunk.
        if (mismatches.size() < shrunkMismatches) {
          mismatch = shrink(mismatch, sorter);
          mismatch.shrunk = true;
        }
        mismatches.push_back(std::move(mismatch));
      }
      // The next batch starts at the document that did not fit.
      next = end;
    }
  }
  return mismatches;
}

std::vector<DifferentialCase> generateCases(std::uint32_t seed) {
  // The same seed always gives the same cases.
  std::mt19937 random(seed);
  // The remainder of a division by zero is undefined, so every bound passed here is at least 1.
  const auto below = [&](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };
  static const std::string alphabets[] = {
      "aAbB", "ZzAa[\\]^_`{|}~@", "ab \t", "0123456789=x", "a\xC9\xE9\x80\xFF\x7F", "xX",
  };
  std::string alphabet;
  if (below(4) == 0) {
    // Every byte but one, which GNU sort can then take for its separator.
    const auto left = static_cast<int>('a' + below(26));
    // Starting at byte 1 leaves out NUL as well as LF, CR and the chosen letter.
    for (int byte = 1; byte < 256; ++byte)
      if (byte != '\n' && byte != '\r' && byte != left) alphabet += static_cast<char>(byte);
  } else {
    alphabet = alphabets[below(std::size(alphabets))];
  }
  const auto word = [&](std::size_t longest) {
    std::string bytes;
    for (std::size_t n = below(longest + 1); n > 0; --n) bytes += alphabet[below(alphabet.size())];
    return bytes;
  };
  // Now and then a prefix long enough, and lines enough, for an ordering's deeper paths.
  const std::string prefix = below(3) != 0   ? ""
                             : below(4) == 0 ? std::string(70, 'p') + word(12)
                                             : word(12);
  // One document in eight has 1 to 300 lines, the rest 1 to 24.
  std::vector<std::string> lines(below(8) == 0 ? below(300) + 1 : below(24) + 1);
  // Each line takes the prefix half the time, then a word of up to 3 or up to 14 bytes.
  for (std::string &line : lines) line = (below(2) ? prefix : "") + word(below(2) ? 3 : 14);
  // An LF must remain, or the document has no line end to keep.
  const bool lastEnded = lines.size() < 2 || below(4) != 0;
  const std::string document = joined(lines, lastEnded);

  // From the column of some position in the document, as a caret there gives it.
  MemoryEditControl control;
  control.setUtf8(false);
  control.setText(document);
  // Any position from the start to the end inclusive may give the column.
  const auto column = static_cast<std::uint32_t>(
      control.column(static_cast<MemoryEditControl::Position>(below(document.size() + 1))));
  std::vector<DifferentialCase> cases;
  // Column 0 means comparing whole lines, so the column case is added only for a nonzero column,
  // giving two or four cases per document.
  for (bool caseSensitive : {true, false}) {
    cases.push_back({document, {caseSensitive, 0}});
    if (column != 0) cases.push_back({document, {caseSensitive, column}});
  }
  return cases;
}
