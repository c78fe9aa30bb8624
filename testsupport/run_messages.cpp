// The messages of a run, written from the command's rules: the selection, the range of its lines,
// the text, the column, and the replacement as one undo step that is taken back when the control
// lost the insertion.
//
// Why a second implementation and not a table of the messages each kind of answer calls for: each
// message's argument is made from earlier answers (the line of the selection's end, the line after
// it, the range's start and end), and the last messages hang on the bytes the control copied and
// on the lengths before and after the replacement. A table would carry those rules as expressions
// in its rows, a second implementation in another shape, open to the same slips. So this one is
// written from the rules, not from the module, and it judges only which messages come with which
// arguments. What the answers mean (which ones end a run, what a column past 32 bits compares as)
// the hostile-host table checks by the document a run leaves, without this model, so a slip made
// both here and in the module still fails there.
#include "testsupport/run_messages.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace {

// Positions and lines travel sign-extended.
WPARAM asWParam(std::int32_t value) { return static_cast<WPARAM>(static_cast<LPARAM>(value)); }

struct Conversation {
  const ReplyTo &replyTo;
  ExpectedRun &run;

  void send(UINT message, WPARAM wParam = 0) { run.messages.push_back({message, wParam}); }
  Reply ask(UINT message, WPARAM wParam = 0) {
    send(message, wParam);
    return replyTo(run.messages.back(), run.messages.size() - 1);
  }
  // Nothing for an answer past 32 bits, which ends the run.
  std::optional<std::int32_t> position(UINT message, WPARAM wParam = 0) {
    const LRESULT value = ask(message, wParam).value;
    if (!std::in_range<std::int32_t>(value)) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
};

// The range of the selection's lines, from the start of the line that holds its low end to the
// start of the line after the one that holds its high end; the whole document for a caret.
bool readRange(Conversation &c, std::int32_t low, std::int32_t high) {
  ExpectedRun &run = c.run;
  if (low == high) {
    const auto length = c.position(SCI_GETLENGTH);
    if (!length) return false;
    run.end = *length;
    return true;
  }
  const auto startLine = c.position(SCI_LINEFROMPOSITION, asWParam(low));
  if (!startLine) return false;
  const auto start = c.position(SCI_POSITIONFROMLINE, asWParam(*startLine));
  if (!start) return false;
  run.start = *start;
  const auto endLine = c.position(SCI_LINEFROMPOSITION, asWParam(high));
  if (!endLine) return false;
  // The line after the last one a 32-bit count holds is the first negative one.
  const auto after = static_cast<std::int32_t>(static_cast<std::uint32_t>(*endLine) + 1);
  const auto end = c.position(SCI_POSITIONFROMLINE, asWParam(after));
  if (!end) return false;
  run.end = *end;
  return true;
}

// The replacement as one undo step; the document's length before and after tells whether the
// control lost the insertion, and then the step is undone.
void replace(Conversation &c) {
  ExpectedRun &run = c.run;
  const auto before = c.position(SCI_GETLENGTH);
  if (!before) return;
  const std::int64_t removed = std::int64_t{run.end} - run.start;
  const auto inserted = static_cast<std::int64_t>(run.replacement.size());
  // A document that the result would grow past the last position is left alone.
  if (inserted > INT32_MAX || *before - removed + inserted > INT32_MAX) return;
  c.send(SCI_BEGINUNDOACTION);
  c.send(SCI_SETTARGETSTART, asWParam(run.start));
  c.send(SCI_SETTARGETEND, asWParam(run.end));
  c.send(SCI_REPLACETARGET, run.replacement.size());
  const LRESULT after = c.ask(SCI_GETLENGTH).value;
  c.send(SCI_ENDUNDOACTION);
  if (removed > 0 && after == *before - removed && after != *before - removed + inserted)
    c.send(SCI_UNDO);
}

} // namespace

ExpectedRun expectedRun(const ReferenceOptions &order, bool fromColumn, const ReplyTo &replyTo) {
  ExpectedRun run;
  Conversation c{replyTo, run};
  const auto low = c.position(SCI_GETSELECTIONSTART);
  if (!low) return run;
  const auto high = c.position(SCI_GETSELECTIONEND);
  if (!high || !readRange(c, *low, *high)) return run;
  // No buffer holds a range that starts before the document or ends before it starts: such a run
  // reads and writes nothing.
  if (run.start < 0 || run.end < run.start) return run;
  const std::string copied = c.ask(SCI_GETTEXTRANGE).copied;
  ReferenceOptions options = order;
  options.compareColumn = 0;
  if (fromColumn) {
    // A column that a 32-bit count does not hold, a negative one among them, is one past every
    // line.
    const LRESULT column = c.ask(SCI_GETCOLUMN, asWParam(*low)).value;
    options.compareColumn =
        std::in_range<std::uint32_t>(column) ? static_cast<std::uint32_t>(column) : UINT32_MAX;
  }
  run.compareColumn = options.compareColumn;
  run.replacement = referenceSortedRange(copied, options);
  replace(c);
  return run;
}

std::vector<RunMessage> messagesIn(const std::vector<ReceivedMessage> &log) {
  std::vector<RunMessage> messages;
  for (const ReceivedMessage &received : log)
    messages.push_back({received.message, received.wParam});
  return messages;
}

ReplyTo repliesIn(const std::vector<ReceivedMessage> &log) {
  return [&log](const RunMessage &, std::size_t place) -> Reply {
    if (place >= log.size()) return {};
    return {log[place].answer, log[place].copied};
  };
}
