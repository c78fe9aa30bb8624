// Sorts in the real Scintilla windows, held to the reference sort run: seeded random documents with
// selections of every kind, options picked from the menu between the sorts and both views in turn;
// and a handful of large documents that cross the sizes at which the ordering and the line-ending
// code change their way of working. Every sort is undone by one
// SCI_UNDO, byte for byte. The range, the column and so the expected text come from what the
// control itself reports, since it may move a position that lies inside a character.
#include "tests/wine/wine_host.h"
#include "testsupport/differential.h"
#include "testsupport/edit_view.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct Options {
  bool caseSensitive = false;
  bool fromColumn = false;
};

// The options a user has picked, as the test expects the module to hold them.
struct Picks {
  Options options;

  void toggleCase(LoadedHost &host) {
    host.pick("Use Case-sensitivity");
    options.caseSensitive = !options.caseSensitive;
  }
  void compareFromColumn(LoadedHost &host, bool fromColumn) {
    host.pick(fromColumn ? "Compare from selection column" : "Compare entire line");
    options.fromColumn = fromColumn;
  }
};

// The check marks Windows reports for the option items, against the options picked; empty when
// they agree.
std::string checkMarkProblem(const LoadedHost &host, const Options &options) {
  const bool expected[] = {options.caseSensitive, !options.fromColumn, options.fromColumn};
  const int entries[] = {2, 4, 5};
  for (int i = 0; i < 3; ++i)
    if (isChecked(host.mainWindow(), entries[i]) != expected[i])
      return "the check mark of entry " + std::to_string(entries[i]) + " is " +
             (expected[i] ? "missing" : "set");
  return {};
}

// Quoted with its bytes made visible; GCC 12 warns wrongly about a literal + string here.
std::string inQuotes(std::string_view text) {
  std::string shown(1, '"');
  shown.append(visible(text)).push_back('"');
  return shown;
}

// Where two texts first differ, with a little of each around it, for texts too long to show.
std::string firstDifference(const std::string &actual, const std::string &expected) {
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(mismatch.first - actual.begin());
  const auto around = [at](const std::string &text) {
    const std::size_t from = at < 20 ? 0 : at - 20;
    return inQuotes(std::string_view(text).substr(std::min(from, text.size()), 60));
  };
  return "first difference at byte " + std::to_string(at) + " (lengths " +
         std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + "): got " +
         around(actual) + ", expected " + around(expected);
}

std::string describeText(const std::string &text) {
  if (text.size() <= 400) return inQuotes(text);
  return std::to_string(text.size()) + " bytes";
}

struct SortRun {
  std::string document;
  std::ptrdiff_t anchor = 0;
  std::ptrdiff_t caret = 0;
  bool ascending = true;
  int tabWidth = 8;
};

// Loads the run's document into the current view, sorts it through the menu with the options
// picked so far, checks the result and that one undo restores the document. Empty when all holds.
std::string sortAndUndo(LoadedHost &host, std::int32_t viewNumber, const SortRun &run,
                        const Options &options) {
  host.setCurrentView(viewNumber);
  const EditView view = host.view(viewNumber);
  view.setTabWidth(run.tabWidth);
  view.load(run.document);
  if (view.text() != run.document) return "the document did not load whole";
  view.select(run.anchor, run.caret);
  const std::string selection = "the control reports the selection [" +
                                std::to_string(view.selectionStart()) + ", " +
                                std::to_string(view.selectionEnd()) + "); ";
  const std::string expected = referenceSortedDocument(
      runRecordBeforeSort(view, {0, options.caseSensitive, run.ascending}, options.fromColumn));
  host.pick(run.ascending ? "Ascending" : "Descending");
  const std::string sorted = view.text();
  if (sorted != expected) return selection + "sorted wrong: " + firstDifference(sorted, expected);
  view.undo();
  const std::string undone = view.text();
  if (undone != run.document)
    return "one undo did not restore it: " + firstDifference(undone, run.document);
  if (view.canUndo()) return "the sort left more than one undo step";
  return {};
}

std::string describe(const SortRun &run, std::int32_t view, const Options &options) {
  return "document " + describeText(run.document) + ", anchor " + std::to_string(run.anchor) +
         ", caret " + std::to_string(run.caret) + ", view " + std::to_string(view) +
         (run.ascending ? ", ascending" : ", descending") +
         (options.caseSensitive ? ", case-sensitive" : "") +
         (options.fromColumn ? ", from the selection's column" : "") + ", tab width " +
         std::to_string(run.tabWidth);
}

// Positions of one kind in the document: inside a UTF-8 character (between a lead byte and the
// trail byte behind it), and between a CR and the LF behind it.
std::vector<std::ptrdiff_t> insideCharacters(const std::string &text) {
  std::vector<std::ptrdiff_t> found;
  for (std::size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 &&
        static_cast<unsigned char>(text[i - 1]) >= 0xC2)
      found.push_back(static_cast<std::ptrdiff_t>(i));
  return found;
}

std::vector<std::ptrdiff_t> betweenCrAndLf(const std::string &text) {
  std::vector<std::ptrdiff_t> found;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i - 1] == '\r' && text[i] == '\n') found.push_back(static_cast<std::ptrdiff_t>(i));
  return found;
}

enum class SelectionKind {
  forward,
  backward,
  empty,
  insideCharacter,
  betweenCrAndLf,
  atTheEnd,
  count
};

// A selection of that kind in the document; one end lies on the special position where the kind
// asks for one and the document has one, the other end anywhere.
void chooseSelection(Rng &rng, SelectionKind kind, SortRun &run) {
  const auto length = static_cast<Offset>(run.document.size());
  Offset a = rng.between(0, length);
  Offset b = rng.between(0, length);
  std::vector<std::ptrdiff_t> special;
  if (kind == SelectionKind::insideCharacter) special = insideCharacters(run.document);
  if (kind == SelectionKind::betweenCrAndLf) special = betweenCrAndLf(run.document);
  if (!special.empty()) a = special[rng.below(special.size())];
  if (kind == SelectionKind::atTheEnd) a = length;
  if (kind == SelectionKind::empty) b = a;
  if (kind == SelectionKind::forward) std::tie(a, b) = std::pair(std::min(a, b), std::max(a, b));
  if (kind == SelectionKind::backward) std::tie(a, b) = std::pair(std::max(a, b), std::min(a, b));
  const bool swap =
      rng.percent(50) && kind != SelectionKind::forward && kind != SelectionKind::backward;
  run.anchor = swap ? b : a;
  run.caret = swap ? a : b;
}

TEST(ScintillaSort, RandomDocumentsSortAsTheReferenceAndUndoWhole) {
  LoadedHost host;
  host.notify();
  Picks picks;
  Rng rng(20240611);
  const int tabWidths[] = {1, 2, 4, 8};
  const int documents = 300;
  for (int d = 0; d < documents; ++d) {
    // Options change between the sorts, as a user changes them.
    if (rng.percent(30)) picks.toggleCase(host);
    if (rng.percent(30)) picks.compareFromColumn(host, rng.percent(50));
    const std::string marks = checkMarkProblem(host, picks.options);
    ASSERT_TRUE(marks.empty()) << "document " << d << ": " << marks;

    SortRun run;
    run.document = randomDocument(rng, 60);
    chooseSelection(rng, static_cast<SelectionKind>(rng.below(int(SelectionKind::count))), run);
    run.ascending = rng.percent(50);
    run.tabWidth = tabWidths[rng.below(4)];
    const auto view = static_cast<std::int32_t>(rng.below(2));
    const EditView other = host.view(1 - view);
    other.load("the other view\r\n");
    const std::string problem = sortAndUndo(host, view, run, picks.options);
    ASSERT_TRUE(problem.empty()) << "document " << d << ", " << problem << "\n"
                                 << describe(run, view, picks.options);
    ASSERT_EQ(other.text(), "the other view\r\n") << "document " << d << ": the other view changed";
  }
}

std::string randomBytes(Rng &rng, std::string_view alphabet, std::size_t length) {
  std::string bytes(length, ' ');
  for (char &byte : bytes) byte = alphabet[rng.below(alphabet.size())];
  return bytes;
}

// A line of random bytes from the alphabet, of a length in [0, longest].
std::string randomLine(Rng &rng, std::string_view alphabet, std::size_t longest) {
  return randomBytes(rng, alphabet, rng.below(longest + 1));
}

template <class Lines>
std::string joined(const Lines &lines, std::string_view ending) {
  std::string text;
  for (const std::string &line : lines) text.append(line).append(ending);
  return text;
}

// More lines than the first pass takes one key byte at a time for (2^17), of few distinct bytes so
// that many lines tie.
SortRun beyondTheWidePassLimit() {
  Rng rng(17);
  std::vector<std::string> lines;
  for (int i = 0; i < (1 << 17) + 37; ++i)
    lines.push_back(randomLine(rng, "abeABE[_{~\xC3\xA9", 6));
  return {joined(lines, "\n"), 0, 0, true};
}

// Groups of more than 1024 lines that share their first eight bytes and more, and a group of more
// than 32 lines equal up to a zero byte and different behind it; selected from inside the second
// line to inside the last but one.
SortRun largeGroupsAndZeroBytes() {
  Rng rng(1024);
  std::vector<std::string> lines;
  for (int i = 0; i < 1500; ++i) lines.push_back("shared prefix " + randomLine(rng, "xyzXYZ", 12));
  for (int i = 0; i < 1100; ++i) lines.push_back("Shared Prefix " + randomLine(rng, "xyzXYZ", 12));
  for (int i = 0; i < 40; ++i) lines.push_back(std::string("tie\0", 4) + randomLine(rng, "ab", 5));
  for (int i = 0; i < 300; ++i) lines.push_back(randomLine(rng, "sStT\t ", 20));
  std::shuffle(lines.begin(), lines.end(), rng.engine);
  const std::string text = joined(lines, "\r\n");
  const auto second = static_cast<std::ptrdiff_t>(lines[0].size() + 2 + 1);
  return {text, second, static_cast<std::ptrdiff_t>(text.size()) - 5, false};
}

// Nested prefixes, a, AA, aaa, ...: the radix passes split off a line or two each and the merge
// sort takes over; with case ignored, a and A tie, so the order of the ties shows too.
SortRun nestedPrefixes() {
  Rng rng(4);
  std::vector<std::string> lines;
  for (std::size_t length = 1; length <= 1500; ++length)
    lines.emplace_back(length, length % 3 == 0 ? 'A' : 'a');
  for (std::size_t length = 1; length <= 200; ++length) lines.emplace_back(length, 'a');
  std::shuffle(lines.begin(), lines.end(), rng.engine);
  return {joined(lines, "\r"), 0, 0, true};
}

// A run of blank lines long enough for a byte count of every lane to pass 255 blocks, lines of
// every length around the join's copy widths and much longer ones, LF and CR LF mixed, compared
// from column 5 of the first line.
SortRun blankRunsAndLongLines() {
  Rng rng(64);
  std::vector<std::string> lines;
  const std::size_t lengths[] = {127, 128, 129, 255, 256, 4095, 4096, 4097, 20000};
  for (int copies = 0; copies < 3; ++copies) {
    for (std::size_t length = 0; length <= 70; ++length)
      lines.push_back(randomBytes(rng, "lLmM\t\x80\xFF", length));
    for (std::size_t length : lengths) lines.emplace_back(length, "mMn"[rng.below(3)]);
  }
  for (std::string &line : lines)
    if (!line.empty()) line.back() = "abcABC"[rng.below(6)];
  std::shuffle(lines.begin(), lines.end(), rng.engine);
  std::string text = "0123456789 first line\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    text += i % 2 ? "\r\n" : "\n";
    if (i == lines.size() / 2) text.append(9000, '\n');
  }
  return {text, 5, static_cast<std::ptrdiff_t>(text.size()), true};
}

SortRun allEqual(bool ascending) {
  std::vector<std::string> lines(20000, "same");
  return {joined(lines, "\r\n"), 0, 0, ascending};
}

SortRun alreadyInOrder() {
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    std::string number = std::to_string(100000 + i);
    lines.push_back("line " + number);
  }
  return {joined(lines, "\n"), 0, 0, true};
}

struct LargeCase {
  const char *name;
  SortRun run;
  Options options;
};

TEST(ScintillaSort, LargeDocumentsCrossEverySizeThreshold) {
  const LargeCase cases[] = {
      {"2^17 and more lines", beyondTheWidePassLimit(), {}},
      {"large groups and zero bytes, case counts", largeGroupsAndZeroBytes(), {true, false}},
      {"nested prefixes", nestedPrefixes(), {}},
      {"blank runs and long lines, from a column", blankRunsAndLongLines(), {false, true}},
      {"all equal, ascending", allEqual(true), {}},
      {"all equal, descending", allEqual(false), {true, false}},
      {"already in order", alreadyInOrder(), {}},
  };
  std::int32_t view = 0;
  for (const LargeCase &c : cases) {
    LoadedHost host;
    Picks picks;
    if (c.options.caseSensitive) picks.toggleCase(host);
    if (c.options.fromColumn) picks.compareFromColumn(host, true);
    const std::string problem = sortAndUndo(host, view, c.run, picks.options);
    EXPECT_TRUE(problem.empty()) << c.name << ", view " << view << ": " << problem;
    view = 1 - view;
  }
}

} // namespace
