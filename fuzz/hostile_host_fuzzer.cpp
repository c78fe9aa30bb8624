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
#include "testsupport/scripted_control.h"
#include "testsupport/sort_reference.h"
#include "testsupport/visible_bytes.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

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
// one, one of the values at the edges of 32 bits, or any 32-bit value.
std::optional<std::int32_t> valueOf(const Answer &answer) {
  static constexpr std::int32_t edges[] = {
      -1, 0, 1, INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MIN + 1, 2};
  if (answer.kind < 0x40) return std::nullopt;
  if (answer.kind < 0x80) return static_cast<std::int8_t>(answer.value);
  if (answer.kind < 0xC0) return static_cast<std::int16_t>(answer.value);
  if (answer.kind < 0xF0) return edges[answer.value % 8];
  return static_cast<std::int32_t>(answer.value);
}

// Positions and lines travel sign-extended, as the control reads them back.
WPARAM asWParam(std::int32_t value) { return static_cast<WPARAM>(static_cast<LPARAM>(value)); }

std::int32_t answerOf(const ReceivedMessage &received) {
  return static_cast<std::int32_t>(received.answer);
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

// Walks the control's log against the messages that its own answers call for.
class Walk {
public:
  explicit Walk(const std::vector<ReceivedMessage> &log) : log_(log) {}

  // The next message, if it is this one with this wParam.
  const ReceivedMessage *next(UINT message, WPARAM wParam) {
    if (at_ >= log_.size()) {
      problems.push_back("message " + std::to_string(message) + " was not sent");
      return nullptr;
    }
    const ReceivedMessage &received = log_[at_++];
    if (received.message == message && received.wParam == wParam) return &received;
    problems.push_back("message " + std::to_string(received.message) + " with wParam " +
                       std::to_string(received.wParam) + " came where " + std::to_string(message) +
                       " with " + std::to_string(wParam) + " belongs");
    return nullptr;
  }
  void end() {
    if (problems.empty() && at_ < log_.size())
      problems.push_back("message " + std::to_string(log_[at_].message) + " followed the run");
  }

  std::vector<std::string> problems;

private:
  const std::vector<ReceivedMessage> &log_;
  std::size_t at_ = 0;
};

// The messages of one run, predicted from the answers the control gave as it went.
std::vector<std::string> checkRun(const std::vector<ReceivedMessage> &log, bool fromColumn,
                                  const ReferenceOptions &order) {
  Walk walk(log);
  const ReceivedMessage *received = walk.next(SCI_GETSELECTIONSTART, 0);
  if (!received) return walk.problems;
  const std::int32_t low = answerOf(*received);
  if (!(received = walk.next(SCI_GETSELECTIONEND, 0))) return walk.problems;
  const std::int32_t high = answerOf(*received);
  std::int32_t start = 0;
  std::int32_t end = 0;
  if (low == high) {
    if (!(received = walk.next(SCI_GETLENGTH, 0))) return walk.problems;
    end = answerOf(*received);
  } else {
    if (!(received = walk.next(SCI_LINEFROMPOSITION, asWParam(low)))) return walk.problems;
    if (!(received = walk.next(SCI_POSITIONFROMLINE, asWParam(answerOf(*received)))))
      return walk.problems;
    start = answerOf(*received);
    if (!(received = walk.next(SCI_LINEFROMPOSITION, asWParam(high)))) return walk.problems;
    // The line after the last one a 32-bit count holds is the first negative one.
    const auto after =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(answerOf(*received)) + 1);
    if (!(received = walk.next(SCI_POSITIONFROMLINE, asWParam(after)))) return walk.problems;
    end = answerOf(*received);
  }
  // No buffer holds a range that starts before the document or ends before it starts: such a run
  // reads and writes nothing.
  if (start < 0 || end < start) {
    walk.end();
    if (sortOptions.compareColumn != 0)
      walk.problems.push_back("a run that read nothing left the compare column at " +
                              std::to_string(sortOptions.compareColumn));
    return walk.problems;
  }
  if (!(received = walk.next(SCI_GETTEXTRANGE, 0))) return walk.problems;
  if (received->range.cpMin != start || received->range.cpMax != end)
    walk.problems.push_back("the text range is [" + std::to_string(received->range.cpMin) + ", " +
                            std::to_string(received->range.cpMax) + "), not [" +
                            std::to_string(start) + ", " + std::to_string(end) + ")");
  const auto bufferSize = static_cast<std::size_t>(end - start) + 1;
  if (received->offered != std::string(bufferSize, ' '))
    walk.problems.push_back("the text buffer came as " + visible(received->offered) +
                            ", not as spaces");
  const std::string copied = received->copied;
  ReferenceOptions options = order;
  if (fromColumn) {
    if (!(received = walk.next(SCI_GETCOLUMN, asWParam(low)))) return walk.problems;
    // A negative column stands for one past every line.
    const std::int32_t column = answerOf(*received);
    options.compareColumn = column < 0 ? UINT32_MAX : static_cast<std::uint32_t>(column);
  }
  const std::string expected = referenceSortedRange(copied, options);
  if (!(received = walk.next(SCI_GETLENGTH, 0))) return walk.problems;
  const std::int64_t before = answerOf(*received);
  const std::int64_t removed = std::int64_t{end} - start;
  const auto inserted = static_cast<std::int64_t>(expected.size());
  // A document that the result would grow past the last position is left alone.
  if (before - removed + inserted > INT32_MAX) {
    walk.end();
    return walk.problems;
  }
  if (!walk.next(SCI_BEGINUNDOACTION, 0) || !walk.next(SCI_SETTARGETSTART, asWParam(start)) ||
      !walk.next(SCI_SETTARGETEND, asWParam(end)))
    return walk.problems;
  if (!(received = walk.next(SCI_REPLACETARGET, expected.size()))) return walk.problems;
  if (received->replacement != expected)
    walk.problems.push_back("the range was replaced by " + visible(received->replacement) +
                            ", not by " + visible(expected));
  if (!(received = walk.next(SCI_GETLENGTH, 0))) return walk.problems;
  const std::int64_t after = answerOf(*received);
  if (!walk.next(SCI_ENDUNDOACTION, 0)) return walk.problems;
  // A length that fell by the range, where the replacement would have left another, is a
  // deletion whose insertion was lost: the one undo step of the run is taken back.
  if (removed > 0 && after == before - removed && after != before - removed + inserted &&
      !walk.next(SCI_UNDO, 0))
    return walk.problems;
  walk.end();
  if (sortOptions.compareColumn != options.compareColumn)
    walk.problems.push_back("the compare column is " + std::to_string(sortOptions.compareColumn));
  return walk.problems;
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
    std::optional<std::int32_t> value = valueOf(answers[question]);
    if (!value) return std::nullopt;
    if (question == startPositionAsked) rangeStart = *value;
    // A range longer than a fuzzer's memory allows is cut short. (Where the document gave the
    // start, that start is small, and measuring from 0 keeps the range short enough.)
    const bool endsRange = question == lengthAsked || question == endPositionAsked;
    const std::int64_t start = question == lengthAsked ? 0 : rangeStart;
    if (endsRange && std::int64_t{*value} - start > longestRange)
      value = static_cast<std::int32_t>(start + (std::int64_t{*value} - start) % longestRange);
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
