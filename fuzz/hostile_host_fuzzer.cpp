// A host that answers whatever the input says: the selection, the length, the line look-ups and
// the column drawn from the input, the text-range buffer filled with the document, nothing, only
// its zero, or garbage. The sort command, run through its menu command, must make exactly the
// messages that those answers call for, hand over buffers of the right size, and write back the
// reference result of whatever the control put into its buffer; the sanitizers watch every byte.
//
// Input: flags (bit 0 ascending, 1 case counts, 2 compare from column, 3 the host leaves the view
// unanswered, 4 the view is the secondary one), the fill, the document's length, eight answers of
// five bytes each (selection start, selection end, length, line of the start, its position, line
// of the end, position of the line after it, column), then the document and the garbage.
#include "fuzz/fuzz_input.h"
#include "hosts/parts/window_with_data.h"
#include "module/plugin/commands.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "testsupport/in_process_host.h"
#include "testsupport/run_messages.h"
#include "testsupport/scripted_control.h"
#include "testsupport/sort_reference.h"
#include "testsupport/visible_bytes.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

enum Question {
  selectionStartAsked,
  selectionEndAsked,
  lengthAsked,
  startLineAsked,
  startPositionAsked,
  endLineAsked,
  endPositionAsked,
  columnAsked,
  questionCount
};

struct Answer {
  std::uint8_t kind;
  std::uint32_t value;
};

// Text ranges stay within this, so that no run needs more memory than a fuzzer has.
constexpr std::int64_t longestRange = 1 << 12;

// An answer as the input gives it: the control's own (kind below 0x40), a small number, a 16-bit
// one, one of the values at the edges of 32 bits, any 32-bit value, or one past 32 bits whose low
// half is any 32-bit value, as a 64-bit control answers for a document past 2 GiB and as a cast
// would take for a place in a small one: 2^32 above or below it, or that value times 2^32 and
// plus 0 or 1, which reaches both ends of 64 bits.
std::optional<LRESULT> valueOf(const Answer &answer) {
  static constexpr std::int32_t edges[] = {
      -1, 0, 1, INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MIN + 1, 2};
  constexpr std::int64_t wrap = std::int64_t{1} << 32;
  const auto low = static_cast<std::int32_t>(answer.value);
  if (answer.kind < 0x40) return std::nullopt;
  if (answer.kind < 0x80) return static_cast<std::int8_t>(answer.value);
  if (answer.kind < 0xC0) return static_cast<std::int16_t>(answer.value);
  if (answer.kind < 0xE0) return edges[answer.value % 8];
  if (answer.kind < 0xF0) return low;
  const std::int64_t sign = answer.kind & 1 ? 1 : -1;
  if (answer.kind < 0xF8) return std::int64_t{low} + sign * wrap;
  return std::int64_t{low} * wrap + (answer.kind & 1);
}

struct HostAnswer {
  bool answersView = true;
  std::int32_t view = 0;
};
HostAnswer hostAnswer;

LRESULT CALLBACK hostProcedure(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == HOSTM_GETCURRENTEDITOR && hostAnswer.answersView && lParam)
    *reinterpret_cast<std::int32_t *>(lParam) = hostAnswer.view;
  return 0;
}

HWND createHost() { return createWindowWithData("SortFuzzedHost", hostProcedure, nullptr); }

std::string described(UINT message, WPARAM wParam) {
  return "message " + std::to_string(message) + " with wParam " + std::to_string(wParam);
}

// What the module handed over with the messages that carry something: the range and its buffer,
// and the replacement.
void checkWhatCameWith(const ReceivedMessage &received, const ExpectedRun &run,
                       std::vector<std::string> &problems) {
  if (received.message == SCI_GETTEXTRANGE) {
    if (received.range.cpMin != run.start || received.range.cpMax != run.end)
      problems.push_back("the text range is [" + std::to_string(received.range.cpMin) + ", " +
                         std::to_string(received.range.cpMax) + "), not [" +
                         std::to_string(run.start) + ", " + std::to_string(run.end) + ")");
    const auto bufferSize = static_cast<std::size_t>(run.end - run.start) + 1;
    if (received.offered != std::string(bufferSize, ' '))
      problems.push_back("the text buffer came as " + visible(received.offered) +
                         ", not as spaces");
  }
  if (received.message == SCI_REPLACETARGET && received.replacement != run.replacement)
    problems.push_back("the range was replaced by " + visible(received.replacement) + ", not by " +
                       visible(run.replacement));
}

// The control's log against the run that its own answers call for, up to the first place where
// the two part.
std::vector<std::string> checkRun(const std::vector<ReceivedMessage> &log, bool fromColumn,
                                  const ReferenceOptions &order) {
  const ExpectedRun run = expectedRun(order, fromColumn, repliesIn(log));
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < run.messages.size(); ++i) {
    const RunMessage &expected = run.messages[i];
    if (i >= log.size()) {
      problems.push_back("message " + std::to_string(expected.message) + " was not sent");
      return problems;
    }
    const ReceivedMessage &received = log[i];
    if (received.message != expected.message || received.wParam != expected.wParam) {
      problems.push_back(described(received.message, received.wParam) + " came where " +
                         described(expected.message, expected.wParam) + " belongs");
      return problems;
    }
    checkWhatCameWith(received, run, problems);
  }
  if (problems.empty() && log.size() > run.messages.size())
    problems.push_back("message " + std::to_string(log[run.messages.size()].message) +
                       " followed the run");
  if (sortOptions.compareColumn != run.compareColumn)
    problems.push_back("the compare column is " + std::to_string(sortOptions.compareColumn) +
                       ", not " + std::to_string(run.compareColumn));
  return problems;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t flags = input.byte();
  const auto fill = static_cast<ScriptedControl::Fill>(input.byte() % 4);
  const std::size_t documentLength = input.byte();
  Answer answers[questionCount];
  for (Answer &answer : answers) answer = {input.byte(), input.quad()};
  const std::string_view rest = input.rest();
  const std::string document(rest.substr(0, std::min(documentLength, rest.size())));
  const std::string garbage(rest.substr(document.size()));

  standinSetRecording(false);
  standinReset();
  hostAnswer = {!input.bit(flags, 3), input.bit(flags, 4) ? 7 : 0};
  ScriptedControl primary;
  ScriptedControl secondary;
  const InProcessHost host({createHost(), primary.window(), secondary.window()});
  const bool secondaryChosen = hostAnswer.answersView && hostAnswer.view != 0;
  ScriptedControl &chosen = secondaryChosen ? secondary : primary;
  const ScriptedControl &other = secondaryChosen ? primary : secondary;
  chosen.document().setText(document);
  chosen.fillWith(fill, garbage);

  int lineLookUps = 0;
  int positionLookUps = 0;
  std::int32_t rangeStart = 0;
  chosen.answerWith([&](UINT message, WPARAM) -> std::optional<LRESULT> {
    Question question;
    switch (message) {
    case SCI_GETSELECTIONSTART:
      question = selectionStartAsked;
      break;
    case SCI_GETSELECTIONEND:
      question = selectionEndAsked;
      break;
    case SCI_GETLENGTH:
      question = lengthAsked;
      break;
    case SCI_LINEFROMPOSITION:
      question = lineLookUps++ ? endLineAsked : startLineAsked;
      break;
    case SCI_POSITIONFROMLINE:
      question = positionLookUps++ ? endPositionAsked : startPositionAsked;
      break;
    case SCI_GETCOLUMN:
      question = columnAsked;
      break;
    default:
      return std::nullopt;
    }
    std::optional<LRESULT> value = valueOf(answers[question]);
    if (!value) return std::nullopt;
    // An answer past 32 bits needs no cutting: as a position or length it ends the run before
    // anything is read, and as a column it reads nothing.
    if (!std::in_range<std::int32_t>(*value)) return *value;
    if (question == startPositionAsked) rangeStart = static_cast<std::int32_t>(*value);
    // A range longer than a fuzzer's memory allows is cut short. (Where the document gave the
    // start, that start is small, and measuring from 0 keeps the range short enough.)
    const bool endsRange = question == lengthAsked || question == endPositionAsked;
    const std::int64_t start = question == lengthAsked ? 0 : rangeStart;
    if (endsRange && *value - start > longestRange) value = start + (*value - start) % longestRange;
    return *value;
  });
  const bool ascending = input.bit(flags, 0);
  const bool caseSensitive = input.bit(flags, 1);
  const bool fromColumn = input.bit(flags, 2);
  sortOptions = {caseSensitive, fromColumn, 0x5A5A5A5A};
  (ascending ? sortAscending : sortDescending)();

  std::vector<std::string> problems =
      checkRun(chosen.log(), fromColumn, ReferenceOptions{0, caseSensitive, ascending});
  if (!other.log().empty()) problems.push_back("the view that is not current got messages");
  if (!problems.empty())
    reportProblems("a sort for a hostile host", {reinterpret_cast<const char *>(data), size},
                   problems);
  return 0;
}
