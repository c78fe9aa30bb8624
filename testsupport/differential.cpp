// The differential check.
#include "testsupport/differential.h"

#include "hosts/editcontrol/edit_messages.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "testsupport/in_process_host.h"
#include "testsupport/shrink_case.h"
#include "testsupport/visible_bytes.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace {

// Valid characters of two to four bytes, the smallest and largest of several ranges among them.
const std::string_view validCharacters[] = {
    "\xC2\x80",         "\xC3\xA9",         "\xDF\xBF",         "\xE0\xA0\x80", "\xE2\x82\xAC",
    "\xED\x9F\xBF",     "\xEE\x80\x80",     "\xEF\xB7\x8F",     "\xEF\xB7\xB0", "\xEF\xBF\xBD",
    "\xF0\x90\x80\x80", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBD",
};

// Each is invalid where it stands alone: stray trail bytes, cut sequences, overlong forms,
// surrogates, non-characters, values past U+10FFFF and bytes that lead nothing. Next to other
// pieces some become the front of a longer sequence, which is wanted too.
const std::string_view invalidSequences[] = {
    "\x80",
    "\xBF",
    "\xC3",
    "\xE2\x82",
    "\xF0\x9F\x98",
    "\xC0\x80",
    "\xC1\xBF",
    "\xE0\x80\x80",
    "\xE0\x9F\xBF",
    "\xF0\x8F\xBF\xBF",
    "\xF0\x80\x80\x80",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xEF\xBF\xBE",
    "\xEF\xBF\xBF",
    "\xEF\xB7\x90",
    "\xEF\xB7\xAF",
    "\xF0\x9F\xBF\xBE",
    "\xF4\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xFE",
    "\xFF",
};

// Indexed by the line-end kind 0 to 2 in randomPieces; kind 3 draws one of the three for each line
// end.
const std::string_view lineEnds[] = {"\n", "\r", "\r\n"};

// Letters of both cases, and every byte between the upper-case and the lower-case letters
// (0x5B to 0x60) and after them (0x7B to 0x7E), where folding to upper or to lower case differ.
const char printable[] = {'a', 'b', 'c',  'x', 'y', 'z', 'A', 'B', 'X', 'Z', ' ', '0',
                          '9', '[', '\\', ']', '^', '_', '`', '{', '|', '}', '~'};

// A uniformly chosen element, with the count taken from the array's own type.
template <class T, std::size_t N>
const T &pick(Rng &rng, const T (&choices)[N]) {
  return choices[rng.below(N)];
}

// Each piece is chosen by a roll from 0 to 99: a line end on 0–24, one to four printable bytes on
// 25–54, a tab on 55–64, a valid character on 65–76, an invalid sequence on 77–91 and a zero byte
// on 92–99. A roll of 60, for example, adds a tab.
std::string randomPieces(Rng &rng, std::size_t pieces, int lineEndKind) {
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t kind = rng.below(100);
    if (kind < 25)
      text += lineEnds[lineEndKind < 3 ? lineEndKind : rng.below(3)];
    else if (kind < 55)
      for (std::size_t n = rng.below(4) + 1; n > 0; --n) text += pick(rng, printable);
    else if (kind < 65)
      text += '\t';
    else if (kind < 77)
      text += pick(rng, validCharacters);
    else if (kind < 92)
      text += pick(rng, invalidSequences);
    else
      text += '\0';
  }
  return text;
}

// An empty text counts as one line, and a final line end adds an empty last line. CR LF counts
// once: for "a\r\nb", the CR at 1 moves i to the LF at 2, which adds the single line, giving 2.
std::size_t lineCount(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') ++lines;
  }
  return lines;
}

LRESULT send(HWND window, UINT message, Offset wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(window, message, static_cast<WPARAM>(wParam), lParam);
}

std::string number(LRESULT value) { return std::to_string(value); }

// One byte more than the document for the zero byte that SCI_GETTEXTRANGE writes after the text;
// it is dropped afterwards.
std::string documentOf(HWND window) {
  const auto length = static_cast<std::size_t>(send(window, SCI_GETLENGTH));
  std::string bytes(length + 1, '#');
  Sci_TextRange range{0, static_cast<std::int32_t>(length), bytes.data()};
  send(window, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  bytes.pop_back();
  return bytes;
}

// Space-separated starts of every line the control counts, for example "0 3" for "ab\ncd".
std::string lineStartsOf(HWND window) {
  std::string starts;
  const LRESULT lines = send(window, SCI_GETLINECOUNT);
  for (LRESULT line = 0; line < lines; ++line) {
    if (line > 0) starts += ' ';
    starts += number(send(window, SCI_POSITIONFROMLINE, line));
  }
  return starts;
}

std::string selectionOf(HWND window) {
  return number(send(window, SCI_GETSELECTIONSTART)) + ".." +
         number(send(window, SCI_GETSELECTIONEND));
}

// The whole state a change leaves behind, as a host would see it.
void addState(Answer &answer, HWND window, const std::string &when) {
  // Each entry's name carries the suffix, so the states before and after undo stay apart, and the
  // entries keep a fixed order for comparing answers pair by pair.
  answer.emplace_back("document" + when, visible(documentOf(window)));
  answer.emplace_back("line starts" + when, lineStartsOf(window));
  answer.emplace_back("selection" + when, selectionOf(window));
  answer.emplace_back("can undo" + when, number(send(window, SCI_CANUNDO)));
}

Answer copyRange(HWND window, std::string_view document, const Call &call) {
  // b is passed to the control unchanged, -1 included, but the buffer is sized from the document's
  // end. For a 10-byte document with a = 4 and b = -1, end is 10 and the buffer holds 9 bytes.
  const Offset end = call.b == -1 ? static_cast<Offset>(document.size()) : call.b;
  // Two bytes more than the range and its zero byte need, to show any write past them.
  std::string buffer(static_cast<std::size_t>(end - call.a) + 3, '#');
  Sci_TextRange range{static_cast<std::int32_t>(call.a), static_cast<std::int32_t>(call.b),
                      buffer.data()};
  const LRESULT copied = send(window, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  return {{"copied", number(copied)}, {"buffer", visible(buffer)}};
}

// An undo group is opened around the replacement only when the call asks for one. The state is
// recorded after the replacement, one SCI_UNDO is sent, and the state is recorded again, so one
// answer shows the change and what a single undo leaves.
Answer replaceTarget(HWND window, const Call &call) {
  if (call.grouped) send(window, SCI_BEGINUNDOACTION);
  send(window, SCI_SETTARGETSTART, call.a);
  send(window, SCI_SETTARGETEND, call.b);
  const LRESULT replaced =
      send(window, SCI_REPLACETARGET, static_cast<Offset>(call.inserted.size()),
           reinterpret_cast<LPARAM>(call.inserted.data()));
  if (call.grouped) send(window, SCI_ENDUNDOACTION);
  Answer answer{{"replaced", number(replaced)}};
  addState(answer, window, "");
  send(window, SCI_UNDO);
  addState(answer, window, " after undo");
  return answer;
}

// Both views of the in-process host are the same window. sortOptions is set before the sort, with
// the column at 0, and its column is reported as the sort left it.
Answer sort(const Side &side, const Call &call) {
  const InProcessHost host({side.hostWindow, side.window, side.window});
  sortOptions = {call.caseSensitive, call.fromColumn, 0};
  sortLines(call.ascending);
  Answer answer{{"compare column", number(sortOptions.compareColumn)}};
  addState(answer, side.window, "");
  send(side.window, SCI_UNDO);
  addState(answer, side.window, " after undo");
  return answer;
}

// Where a position lands once [at, at + size) is erased. Positions up to at stay, those at or past
// the cut's end move back by size, and those inside collapse to at. With at 3 and size 4: 2 stays
// 2, 5 becomes 3 and 9 becomes 5.
Offset afterCut(Offset position, Offset at, Offset size) {
  if (position <= at) return position;
  return position >= at + size ? position - size : at;
}

// These probes use no document positions in a and b (positionFromLine's a is a line number), so
// cuts leave those fields as they are.
bool takesPositions(Probe probe) {
  return probe != Probe::length && probe != Probe::positionFromLine && probe != Probe::sort;
}

// Smaller or plainer variants of a failing document and call, the most promising first.
std::vector<std::pair<std::string, Call>> variants(const std::string &document, const Call &call) {
  std::vector<std::pair<std::string, Call>> found;
  const auto length = static_cast<Offset>(document.size());
  // The cut sizes halve, and each size steps by half of itself, so the cuts overlap. For 8 bytes
  // that gives size 8 at 0; size 4 at 0, 2 and 4; size 2 at 0 to 6; and size 1 at 0 to 7. Each cut
  // is tried with the positions moved along and with the call unchanged.
  for (Offset size = length; size > 0; size /= 2) {
    for (Offset at = 0; at + size <= length; at += std::max<Offset>(1, size / 2)) {
      std::string shorter = document;
      shorter.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
      Call moved = call;
      for (Offset *position : {&moved.anchor, &moved.caret})
        *position = afterCut(*position, at, size);
      if (takesPositions(call.probe)) {
        moved.a = afterCut(moved.a, at, size);
        // For a text range, a b of -1 stands for the document's end and is kept as it is.
        if (moved.b != -1 || call.probe != Probe::textRange) moved.b = afterCut(moved.b, at, size);
      }
      found.emplace_back(shorter, moved);
      found.emplace_back(shorter, call);
    }
  }
  // Drops one inserted byte at a time.
  for (std::size_t at = 0; at < call.inserted.size(); ++at) {
    Call shorter = call;
    shorter.inserted.erase(at, 1);
    found.emplace_back(document, shorter);
  }
  // Turns one byte at a time into 'a', skipping bytes that already are 'a'.
  for (std::size_t at = 0; at < document.size(); ++at) {
    if (document[at] == 'a') continue;
    std::string plainer = document;
    plainer[at] = 'a';
    found.emplace_back(plainer, call);
  }
  // Each nonzero position is tried at 0, at half its value and one step nearer zero. Because
  // division truncates toward zero, 7 gives 0, 3 and 6, and -3 gives 0, -1 and -2.
  for (Offset Call::*field : {&Call::a, &Call::b, &Call::anchor, &Call::caret}) {
    const Offset value = call.*field;
    if (value == 0) continue;
    for (Offset smaller : {Offset{0}, value / 2, value > 0 ? value - 1 : value + 1}) {
      Call moved = call;
      moved.*field = smaller;
      found.emplace_back(document, moved);
    }
  }
  // The plain call: tab width 8, no group, case ignored, whole lines, ascending and undo
  // collected. Each setting is reset alone first, then the tab width alone, then all of them at
  // once.
  Call plain = call;
  plain.tabWidth = 8;
  plain.grouped = plain.caseSensitive = plain.fromColumn = false;
  plain.ascending = plain.collectUndo = true;
  for (auto setting : {&Call::grouped, &Call::caseSensitive, &Call::fromColumn, &Call::ascending,
                       &Call::collectUndo}) {
    Call one = call;
    one.*setting = plain.*setting;
    found.emplace_back(document, one);
  }
  Call plainTabs = call;
  plainTabs.tabWidth = plain.tabWidth;
  found.emplace_back(document, plainTabs);
  found.emplace_back(document, plain);
  return found;
}

// Compares the probe, the positions, the tab width, the inserted bytes and every flag. It tells a
// variant apart from the case itself and decides whether the cached variants still fit.
bool sameCall(const Call &x, const Call &y) {
  return x.probe == y.probe && x.a == y.a && x.b == y.b && x.anchor == y.anchor &&
         x.caret == y.caret && x.tabWidth == y.tabWidth && x.inserted == y.inserted &&
         x.grouped == y.grouped && x.collectUndo == y.collectUndo && x.ascending == y.ascending &&
         x.caseSensitive == y.caseSensitive && x.fromColumn == y.fromColumn;
}

} // namespace

// One document in twelve is empty; the others have from 1 to `pieces` pieces.
std::string randomDocument(Rng &rng, std::size_t pieces) {
  if (rng.below(12) == 0) return {};
  // One in five mixes its line ends; the others keep to one kind.
  const int lineEndKind = static_cast<int>(rng.below(5)) % 4;
  return randomPieces(rng, rng.below(pieces) + 1, lineEndKind);
}

// Positions for the query probes reach two or three past either end, and a quarter of the
// selections are empty. The tab widths run from 1 up to INT32_MAX.
Call randomCall(Rng &rng, Probe probe, std::string_view document) {
  const auto length = static_cast<Offset>(document.size());
  const auto lines = static_cast<Offset>(lineCount(document));
  const int tabWidths[] = {1, 2, 3, 4, 8, 1000, INT32_MAX};
  Call call;
  call.probe = probe;
  call.anchor = rng.between(0, length);
  call.caret = rng.percent(25) ? call.anchor : rng.between(0, length);
  call.tabWidth = pick(rng, tabWidths);
  switch (probe) {
  case Probe::length:
    break;
  case Probe::sort:
    call.collectUndo = rng.percent(80);
    break;
  case Probe::lineFromPosition:
    call.a = rng.between(-3, length + 3);
    break;
  case Probe::positionFromLine:
    call.a = rng.between(-3, lines + 3);
    break;
  case Probe::column:
    call.a = rng.between(-2, length + 2);
    break;
  case Probe::textRange:
    call.a = rng.between(0, length);
    // In one range in ten, b is -1; otherwise b lies between a and the end.
    call.b = rng.percent(10) ? -1 : rng.between(call.a, length);
    break;
  case Probe::selection:
    call.a = rng.between(-2, length + 2);
    call.b = rng.between(-2, length + 2);
    break;
  case Probe::replaceTarget:
    call.a = rng.between(0, length);
    // In one target in five, b may lie before a.
    call.b = rng.percent(80) ? rng.between(call.a, length) : rng.between(0, length);
    call.inserted = randomPieces(rng, rng.below(5), 3);
    call.grouped = rng.percent(50);
    call.collectUndo = rng.percent(80);
    break;
  }
  // These flags are drawn for every probe, after the probe's own draws. describe shows them only
  // for a sort.
  call.ascending = rng.percent(50);
  call.caseSensitive = rng.percent(50);
  call.fromColumn = rng.percent(50);
  return call;
}

// Filters out shrunk variants whose moved positions a probe cannot take. A text range needs a
// inside the document and b either -1 or between a and the end. A target needs both ends inside,
// in either order. The other probes take any values.
bool suits(const Call &call, std::string_view document) {
  const auto length = static_cast<Offset>(document.size());
  const auto inside = [length](Offset position) { return position >= 0 && position <= length; };
  if (call.probe == Probe::textRange)
    return inside(call.a) && (call.b == -1 || (call.b >= call.a && inside(call.b)));
  if (call.probe == Probe::replaceTarget) return inside(call.a) && inside(call.b);
  return true;
}

// Both sides go through the same steps in the same order: load, tab width, selection and undo
// collection, then the probe. For the selection probe, a second SCI_SETSEL replaces the first.
Answer observe(const Side &side, std::string_view document, const Call &call) {
  side.load(document);
  const HWND window = side.window;
  send(window, SCI_SETTABWIDTH, call.tabWidth);
  send(window, SCI_SETSEL, call.anchor, call.caret);
  send(window, SCI_SETUNDOCOLLECTION, call.collectUndo ? 1 : 0);
  switch (call.probe) {
  case Probe::length:
    return {{"length", number(send(window, SCI_GETLENGTH))}};
  case Probe::lineFromPosition:
    return {{"line", number(send(window, SCI_LINEFROMPOSITION, call.a))}};
  case Probe::positionFromLine:
    return {{"position", number(send(window, SCI_POSITIONFROMLINE, call.a))}};
  case Probe::column:
    return {{"column", number(send(window, SCI_GETCOLUMN, call.a))}};
  case Probe::textRange:
    return copyRange(window, document, call);
  case Probe::selection:
    send(window, SCI_SETSEL, call.a, call.b);
    return {{"selection", selectionOf(window)}};
  case Probe::replaceTarget:
    return replaceTarget(window, call);
  case Probe::sort:
    return sort(side, call);
  }
  return {};
}

// Each side loads the document itself, ours first. The answers match only if every name and value
// pair matches in order.
std::optional<Mismatch> compare(const Side &ours, const Side &referee, std::string_view document,
                                const Call &call) {
  Answer ourAnswer = observe(ours, document, call);
  Answer refereeAnswer = observe(referee, document, call);
  if (ourAnswer == refereeAnswer) return std::nullopt;
  return Mismatch{std::string(document), call, std::move(ourAnswer), std::move(refereeAnswer)};
}

// The variants are built once for each case the search reaches, not once for each candidate index.
// A candidate is dropped when it equals the case itself, does not suit its probe or is a known
// difference. The candidate's answers stay empty; a retry fills them by comparing the two sides
// again.
Mismatch shrink(const Side &ours, const Side &referee, Mismatch mismatch,
                const KnownDifference &known) {
  // The variants of the case the search is at, made once for it.
  std::string variantsOfDocument;
  Call variantsOfCall;
  std::vector<std::pair<std::string, Call>> cached;
  // Returns a reference to the cache, which is rebuilt as soon as another case is asked for, so an
  // element is used before the next call.
  const auto variantsOf = [&](const Mismatch &current) -> const auto & {
    if (cached.empty() || current.document != variantsOfDocument ||
        !sameCall(current.call, variantsOfCall)) {
      variantsOfDocument = current.document;
      variantsOfCall = current.call;
      cached = variants(current.document, current.call);
    }
    return cached;
  };
  const auto count = [&](const Mismatch &current) { return variantsOf(current).size(); };
  const auto candidate = [&](const Mismatch &current, std::size_t i) -> std::optional<Mismatch> {
    const auto &[document, call] = variantsOf(current)[i];
    if ((document == current.document && sameCall(call, current.call)) || !suits(call, document) ||
        (known && known(document, call)))
      return std::nullopt;
    return Mismatch{document, call, {}, {}};
  };
  const auto retry = [&](const Mismatch &variant) {
    return compare(ours, referee, variant.document, variant.call);
  };
  return shrinkFailingCase(std::move(mismatch), count, candidate, retry);
}

// The call written out as the messages that observe sends, in the same order;
// SCI_SETUNDOCOLLECTION appears only when collection is off.
std::string describe(const Call &call) {
  std::ostringstream out;
  out << "SCI_SETTABWIDTH(" << call.tabWidth << "), SCI_SETSEL(" << call.anchor << ", "
      << call.caret << "), " << (call.collectUndo ? "" : "SCI_SETUNDOCOLLECTION(0), ") << "then ";
  switch (call.probe) {
  case Probe::length:
    out << "SCI_GETLENGTH";
    break;
  case Probe::lineFromPosition:
    out << "SCI_LINEFROMPOSITION(" << call.a << ")";
    break;
  case Probe::positionFromLine:
    out << "SCI_POSITIONFROMLINE(" << call.a << ")";
    break;
  case Probe::column:
    out << "SCI_GETCOLUMN(" << call.a << ")";
    break;
  case Probe::textRange:
    out << "SCI_GETTEXTRANGE of [" << call.a << ", " << call.b << ")";
    break;
  case Probe::selection:
    out << "SCI_SETSEL(" << call.a << ", " << call.b << ")";
    break;
  case Probe::replaceTarget:
    out << (call.grouped ? "SCI_BEGINUNDOACTION, " : "") << "SCI_SETTARGETSTART(" << call.a
        << "), SCI_SETTARGETEND(" << call.b << "), SCI_REPLACETARGET(" << call.inserted.size()
        << ", \"" << visible(call.inserted) << "\")" << (call.grouped ? ", SCI_ENDUNDOACTION" : "")
        << ", SCI_UNDO";
    break;
  case Probe::sort:
    out << "sortLines(" << (call.ascending ? "ascending" : "descending") << ")"
        << (call.caseSensitive ? ", case-sensitive" : "")
        << (call.fromColumn ? ", from the selection's column" : "") << ", SCI_UNDO";
    break;
  }
  return out.str();
}

// Walks the answers by position up to the longer of the two, showing "-" where one side has no
// entry. Each line takes its name from our answer, and only differing values are marked.
std::string describe(const Mismatch &mismatch) {
  std::ostringstream out;
  out << "document (" << mismatch.document.size() << " bytes): \"" << visible(mismatch.document)
      << "\"\ncall: " << describe(mismatch.call) << "\n";
  for (std::size_t i = 0; i < std::max(mismatch.ours.size(), mismatch.referee.size()); ++i) {
    const auto field = [i](const Answer &answer) {
      return i < answer.size() ? answer[i] : std::pair<std::string, std::string>{"-", "-"};
    };
    const auto [name, ours] = field(mismatch.ours);
    const auto referee = field(mismatch.referee).second;
    if (ours == referee)
      out << "  " << name << ": " << ours << "\n";
    else
      out << "  " << name << " DIFFERS: ours \"" << ours << "\", referee \"" << referee << "\"\n";
  }
  return out.str();
}

// The same seed, counts and known differences give the same documents and calls. Known differences
// are skipped before any comparison, and the first mismatch found is shrunk and returned.
std::optional<Mismatch> firstMismatch(const Side &ours, const Side &referee, Probe probe,
                                      unsigned seed, int documents, int callsPerDocument,
                                      const KnownDifference &known) {
  Rng rng(seed);
  for (int d = 0; d < documents; ++d) {
    const std::string document = randomDocument(rng);
    for (int c = 0; c < callsPerDocument; ++c) {
      const Call call = randomCall(rng, probe, document);
      if (known && known(document, call)) continue;
      if (auto found = compare(ours, referee, document, call))
        return shrink(ours, referee, std::move(*found), known);
    }
  }
  return std::nullopt;
}

// GoogleTest prints a parameter value through this overload, so a run shows as its name.
void PrintTo(const ProbeRun &run, std::ostream *out) { *out << run.name; }
